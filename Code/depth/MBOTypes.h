#pragma once
// The window-ready form of a market-by-order message: the header line and the five rows of
// both sides, as the market-by-order window shows them and its thread handler hands them on.
#include "platform/KzTypes.h"

#include <cstdint>

struct MBO_ENTRY
{
    uint32_t nTraderId = 0;
    int64_t nQty = 0;
    int32_t nPrice = 0;
    char szTerms[4] = {}; // "AON", "MF" or empty
    uint32_t nMinFillQty = 0;
    uint16_t nSide = 0; // 1 buy, 2 sell, 0 no order decoded
};

struct MBO_ROW
{
    MBO_ENTRY Buy;
    MBO_ENTRY Sell;
};

struct MBO_HEADER
{
    uint16_t nBookType = 0;
    char szInstrument[7] = {};
    char szSymbol[11] = {};
    char szSeries[4] = {};
    uint32_t nValue1 = 0; // from the security record, not shown
    uint32_t nValue2 = 0;
    char szText[8] = {};
    uint16_t nTradingStatus = 0;
    int64_t nTotalTradedQty = 0;
    int32_t nHighPrice = 0;
    int32_t nLowPrice = 0;
    int32_t nLastPrice = 0;
    char cNetChangeInd = ' ';
    int32_t nPercentChange = 0;
    int32_t nAvgPrice = 0;
    uint16_t nAuctionNo = 0;
    char cAuctionStatus = ' ';
    char cInitiatorSide = ' ';
    uint32_t nInitiatorPrice = 0;
    uint32_t nInitiatorQty = 0;
    uint32_t nAuctionPrice = 0;
    uint32_t nAuctionQty = 0;
    uint16_t nTotalBuyMark = 0;
    uint16_t nTotalSellMark = 0;
    int64_t nTotalBuyQty = 0;
    int64_t nTotalSellQty = 0;
};

inline constexpr int kMBORows = 5;

// One registered window's copy in the thread handler; the window is handed its own copy with
// every post, so the handler may rewrite its entry at once.
struct MBO_THRDHNDLR_MEMBDATA
{
    char cTradingStatus = ' ';
    MBO_ROW DisplayRows[kMBORows];
    MBO_ROW OrderRows[kMBORows];
    MBO_HEADER Header;
    uint16_t nRegAuctionNo = 0;
    uint16_t nAuctionNo = 0;
    uint16_t nRegBookType = 0;
    uint16_t nBookType = 0;
    uint32_t nRegToken = 0;
    uint32_t nToken = 0;
    uint32_t bFromHost = 1;
    uint16_t nCode = 0;
    HWND hWnd = nullptr; // the registered window, by handle: it may be gone by the next post
};

struct MBO_REGISTRATION
{
    uint32_t bFromHost = 1;
    uint16_t nAuctionNo = 0;
    uint16_t nBookType = 0;
    uint32_t nToken = 0;
    HWND hWnd = nullptr;
};
