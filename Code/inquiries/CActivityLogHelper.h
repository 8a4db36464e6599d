#pragma once
// The activity of one security's orders and trades under a trading member, branch and dealer,
// one page of at most four rows at a time. The owning window reads m_Rows, m_nRowCount, m_bLocal
// and m_strError directly; it makes one helper per inquiry and deletes it before the next.
#include "localdb/ldb_records.h"

#include <cstdint>
#include <string>

inline constexpr int ACTIVITY_PAGE_ROWS = 4;

// What the inquiry window asks for (texts NUL-terminated).
struct ACTIVITY_LOG_CRITERIA
{
    char marketType[2];     // "N", "O", "D" or "A", any case
    char instrument[7];
    char symbol[11];
    char series[3];
    char settlementDate[12]; // DDMMMYYYY
    char strike[11];
    char optionType[6];
    char openClose[6];
    char userId[8];          // decimal
    char tradingMemberId[6];
    char branch[8];          // decimal
    char account[11];        // "PRO", "ALL CLIENT", "ALL" or one client account
};
static_assert(sizeof(ACTIVITY_LOG_CRITERIA) == 91);

// One row of the page.
struct ACTIVITY_LOG_ROW
{
    uint32_t userId;
    char participant[20];
    double orderNo;
    int16_t buySell;        // 1 buy, 2 sell
    int32_t quantity;
    int32_t price;          // hundredths, never negative for a shown order
    uint16_t terms;         // 1 MF, 2 AON, 4 IOC, 8 GTC, 16 DAY; none of 4, 8, 16 is GTD
    uint32_t gtdDate;       // host seconds
    int32_t disclosedQty;
    int32_t minFillQty;
    int32_t triggerPrice;
    uint32_t tradeNo;
    char activity[4];       // "OM", "OC", "  ", "B ", "S ", "TM", "TC"
    uint32_t activityTime;  // host seconds
    char pagingKey[8];      // the host's key of the row, sent back to page from it
    char atoMarket;         // '1' at the open, '2' market, ' ' otherwise
    int16_t recordKind;
    char openClose;
    char coverUncover;
    uint16_t proCli;        // 1 client, 2 own account
    char account[11];
    char recallRepay[7];
};

class CActivityLogHelper
{
public:
    virtual int ProcessReply(const uint8_t* reply, std::size_t size) = 0;
    virtual void RequestPage(int direction) = 0;
    virtual int ReadPage(int direction) = 0;
    virtual int StartInquiry(const ACTIVITY_LOG_CRITERIA* criteria) = 0;
    virtual int FilterRecord(ldb_order_info record, const unsigned char (&filter)[64]) = 0;
    virtual ~CActivityLogHelper() = default;

    uint32_t GetToken() const { return static_cast<uint32_t>(m_SecurityRecord.token); }

    int32_t m_nRowCount = -1;
    ACTIVITY_LOG_ROW m_Rows[ACTIVITY_PAGE_ROWS] = {};
    int32_t m_nMarketType = -1;
    int m_bLocal = 1;
    std::string m_strError;
    int32_t m_nFillIndex = 0;
    ACTIVITY_LOG_CRITERIA m_Criteria = {};
    int32_t m_nLastRow = -1;
    int32_t m_nFirstRow = -1;
    int m_bRequestPending = 0;
    ldb_security_info m_SecurityRecord = {};
    static constexpr std::size_t kRequestSize = 86;
    uint8_t m_Request[kRequestSize] = {};
};
