#include "hostcomm/CTCPInteractive.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "hostcomm/HostCommLog.h"
#include "platform/KzWindowMessages.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "platform/KzWipe.h"

CTCPInteractive::CTCPInteractive(NetworkProtocolOwner* owner, const char* address, const char* port,
                                 const char* localAddress)
    : CTCP(owner, address, port, localAddress), m_pHelper(std::make_unique<CTCPInteractiveHelper>(static_cast<TCPFrameLink&>(*this)))
{
}

CTCPInteractive::~CTCPInteractive()
{
    if (m_bDialogShown)
        hostcomm::ShowCreditDialog(m_hOwner, uintptr_t(m_socket), false);
    DropKeptRequests();
}

void CTCPInteractive::DropKeptRequests()
{
    for (auto& [length, block] : m_keptRequests)
        if (block && kz::IsLiveBlock(block))
            kz::GlobalFree(block);
    m_keptRequests.clear();
    m_bSendPending = 0;
}

void CTCPInteractive::Close()
{
    if (m_bDialogShown) {
        m_bDialogShown = false;
        hostcomm::ShowCreditDialog(m_hOwner, uintptr_t(m_socket), false);
    }
    CloseSocket();
    m_bConnected = 0;
    m_bLinkLostPosted = false;
    // Requests kept for a connection that never carried them are not sent on a later one.
    DropKeptRequests();
    m_pHelper = std::make_unique<CTCPInteractiveHelper>(static_cast<TCPFrameLink&>(*this));
}

void CTCPInteractive::LinkLost()
{
    if (m_bLinkLostPosted)
        return;
    m_bLinkLostPosted = true;
    kz::PostMessage(m_hOwner, WM_LINK_LOST, 0, 0);
}

void CTCPInteractive::Send(u16 length, HGLOBAL block)
{
    if (!m_bConnected || m_bSendPending) {
        // The connection opens now (or is opening); the requests go out, in the order they
        // came, once the first invitation of the new connection has arrived.
        m_keptRequests.emplace_back(length, block);
        m_bSendPending = 1;
        if (m_socket == INVALID_SOCKET) {
            Init();
            if (!Open())
                DropKeptRequests();
        }
        return;
    }
    SendNow(length, block);
}

void CTCPInteractive::SendNow(u16 length, HGLOBAL block)
{
    auto* data = static_cast<const uint8_t*>(kz::GlobalLock(block));
    if (!data) {
        hostcomm::ShowNotice("Error while locking");
        return;
    }
    // The length comes with the message; it must lie within the block and hold a header.
    if (length < hostmsg::kHeaderSize || length > kz::GlobalSize(block) ||
        length + hostmsg::kWireLead > tcpframe::kMaxWireMessage) {
        kz::GlobalUnlock(block);
        kz::GlobalFree(block);
        hostcomm::ShowNotice("Invalid Packet Length");
        hostcomm::ShowNotice("Error in TCPsend");
        return;
    }
    std::vector<uint8_t> wire(size_t(length) + hostmsg::kWireLead);
    hostmsg::PrepareRequestWire(data, length, wire.data());
    kz::GlobalUnlock(block);
    kz::GlobalFree(block);
    const int built = m_pHelper->BuildFrame(wire.data(), int(wire.size()));
    kz::WipeVector(wire); // a sign-on request carries the password
    if (built != 1) {
        hostcomm::ShowNotice("Error in TCPsend");
        LinkLost();
    }
}

void CTCPInteractive::SendPendingRequest()
{
    if (!m_bSendPending)
        return;
    m_bSendPending = 0;
    std::deque<std::pair<u16, HGLOBAL>> kept;
    kept.swap(m_keptRequests);
    for (auto& [length, block] : kept)
        SendNow(length, block);
}

