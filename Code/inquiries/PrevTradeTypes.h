#pragma once
// The records of the previous trades inquiry: one trade of a page, the trade totals of a
// contract, its market data and the criteria the window hands to the helper.
#include "inquiries/InquiryCriteria.h"

#include <cstdint>

// One trade of a page, from an order/trade record or from a host reply.
struct PREV_TRADE_ROW
{
    double OrderNo;
    int16_t Side; // 1 borrow, 2 lend
    int16_t ProCli;
    char Account[11];
    uint32_t TradeNo;
    uint32_t TradeQty;
    int32_t TradePrice; // hundredths
    uint32_t TradeTime;
    char HostTag[8]; // opaque, only from host replies; sent back when paging
    char Participant[6];
    uint32_t Valid;
    char RecallRepay[3];
};

struct PREV_TRADE_TOTALS
{
    uint32_t BorrowTrades;
    uint32_t BorrowQty;
    double BorrowValue;
    double BorrowAverage;
    uint32_t LendTrades;
    uint32_t LendQty;
    double LendValue;
    double LendAverage;
};

// Market data of the contract in the layout of the market data reply: the numeric fields sit at
// the reply's offsets (token 38, market type 42, last price 44, last quantity 48, last time 52,
// total quantity 56).
struct PREV_TRADE_MARKET
{
    uint8_t bytes[60];
};

struct PREV_TRADE_CRITERIA
{
    INQUIRY_CRITERIA* pCriteria;
    char TradingMemberId[6];
    char BranchId[5];
    char UserId[6];
    // Room for the terminator: the account is compared and copied as a text.
    char Account[11];
    uint32_t StartTime; // host seconds, 0 = none
    uint32_t EndTime; // host seconds, 0 = none
};
