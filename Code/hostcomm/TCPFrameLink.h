#pragma once
#include <cstdint>

// What the helper needs of the connection it serves.
class TCPFrameLink
{
public:
    virtual ~TCPFrameLink() = default;
    // At most length bytes: the count, 0 when the peer closed, -1 on error (see LastError).
    virtual int Recv(uint8_t* buffer, int length) = 0;
    // One send call: the count taken, or -1 on error (see LastError).
    virtual int SendRaw(const uint8_t* buffer, int length) = 0;
    // The socket error of the last failed call, in the host link's error numbering (10035 would block).
    virtual int LastError() const = 0;
    // Write notifications are wanted while sent bytes wait for room in the socket.
    virtual void WantWriteNotification(bool on) = 0;
    // The request kept while the connection opened may now go out.
    virtual void SendPendingRequest() = 0;
    // An invitation granted this credit: publish it for the market and tell a window.
    virtual void PublishInvitation(int count) = 0;
    // The "Error While Sending Packet To Host" notice: shown while frames wait for credit.
    virtual void ShowCreditDialog(bool show) = 0;
};
