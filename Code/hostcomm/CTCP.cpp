/*
 * Implements the TCP transport of the interactive channel. Init starts the socket library once per
 * object and records the owner's window; Open drops any previous socket, builds and configures a
 * new one, binds it locally, registers it for asynchronous events that arrive at the owner as
 * WM_TCP_EVENT, and starts a non-blocking connect. Recv and SendRaw work on the socket Open kept,
 * and the destructor closes it and balances the startup.
 */
#include "hostcomm/CTCP.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "hostcomm/HostCommLog.h"
#include "hostcomm/SocketSetup.h"
#include "platform/KzWindowMessages.h"

namespace {

// The local address to bind: the wildcard when the text is empty or converts to 0.
bool LocalBindAddress(const std::string& text, in_addr_t& out)
{
    if (text.empty()) {
        out = htonl(INADDR_ANY);
        return true;
    }
    out = inet_addr(text.c_str());
    return true;
}

} // namespace

CTCP::CTCP(NetworkProtocolOwner* owner, const char* address, const char* port, const char* localAddress)
    : CNetworkProtocol(owner), m_strAddress(address ? address : ""), m_strPort(port ? port : ""),
      m_strLocalAddress(localAddress ? localAddress : "")
{
}

CTCP::~CTCP()
{
    CloseSocket();
    if (m_bStarted)
        kz::WSACleanup();
}

int CTCP::Init()
{
    // Started once per transport and balanced in the destructor, however often the channel
    // reconnects.
    if (!m_bStarted) {
        // On failure m_bStarted stays false, so a later Init tries again and the destructor does
        // not clean up.
        if (kz::WSAStartup(1) != 0) {
            hostcomm::ShowNotice("System Error, Unable to Initialize TCP");
            return 0;
        }
        m_bStarted = true;
    }
    // Read on every Init, so Open registers events with the owner's current window.
    m_hOwner = m_pOwner ? m_pOwner->GetOwnerHwnd() : nullptr;
    return 1;
}

void CTCP::CloseSocket()
{
    hostcomm::CloseTransportSocket(m_socket);
}

intptr_t CTCP::Open()
{
    // Reopening always drops the previous connection first.
    CloseSocket();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0) {
        hostcomm::ShowNotice("Unable to Create Socket");
        return 0;
    }
    // Until Keep is called the socket stays with the guard; each early return below leaves
    // m_socket unset.
    hostcomm::SocketUnderSetup guard(s);
    int on = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return 0;
    if (::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        return 0;
    int size = 65536;
    if (::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
        ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0)
        return 0;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = 0;
    LocalBindAddress(m_strLocalAddress, local.sin_addr.s_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return 0;
    // Events are registered before connecting, so the connect's completion is reported to the
    // owner's window.
    kz::WSAAsyncSelect(s, m_hOwner, WM_TCP_EVENT, kEvents);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(std::atoi(m_strPort.c_str())));
    remote.sin_addr.s_addr = inet_addr(m_strAddress.c_str());
    // A pending non-blocking connect is not a failure; its outcome arrives later as a socket
    // event.
    if (kz::WsaConnect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == SOCKET_ERROR &&
        kz::WSAGetLastError() != WSAEWOULDBLOCK) {
        hostcomm::ShowNotice("Cannot connect to socket");
        return 0;
    }
    m_socket = guard.Keep();
    m_bDataSeen = 0;
    // The socket itself is returned; the window treats any non-zero value as success.
    return intptr_t(s);
}

int CTCP::Recv(uint8_t* buffer, int length)
{
    // Reads are limited to 1024 bytes, the largest host message, and a negative length reads
    // nothing.
    if (length > 1024)
        length = 1024;
    if (length < 0)
        length = 0;
    std::memset(buffer, 0, size_t(length));
    return kz::WsaRecv(m_socket, buffer, length, 0);
}

int CTCP::SendRaw(const uint8_t* buffer, int length) { return kz::WsaSend(m_socket, buffer, length, 0); }
