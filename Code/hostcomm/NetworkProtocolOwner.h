#pragma once
#include <cstdint>
#include <string>

#include "hostcomm/HostCommLog.h"
#include "platform/KzTypes.h"

// What a transport needs of its network window.
class NetworkProtocolOwner
{
public:
    virtual ~NetworkProtocolOwner() = default;
    // The window handle that transport events and WM_LINK_LOST are posted to.
    virtual HWND GetOwnerHwnd() const = 0;
    // One received host message in internal form, size bytes; streamId -1 for the interactive
    // channel and X.25 broadcasts.
    virtual void Dispatch(uint8_t* message, int size, int streamId) = 0;
    // A status line for the message area ("POSSIBLE BROADCAST MESSAGE LOSS ...").
    virtual void PostMessageLine(const char* text) = 0;
    virtual int GetMarket() const = 0;
    // 0 for the primary connection; non-zero while the report connection is in use.
    virtual int GetConnectionSelector() const = 0;
    // Starts (or restarts) the window's idle timer.
    virtual void StartIdleTimer(unsigned milliseconds) = 0;
    // True while a window the received messages went to has a long queue: the transport then
    // leaves further replies in the socket (the host waits on the connection) instead of
    // posting them where the queue's limit would refuse them.
    virtual bool ReceiversBusy() const { return false; }
    // A received broadcast buffer or message that cannot be read, and why. The broadcast window
    // counts them and logs at most a line a second.
    virtual void NoteUnreadableBroadcast(const std::string& reason) { hostcomm::WriteAppLog(reason); }
};
