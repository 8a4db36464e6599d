#include "hostcomm/CUDP.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>

#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/SocketSetup.h"
#include "platform/KzWindowMessages.h"
#include "platform/KzWindow.h"

uint16_t UdpListenPort(const char* configuredPort)
{
    const uint16_t configured = uint16_t(std::atoi(configuredPort ? configuredPort : ""));
    return uint16_t((configured >> 8) | (configured << 8));
}

CUDP::CUDP(NetworkProtocolOwner* owner, const char* groupAddress, const char* port, const uint8_t* streamList,
           const char* localAddress)
    : CNetworkProtocol(owner), m_strGroup(groupAddress ? groupAddress : ""), m_strPort(port ? port : ""),
      m_strLocalAddress(localAddress ? localAddress : "")
{
    if (streamList)
        for (int i = 0; i < streamList[0]; ++i)
            m_streamIds.push_back(int8_t(streamList[1 + i]));
}

CUDP::~CUDP()
{
    hostcomm::CloseTransportSocket(m_socket);
    while (m_nStartups > 0) {
        kz::WSACleanup();
        --m_nStartups;
    }
}

int CUDP::Init()
{
    if (kz::WSAStartup(1) != 0) {
        hostcomm::ShowNotice("System Error, Unable to Initialize UDP");
        return 0;
    }
    ++m_nStartups;
    m_hOwner = m_pOwner ? m_pOwner->GetOwnerHwnd() : nullptr;
    return 1;
}

intptr_t CUDP::Open()
{
    hostcomm::CloseTransportSocket(m_socket);
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return 0;
    hostcomm::SocketUnderSetup guard(s);
    int on = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return 0;
    // Only datagrams sent to the group are the host's broadcasts. A socket bound to the
    // wildcard address takes whatever reaches the port, sent to any address of this machine
    // (and, by default, to any group another program joined): bound to the group address it
    // takes the group's datagrams alone. The interface is chosen through the membership (a
    // socket bound to the interface's unicast address would receive no multicast here).
    const in_addr_t group = inet_addr(m_strGroup.c_str());
    if (!IN_MULTICAST(ntohl(group)))
        return 0;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(UdpListenPort(m_strPort.c_str()));
    local.sin_addr.s_addr = group;
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return 0;
#ifdef IP_MULTICAST_ALL
    int joinedOnly = 0;
    if (::setsockopt(s, IPPROTO_IP, IP_MULTICAST_ALL, &joinedOnly, sizeof joinedOnly) != 0)
        return 0;
#endif
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = group;
    in_addr_t iface = m_strLocalAddress.empty() ? 0 : inet_addr(m_strLocalAddress.c_str());
    if (iface == INADDR_NONE)
        iface = 0;
    membership.imr_interface.s_addr = iface;
    if (::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return 0;
    if (kz::WSAAsyncSelect(s, m_hOwner, WM_UDP_EVENT, FD_READ) != 0)
        return 0;
    int size = kReceiveBufferBytes;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (m_pOwner)
        m_pOwner->StartIdleTimer(kIdleMilliseconds);
    m_socket = guard.Keep();
    m_bDataSeen = 0;
    return intptr_t(s);
}

void CUDP::Close()
{
    hostcomm::CloseTransportSocket(m_socket);
    if (m_nStartups > 0) {
        kz::WSACleanup();
        --m_nStartups;
    }
}

LRESULT CUDP::OnSocketEvent(WPARAM, LPARAM lParam)
{
    if (lParam == FD_READ)
        Receive();
    return 0;
}

void CUDP::Receive()
{
    if (m_socket == INVALID_SOCKET)
        return;
    constexpr int kStride = broadcast::kMaxDatagram;
    if (m_Datagrams.empty())
        m_Datagrams.resize(std::size_t(kDatagramsAtOnce) * kStride);
    const auto turnStart = std::chrono::steady_clock::now();
    bool gather = turnStart - m_lastTurn < kSteadyGap;
    m_lastTurn = turnStart;
    // The receivers are woken once per read, not once per message routed.
    kz::PostBatch batch;
    for (int count = 0; count < kMaxDatagramsPerEvent;) {
        // An owner whose receivers lag far behind may ask for the datagrams to wait in the
        // socket's buffer. The broadcast window never does: it keeps a lagging receiver's latest
        // pictures and its events itself (CNetworkWindow::KeepLatestForLaggingReceivers), so the
        // others stay current and the buffer is left for the processor's hold-ups.
        if (m_pOwner && m_pOwner->ReceiversBusy()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            kz::PostMessage(m_hOwner, WM_UDP_EVENT, 0, FD_READ);
            return;
        }
        int lengths[kDatagramsAtOnce];
        const int want = std::min(kDatagramsAtOnce, kMaxDatagramsPerEvent - count);
        for (int i = 0; i < want; ++i)
            std::memset(&m_Datagrams[std::size_t(i) * kStride], 0, 4);
        const bool timed = broadcast::StageTimingOn();
        const std::uint64_t t0 = timed ? broadcast::StageClockNs() : 0;
        const int received = kz::WsaRecvDatagrams(m_socket, m_Datagrams.data(), kStride, want, lengths);
        if (timed)
            broadcast::Stages().receive.fetch_add(broadcast::StageClockNs() - t0, std::memory_order_relaxed);
        if (received == SOCKET_ERROR || received == 0)
            return;
        bool emptyDatagram = false;
        for (int i = 0; i < received; ++i) {
            uint8_t* datagram = &m_Datagrams[std::size_t(i) * kStride];
            const int length = lengths[i];
            if (length <= 0) {
                // An empty datagram ends the turn, without another; those read with it still count.
                emptyDatagram = true;
                continue;
            }
            const int8_t id = int8_t(datagram[0]);
            for (int8_t accepted : m_streamIds) {
                if (accepted == id) {
                    ProcessBroadcastBuffer(datagram, length, id);
                    break;
                }
            }
        }
        if (emptyDatagram || m_socket == INVALID_SOCKET)
            return;
        count += received;
        if (received < want) {
            if (!gather)
                return; // nothing more waits now; the socket's event brings the next
            // The receivers are woken once for both runs: on a virtual machine a wake-up of a
            // sleeping thread costs more than routing a datagram.
            gather = false;
            std::this_thread::sleep_for(kGatherDelay);
        }
    }
    // The rest is read in a later turn of the message loop.
    kz::PostMessage(m_hOwner, WM_UDP_EVENT, 0, FD_READ);
}
