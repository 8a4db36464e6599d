#pragma once
// What a market-by-price window keeps of the security it shows: its figures, and the five buy
// and sell levels as received and as shown.
#include "core/ColourRecords.h"

#include <cstdint>

struct MBP_LEVEL {
    int64_t llQuantity = 0;
    int32_t lPrice = 0;   // hundredths; -1 an at-the-open order ("ATO")
    int16_t nOrders = 0;
    int16_t nMarker = 0;  // 1: the level carries the "*" marker
    int16_t nSide = 0;    // 1 buy, 2 sell, 0 never filled
    bool IsEmpty() const { return llQuantity == 0 && lPrice == 0 && nOrders == 0; }
};

struct MBP_ROW {
    MBP_LEVEL buy;
    MBP_LEVEL sell;
};

struct MBP_SECURITY_INFO {
    int16_t nBookType = 0;
    char szInstrument[7] = {};
    char szSymbol[11] = {};
    char szSeries[3] = {};
    int32_t lExpiryDate = 0;
    int32_t lStrikePrice = 0;
    char szOptionType[3] = {};
    int16_t nTradingStatus = 0;
    int64_t llTotalTradedQty = 0;
    int32_t lHighPrice = 0, lLowPrice = 0, lLastTradePrice = 0;
    char cNetChangeIndicator = ' ';
    int32_t lPercentChange = 0;
    int32_t lAvgTradePrice = 0;
    int16_t nTotalBuyFlag = 0, nTotalSellFlag = 0;
    int64_t llTotalBuyQty = 0, llTotalSellQty = 0;
};

