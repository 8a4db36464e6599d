/*
 * Builds order replies, trade messages and trade request answers as byte buffers. Each one starts
 * from TestHost::MakeMessage and writes the log time and stream digit into the header. Order
 * replies copy the request's body and override the fields set in OrderState. Trade messages copy
 * order fields into the trade layout, and trade request answers are written from their own fields.
 * Body numbers are written big-endian by the helpers here.
 */
#include "OrderReplies.h"

#include "TestHost.h"

#include <algorithm>
#include <cstring>

namespace testhost::orders {
namespace {

void Put16(uint8_t* m, std::size_t at, uint16_t v)
{
    m[at] = uint8_t(v >> 8);
    m[at + 1] = uint8_t(v);
}

void Put32(uint8_t* m, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Writes the double's bit pattern most significant byte first, and GetF64 reads it back the same
// way.
void PutF64(uint8_t* m, std::size_t at, double d)
{
    uint64_t v = 0;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i)
        m[at + i] = uint8_t(v >> (56 - 8 * i));
}

uint32_t Get32(const uint8_t* m, std::size_t at)
{
    return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
}

double GetF64(const uint8_t* m, std::size_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | m[at + i];
    double d = 0;
    std::memcpy(&d, &v, 8);
    return d;
}

// Blank-fills the field, then copies the text, cut to the width when it is longer.
void PutText(uint8_t* m, std::size_t at, std::size_t width, const std::string& text)
{
    std::memset(m + at, ' ', width);
    std::memcpy(m + at, text.data(), std::min(width, text.size()));
}

// The log time is copied in processor order into bytes 2..5, unlike the big-endian body fields.
void Header(Bytes& m, uint32_t logTime, uint8_t digit)
{
    std::memcpy(m.data() + 2, &logTime, 4);
    m[35] = digit;
}

} // namespace

Bytes OrderReply(int16_t code, const uint8_t* request, std::size_t size, const OrderState& s)
{
    // Any size other than exactly 212 bytes yields an empty buffer, which callers can test for.
    if (!request || size != 212)
        return {};
    Bytes m = TestHost::MakeMessage(code, 212, s.error);
    // The whole body 38..211 comes from the request, so fields that OrderState leaves at zero stay
    // as sent.
    std::memcpy(m.data() + 38, request + 38, 212 - 38);
    Header(m, s.logTime, s.streamDigit);
    if (s.changedBy)
        m[44] = uint8_t(s.changedBy);
    if (s.keyType)
        Put16(m.data(), 46, uint16_t(s.keyType));
    if (s.suspension)
        m[71] = uint8_t(s.suspension);
    if (s.orderNumber != 0)
        PutF64(m.data(), 72, s.orderNumber);
    // A negative remaining writes the request's volume (106..109) as the total remaining: an order
    // of 100 with remaining -1 reports 100 remaining.
    Put32(m.data(), 102, uint32_t(s.remaining >= 0 ? s.remaining : int32_t(Get32(request, 106))));
    if (s.expiry)
        Put32(m.data(), 122, s.expiry);
    if (s.entryTime)
        Put32(m.data(), 126, s.entryTime);
    if (s.lastModified)
        Put32(m.data(), 134, s.lastModified);
    if (s.hostRef)
        Put32(m.data(), 172, uint32_t(s.hostRef));
    return m;
}

Bytes TradeMessage(int16_t code, const uint8_t* order, std::size_t size, const TradeFill& f)
{
    if (!order || size != 212)
        return {};
    Bytes m = TestHost::MakeMessage(code, int(kTradeConfirmSize), f.error);
    Header(m, f.logTime, f.streamDigit);
    uint8_t* d = m.data();
    PutF64(d, 38, GetF64(order, 72));
    std::memcpy(d + 46, order + 210, 2);              // recall/repay mark
    std::memcpy(d + 48, order + 146, 5);              // broker
    d[53] = f.changedBy ? uint8_t(f.changedBy) : ' ';
    std::memcpy(d + 54, order + 142, 4);              // user
    std::memcpy(d + 58, order + 80, 10);              // account
    std::memcpy(d + 68, order + 92, 2);               // buy/sell
    std::memcpy(d + 70, order + 106, 4);              // volume
    std::memcpy(d + 74, order + 94, 4);               // disclosed
    Put32(d, 78, uint32_t(f.remainingAfter));
    std::memcpy(d + 86, order + 114, 4);              // order price
    std::memcpy(d + 90, order + 138, 2);              // flags
    std::memcpy(d + 92, order + 122, 4);              // expiry
    Put32(d, 96, uint32_t(f.tradeNumber));
    Put32(d, 100, uint32_t(f.quantity));
    Put32(d, 104, uint32_t(f.price));
    // Traded so far is the order's volume less what remains after this fill: volume 100 and
    // remainingAfter 40 give 60.
    Put32(d, 108, Get32(order, 106) - uint32_t(f.remainingAfter)); // traded so far
    Put32(d, 114, f.tradeTime);
    std::memcpy(d + 126, order + 66, 5);              // counter party
    std::memcpy(d + 131, order + 52, 10);             // symbol
    std::memcpy(d + 141, order + 62, 2);              // series
    std::memcpy(d + 144, order + 90, 2);              // book
    Put32(d, 146, uint32_t(f.newVolume));
    std::memcpy(d + 150, order + 188, 2);             // pro/cli
    return m;
}

Bytes TradeRequestMessage(int16_t code, const TradeRequestAnswer& a)
{
    Bytes m = TestHost::MakeMessage(code, int(kTradeRequestSize));
    // Trade request answers always carry stream digit 3.
    Header(m, a.logTime, 3);
    uint8_t* d = m.data();
    PutText(d, 38, 10, a.symbol);
    PutText(d, 48, 2, a.series);
    Put32(d, 50, a.expiry);
    Put32(d, 54, uint32_t(a.tradeNumber));
    Put32(d, 58, uint32_t(a.quantity));
    Put32(d, 62, uint32_t(a.price));
    Put16(d, 66, a.marketType);
    Put32(d, 68, uint32_t(a.newQuantity));
    PutText(d, 72, 12, a.firstParticipant);
    PutText(d, 84, 12, a.secondParticipant);
    Put16(d, 110, a.requestedBy);
    return m;
}

} // namespace testhost::orders
