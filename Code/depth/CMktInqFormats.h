#pragma once
// The market inquiry messages of both markets: request 1000 and reply 1001 (126 bytes in the
// capital market, 114 in the lending market, which keeps its quantities in 32 bits), the figures
// a reply carries, and the window's colours.
//
// Every read and write here is bounded by the length the caller gives; a reply shorter than its
// market's layout is refused whole.
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace mktinq {

inline constexpr std::size_t kRequestSize = 44;
inline constexpr std::size_t kTokenAt = hostmsg::kOffBody;
inline constexpr std::size_t kMarketTypeAt = 42;
inline constexpr std::size_t kSymbolAt = 6; // the first two characters of the symbol
inline constexpr uint32_t kNoToken = 0xFFFFFFFFu;

// Offsets of one market's reply body.
struct ReplyLayout
{
    std::size_t size;
    std::size_t qtyWidth; // 8 capital market, 4 lending market
    std::size_t status, tradedQty, lastPrice, changeInd, percent, lastQty, lastTime;
    std::size_t close, open, high, low, yearHigh, yearLow;
    std::size_t buyTrader, buyPrice, buyQty, sellTrader, sellPrice, sellQty;
};

inline constexpr ReplyLayout kLayoutCM{126, 8, 44, 46, 54, 58, 60, 62, 66, 70, 74, 78, 82, 86, 90, 94, 98, 102, 110, 114, 118};
inline constexpr ReplyLayout kLayoutZORA{114, 4, 44, 46, 50, 54, 56, 58, 62, 66, 70, 74, 78, 82, 86, 90, 94, 98, 102, 106, 110};

// Null for a market other than 0 and 1.
inline const ReplyLayout* LayoutOf(int market)
{
    return market == 0 ? &kLayoutCM : market == 1 ? &kLayoutZORA : nullptr;
}
inline std::size_t ReplySize(int market) { return market == 0 ? kLayoutCM.size : kLayoutZORA.size; }

// One reply's figures, in processor order.
struct MKTINQ_FIGURES
{
    uint32_t token = 0;
    int16_t status = 0;
    int64_t tradedQty = 0;
    int32_t lastPrice = 0;
    char changeInd = ' ';
    int16_t percent = 0;
    uint32_t lastQty = 0;
    uint32_t lastTime = 0;
    int32_t close = 0, open = 0, high = 0, low = 0;
    int32_t yearHigh = 0, yearLow = 0; // lifetime high and low in the lending market
    uint32_t buyTrader = 0;
    int32_t buyPrice = 0;
    int64_t buyQty = 0;
    uint32_t sellTrader = 0;
    int32_t sellPrice = 0;
    int64_t sellQty = 0;
};

// Reverses every numeric field of a host reply in place (the two character fields stay).
// False, and nothing touched, when the market is unknown or the reply is short.
bool ConvertReply(int market, uint8_t* reply, std::size_t length);
// Reads a reply already in processor order. False when the market is unknown or it is short.
bool ReadReply(int market, const uint8_t* reply, std::size_t length, MKTINQ_FIGURES* out);
// Writes the figures in processor order into a reply of the market's size (header untouched).
bool WriteReply(int market, const MKTINQ_FIGURES& figures, uint8_t* reply, std::size_t length);

// Market type letters: "N" 1, "O" 2, "D" 3, "A" 4, "S" 5, any other text 0xFFFF.
uint16_t MarketTypeNumber(const std::string& letter);
// Book codes of the market type letters: "N" 1, "O" 5, "D" 6, "A" 7, any other text -1.
int BookCodeOf(const std::string& letter);

} // namespace mktinq

