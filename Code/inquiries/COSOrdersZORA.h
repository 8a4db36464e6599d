#pragma once
// Outstanding orders of the lending market for one contract: pages of at most four buy and four
// sell orders with the pending totals, read from the individual database in key order (local
// mode) or asked of the host page by page (host mode, requests 1040 and replies 1041).
#include "inquiries/COSOrders.h"
#include "inquiries/InquirySession.h"
#include "localdb/ldb_callbacks.h"
#include "localdb/ldb_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CKovaPlusDB;
namespace hostmsg
{
class ByteWriter;
}

class COSOrdersZORA : public COSOrders, public IOutstandingOrdersFilter
{
public:
    // What the model copies from the lending market's session when it is made.
    using Session = InquirySession;
    // Hands a request to the lending market's interactive window; false when it could not.
    using HostPoster = std::function<bool(const uint8_t* data, std::size_t size)>;

    static constexpr int kRowsPerPage = 4;
    static constexpr std::size_t kRequestSize = 122;
    static constexpr std::size_t kReplySize = 390;

    COSOrdersZORA(CKovaPlusDB& db, const Session& session, HostPoster post);

    int LoadOrders(OO_CRITERIA_REF* criteria, int* status, OO_DISPLAY_PAGE* page) override;
    void OnOrdersReply(const uint8_t* reply, std::size_t size, int* status, OO_DISPLAY_PAGE* page,
                       char* errorText) override;
    void OnNavigationKey(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status,
                         OO_CRITERIA_REF* criteria) override;
    void ShowNextPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) override;
    void ShowPreviousPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) override;
    void ShowFirstPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) override;
    void ShowLastPage(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status) override;
    void FetchNextRows(std::vector<RECORD_DATA>* rows, int side) override;
    void FetchPreviousRows(std::vector<RECORD_DATA>* rows, int side) override;
    void FetchFirstRows(std::vector<RECORD_DATA>* rows, int side) override;
    void FetchLastRows(std::vector<RECORD_DATA>* rows, int side) override;

    // Scan callbacks.
    int MatchOrderByFilter(ldb_price_order_key* restartKey, const ldb_order_info& row, int side, int* restart,
                           int* stop, int mode) override;
    void AddOrderRow(const ldb_order_info& row, int side, std::vector<OSOrderDisplayRow>& list) override;
    int AddToTotals(const ldb_price_order_key& key, const ldb_order_info& row, int* stop) override;
    int IsOrderExcluded(const ldb_price_order_key& key, const ldb_order_info& row) override;

    bool IsHostMode() const { return m_bHostMode != 0; }
    bool IsAllSecurities() const { return m_bAllSecurities != 0; }
    // True from a request handed to the host until its reply (or a reply that had to be dropped).
    bool IsRequestPending() const { return m_bRequestPending; }
    const uint8_t* LastRequest() const { return m_Request; }

    // The rules by which a row shows its price and book.
    static void SetPriceText(RECORD_DATA& row);
    static void SetBookText(RECORD_DATA& row);
    static int BookCode(const char* bookText);
    // Buy prices are kept negated. A price from the wire may be the most negative value, which
    // has no positive counterpart: it wraps instead of overflowing.
    static int32_t NegatePrice(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

private:
    bool LoadFirstPageLocally();
    int RequestFirstPage();
    void SendRequest(int key, int* status);
    void WriteAnchors(hostmsg::ByteWriter& w, char direction) const;
    // The contract and filters pending totals were summed for.
    struct TotalsFor
    {
        char symbol[sizeof ldb_price_order_key::symbol] = {};
        char series[sizeof ldb_price_order_key::series] = {};
        int32_t expiry = 0;
        int32_t book = 0;
        int32_t auctionNo = 0;
        char account[sizeof ldb_order_info::account] = {};
        bool operator==(const TotalsFor& other) const;
    };
    TotalsFor CurrentTotalsFor(const ldb_price_order_key& key) const;
    void ComputeTotals();
    void FillPage(OO_DISPLAY_PAGE* page) const;
    void PutSide(OO_DISPLAY_PAGE* page, int side, const std::vector<RECORD_DATA>& rows) const;
    int ReadSide(int mode, ldb_price_order_key key, int side, std::vector<RECORD_DATA>* rows);
    ldb_price_order_key ContractKey() const;
    ldb_price_order_key AnchorKey(const ldb_order_info& anchor) const;
    bool FindSecurity(ldb_security_info* out) const;
    int SearchContract(int kind);
    bool BookPasses(int16_t book) const;
    bool PassesFilters(const ldb_order_info& row) const;
    bool SameContract(const ldb_order_info& row, const ldb_price_order_key& key) const;
    bool BookRangeEnds(int16_t book) const;
    int16_t FirstBook() const;
    int16_t LastBook() const;

    CKovaPlusDB& m_db;
    HostPoster m_post;

    int16_t m_nRows[2] = {};
    int16_t m_nMarketStatus[4] = {};
    RECORD_DATA m_Rows[2][kRowsPerPage] = {};
    double m_dTotalBuyQty = 0;
    double m_dTotalSellQty = 0;
    // The last sums read, what they were read for and the database's mark at the time.
    double m_summed[2] = {};
    TotalsFor m_totalsFor;
    uint64_t m_totalsMark = 0;
    uint8_t m_Request[kRequestSize] = {};
    OO_CRITERIA_REF* m_pCriteria = nullptr;
    ldb_order_info m_BottomAnchor[2] = {};
    ldb_order_info m_TopAnchor[2] = {};
    RECORD_DATA m_LastHostRow[2] = {};
    RECORD_DATA m_FirstHostRow[2] = {};
    int m_bAtBottom[2] = {0, 0};
    int m_bAtTop[2] = {1, 1};
    int m_bHostAtEnd = 0;
    int m_bHostAtFirst = 0;
    uint32_t m_lToken = 0;
    uint32_t m_lUserId;
    int32_t m_nBranchId;
    int32_t m_nUserType;
    int32_t m_nManagerType;
    int m_bJoinSpecialTerms;
    int32_t m_nBook = 0;
    int32_t m_nAuctionNo = 0;
    int m_bHostMode = 0;
    int m_bAllSecurities = 0;
    bool m_bRequestPending = false;
    char m_LastDirection = ' ';
    // Rows of the scan in progress.
    std::vector<RECORD_DATA> m_scanRows;
};
