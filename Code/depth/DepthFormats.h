#pragma once
// The market-depth host messages of both markets: the market-by-price request and reply
// (1020/1021), the depth broadcasts (7200/18701, one security each) and the best-price
// broadcasts (7208/18705, records of up to two securities). The layout is chosen by the market
// of the data block, never by the code: 7200 and 18701 share one layout per market, as do
// 7208 and 18705. Every numeric field travels big-endian; offsets count from the message start
// (for best-price records, from the record start).
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

#include <cstddef>
#include <cstdint>

namespace depth {

// The status messages a depth window also takes, by what they tell it.
inline constexpr auto kTradingStatusCM = TC_LDB_UPDATE_7305;
inline constexpr auto kTradingStatusZORA = TC_LOGON_18720;
inline constexpr auto kSecurityOpenCM = TC_BCAST_6013;
inline constexpr auto kSecurityOpenZORA = TC_BCAST_18120;

// The request of both depth inquiries (market by price 1020, market by order 1010).
inline constexpr std::size_t kRequestSize = 46;
inline constexpr std::size_t kRequestToken = hostmsg::kOffBody;
inline constexpr std::size_t kRequestBookType = 42;
inline constexpr std::size_t kRequestAuctionNo = 44;
inline constexpr std::size_t kRecordCountAt = hostmsg::kOffBody;
inline constexpr std::size_t kRecordsAt = kRecordCountAt + 2;
// An error reply's text: 128 characters from offset 50.
inline constexpr std::size_t kErrorTextAt = 50;
inline constexpr std::size_t kErrorTextSize = 128;

inline constexpr int kLevels = 10; // five buy levels, then five sell levels

inline constexpr bool IsDepthBroadcast(int16_t code)
{
    return code == TC_BCAST_MBO_MBP_UPDATE || code == TC_BCAST_MBO_MBP_UPDATE_2;
}
inline constexpr bool IsBestPrice(int16_t code) { return code == TC_BCAST_ONLY_MBP || code == TC_BCAST_ONLY_MBP_2; }

// Where the fields of one security's figures lie in a reply, a depth broadcast or a best-price
// record. 0 marks a field the layout does not have (no field of these layouts starts at 0
// except a record's token).
struct MBPLayout {
    std::size_t size;             // whole message, or one record
    std::size_t token;            // u32
    std::size_t bookType;         // i16
    std::size_t flags16;          // u16
    std::size_t tradedQty;        // CM i64, ZORA i32
    std::size_t tradedQtyWidth;   // 8 or 4
    std::size_t lastTradePrice;   // i32
    std::size_t netChange;        // char, a filler byte follows
    std::size_t percentChange;    // i32
    std::size_t extra1, extra2;   // u32 each
    std::size_t avgTradePrice;    // i32
    std::size_t auctionNo;        // u16 (broadcasts and records only)
    std::size_t priceBook;        // ten price levels
    std::size_t levelSize;        // CM 16, ZORA 12
    std::size_t totalBuyFlag, totalSellFlag;  // i16 each
    std::size_t totalBuyQty, totalSellQty;    // CM i64, ZORA IEEE 754 double
    std::size_t extra3, extra4;   // u32 each (broadcasts and records only)
    std::size_t highPrice, lowPrice; // i32 each
};

// Within one price level: CM {i64 qty, i32 price, i16 orders, i16 marker},
// ZORA {i32 qty, i32 price, i16 orders, i16 marker}.
struct LevelLayout {
    std::size_t quantityWidth, price, orders, marker;
};
inline constexpr LevelLayout kLevelCM{8, 8, 12, 14};
inline constexpr LevelLayout kLevelZORA{4, 4, 8, 10};

inline constexpr MBPLayout kReplyCM{266, 38, 42, 44, 46, 8, 54, 58, 60, 64, 68, 72, 0, 76, 16,
                                    236, 238, 240, 248, 0, 0, 258, 262};
inline constexpr MBPLayout kReplyZORA{222, 38, 42, 44, 46, 4, 50, 54, 56, 60, 64, 68, 0, 72, 12,
                                      192, 194, 196, 204, 0, 0, 214, 218};
inline constexpr MBPLayout kBroadcastCM{476, 38, 42, 44, 46, 8, 54, 58, 60, 64, 68, 72, 76, 278, 16,
                                        438, 440, 442, 450, 460, 464, 468, 472};
inline constexpr MBPLayout kBroadcastZORA{432, 38, 42, 44, 46, 4, 50, 54, 56, 60, 64, 68, 72, 274, 12,
                                          394, 396, 398, 406, 416, 420, 424, 428};
inline constexpr MBPLayout kRecordCM{258, 0, 4, 6, 8, 8, 16, 20, 22, 26, 30, 34, 38, 60, 16,
                                     220, 222, 224, 232, 242, 246, 250, 254};
inline constexpr MBPLayout kRecordZORA{214, 0, 4, 6, 8, 4, 12, 16, 18, 22, 26, 30, 34, 56, 12,
                                       176, 178, 180, 188, 198, 202, 206, 210};

// Order book of the depth broadcasts: ten 18-byte entries at 98 (CM) or 94 (ZORA).
inline constexpr std::size_t kOrderEntrySize = 18;
inline constexpr std::size_t kOrderBookCM = 98;
inline constexpr std::size_t kOrderBookZORA = 94;

inline constexpr std::size_t ReplySize(int market) { return market == 0 ? kReplyCM.size : kReplyZORA.size; }
inline constexpr const MBPLayout& ReplyLayout(int market) { return market == 0 ? kReplyCM : kReplyZORA; }
inline constexpr const MBPLayout& BroadcastLayout(int market) { return market == 0 ? kBroadcastCM : kBroadcastZORA; }
inline constexpr const MBPLayout& RecordLayout(int market) { return market == 0 ? kRecordCM : kRecordZORA; }
inline constexpr const LevelLayout& LevelOf(int market) { return market == 0 ? kLevelCM : kLevelZORA; }

} // namespace depth
