/*
 * Writes and checks the 22 leading bytes of a frame. A frame being sent gets SetLength, then
 * SetChecksum, when it is built, and SetSequence only when it leaves. A received frame is checked
 * with ValidateSequence, then ValidateChecksum. The validator keeps one counter per direction.
 */
#include "hostcomm/CTCPValidator.h"

#include <cstring>

#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"

using namespace tcpframe;

namespace {

// The leading bytes every frame has: its length, sequence number and digest. The message behind
// them is as long as the length field says, which the checks below bound by the frame buffer.
hostmsg::ByteReader HeadReader(const uint8_t* frame) { return hostmsg::ByteReader(frame, kFrameOverhead); }
hostmsg::ByteWriter HeadWriter(uint8_t* frame) { return hostmsg::ByteWriter(frame, kFrameOverhead); }

} // namespace

int CTCPValidator::SetLength(uint8_t* frame, int messageLength)
{
    // For example, a 40-byte wire message gives F = 62 and is accepted, while 37 bytes give F = 59
    // and are refused; F must also stay below 1,024.
    const int F = messageLength + kFrameOverhead;
    if (F < kMinSentFrame || F >= kMaxFrame) {
        hostcomm::ShowNotice("Invalid Packet Length");
        return 0;
    }
    HeadWriter(frame).U16(kOffLength, uint16_t(F));
    return 1;
}

int CTCPValidator::SetChecksum(uint8_t* frame)
{
    const int F = HeadReader(frame).U16(kOffLength);
    // A length field below the overhead or beyond the frame buffer is refused before anything is
    // hashed.
    if (F < kFrameOverhead || F > kMaxFrame)
        return 0;
    return m_md5.Compute(frame + kOffMessage, F - kFrameOverhead, frame + kOffDigest, CMD5::kModeCompute) ==
                   CMD5::kComputed
               ? 1
               : 0;
}

int CTCPValidator::SetSequence(uint8_t* frame)
{
    // The counter is raised first, so the first frame sent carries 1, the number a receiver
    // starting from 0 expects.
    ++m_nSendSequence;
    HeadWriter(frame).U32(kOffSequence, m_nSendSequence);
    return 1;
}

int CTCPValidator::ValidateChecksum(const uint8_t* frame) const
{
    const int F = HeadReader(frame).U16(kOffLength);
    if (F < kFrameOverhead || F > kMaxFrame)
        return 0;
    unsigned char digest[16];
    std::memcpy(digest, frame + kOffDigest, sizeof digest);
    return m_md5.Compute(frame + kOffMessage, F - kFrameOverhead, digest, CMD5::kModeVerify) == CMD5::kMatch ? 1
                                                                                                            : 0;
}

int CTCPValidator::ValidateSequence(const uint8_t* frame)
{
    const uint32_t sequence = HeadReader(frame).U32(kOffSequence);
    // A repeated, skipped or reordered frame fails here, and the counter keeps its old value.
    if (sequence != m_nReceiveSequence + 1)
        return 0;
    m_nReceiveSequence = sequence;
    return 1;
}
