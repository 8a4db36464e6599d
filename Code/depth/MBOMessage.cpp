/*
 * Describes the capital market's market-by-order reply and broadcast through one Layout type and
 * converts and decodes them. SwapMBOMessageCM and SwapMBOAuctionFields each choose the layout from
 * the header code and reverse their fields in place. DecodeMBOMessage copies the message, runs
 * both conversions on that copy in that order, and then reads the figures with Native in processor
 * order. It reads the order entries with DecodeEntry directly from big-endian, since neither
 * conversion touches them.
 */
#include "depth/MBOMessage.h"

#include "core/HostBytes.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace mbomsg {

namespace {

// The reply has a 32-bit traded quantity and double totals, and no extra3 or extra4. Its auction
// figures span 78 to 94, where the ten order entries begin, ending at 274.
constexpr Layout kReply{kReplySize, false, true,
                        38, 42, 44, 46, 50, 54, 56, 60, 64, 68, 72, 74, 76, 78, 94, 274, 276, 278, 286, 0, 0, 296, 300};
// The capital market's depth broadcast (depth::kBroadcastCM) with its auction fields and orders.
constexpr const depth::MBPLayout& kDepth = depth::kBroadcastCM;
// The auction status, initiator side and four auction figures follow the auction number at +2, +4
// and +6. The orders start at 98, so the ten entries end at 278.
constexpr Layout kBroadcast{kDepth.size, true, false, kDepth.token, kDepth.bookType, kDepth.flags16, kDepth.tradedQty,
                            kDepth.lastTradePrice, kDepth.netChange, kDepth.percentChange, kDepth.extra1, kDepth.extra2,
                            kDepth.avgTradePrice, kDepth.auctionNo, kDepth.auctionNo + 2, kDepth.auctionNo + 4,
                            kDepth.auctionNo + 6, depth::kOrderBookCM, kDepth.totalBuyFlag, kDepth.totalSellFlag,
                            kDepth.totalBuyQty, kDepth.totalSellQty, kDepth.extra3, kDepth.extra4, kDepth.highPrice,
                            kDepth.lowPrice};

void Reverse(uint8_t* message, std::size_t at, std::size_t width)
{
    std::reverse(message + at, message + at + width);
}

// memcpy reads a field that may be unaligned. It is meaningful only after the field has been
// reversed.
template <typename T>
T Native(const uint8_t* message, std::size_t at)
{
    T v;
    std::memcpy(&v, message + at, sizeof v);
    return v;
}

constexpr char kAuctionLetters[] = {'A', 'P', 'C', 'S', 'M', 'F', 'X'};

} // namespace

const Layout& ReplyLayout() { return kReply; }
const Layout& BroadcastLayout() { return kBroadcast; }

// Any code that is not a depth broadcast, including codes that are not market by order at all,
// gets the reply layout. DecodeMBOMessage filters codes before calling this.
const Layout& LayoutOf(int16_t code)
{
    return depth::IsDepthBroadcast(code) ? kBroadcast : kReply;
}

bool SwapMBOMessageCM(uint8_t* message, std::size_t length)
{
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return false;
    const Layout& l = LayoutOf(hostmsg::GetTransactionCode(message));
    if (length < l.size)
        return false;
    Reverse(message, l.bookType, 2);
    Reverse(message, l.token, 4);
    Reverse(message, l.flags16, 2);
    // The net change byte sits between the last price and the percent change and needs no
    // reversing.
    Reverse(message, l.tradedQty, l.wideTradedQty ? 8 : 4);
    for (std::size_t at : {l.lastPrice, l.percentChange, l.extra1, l.extra2, l.avgPrice})
        Reverse(message, at, 4);
    Reverse(message, l.totalBuyFlag, 2);
    Reverse(message, l.totalSellFlag, 2);
    Reverse(message, l.totalBuyQty, 8);
    Reverse(message, l.totalSellQty, 8);
    if (l.extra3) {
        Reverse(message, l.extra3, 4);
        Reverse(message, l.extra4, 4);
    }
    Reverse(message, l.highPrice, 4);
    Reverse(message, l.lowPrice, 4);
    return true;
}

bool SwapMBOAuctionFields(uint8_t* message, std::size_t length)
{
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return false;
    const Layout& l = LayoutOf(hostmsg::GetTransactionCode(message));
    if (length < l.size)
        return false;
    for (std::size_t at : {l.auctionNo, l.auctionStatus, l.initiatorSide})
        Reverse(message, at, 2);
    // The four consecutive 32-bit figures start at auctionValues.
    for (std::size_t i = 0; i < 4; ++i)
        Reverse(message, l.auctionValues + 4 * i, 4);
    return true;
}

char AuctionStatusLetter(int status)
{
    // For example, status 3 gives kAuctionLetters[2], 'C'. Status 0 or 8 gives a space.
    return status >= 1 && status <= 7 ? kAuctionLetters[status - 1] : ' ';
}

int AuctionLetterToNumber(char letter)
{
    // This is the inverse of AuctionStatusLetter, so 'C' gives 3 and a space gives 0.
    for (int i = 0; i < 7; ++i)
        if (kAuctionLetters[i] == letter)
            return i + 1;
    return 0;
}

char TradingStatusLetter(int status, char current)
{
    switch (status) {
    case 1: return 'P';
    case 2: return 'O';
    case 3: return 'S';
    case 4: return 'E';
    // Unknown statuses keep the letter the caller already shows rather than blanking it.
    default: return current;
    }
}