void CTCPInteractive::Receive()
{
    // Every frame the socket has delivered is taken on one notification: a stream of replies
    // then costs a few reads, not a notification and two reads per frame. A bounded number per
    // notification keeps the thread's other work moving under a long stream; the rest, already
    // read from the socket, is announced again by a notification of our own.
    constexpr int kFramesPerNotification = 256;
    CTCPInteractiveHelper* const helper = m_pHelper.get();
    for (int taken = 0; taken < kFramesPerNotification; ++taken) {
        // The connection ends (or ended while a reply was passed on): what still arrives is not read.
        if (m_bLinkLostPosted || m_pHelper.get() != helper)
            return;
        // A receiver that lags far behind is let catch up: the replies wait in the socket, and
        // the host on the connection, rather than be refused by a full queue.
        if (m_pOwner && m_pOwner->ReceiversBusy()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            break;
        }
        uint8_t buffer[tcpframe::kMaxFrame];
        int S = 0;
        const int r = helper->ReceiveFrame(buffer, S);
        if (r == 0) {
            LinkLost();
            return;
        }
        if (helper->WaitsForSocket())
            return;
        if (r != 1)
            continue;
        const hostmsg::ReplyCheck check = hostmsg::CheckInteractiveReply(buffer, size_t(S));
        if (!check.ok) {
            char line[128];
            std::snprintf(line, sizeof line, "Msg Len Error: TCode - %d,Pckt Len - %d,Recv Len - %d",
                          int(check.transactionCode), check.headerLength, S);
            hostcomm::WriteAppLog(line);
            continue;
        }
        if (m_pOwner)
            m_pOwner->Dispatch(buffer + hostmsg::kWireLead, S - hostmsg::kWireLead, -1);
    }
    if (!m_bLinkLostPosted && m_pHelper.get() == helper && m_socket != INVALID_SOCKET)
        kz::PostMessage(m_hOwner, WM_TCP_EVENT, WPARAM(m_socket), WSAMAKESELECTREPLY(FD_READ, 0));
}

LRESULT CTCPInteractive::OnSocketEvent(WPARAM wParam, LPARAM lParam)
{
    const unsigned event = WSAGETSELECTEVENT(lParam);
    const unsigned error = WSAGETSELECTERROR(lParam);
    if (event == hostcomm::kCreditDialogCancelled) {
        m_bDialogShown = false;
        m_pHelper->OnCreditDialogCancelled();
        return 0;
    }
    if (SOCKET(wParam) != m_socket)
        return 0;  // an event of a socket already closed
    if (error && event == FD_CLOSE) {
        Close();
        LinkLost();
        return 0;
    }
    if (error == WSAECONNREFUSED) {
        hostcomm::ShowNotice("VARO not Running Please Start VARO");
        Close();
        LinkLost();
        return 0;
    }
    switch (event) {
    case FD_CONNECT:
        if (error) {
            // A connect that failed for another reason is no connection either.
            Close();
            LinkLost();
            return 0;
        }
        m_bConnected = 1;
        break;
    case FD_CLOSE:
        Close();
        LinkLost();
        break;
    case FD_READ:
        Receive();
        break;
    case FD_WRITE:
        if (!m_pHelper->OnWritable()) {
            hostcomm::ShowNotice("Error in TCPsend");
            LinkLost();
        }
        break;
    default:
        break;
    }
    return 0;
}

int CTCPInteractive::LastError() const { return kz::WSAGetLastError(); }

void CTCPInteractive::WantWriteNotification(bool on)
{
    if (m_socket != INVALID_SOCKET)
        kz::WSAAsyncSelect(m_socket, m_hOwner, WM_TCP_EVENT, on ? (kEvents | FD_WRITE) : kEvents);
}

void CTCPInteractive::PublishInvitation(int count)
{
    const int market = m_pOwner ? m_pOwner->GetMarket() : 0;
    hostcomm::SetInvitationCredit(market, int16_t(count));
    if (HWND target = hostcomm::FindInvitationWindow())
        kz::PostMessage(target, WM_INVITATION, WPARAM(market), LPARAM(count));
}

void CTCPInteractive::ShowCreditDialog(bool show)
{
    m_bDialogShown = show;
    hostcomm::ShowCreditDialog(m_hOwner, uintptr_t(m_socket), show);
}
