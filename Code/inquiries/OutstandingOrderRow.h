#pragma once
// One row of the outstanding orders pages, the page the model fills for its window and the
// window's reference to its criteria.
#include "inquiries/InquiryCriteria.h"

#include <cstdint>

struct RECORD_DATA
{
    char RecallRepay[3];
    uint32_t UserId;
    int16_t Book;
    char Account[11];
    int32_t Price;        // hundredths, positive on both sides
    int32_t TriggerPrice; // hundredths, stop-loss book
    double OrderNo;
    uint32_t Qty;         // pending quantity
    uint32_t Stamp;
    char BookText[3];
    uint16_t ProCli;      // 1 client, 2 own account, whether the row came from the host or the database
    char MarketFlag;
    char PriceText[12];
};

struct OO_DISPLAY_PAGE
{
    char HeaderText[100];
    uint16_t BuyCount;
    uint16_t SellCount;
    RECORD_DATA BuyRows[4];
    RECORD_DATA SellRows[4];
    double TotalBuyQty;
    double TotalSellQty;
    uint32_t Filled;
};

struct OO_CRITERIA_REF
{
    INQUIRY_CRITERIA* pCriteria;
    char BrokerId[6];
    int16_t BranchId;
    uint32_t UserId;
    char Account[11]; // a blank first character means all accounts
};
