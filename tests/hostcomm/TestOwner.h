#pragma once
// A network window stand-in: owns nothing, forwards transport events to the transport under
// test and records what the transport hands back.
#include <memory>
#include <string>
#include <vector>

#include "hostcomm/CNetworkProtocol.h"
#include "platform/KzWindowMessages.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzWindow.h"

class TestOwner : public KzWindow, public NetworkProtocolOwner
{
public:
    struct Delivered
    {
        std::vector<uint8_t> message;
        int size;
        int streamId;
        int16_t code() const { return hostmsg::GetTransactionCode(message.data()); }
    };

    // A test sets this to the transport it builds. While it is null, socket events return 0 and
    // link loss is only counted.
    CNetworkProtocol* protocol = nullptr;
    std::vector<Delivered> delivered;
    std::vector<std::string> lines;
    int linkLost = 0;
    int events = 0;
    int idleTimerStarts = 0;
    unsigned idleMilliseconds = 0;
    int market = 0;
    int selector = 0;
    bool closeOnLinkLost = true;
    int udpReposts = 0;
    bool busy = false; // what ReceiversBusy answers

    TestOwner() { CreateEndpoint(QStringLiteral("test network window")); }

    HWND GetOwnerHwnd() const override { return GetSafeHwnd(); }
    // Copies the size bytes into the record, so a later check never reads the transport's memory.
    void Dispatch(uint8_t* message, int size, int streamId) override
    {
        delivered.push_back({std::vector<uint8_t>(message, message + size), size, streamId});
    }
    void PostMessageLine(const char* text) override { lines.emplace_back(text); }
    int GetMarket() const override { return market; }
    bool ReceiversBusy() const override { return busy; }
    int GetConnectionSelector() const override { return selector; }
    void StartIdleTimer(unsigned milliseconds) override
    {
        ++idleTimerStarts;
        idleMilliseconds = milliseconds;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TCP_EVENT || message == WM_UDP_EVENT || message == WM_X25_EVENT) {
            ++events;
            // A UDP event with wParam 0 is counted as a repost; the UDP tests check that this
            // count rises while the receivers are busy.
            if (message == WM_UDP_EVENT && wParam == 0)
                ++udpReposts;
            return protocol ? protocol->OnSocketEvent(wParam, lParam) : 0;
        }
        if (message == WM_LINK_LOST) {
            ++linkLost;
            // Close is called only while the transport still reports itself connected. Setting
            // closeOnLinkLost to false leaves the connection as it is.
            if (closeOnLinkLost && protocol && protocol->IsConnected())
                protocol->Close();
        }
        // Every message, including the link-loss notice, also goes on to the base window.
        return KzWindow::WindowProc(message, wParam, lParam);
    }
};
