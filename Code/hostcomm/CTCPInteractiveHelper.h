#pragma once
// Builds, sends, reads and checks the frames of one TCP interactive connection and keeps its
// send credit. One helper lives per connection; a new connection gets a new helper, so both
// sequence counters and the credit start again.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "hostcomm/CTCPValidator.h"
#include "platform/KzAsyncSelect.h"
#include "hostcomm/TCPFrameLink.h"

class CTCPInteractiveHelper
{
public:
    static constexpr int kWouldBlock = WSAEWOULDBLOCK;
    static constexpr int kNewFrame = 1;
    static constexpr int kFlush = 2;

    explicit CTCPInteractiveHelper(TCPFrameLink& link);
    virtual ~CTCPInteractiveHelper();

    // Frames a wire message of n bytes and sends it, or keeps it until credit allows.
    // 1 sent or kept, 0 failed (the caller ends the connection).
    int BuildFrame(const uint8_t* wire, int n);

    // Reads what the socket holds of the next frame. 1: a checked message was taken out
    // (outLength = its wire length, out holds up to 1,002 bytes); 2: nothing to pass on (an
    // invitation was handled, or the frame is still incomplete); 0: error, end the connection.
    int ReceiveFrame(uint8_t* out, int& outLength);

    // Reads towards one whole frame without ever waiting: 1 complete (the frame without its two
    // length bytes in out, its length in frameLength), 2 incomplete, 0 error.
    int ReadFrame(uint8_t* out, uint16_t& frameLength);

    // True when the last read found no whole frame left: the socket has nothing more for now
    // (the next read notification goes on). False after a frame was taken: more may be waiting,
    // already read from the socket, that no notification will announce.
    bool WaitsForSocket() const { return m_bWaiting; }

    // 1 when the framed message carries transaction code 15000.
    static int IsInvitation(const uint8_t* frame);

    // Sends more of what waits in the socket's way; called on a write notification.
    int OnWritable();

    // The user cancelled the credit dialog: the oldest waiting frame is dropped.
    void OnCreditDialogCancelled();

    int16_t InvitationCount() const { return m_nInvitationCount; }
    size_t PendingFrameCount() const { return m_pending.size(); }
    bool IsFirstInvitationPending() const { return m_bFirstInvitation; }
    const CTCPValidator& Validator() const { return m_validator; }

private:
    // The one place that decides whether a frame may leave now; a frame leaving takes one credit.
    bool TakeSendCredit();
    // Sends waiting frames, oldest first, while credit lasts. 0 on a socket error.
    int FlushPending();
    // Stamps the next sequence number into a framed message and hands it to the socket.
    int CommitFrame(std::vector<uint8_t>& frame);
    int WriteOut();
    int HandleInvitation(const uint8_t* frame);
    void ResetReader();

    TCPFrameLink& m_link;
    CTCPValidator m_validator;

    // Reader state: what the socket delivered and no frame has taken yet. One socket read takes
    // as much as has arrived (many frames of a stream), so a stream costs few system calls.
    static constexpr int kReadBuffer = 64 * 1024;
    std::vector<uint8_t> m_in = std::vector<uint8_t>(size_t(kReadBuffer));
    int m_nBegin = 0;  // the first byte not yet taken
    int m_nEnd = 0;    // behind the last byte read
    bool m_bWaiting = true;

    // Send state: bytes handed over but not yet taken by the socket.
    std::vector<uint8_t> m_out;
    bool m_bWriteWanted = false;

    // Credit and frames waiting for it (whole frames, sequence stamped when they leave).
    int16_t m_nInvitationCount = 0;
    bool m_bFirstInvitation = true;
    std::deque<std::vector<uint8_t>> m_pending;
    bool m_bDialogShown = false;
};
