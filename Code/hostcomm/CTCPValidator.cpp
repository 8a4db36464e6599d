#include "CTCPValidator.h"

#include <cstring>

#include "HostCommLog.h"
#include "HostMessage.h"

using namespace tcpframe;

int CTCPValidator::SetLength(uint8_t* frame, int messageLength)
{
    const int F = messageLength + kFrameOverhead;
    if (F < kMinSentFrame || F >= kMaxFrame) {
        hostcomm::ShowNotice("Invalid Packet Length");
        return 0;
    }
    hostmsg::PutU16BE(frame + kOffLength, uint16_t(F));
    return 1;
}

int CTCPValidator::SetChecksum(uint8_t* frame)
{
    const int F = hostmsg::GetU16BE(frame + kOffLength);
    if (F < kFrameOverhead || F > kMaxFrame)
        return 0;
    return m_md5.Compute(frame + kOffMessage, F - kFrameOverhead, frame + kOffDigest, CMD5::kModeCompute) ==
                   CMD5::kComputed
               ? 1
               : 0;
}

int CTCPValidator::SetSequence(uint8_t* frame)
{
    ++m_nSendSequence;
    hostmsg::PutU32BE(frame + kOffSequence, m_nSendSequence);
    return 1;
}

int CTCPValidator::ValidateChecksum(const uint8_t* frame) const
{
    const int F = hostmsg::GetU16BE(frame + kOffLength);
    if (F < kFrameOverhead || F > kMaxFrame)
        return 0;
    unsigned char digest[16];
    std::memcpy(digest, frame + kOffDigest, sizeof digest);
    return m_md5.Compute(frame + kOffMessage, F - kFrameOverhead, digest, CMD5::kModeVerify) == CMD5::kMatch ? 1
                                                                                                            : 0;
}

int CTCPValidator::ValidateSequence(const uint8_t* frame)
{
    const uint32_t sequence = hostmsg::GetU32BE(frame + kOffSequence);
    if (sequence != m_nReceiveSequence + 1)
        return 0;
    m_nReceiveSequence = sequence;
    return 1;
}
