#pragma once
// The capital market's market-by-order messages: the request 1010, the reply 1011 and the
// order-depth broadcasts 7200 and 18701, their byte-order conversion and their decoding into
// the window-ready form. Every reader goes through DecodeMBOMessage, which converts its own copy
// of the message exactly once and never reads past what arrived.
#include "depth/DepthFormats.h"
#include "depth/MBOTypes.h"

#include <cstddef>
#include <cstdint>

namespace mbomsg {

// The request is the market-by-price one (depth::kRequestSize, kRequestToken ...).
inline constexpr std::size_t kReplySize = 304;
inline constexpr int kEntries = 10;
// The first byte of an order entry's flags: all or none, minimum fill.
inline constexpr uint8_t kAllOrNone = 0x40;
inline constexpr uint8_t kMinimumFill = 0x80;
inline constexpr int16_t kAuctionBook = 7;

// Where the fields of one layout stand (offsets from the start of the message).
struct Layout
{
    std::size_t size;
    bool wideTradedQty; // 64-bit traded quantity (broadcast) or 32-bit (reply)
    bool doubleTotals;  // totals as IEEE doubles (reply) or 64-bit integers (broadcast)
    std::size_t token, bookType, flags16, tradedQty, lastPrice, netChangeInd, percentChange, extra1, extra2,
        avgPrice, auctionNo, auctionStatus, initiatorSide, auctionValues, orders, totalBuyFlag, totalSellFlag,
        totalBuyQty, totalSellQty, extra3, extra4, highPrice, lowPrice;
};

const Layout& ReplyLayout();
const Layout& BroadcastLayout();
// 7200 and 18701 select the broadcast layout, every other code the reply layout.
const Layout& LayoutOf(int16_t transactionCode);

// Converts in place, from host to processor order, the common figures of one message (the
// transaction code at 8 already in processor order selects the layout). The auction fields and
// the order entries are left to the readers. False, with nothing touched, when `length` does not
// hold the whole layout.
bool SwapMBOMessageCM(uint8_t* message, std::size_t length);
// The auction number, status and initiator side (16 bits) and the four auction figures (32).
bool SwapMBOAuctionFields(uint8_t* message, std::size_t length);

// 1 'A', 2 'P', 3 'C', 4 'S', 5 'M', 6 'F', 7 'X'; ' ' for any other number.
char AuctionStatusLetter(int status);
// The reverse: any other character gives 0.
int AuctionLetterToNumber(char letter);
// Trading status 1 'P', 2 'O', 3 'S', 4 'E'; any other value keeps `current`.
char TradingStatusLetter(int status, char current);

// One decoded message: its criteria, the header's figures (the security's texts and trading
// status are the caller's, from the local database) and the five rows of both sides.
struct MBODecoded
{
    int16_t code = 0;
    uint32_t token = 0;
    int16_t bookType = 0;
    uint16_t auctionNo = 0;
    MBO_HEADER header;
    MBO_ROW rows[kMBORows];
};

// Decodes a 1011 reply or a 7200/18701 broadcast that is still in host byte order. False when
// the code is none of these or the message is shorter than its layout.
bool DecodeMBOMessage(const uint8_t* message, std::size_t length, MBODecoded* out);
// One 18-byte entry in host order; `side` 1 buy, 2 sell.
MBO_ENTRY DecodeEntry(const uint8_t* entry, uint16_t side);
// A received double as a quantity: truncated toward zero; not a number or out of range gives 0.
int64_t TruncateQuantity(double value);

} // namespace mbomsg
