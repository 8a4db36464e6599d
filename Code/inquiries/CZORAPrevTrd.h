#pragma once
// The previous trades of the lending market for one contract: pages of at most four trades with
// the contract's trade totals and market data, read from the individual database in the order
// of the trade key (the user's own trades) or asked of the host page by page (requests 1060,
// market data by request 1140).
#include "inquiries/CPrimaryOTInq.h"
#include "inquiries/InquirySession.h"
#include "localdb/ldb_callbacks.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class CKovaPlusDB;

class CZORAPrevTrd : public CPrimaryOTInq, private IPrevTradesDisplay
{
public:
    // What the model copies from the lending market's session when it is made.
    using Session = InquirySession;
    // Hands a request to the lending market's interactive window; false when it could not.
    using HostPoster = std::function<bool(const uint8_t* data, std::size_t size)>;

    static constexpr std::size_t kRequest1060Size = 84;
    static constexpr std::size_t kRequest1140Size = 46;
    // Read kinds of the page reads.
    enum ReadKind { kLoad = 0, kUpCount = 1, kDown = 2, kHome = 3, kEnd = 4, kUpRead = 5 };

    CZORAPrevTrd(CKovaPlusDB& db, const Session& session, HostPoster post);

    void LoadTrades(PREV_TRADE_CRITERIA criteria, int flags) override;
    void ShowFirstTrades() override;
    void ShowLastTrades() override;
    void ShowPreviousTrades() override;
    void ShowNextTrades() override;

    int OnTradeRecord(const ldb_order_info& record, int kind, int unused) override;
    int OnLoadScanEnd(const ldb_order_info& record) override;
    int OnUpReadScanEnd(const ldb_order_info& record) override;
    int OnDownScanEnd(const ldb_order_info& record) override;
    int OnEndScanEnd(const ldb_order_info& record) override;
    int OnHomeScanEnd(const ldb_order_info& record) override;
    int OnUpCountScanEnd(const ldb_order_info& record) override;
    int IsSearchTrade(const ldb_order_info& record) override;

    // Does a record belong on a page of this inquiry (contract, market type, trade state,
    // account and time window)?
    bool IsPageTrade(const ldb_order_info& record) const;
    // 1 when the user's own trades are in the local database, else 2.
    int IsLocalUser() const;
    bool NeedsHost() const;

    // A host reply 1061: the page, its totals and the market data, bounded by the received
    // length. False when no page was asked or the reply is malformed; the page shown then stays.
    bool OnTradesReply(const uint8_t* reply, std::size_t size);
    // A host reply 1141: the market data of the contract asked for.
    bool OnMarketReply(const uint8_t* reply, std::size_t size);

    const uint8_t* Request1060() const { return m_Request1060; }
    const PREV_TRADE_ROW& FirstRow() const { return m_FirstRow; }
    int16_t MarketTypeNumber() const { return m_nMarketType; }

    // Numeric fields of the market data, in host order.
    uint32_t MarketToken() const;
    int32_t LastTradedPrice() const;
    uint32_t LastTradedQty() const;
    uint32_t LastTradedTime() const;
    uint32_t TotalTradedQty() const;

private:
    // IPrevTradesDisplay: the database scan's view of the helper.
    ldb_trade_list_key& Key() override { return m_Key; }
    int Direction() const override { return m_bReadForward; }
    int RowCount() const override { return m_bTotalsPass ? 0 : m_nScanRows; }
    int OnRow(const ldb_order_info& row, int mode) override { return OnTradeRecord(row, mode, 0); }
    int OnEnd(int mode, ldb_order_info& buffer) override;

    static int32_t ExpiryOf(const char* text);
    void SetStatus(int status);
    bool CheckTimeWindow();
    void FillSecurityText();
    void FillRequestCriteria();
    void DetectAllSecurities();
    bool FindSecurity(ldb_security_info* out) const;
    bool SameContract(const ldb_order_info& record) const;
    void ContractStartKey();
    void ContractEndKey();
    static void KeyFromRecord(ldb_trade_list_key& key, const ldb_order_info& record);
    int ReadPage(int kind);
    void CommitScan(int kind);
    void ComputeTradeTotals();
    void LoadTradeStatus();
    // The totals and the status of the page just read.
    void FinishPage();
    // The start of a paging step: the status cleared, and true when the page is read here; the
    // host is asked for the page `hostPage` instead when the trades are not in the local
    // database, and a user type with no trades of its own pages nowhere.
    bool StartPaging(char hostPage);
    // The first page of the contract a paging step moved to, which marks where Page Up stops.
    void LoadOtherContractPage();
    bool FindOtherContract(int kind);
    // The search from the first symbol ("A") of the criteria's instrument: the first trade at or
    // after it that the page filter takes (market type, trade state, account, time window)
    // gives the contract. False when the instrument has none.
    bool SearchFromA();
    // The same search backward from the instrument's last symbol: the last contract with such a
    // trade.
    bool SearchFromEnd();
    bool SearchContract(ldb_trade_list_key key, bool backward);
    // The first page of the contract now in the criteria, its totals and market data.
    void LoadContractFirstPage();
    void TakeContract(const ldb_order_info& record);
    void LoadLocalFirstPage();
    void RequestPage(char direction);
    void SendRequest1140();
    bool SetAccountFilter();
    bool AccountPasses(const ldb_order_info& record) const;

    CKovaPlusDB& m_db;
    HostPoster m_post;
    Session m_session;

    uint8_t m_Request1060[kRequest1060Size] = {};
    PREV_TRADE_ROW m_FirstRow = {};
    INQUIRY_CRITERIA m_CriteriaCopy = {};
    int16_t m_nMarketType = 1;

    // Keys of the first and last trade of the page shown: the next page read starts there.
    ldb_trade_list_key m_TopKey = {};
    ldb_trade_list_key m_BottomKey = {};
    // Side of the first and last row shown, and the side a page read takes (0: both, for the
    // totals): borrow trades come before lend trades.
    int16_t m_nTopSide = 1;
    int16_t m_nBottomSide = 1;
    int16_t m_nReadSide = 0;
    // The read in progress.
    PREV_TRADE_ROW m_Scan[kRowsPerPage] = {};
    ldb_trade_list_key m_ScanKeys[kRowsPerPage] = {};
    int m_nScanRows = 0;
    int m_bReadForward = 1;
    int m_bTotalsPass = 0;
    // What the last totals were summed for (the contract's start key, market type, account
    // filter and time window), the sums and the database's mark at the time.
    struct TotalsFor
    {
        ldb_trade_list_key key = {};
        int16_t marketType = 0;
        char account[10] = {};
        uint32_t start = 0;
        uint32_t end = 0;
        bool operator==(const TotalsFor& other) const;
    };
    TotalsFor CurrentTotalsFor() const;
    TotalsFor m_totalsFor;
    PREV_TRADE_TOTALS m_summedTotals = {};
    uint64_t m_totalsMark = 0;
    // Direction of the page asked of the host (0 for the first page) until its reply.
    char m_cPendingDirection = 0;
    bool m_bPagePending = false;
};
