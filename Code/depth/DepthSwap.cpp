/*
 * Reverses, in place, the big-endian figures of market-by-price replies, depth broadcasts and
 * best-price records, driven by the offsets of depth's MBPLayout tables. SwapFigures reverses the
 * fields of one layout from a base address. SwapMessage chooses the broadcast or reply layout from
 * the header's code. SwapRecords converts the record count first, because WholeRecords reads that
 * count in processor order, and then converts each whole record.
 */
#include "depth/DepthSwap.h"

#include "depth/DepthFormats.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace depth {

namespace {

void Reverse(uint8_t* at, std::size_t width) { std::reverse(at, at + width); }

// The figures every layout shares, at `base` (the message start, or a record start).
void SwapFigures(uint8_t* base, const MBPLayout& l)
{
    // A record's token sits at offset 0 of its record base, so the token is reversed here
    // unconditionally, and 0 means "absent" only for extra3 below. The net change byte, the price
    // levels and the auction number are not touched.
    Reverse(base + l.bookType, 2);
    Reverse(base + l.token, 4);
    Reverse(base + l.flags16, 2);
    Reverse(base + l.tradedQty, l.tradedQtyWidth);
    Reverse(base + l.lastTradePrice, 4);
    Reverse(base + l.percentChange, 4);
    Reverse(base + l.extra1, 4);
    Reverse(base + l.extra2, 4);
    Reverse(base + l.avgTradePrice, 4);
    Reverse(base + l.totalBuyFlag, 2);
    Reverse(base + l.totalSellFlag, 2);
    Reverse(base + l.totalBuyQty, 8);
    Reverse(base + l.totalSellQty, 8);
    // The reply layouts set extra3 and extra4 to 0, so only broadcasts and records convert them.
    if (l.extra3) {
        Reverse(base + l.extra3, 4);
        Reverse(base + l.extra4, 4);
    }
    Reverse(base + l.highPrice, 4);
    Reverse(base + l.lowPrice, 4);
}

bool SwapMessage(int market, uint8_t* message, std::size_t length)
{
    // The header must be present before the code can be read.
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return false;
    const int16_t code = hostmsg::GetTransactionCode(message);
    // Any code other than 7200 or 18701 gets the reply layout.
    const MBPLayout& layout = IsDepthBroadcast(code) ? BroadcastLayout(market) : ReplyLayout(market);
    if (length < layout.size)
        return false;
    SwapFigures(message, layout);
    return true;
}

int SwapRecords(int market, uint8_t* message, std::size_t length)
{
    if (!message || length < kRecordsAt)
        return -1;
    // The count is reversed before WholeRecords reads it with memcpy in processor order; doing it
    // a second time would restore host order.
    Reverse(message + kRecordCountAt, 2);
    const int records = WholeRecords(market, message, length);
    const MBPLayout& layout = RecordLayout(market);
    for (int i = 0; i < records; ++i)
        SwapFigures(message + kRecordsAt + std::size_t(i) * layout.size, layout);
    return records;
}

} // namespace

bool SwapMBPMessageCM(uint8_t* message, std::size_t length) { return SwapMessage(0, message, length); }
bool SwapMBPMessageZORA(uint8_t* message, std::size_t length) { return SwapMessage(1, message, length); }
bool SwapMBPMessage(int market, uint8_t* message, std::size_t length)
{
    return market == 0 ? SwapMBPMessageCM(message, length) : SwapMBPMessageZORA(message, length);
}

int SwapMBPRecordsCM(uint8_t* message, std::size_t length) { return SwapRecords(0, message, length); }
int SwapMBPRecordsZORA(uint8_t* message, std::size_t length) { return SwapRecords(1, message, length); }
int SwapMBPRecords(int market, uint8_t* message, std::size_t length)
{
    return market == 0 ? SwapMBPRecordsCM(message, length) : SwapMBPRecordsZORA(message, length);
}

int WholeRecords(int market, const uint8_t* convertedMessage, std::size_t length)
{
    if (!convertedMessage || length < kRecordsAt)
        return 0;
    int16_t count = 0;
    std::memcpy(&count, convertedMessage + kRecordCountAt, sizeof count);
    // A zero or negative count converts nothing, and SwapRecords then returns 0.
    if (count <= 0)
        return 0;
    // Example for ZORA, where a record is 214 bytes and the records start at 40: a length of 600
    // gives (600 − 40) / 214 = 2 records, so an announced count of 3 yields 2.
    const std::size_t arrived = (length - kRecordsAt) / RecordLayout(market).size;
    return int(std::min<std::size_t>(std::size_t(count), arrived));
}

} // namespace depth
