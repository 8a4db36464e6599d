/*
 * Moves market inquiry replies between the host's byte order and processor order, and reads or
 * writes their figures at the offsets of each market's ReplyLayout. A host reply goes through
 * ConvertReply before ReadReply can use it. WriteReply fills a reply directly in processor order
 * and leaves every byte outside the listed fields as the caller had it. The two letter mappings
 * turn a row's market type into the number a request carries and the book code of the local
 * store's key.
 */
#include "depth/CMktInqFormats.h"

#include <algorithm>
#include <cstring>

namespace mktinq {

namespace formats_detail {

// memcpy allows a field at any offset, aligned or not, and reads it in processor order.
template <class T>
T Get(const uint8_t* p)
{
    T v{};
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Put(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace formats_detail

using formats_detail::Get;
using formats_detail::Put;

// Each numeric field's bytes are reversed in place, so running it twice restores the reply.
// Example: token bytes 00 00 01 02 become 02 01 00 00. Quantities are reversed at the layout's
// width (8 or 4 bytes), and the one-byte change indicator is left alone.
bool ConvertReply(int market, uint8_t* reply, std::size_t length)
{
    const ReplyLayout* l = LayoutOf(market);
    if (!l || !reply || length < l->size)
        return false;
    auto swap = [reply](std::size_t at, std::size_t width) { std::reverse(reply + at, reply + at + width); };
    swap(kTokenAt, 4);
    swap(kMarketTypeAt, 2);
    swap(l->status, 2);
    swap(l->tradedQty, l->qtyWidth);
    swap(l->lastPrice, 4);
    swap(l->percent, 2);
    for (std::size_t at : {l->lastQty, l->lastTime, l->close, l->open, l->high, l->low, l->yearHigh, l->yearLow,
                           l->buyTrader, l->buyPrice, l->sellTrader, l->sellPrice})
        swap(at, 4);
    swap(l->buyQty, l->qtyWidth);
    swap(l->sellQty, l->qtyWidth);
    return true;
}

// A 32-bit quantity is read unsigned before widening, so a market 1 quantity is never negative.
// out is written only once every field has been read.
bool ReadReply(int market, const uint8_t* reply, std::size_t length, MKTINQ_FIGURES* out)
{
    const ReplyLayout* l = LayoutOf(market);
    if (!l || !reply || !out || length < l->size)
        return false;
    auto qty = [&](std::size_t at) -> int64_t {
        return l->qtyWidth == 8 ? Get<int64_t>(reply + at) : int64_t(Get<uint32_t>(reply + at));
    };
    MKTINQ_FIGURES f;
    f.token = Get<uint32_t>(reply + kTokenAt);
    f.status = Get<int16_t>(reply + l->status);
    f.tradedQty = qty(l->tradedQty);
    f.lastPrice = Get<int32_t>(reply + l->lastPrice);
    f.changeInd = char(reply[l->changeInd]);
    f.percent = Get<int16_t>(reply + l->percent);
    f.lastQty = Get<uint32_t>(reply + l->lastQty);
    f.lastTime = Get<uint32_t>(reply + l->lastTime);
    f.close = Get<int32_t>(reply + l->close);
    f.open = Get<int32_t>(reply + l->open);
    f.high = Get<int32_t>(reply + l->high);
    f.low = Get<int32_t>(reply + l->low);
    f.yearHigh = Get<int32_t>(reply + l->yearHigh);
    f.yearLow = Get<int32_t>(reply + l->yearLow);
    f.buyTrader = Get<uint32_t>(reply + l->buyTrader);
    f.buyPrice = Get<int32_t>(reply + l->buyPrice);
    f.buyQty = qty(l->buyQty);
    f.sellTrader = Get<uint32_t>(reply + l->sellTrader);
    f.sellPrice = Get<int32_t>(reply + l->sellPrice);
    f.sellQty = qty(l->sellQty);
    *out = f;
    return true;
}

bool WriteReply(int market, const MKTINQ_FIGURES& f, uint8_t* reply, std::size_t length)
{
    const ReplyLayout* l = LayoutOf(market);
    if (!l || !reply || length < l->size)
        return false;
    // For market 1 only the low 32 bits of each quantity are stored.
    auto qty = [&](std::size_t at, int64_t v) {
        if (l->qtyWidth == 8)
            Put<int64_t>(reply + at, v);
        else
            Put<uint32_t>(reply + at, uint32_t(v));
    };
    Put(reply + kTokenAt, f.token);
    Put(reply + l->status, f.status);
    qty(l->tradedQty, f.tradedQty);
    Put(reply + l->lastPrice, f.lastPrice);
    reply[l->changeInd] = uint8_t(f.changeInd);
    Put(reply + l->percent, f.percent);
    Put(reply + l->lastQty, f.lastQty);
    Put(reply + l->lastTime, f.lastTime);
    Put(reply + l->close, f.close);
    Put(reply + l->open, f.open);
    Put(reply + l->high, f.high);
    Put(reply + l->low, f.low);
    Put(reply + l->yearHigh, f.yearHigh);
    Put(reply + l->yearLow, f.yearLow);
    Put(reply + l->buyTrader, f.buyTrader);
    Put(reply + l->buyPrice, f.buyPrice);
    qty(l->buyQty, f.buyQty);
    Put(reply + l->sellTrader, f.sellTrader);
    Put(reply + l->sellPrice, f.sellPrice);
    qty(l->sellQty, f.sellQty);
    return true;
}

// Only an exact, case-sensitive match counts, so "n" gives 0xFFFF.
uint16_t MarketTypeNumber(const std::string& letter)
{
    static constexpr const char* kLetters[] = {"N", "O", "D", "A", "S"};
    for (int i = 0; i < 5; ++i)
        if (letter == kLetters[i])
            return uint16_t(i + 1);
    return 0xFFFF;
}

// "S" has a market type number but no book code, so it gives -1.
int BookCodeOf(const std::string& letter)
{
    if (letter == "N")
        return 1;
    if (letter == "O")
        return 5;
    if (letter == "D")
        return 6;
    if (letter == "A")
        return 7;
    return -1;
}

} // namespace mktinq
