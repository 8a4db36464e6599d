#pragma once
// Splitting a broadcast buffer (a UDP datagram or an X.25 receive buffer) into host messages:
//   0 stream id, 1 not examined, 2 u16 packet count (big-endian), 4 packets:
//   u16 compressed length n; n > 0: n bytes of LZO1Z data expanding to an 8-byte prefix and a
//   wire message; n = 0: the 8-byte prefix and a wire message of wire length L.
// Every count and length is checked against the bytes received before use.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace broadcast {

constexpr int kMaxDatagram = 1024;
constexpr int kCompressedBuffer = 1024;
constexpr int kExpandedBuffer = 1059;
constexpr int kPrefix = 8;
constexpr int kOffPacketCount = 2;
constexpr int kOffFirstPacket = 4;

enum class UnpackStatus
{
    Complete,            // every packet of the count was delivered
    TooShort,            // not even the packet count was received
    CountPastEnd,        // the count promises more packets than were received
    CompressedTooLong,   // a compressed length above the 1,024-byte work buffer
    PacketPastEnd,       // a packet reaches behind the bytes received
    BadMessageLength,    // a wire length field shorter than a header or longer than its packet
    ExpandFailed,        // the LZO1Z data does not expand cleanly within 1,059 bytes
};

struct UnpackResult
{
    UnpackStatus status = UnpackStatus::Complete;
    int delivered = 0;    // messages handed on
    int packetCount = 0;  // the count the buffer claimed
    int badPacket = -1;   // index of the packet that stopped the walk
};

// Called for every message, already in internal form (length field = wire length - 2, header
// in processor order); message points into buffer or into a work buffer and is valid only
// during the call.
using MessageSink = std::function<void(uint8_t* message, int internalLength)>;

// Delivers the packets in order and stops at the first packet that does not fit what was
// received; the packets before it are delivered. The buffer is converted in place.
UnpackResult UnpackBroadcastBuffer(uint8_t* buffer, int receivedLength, const MessageSink& deliver);

// Where the broadcast thread's time goes, in nanoseconds, for a measurement of the feed:
// reading datagrams, expanding compressed packets, unpacking, and routing (the receivers'
// copies and posts). Off, and then costing one test a buffer, unless switched on.
struct StageTimes {
    std::atomic<std::uint64_t> receive{0}, expand{0}, unpack{0}, route{0};
};
void SetStageTiming(bool on);
bool StageTimingOn();
StageTimes& Stages();
std::uint64_t StageClockNs();

// The log line of a buffer that did not unpack completely ("" when it did).
std::string DescribeUnpackFailure(const UnpackResult& result, int receivedLength);

} // namespace broadcast
