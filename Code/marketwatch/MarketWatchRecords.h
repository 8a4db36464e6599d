#pragma once
// The records the market watches and their broadcast handler exchange. All of them are plain
// bytes: they travel between threads inside data blocks, never as pointers.
#include "hostcomm/TransactionCodes.h"
#include "platform/KzTypes.h"

#include <cstddef>
#include <cstdint>

namespace mw {

inline constexpr int kColumns = 17;
inline constexpr int kMaxPanes = 5;
inline constexpr int kNoPane = 100;         // a view that got no pane: it keeps no rows
inline constexpr int kMaxRowPosition = 500; // display positions from here on are refused
inline constexpr int kGrowLimit = 476;      // the grid grows by 25 rows below this position
inline constexpr int kRowStep = 25;
inline constexpr int kFirstZoraToken = 150001;

// The open-interest broadcast; the other codes read here have names that say what they carry.
inline constexpr auto kOpenInterest = TC_BCAST_7130;

// Grid columns.
namespace col {
inline constexpr int Mkt = 0, Instrument = 1, Symbol = 2, Series = 3, SettlementDate = 4, UpdateIndicator = 5,
                     BuyVol = 6, BuyPrice = 7, SellPrice = 8, SellVol = 9, LTP = 10, TrdQty = 11, LTPIndicator = 12,
                     PercentChange = 13, PriceChange = 14, High = 15, Low = 16;
}

// Grid data slots of a row.
namespace slot {
inline constexpr int Token = 0, State = 1, Underlying = 2;
inline constexpr std::uint32_t kAnnounced = 0x80000000u;
}

#pragma pack(push, 1)

// What identifies a security when it is added to a row.
struct MWSECURITYKEY {
    char instrument[7] = {};
    char symbol[11] = {};
    char series[4] = {};
    i32 settlementDate = -1;
    i32 strikePrice = -1;
    char optionType[3] = {'X', 'X', 0};
    i16 caLevel = 0;
};

// One row's security registered with the broadcast handler. `watch` is the handle of the
// market watch that holds the row: the handler posts to it, it never calls through it.
struct MWTOKENREG {
    i32 token = 0;
    i32 marketType = 0;
    i32 settlementDate = -1;
    i32 strikePrice = -1;
    char optionType[3] = {'X', 'X', 0};
    i32 lastOpenInterest = 0;
    i32 underlyingToken = 0;
    i32 pane = 0;
    std::uint64_t watch = 0;
};

// One decoded result of the broadcast handler.
struct CMWThrdHndResult {
    i32 token = 0;
    i32 marketType = 0;
    i32 openInterestChange = 0;
    double percentChange = 0.0;
    i32 status = 0;
    i32 expelled = 0;
};

// One security of a market watch update (7201 / 18702): the three market types' quotes.
struct MWQUOTE {
    std::uint8_t indicator = 0; // first indicator byte: bit 7 up, bit 6 down
    i64 buyVolume = 0;
    i32 buyPrice = 0;
    i64 sellVolume = 0;
    i32 sellPrice = 0;
    i32 lastTradedPrice = 0;
};
struct MWWATCHRECORD {
    i32 token = 0;
    MWQUOTE quote[3];
};

// One security of a best-price update (7208 / 18705).
struct MWBESTPRICE {
    i32 token = 0;
    i16 bookType = 0;
    i64 tradedQuantity = 0;
    i32 lastTradedPrice = 0;
    i64 bestBuyQuantity = 0;
    i32 bestBuyPrice = 0;
    i64 bestSellQuantity = 0;
    i32 bestSellPrice = 0;
    std::uint8_t indicator = 0;
    i32 closePrice = 0;
    i32 highPrice = 0;
    i32 lowPrice = 0;
};

// The snapshot of one security (the 1131 reply, or one built from the stored market picture).
struct MWSNAPSHOT {
    i16 error = 0;
    i32 token = 0;
    i16 marketType = 0;
    i16 status = 0;
    std::uint8_t indicator = 0;
    i64 buyVolume = 0;
    i32 buyPrice = 0;
    i64 sellVolume = 0;
    i32 sellPrice = 0;
    i32 lastTradedPrice = 0;
};

// Head of an update block (WM_MW_UPDATE): results, then `records` records of `recordSize`
// bytes (MWWATCHRECORD, MWBESTPRICE or MWSNAPSHOT by code).
struct MWUPDATEHEADER {
    std::uint32_t magic = 0;
    i16 code = 0;
    i16 market = 0;
    std::uint32_t results = 0;
    std::uint32_t records = 0;
    std::uint32_t recordSize = 0;
};
inline constexpr std::uint32_t kUpdateMagic = 0x4D575550; // "MWUP"

// A row's security announced to the file handler (WM_OPEN_TASK, a 16-byte data block).
struct MWROWANNOUNCE {
    i16 pane = 0;
    i16 row = 0;
    i32 token = 0;
    i16 marketType = 0;
    char zero[6] = {};
};
static_assert(sizeof(MWROWANNOUNCE) == 16);

// A save request of a range of a pane's rows (WM_MW_SAVE_PORTFOLIO, sent, in a data block).
struct MWSAVERANGE {
    i32 firstRow = 0;
    i32 lastRow = 0;
    i32 pane = 0;
    i32 closed = 0;       // save rows with their values, mark the pane closed
    i32 storeDetails = 0; // save rows with their values, write another market's file
    i32 deleted = 0;      // free the pane's rows and remove the pane
    i32 reset = 0;        // rebuild the composition from the file
    i16 market = 0;
    char filler[2] = {};
};
static_assert(sizeof(MWSAVERANGE) == 32);

// What a market watch hands over with a save request: the range, where its grid's rows end,
// then `count` rows of display positions `firstPosition` on.
struct MWSAVEROW {
    i32 token = 0;          // 0: the position holds no security
    i16 marketType = 0;
    i16 status = 0;
    char instrument[7] = {};
    char symbol[11] = {};
    char series[3] = {};
    char indicator = ' ';
    i32 settlementDate = -1;
    i64 buyVolume = 0;
    i64 sellVolume = 0;
    i64 tradedQuantity = 0;
    i32 buyPrice = 0;
    i32 sellPrice = 0;
    i32 lastTradedPrice = 0;
    i32 highPrice = 0;
    i32 lowPrice = 0;
    i32 priceChange = 0;
    i16 percentageChange = 0;
};
struct MWSAVEHEADER {
    MWSAVERANGE range;
    i32 hasRows = 0;        // the request comes with the pane's own grid
    i32 lastFilled = 0;     // last display position holding a security; -1 when none
    i32 gridLast = 0;       // last display position of the grid
    i32 firstPosition = 0;
    i32 count = 0;
};

#pragma pack(pop)

// Per token: how many rows of each pane hold it (index 1..5); index 0 the last market type.
struct TOKENMAPDATA {
    i32 value[6] = {-1, 0, 0, 0, 0, 0};
};

} // namespace mw
