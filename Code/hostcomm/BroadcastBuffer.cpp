/*
 * Splits one received broadcast buffer into host messages and hands each to a sink.
 * UnpackBroadcastBuffer reads the packet count and walks the packets in order. A compressed packet
 * is expanded with LZO1Z into a stack work buffer; a plain packet is read where it lies.
 * DeliverWireMessage then checks the wire length, rewrites it to the internal length, swaps the
 * header bytes and calls the sink. The walk stops at the first packet that does not fit. The
 * result carries the status, the packet index and the delivered count, which DescribeUnpackFailure
 * turns into a log line. Optional stage timing samples buffers and scales up what it measures.
 */
#include "hostcomm/BroadcastBuffer.h"

#include <lzo/lzo1z.h>
#include <lzo/lzoconf.h>

#include <chrono>
#include <cstring>

#include "hostcomm/HostMessage.h"

namespace broadcast {

namespace {

std::atomic<bool> g_stageTiming{false};
StageTimes g_stages;

// One buffer in kStageSample is timed and its stages counted that many times: reading the clock
// around every message and every expansion cost the broadcast worker about a twentieth of its
// time while the feed was measured, more than some of the stages it measured.
constexpr std::uint64_t kStageSample = 8;

bool SampledBuffer()
{
    // The counter is per thread, so each thread samples every eighth buffer it walks, starting
    // with its eighth.
    thread_local std::uint64_t buffers = 0;
    return ++buffers % kStageSample == 0;
}

// Adds a buffer's stages when the walk ends, on whichever path it ends.
struct BufferTiming {
    // Decided once when the walk starts, so a buffer whose walk began before timing was switched
    // on is not counted.
    bool on = StageTimingOn() && SampledBuffer();
    std::uint64_t start = on ? StageClockNs() : 0;
    std::uint64_t expand = 0, route = 0;
    ~BufferTiming()
    {
        if (!on)
            return;
        const std::uint64_t total = StageClockNs() - start;
        // Each sampled buffer stands for kStageSample buffers, so its times are multiplied by 8.
        // Unpack is what remains of the total: with total 1000, expand 600 and route 300, unpack
        // adds 8 × 100 = 800. When expand plus route reach the total, unpack adds 0, because an
        // unsigned subtraction would otherwise wrap.
        g_stages.expand.fetch_add(kStageSample * expand, std::memory_order_relaxed);
        g_stages.route.fetch_add(kStageSample * route, std::memory_order_relaxed);
        g_stages.unpack.fetch_add(kStageSample * (total > expand + route ? total - expand - route : 0),
                                  std::memory_order_relaxed);
    }
};

bool LzoReady()
{
    // lzo_init runs only once, on first use, because this is a function-local static. If it fails,
    // every compressed packet ends as ExpandFailed.
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// Converts the wire message at wire (available bytes behind it) and hands it on.
// Returns the wire length L, or 0 when L does not fit.
int DeliverWireMessage(uint8_t* wire, int available, const MessageSink& deliver, BufferTiming& timing)
{
    if (available < hostmsg::kMinWireMessage)
        return 0;
    constexpr size_t kLengthField = hostmsg::kWireLead + hostmsg::kOffMessageLength;
    // The length is taken from the message itself and is not trusted until it has been checked
    // against both the minimum and the bytes available.
    const int L = hostmsg::ByteReader(wire, size_t(available)).U16(kLengthField);
    if (L < hostmsg::kMinWireMessage || L > available)
        return 0;
    // The length field is rewritten in place to L - 2. The sink receives the message starting
    // kWireLead bytes in, with that internal length.
    hostmsg::ByteWriter(wire, size_t(L)).U16(kLengthField, uint16_t(L - 2));
    uint8_t* message = wire + hostmsg::kWireLead;
    hostmsg::SwapBroadcastHeaderBytes(message);
    // With an empty sink the message is still converted, and its length is still returned, so the
    // walk and the delivered count go on.
    if (deliver) {
        const std::uint64_t t0 = timing.on ? StageClockNs() : 0;
        deliver(message, L - 2);
        if (timing.on)
            timing.route += StageClockNs() - t0;
    }
    return L;
}

} // namespace

UnpackResult UnpackBroadcastBuffer(uint8_t* buffer, int receivedLength, const MessageSink& deliver)
{
    UnpackResult result;
    BufferTiming timing;
    // Null or fewer than 4 bytes: the result keeps packetCount 0 and badPacket -1.
    if (!buffer || receivedLength < kOffFirstPacket) {
        result.status = UnpackStatus::TooShort;
        return result;
    }
    hostmsg::ByteReader in(buffer, size_t(receivedLength));
    result.packetCount = in.U16(kOffPacketCount);
    size_t pos = kOffFirstPacket;
    // The count comes from the buffer, so each iteration checks its own bytes before it reads
    // them.
    for (int i = 0; i < result.packetCount; ++i) {
        // The lambda records the index of the failing packet. delivered already holds the number
        // of packets handed on before it.
        auto stop = [&](UnpackStatus status) {
            result.status = status;
            result.badPacket = i;
            return result;
        };
        if (!in.Has(pos, 2))
            return stop(UnpackStatus::CountPastEnd);
        const int n = in.U16(pos);
        // n is a u16 and can reach 65535. Anything above 1024 is refused before the bytes are
        // checked.
        if (n > kCompressedBuffer)
            return stop(UnpackStatus::CompressedTooLong);
        if (n > 0) {
            if (!in.Has(pos + 2, size_t(n)))
                return stop(UnpackStatus::PacketPastEnd);
            // expandedLength goes in as the 1059-byte capacity and comes back as the expanded
            // size. The safe decompressor fails rather than write past it.
            uint8_t expanded[kExpandedBuffer];
            lzo_uint expandedLength = sizeof expanded;
            const std::uint64_t t0 = timing.on ? StageClockNs() : 0;
            const bool expandedWell =
                LzoReady() &&
                lzo1z_decompress_safe(buffer + pos + 2, lzo_uint(n), expanded, &expandedLength, nullptr) == LZO_E_OK;
            if (timing.on)
                timing.expand += StageClockNs() - t0;
            if (!expandedWell)
                return stop(UnpackStatus::ExpandFailed);
            // The expansion must hold the 8-byte prefix. The wire message behind it is converted
            // inside the work buffer, so a compressed packet's bytes in the received buffer are
            // left as they are.
            if (int(expandedLength) < kPrefix ||
                DeliverWireMessage(expanded + kPrefix, int(expandedLength) - kPrefix, deliver, timing) == 0)
                return stop(UnpackStatus::BadMessageLength);
            // A compressed packet takes 2 + n bytes in the buffer, whatever size it expands to.
            pos += 2 + size_t(n);
        } else {
            // Bytes left after the 2-byte length and the 8-byte prefix. With 200 received and pos
            // 4, that gives 200 - 4 - 2 - 8 = 186. The value can go negative, which the minimum
            // check catches.
            const int available = receivedLength - int(pos) - 2 - kPrefix;
            if (available < hostmsg::kMinWireMessage)
                return stop(UnpackStatus::PacketPastEnd);
            const int L = DeliverWireMessage(buffer + pos + 2 + kPrefix, available, deliver, timing);
            if (L == 0)
                return stop(UnpackStatus::BadMessageLength);
            // With pos 4 and L 100, the next packet starts at 4 + 2 + 8 + 100 = 114.
            pos += size_t(2 + kPrefix + L);
        }
        ++result.delivered;
    }
    return result;
}

// Relaxed ordering is enough: the flag only switches sampling and orders no other data.
void SetStageTiming(bool on) { g_stageTiming.store(on, std::memory_order_relaxed); }
bool StageTimingOn() { return g_stageTiming.load(std::memory_order_relaxed); }
StageTimes& Stages() { return g_stages; }
std::uint64_t StageClockNs()
{
    // steady_clock is used so that differences between readings are not disturbed by changes to
    // the wall clock.
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The packet is counted from one for the reader: badPacket 2 of a count of 5 reads "packet 3 of
// 5".
std::string DescribeUnpackFailure(const UnpackResult& result, int receivedLength)
{
    const char* what = nullptr;
    switch (result.status) {
    case UnpackStatus::Complete:
        return {};
    case UnpackStatus::TooShort:
        what = "too short for a packet count";
        break;
    case UnpackStatus::CountPastEnd:
        what = "packet count past the bytes received";
        break;
    case UnpackStatus::CompressedTooLong:
        what = "compressed length above 1024";
        break;
    case UnpackStatus::PacketPastEnd:
        what = "packet past the bytes received";
        break;
    case UnpackStatus::BadMessageLength:
        what = "message length does not fit its packet";
        break;
    case UnpackStatus::ExpandFailed:
        what = "compressed data does not expand";
        break;
    }
    return "Broadcast buffer dropped: " + std::string(what) + ", packet " + std::to_string(result.badPacket + 1) +
           " of " + std::to_string(result.packetCount) + ", " + std::to_string(receivedLength) + " bytes received, " +
           std::to_string(result.delivered) + " delivered";
}

} // namespace broadcast
