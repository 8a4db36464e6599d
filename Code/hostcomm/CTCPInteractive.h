#pragma once
// The interactive transport of a market whose channel runs over TCP to the gateway VARO: it
// connects on first use, sends each request as a checked frame while the gateway's send
// credit lasts, and reads, checks and dispatches the replies.
#include <deque>
#include <memory>

#include "hostcomm/CTCP.h"
#include "hostcomm/CTCPInteractiveHelper.h"

class CTCPInteractive : public CTCP, private TCPFrameLink
{
public:
    CTCPInteractive(NetworkProtocolOwner* owner, const char* address, const char* port, const char* localAddress);
    ~CTCPInteractive() override;

    void Close() override;
    LRESULT OnSocketEvent(WPARAM wParam, LPARAM lParam) override;
    void Send(u16 length, HGLOBAL block) override;
    int IsReady() override { return 1; }
    void Receive();
    // Sends the requests kept while the connection opened, oldest first.
    void SendPendingRequest() override;

    CTCPInteractiveHelper& Helper() { return *m_pHelper; }
    int m_bSendPending = 0;

private:
    // TCPFrameLink
    int Recv(uint8_t* buffer, int length) override { return CTCP::Recv(buffer, length); }
    int SendRaw(const uint8_t* buffer, int length) override { return CTCP::SendRaw(buffer, length); }
    int LastError() const override;
    void WantWriteNotification(bool on) override;
    void PublishInvitation(int count) override;
    void ShowCreditDialog(bool show) override;

    void SendNow(u16 length, HGLOBAL block);
    void LinkLost();
    void DropKeptRequests();

    std::unique_ptr<CTCPInteractiveHelper> m_pHelper;
    // Requests handed over before the connection could carry them (each with its block).
    std::deque<std::pair<u16, HGLOBAL>> m_keptRequests;
    bool m_bLinkLostPosted = false;
    bool m_bDialogShown = false;
};
