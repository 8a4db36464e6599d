/*
 * Base of a previous-trades inquiry. A subclass implements loading, the four paging moves and the
 * database scan callbacks. The public fields carry state between those calls: the page of at most
 * kRowsPerPage rows, its totals, the security text, the scan key, the request buffer, market data
 * and criteria. The paging-mode flags are plain ints that are set one by one and cleared together
 * by ClearModes.
 */
#pragma once
// State of one previous trades inquiry: the page shown, its totals, market data and the working
// key of the local reads. The market's helper implements the reads and the paging.
#include "inquiries/PrevTradeTypes.h"
#include "localdb/ldb_records.h"

#include <cstdint>

class CPrimaryOTInq
{
public:
    static constexpr int kRowsPerPage = 4;

    virtual ~CPrimaryOTInq() = default;
    virtual void LoadTrades(PREV_TRADE_CRITERIA criteria, int flags) = 0;
    virtual void ShowFirstTrades() = 0;
    virtual void ShowLastTrades() = 0;
    virtual void ShowPreviousTrades() = 0;
    virtual void ShowNextTrades() = 0;
    virtual int OnTradeRecord(const ldb_order_info& record, int kind, int unused) = 0;
    virtual int OnLoadScanEnd(const ldb_order_info& record) = 0;
    virtual int OnUpReadScanEnd(const ldb_order_info& record) = 0;
    virtual int OnDownScanEnd(const ldb_order_info& record) = 0;
    virtual int OnEndScanEnd(const ldb_order_info& record) = 0;
    virtual int OnHomeScanEnd(const ldb_order_info& record) = 0;
    virtual int OnUpCountScanEnd(const ldb_order_info& record) = 0;
    virtual int IsSearchTrade(const ldb_order_info& record) = 0;

    // No paging direction is in progress.
    void ClearModes() { m_bDown = m_bHome = m_bForward = m_bUp = m_bEnd = m_bAtFirst = m_bFromRecord = 0; }

    int m_bDown = 0;
    int m_bHome = 0;
    int m_bForward = 0;
    int m_bUp = 0;
    int m_bEnd = 0;
    int m_bAtFirst = 0;
    int m_bFromRecord = 0;

    // Number of rows filled in m_Page; when it is above 0, the last row shown is m_Page[m_nRows -
    // 1].
    int16_t m_nRows = 0;
    int16_t m_nLendRows = 0;
    int16_t m_nBorrowRows = 0;
    int16_t m_nRowIndex = 0;

    uint32_t m_lAnchorTime[4] = {};
    uint32_t m_lAnchorTradeNo[4] = {};

    PREV_TRADE_ROW m_Page[kRowsPerPage] = {};
    PREV_TRADE_TOTALS m_Totals = {};
    char m_szSecurity[52] = {};

    int m_bAllSecurities = 0;
    int m_bSearchFromA = 0;
    int m_bRequestPending = 0;
    int m_nStatus = 0;

    ldb_trade_list_key m_Key = {};
    uint32_t m_StatusToken = 0;
    int16_t m_StatusBook = 0;
    // 46 bytes, the same as the subclass's kRequest1140Size, since the whole buffer is posted as
    // request 1140.
    uint8_t m_Request1140[46] = {};
    PREV_TRADE_MARKET m_Market = {};
    PREV_TRADE_CRITERIA m_Criteria = {};
};
