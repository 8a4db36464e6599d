#pragma once
// Length, sequence and checksum rules of the frames of the TCP interactive channel:
//   0  u16 frame length F = 22 + wire message length (big-endian)
//   2  u32 sequence number, 1, 2, 3 ... per direction and connection
//   6  16-byte MD5 of bytes 22 .. F-1
//   22 the host message in wire form
#include <cstdint>

#include "core/CMD5.h"

namespace tcpframe {
constexpr int kOffLength = 0;
constexpr int kOffSequence = 2;
constexpr int kOffDigest = 6;
constexpr int kOffMessage = 22;
constexpr int kFrameOverhead = 22;
constexpr int kMaxFrame = 1024;                       // the frame buffer; F stays below it
constexpr int kMaxWireMessage = kMaxFrame - kFrameOverhead;  // 1,002
constexpr int kMinSentFrame = 60;
// A received frame must hold the two leading bytes and the 38-byte header.
constexpr int kMinReceivedFrame = 62;
// An invitation carries its count in the two bytes behind the header.
constexpr int kMinInvitationFrame = 64;
} // namespace tcpframe

class CTCPValidator
{
public:
    CTCPValidator() = default;
    virtual ~CTCPValidator() = default;

    // F = n + 22 written at offset 0; a frame below 60 bytes is refused ("Invalid Packet Length").
    int SetLength(uint8_t* frame, int messageLength);
    // MD5 of bytes 22 .. F-1 at offset 6.
    int SetChecksum(uint8_t* frame);
    // The next send sequence number at offset 2.
    int SetSequence(uint8_t* frame);
    int ValidateChecksum(const uint8_t* frame) const;
    // 1 when the frame carries the receive sequence + 1 (which it then becomes), else 0.
    int ValidateSequence(const uint8_t* frame);

    uint32_t SendSequence() const { return m_nSendSequence; }
    uint32_t ReceiveSequence() const { return m_nReceiveSequence; }

private:
    CMD5 m_md5;
    uint32_t m_nSendSequence = 0;
    uint32_t m_nReceiveSequence = 0;
};