int64_t TruncateQuantity(double value)
{
    // Beyond what a 64-bit integer holds the conversion is undefined: such a figure is a lie.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
        return 0;
    // The cast truncates toward zero: 1234.9 becomes 1234 and −2.5 becomes −2.
    return static_cast<int64_t>(value);
}

MBO_ENTRY DecodeEntry(const uint8_t* e, uint16_t side)
{
    MBO_ENTRY out;
    out.nTraderId = hostmsg::LoadBE<uint32_t>(e);
    // The quantity is read as 32 bits and widened into the 64-bit field through int32_t, so its
    // sign is kept.
    out.nQty = static_cast<int32_t>(hostmsg::LoadBE<uint32_t>(e + 4));
    out.nPrice = static_cast<int32_t>(hostmsg::LoadBE<uint32_t>(e + 8));
    const uint8_t flags = e[12];
    // Minimum fill is tested first, so an entry with both flag bits shows "MF". Only minimum fill
    // reads the quantity at offset 14.
    if (flags & kMinimumFill) {
        std::memcpy(out.szTerms, "MF", 3);
        out.nMinFillQty = hostmsg::LoadBE<uint32_t>(e + 14);
    } else if (flags & kAllOrNone) {
        std::memcpy(out.szTerms, "AON", 4);
    }
    out.nSide = side;
    return out;
}

bool DecodeMBOMessage(const uint8_t* message, std::size_t length, MBODecoded* out)
{
    if (!message || !out || length < std::size_t(hostmsg::kHeaderSize))
        return false;
    const int16_t code = hostmsg::GetTransactionCode(message);
    // The code check comes before LayoutOf, because that function would give any other code the
    // reply layout.
    if (code != TC_MBO_INQUIRY_RESPONSE && !depth::IsDepthBroadcast(code))
        return false;
    const Layout& l = LayoutOf(code);
    if (length < l.size)
        return false;
    // The received block stays as it came; this copy is the one converted.
    std::array<uint8_t, depth::kBroadcastCM.size> m{};
    std::memcpy(m.data(), message, l.size);
    // Both conversions must run on the copy before any Native read. The received message itself is
    // never modified.
    SwapMBOMessageCM(m.data(), l.size);
    SwapMBOAuctionFields(m.data(), l.size);

    *out = MBODecoded{};
    out->code = code;
    out->token = Native<uint32_t>(m.data(), l.token);
    out->bookType = Native<int16_t>(m.data(), l.bookType);
    out->auctionNo = Native<uint16_t>(m.data(), l.auctionNo);
    MBO_HEADER& h = out->header;
    h.nBookType = static_cast<uint16_t>(out->bookType);
    // The reply's 32-bit traded quantity is sign-extended into the 64-bit header field.
    h.nTotalTradedQty = l.wideTradedQty ? Native<int64_t>(m.data(), l.tradedQty) : Native<int32_t>(m.data(), l.tradedQty);
    h.nLastPrice = Native<int32_t>(m.data(), l.lastPrice);
    h.cNetChangeInd = static_cast<char>(m[l.netChangeInd]);
    h.nPercentChange = Native<int32_t>(m.data(), l.percentChange);
    h.nAvgPrice = Native<int32_t>(m.data(), l.avgPrice);
    h.nAuctionNo = out->auctionNo;
    h.cAuctionStatus = AuctionStatusLetter(Native<uint16_t>(m.data(), l.auctionStatus));
    // Only 1 counts as buy, and every other value shows 'S'.
    h.cInitiatorSide = Native<uint16_t>(m.data(), l.initiatorSide) == 1 ? 'B' : 'S';
    h.nInitiatorPrice = Native<uint32_t>(m.data(), l.auctionValues);
    h.nInitiatorQty = Native<uint32_t>(m.data(), l.auctionValues + 4);
    h.nAuctionPrice = Native<uint32_t>(m.data(), l.auctionValues + 8);
    h.nAuctionQty = Native<uint32_t>(m.data(), l.auctionValues + 12);
    h.nTotalBuyMark = Native<uint16_t>(m.data(), l.totalBuyFlag);
    h.nTotalSellMark = Native<uint16_t>(m.data(), l.totalSellFlag);
    // Only the reply carries its totals as doubles; the broadcast's are 64-bit integers.
    if (l.doubleTotals) {
        h.nTotalBuyQty = TruncateQuantity(Native<double>(m.data(), l.totalBuyQty));
        h.nTotalSellQty = TruncateQuantity(Native<double>(m.data(), l.totalSellQty));
    } else {
        h.nTotalBuyQty = Native<int64_t>(m.data(), l.totalBuyQty);
        h.nTotalSellQty = Native<int64_t>(m.data(), l.totalSellQty);
    }
    h.nHighPrice = Native<int32_t>(m.data(), l.highPrice);
    h.nLowPrice = Native<int32_t>(m.data(), l.lowPrice);
    // The entries are still in host order in every layout: each is read once, here.
    for (int r = 0; r < kMBORows; ++r) {
        // Entries 0 to 4 are buys and entries 5 to 9 are sells. Row r pairs entry r with entry r +
        // 5; in the broadcast, row 0's sell entry therefore starts at 98 + 18 × 5 = 188.
        out->rows[r].Buy = DecodeEntry(m.data() + l.orders + depth::kOrderEntrySize * std::size_t(r), 1);
        out->rows[r].Sell = DecodeEntry(m.data() + l.orders + depth::kOrderEntrySize * std::size_t(r + kMBORows), 2);
    }
    return true;
}

} // namespace mbomsg
