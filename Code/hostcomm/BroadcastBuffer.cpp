#include "hostcomm/BroadcastBuffer.h"

#include <lzo/lzo1z.h>
#include <lzo/lzoconf.h>

#include <cstring>

#include "hostcomm/HostMessage.h"

namespace broadcast {

namespace {

bool LzoReady()
{
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// Converts the wire message at wire (available bytes behind it) and hands it on.
// Returns the wire length L, or 0 when L does not fit.
int DeliverWireMessage(uint8_t* wire, int available, const MessageSink& deliver)
{
    if (available < hostmsg::kMinWireMessage)
        return 0;
    constexpr size_t kLengthField = hostmsg::kWireLead + hostmsg::kOffMessageLength;
    const int L = hostmsg::ByteReader(wire, size_t(available)).U16(kLengthField);
    if (L < hostmsg::kMinWireMessage || L > available)
        return 0;
    hostmsg::ByteWriter(wire, size_t(L)).U16(kLengthField, uint16_t(L - 2));
    uint8_t* message = wire + hostmsg::kWireLead;
    hostmsg::SwapBroadcastHeaderBytes(message);
    if (deliver)
        deliver(message, L - 2);
    return L;
}

} // namespace

UnpackResult UnpackBroadcastBuffer(uint8_t* buffer, int receivedLength, const MessageSink& deliver)
{
    UnpackResult result;
    if (!buffer || receivedLength < kOffFirstPacket) {
        result.status = UnpackStatus::TooShort;
        return result;
    }
    hostmsg::ByteReader in(buffer, size_t(receivedLength));
    result.packetCount = in.U16(kOffPacketCount);
    size_t pos = kOffFirstPacket;
    for (int i = 0; i < result.packetCount; ++i) {
        auto stop = [&](UnpackStatus status) {
            result.status = status;
            result.badPacket = i;
            return result;
        };
        if (!in.Has(pos, 2))
            return stop(UnpackStatus::CountPastEnd);
        const int n = in.U16(pos);
        if (n > kCompressedBuffer)
            return stop(UnpackStatus::CompressedTooLong);
        if (n > 0) {
            if (!in.Has(pos + 2, size_t(n)))
                return stop(UnpackStatus::PacketPastEnd);
            uint8_t expanded[kExpandedBuffer];
            lzo_uint expandedLength = sizeof expanded;
            if (!LzoReady() ||
                lzo1z_decompress_safe(buffer + pos + 2, lzo_uint(n), expanded, &expandedLength, nullptr) != LZO_E_OK)
                return stop(UnpackStatus::ExpandFailed);
            if (int(expandedLength) < kPrefix ||
                DeliverWireMessage(expanded + kPrefix, int(expandedLength) - kPrefix, deliver) == 0)
                return stop(UnpackStatus::BadMessageLength);
            pos += 2 + size_t(n);
        } else {
            const int available = receivedLength - int(pos) - 2 - kPrefix;
            if (available < hostmsg::kMinWireMessage)
                return stop(UnpackStatus::PacketPastEnd);
            const int L = DeliverWireMessage(buffer + pos + 2 + kPrefix, available, deliver);
            if (L == 0)
                return stop(UnpackStatus::BadMessageLength);
            pos += size_t(2 + kPrefix + L);
        }
        ++result.delivered;
    }
    return result;
}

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
