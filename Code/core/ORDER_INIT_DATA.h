#pragma once
// The initial data of an order: what a window that starts an order, a change, a cancellation
// or an inquiry says about it. 192 bytes, posted whole to the window that handles it.
#include "platform/KzTypes.h"

#include <cstddef>

#pragma pack(push, 1)
struct ORDER_INIT_DATA {
    i16 nSide;             // 1 buy/borrow, 2 sell/lend, 9 recall, 10 repay; 0 not given
    i16 nMode;             // 1/2 trade mod/cancel, 3/4 order mod/cancel, 5 entry, 6 quick cancel, 10, 13
    char reserved4[4];
    double dOrderNumber;
    u32 lTradeNumber;
    i16 nSource;
    i16 nMarket;
    char szBook[3];
    char szInstrument[7];
    char szSymbol[11];
    char szSeries[3];
    char szExpiryDate[12];
    char szStrikePrice[11];
    char szOptionType[3];
    char szQuantity[10];
    char szPrice[12];
    i16 nProCli;
    char szAccount[10];
    i16 nAuctionNumber;
    char szRemarks[22];
    u32 bSubmitAtOnce;
    i32 nFocusReturn;
    char reserved140[52];
};
#pragma pack(pop)
static_assert(sizeof(ORDER_INIT_DATA) == 192);
static_assert(offsetof(ORDER_INIT_DATA, szBook) == 24);
static_assert(offsetof(ORDER_INIT_DATA, szQuantity) == 74);
static_assert(offsetof(ORDER_INIT_DATA, nProCli) == 96);
static_assert(offsetof(ORDER_INIT_DATA, szRemarks) == 110);
static_assert(offsetof(ORDER_INIT_DATA, bSubmitAtOnce) == 132);
