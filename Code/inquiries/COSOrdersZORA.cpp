/*
 * Pages the outstanding buy and sell orders of one contract, or steps from contract to contract
 * when the symbol is blank, reading them from the local database or, in host mode, handing paging
 * to host requests. LoadOrders checks the criteria, finds the security or searches for the first
 * contract, decides host mode from the session's user and manager types, and fills the first page.
 * Each side (1 buy, 2 sell) keeps the records at the top and bottom of its shown page as anchors,
 * plus at-top and at-bottom flags. Navigation keys read onward from those anchors, and the flags
 * decide when a key moves to another contract. Totals are cached against the database's content
 * mark and the filters.
 */
#include "inquiries/COSOrdersZORA.h"
#include "inquiries/CriteriaKeys.h"

#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Null, empty or "-1" gives -1; otherwise the parsed host date-time is returned, with the date and
// time arrays used only as scratch.
int32_t ExpirySeconds(const char* text)
{
    if (!text || !*text || std::strcmp(text, "-1") == 0)
        return -1;
    uint16_t date[3] = {};
    uint16_t time[3] = {};
    return static_cast<int32_t>(UtilTime::ParseHostDateTime(date, text, time, nullptr));
}

// Status codes 1 to 4 map to one letter each; any other code gives an empty text, so the header's
// status field stays blank.
const char* StatusLetter(int16_t status)
{
    switch (status)
    {
    case 1: return "P";
    case 2: return "O";
    case 3: return "S";
    case 4: return "X";
    default: return "";
    }
}

// With high set, every field after the price takes its largest value, so the key sorts after every
// record of that side, book and price; with high clear it sorts before them.
void SetKeyTail(ldb_price_order_key& key, int16_t side, int16_t book, int32_t price, bool high)
{
    key.part20 = side;
    key.part22 = book;
    key.price_order_value = price;
    key.part28 = high ? INT32_MAX : INT32_MIN;
    key.order_no = high ? 1e300 : -1e300;
    key.part40 = high ? INT32_MAX : INT32_MIN;
}
} // namespace

// The session's identity and type fields are copied once here; LoadOrders compares the criteria
// against these copies.
COSOrdersZORA::COSOrdersZORA(CKovaPlusDB& db, const Session& session, HostPoster post)
    : m_db(db), m_post(std::move(post)), m_lUserId(session.userId), m_nBranchId(session.branchId),
      m_nUserType(session.userType), m_nManagerType(session.managerType),
      m_bJoinSpecialTerms(session.joinSpecialTerms)
{
}

// Null or unmatched text gives 0, the same code as "ALL"; "Stop Loss" and "SL/MIT" both give 3.
int COSOrdersZORA::BookCode(const char* bookText)
{
    static const struct
    {
        const char* text;
        int code;
    } books[] = {{"ALL", 0},        {"Regular Lot", 1}, {"Special Terms", 2}, {"Stop Loss", 3}, {"SL/MIT", 3},
                 {"Negotiated", 4}, {"Odd Lot", 5},     {"Retail Debt", 6},   {"Auction", 7}};
    if (!bookText)
        return 0;
    for (const auto& b : books)
        if (std::strcmp(bookText, b.text) == 0)
            return b.code;
    return 0;
}

// Returns 1 with the page filled, or 0 with *status holding the reason; a host first page that
// answers -1 also goes on to fill the page.
int COSOrdersZORA::LoadOrders(OO_CRITERIA_REF* criteria, int* status, OO_DISPLAY_PAGE* page)
{
    *status = 0;
    // Cleared first so that a load failing below leaves zero totals.
    m_dTotalBuyQty = m_dTotalSellQty = 0;
    // Kept for later calls: FindSecurity, ContractKey, SearchContract and FillPage all read the
    // criteria through it, so it must stay valid between calls.
    m_pCriteria = criteria;
    const INQUIRY_CRITERIA* c = criteria ? criteria->pCriteria : nullptr;
    // The placeholder texts "SYMBOL" and "DDMMMYYYY" count as criteria that were never filled in.
    if (!c || std::strcmp(c->symbol, "SYMBOL") == 0 || std::strcmp(c->settlementDate, "DDMMMYYYY") == 0)
    {
        *status = 10060;
        return 0;
    }
    m_nBook = BookCode(c->bookType);
    m_nAuctionNo = std::atoi(c->auctionNo);
    // A blank symbol asks for all securities, which is allowed only for the session's own branch
    // and user.
    if (c->symbol[0] == '\0' || c->symbol[0] == ' ')
    {
        m_bAllSecurities = 1;
        if (criteria->BranchId != m_nBranchId || criteria->UserId != m_lUserId)
        {
            *status = 65089;
            return 0;
        }
    }
    else
    {
        ldb_security_info sec{};
        if (!FindSecurity(&sec))
        {
            *status = 10060;
            return 0;
        }
        m_lToken = static_cast<uint32_t>(sec.token);
    }
    if (m_bAllSecurities)
    {
        m_bHostMode = 0;
        // Kind 1 finds the first contract and overwrites the criteria with it.
        const int st = SearchContract(1);
        if (st != 0)
        {
            *status = st;
            return 0;
        }
    }
    // Example: user type 4, manager type 0, own branch and user gives local mode; another user id
    // gives host mode.
    switch (m_nUserType)
    {
    case 0: m_bHostMode = m_nManagerType != 0; break;
    case 1:
    case 2:
    case 3: m_bHostMode = 1; break;
    case 4:
        m_bHostMode = m_nManagerType != 0 || criteria->BranchId != m_nBranchId || criteria->UserId != m_lUserId;
        break;
    case 5: m_bHostMode = m_nManagerType != 0 || criteria->UserId != m_lUserId; break;
    default: break;
    }
    // Other user types load nothing and fill the page from the rows already held.
    if (m_nUserType >= 0 && m_nUserType <= 5)
    {
        if (m_bHostMode)
        {
            const int st = RequestFirstPage();
            *status = st;
            if (st != -1)
                return 0;
        }
        else
            LoadFirstPageLocally();
    }
    FillPage(page);
    return 1;
}

bool COSOrdersZORA::FindSecurity(ldb_security_info* out) const
{
    const INQUIRY_CRITERIA* c = m_pCriteria ? m_pCriteria->pCriteria : nullptr;
    if (!c)
        return false;
    // The security is looked up by the criteria's symbol and series, the settlement date as
    // seconds, and the option type.
    ldb_security_key key = SecurityKeyOf(*c, ExpirySeconds(c->settlementDate), c->optionType);
    return m_db.LDBSecurityStatusInfo(&key, out) == 0;
}

// A side whose first read is shorter than a page is already at its bottom. Market statuses 0 and 3
// are the ones FillPage shows for books 1 or 3 and book 7.
bool COSOrdersZORA::LoadFirstPageLocally()
{
    for (int side = 1; side <= 2; ++side)
    {
        std::vector<RECORD_DATA> rows;
        FetchFirstRows(&rows, side);
        m_nRows[side - 1] = static_cast<int16_t>(rows.size());
        // ReadSide caps the rows at one page, so they fit the side's row array.
        std::copy(rows.begin(), rows.end(), m_Rows[side - 1]);
        m_bAtBottom[side - 1] = rows.size() < kRowsPerPage ? 1 : 0;
    }
    ldb_security_info sec{};
    if (!m_bAllSecurities && FindSecurity(&sec))
    {
        m_nMarketStatus[0] = sec.market[0].status;
        m_nMarketStatus[3] = sec.market[3].status;
    }
    ComputeTotals();
    return true;
}

// ---- Keys -----------------------------------------------------------------------------------
// The individual database keeps an order's records by contract, side, book, key price, entry
// stamp, order number and trade number. Each side of a contract is one stretch of that order and
// each book one stretch inside it, so a page read starts inside its stretch and ends where the
// stretch does.

ldb_price_order_key COSOrdersZORA::ContractKey() const
{
    // Only the contract part is set; the tail stays zero for SetKeyTail to fill.
    ldb_price_order_key key{};
    const INQUIRY_CRITERIA* c = m_pCriteria ? m_pCriteria->pCriteria : nullptr;
    if (c)
    {
        CopyCriteriaText(key.symbol, sizeof key.symbol, c->symbol);
        CopyCriteriaText(key.series, sizeof key.series, c->series);
        key.expiry_date = ExpirySeconds(c->settlementDate);
    }
    return key;
}

// The full key of a shown record, so reads in modes 3 and 4 continue from exactly that record.
ldb_price_order_key COSOrdersZORA::AnchorKey(const ldb_order_info& anchor) const
{
    ldb_price_order_key key{};
    std::memcpy(key.symbol, anchor.symbol, sizeof key.symbol);
    std::memcpy(key.series, anchor.series, sizeof key.series);
    key.expiry_date = anchor.expiry_date;
    key.part20 = anchor.side;
    key.part22 = anchor.book_type;
    key.price_order_value = anchor.price_order_value;
    key.part28 = anchor.entry_time;
    key.order_no = anchor.order_no;
    key.part40 = anchor.trade_no;
    return key;
}

int16_t COSOrdersZORA::FirstBook() const
{
    return static_cast<int16_t>(m_nBook);
}

// Book 0 reads through INT16_MAX, covering every book; Regular Lot with special terms joined
// covers books 1 and 2.
int16_t COSOrdersZORA::LastBook() const
{
    if (m_nBook == 0)
        return INT16_MAX;
    if (m_nBook == 1 && m_bJoinSpecialTerms)
        return 2;
    return static_cast<int16_t>(m_nBook);
}

// Rows are taken from m_scanRows after the database call, which is given this object. Modes 4 and
// above read backward: the rows are reversed into display order, and the first and last anchors
// swap roles.
int COSOrdersZORA::ReadSide(int mode, ldb_price_order_key key, int side, std::vector<RECORD_DATA>* rows)
{
    m_scanRows.clear();
    std::vector<OSOrderDisplayRow> shown;
    // Starting from the current anchors means an empty read leaves them unchanged, because they
    // are assigned only when rows were found.
    ldb_order_info first[2] = {m_TopAnchor[0], m_TopAnchor[1]};
    ldb_order_info last[2] = {m_BottomAnchor[0], m_BottomAnchor[1]};
    m_db.GetAllZORALDBOORecords(mode, &key, shown, kRowsPerPage, side, this, first, last);
    if (m_scanRows.size() > kRowsPerPage)
        m_scanRows.resize(kRowsPerPage);
    if (!m_scanRows.empty())
    {
        const bool backward = mode >= 4;
        m_TopAnchor[side - 1] = backward ? last[side - 1] : first[side - 1];
        m_BottomAnchor[side - 1] = backward ? first[side - 1] : last[side - 1];
        if (backward)
            std::reverse(m_scanRows.begin(), m_scanRows.end());
    }
    // rows may be null; the count is returned either way.
    if (rows)
        *rows = m_scanRows;
    return static_cast<int>(m_scanRows.size());
}

void COSOrdersZORA::FetchFirstRows(std::vector<RECORD_DATA>* rows, int side)
{
    ldb_price_order_key key = ContractKey();
    // Finished orders sit below the open ones of their book: 0x80000001 for buy, 0 for sell.
    SetKeyTail(key, static_cast<int16_t>(side), FirstBook(), side == 1 ? INT32_MIN + 1 : 0, true);
    // Mode 2 reads the first page; the side is marked at its top whatever the read returns.
    ReadSide(2, key, side, rows);
    m_bAtTop[side - 1] = 1;
}

void COSOrdersZORA::FetchNextRows(std::vector<RECORD_DATA>* rows, int side)
{
    // Reads forward from the bottom anchor; a short page means the side has nothing more below.
    if (ReadSide(3, AnchorKey(m_BottomAnchor[side - 1]), side, rows) < kRowsPerPage)
        m_bAtBottom[side - 1] = 1;
}

void COSOrdersZORA::FetchPreviousRows(std::vector<RECORD_DATA>* rows, int side)
{
    // Reads backward from the top anchor. A short but non-empty page is replaced by the side's
    // first page, so the page shown is full from the start; an empty read leaves rows empty.
    const int n = ReadSide(4, AnchorKey(m_TopAnchor[side - 1]), side, rows);
    if (n < kRowsPerPage)
    {
        m_bAtTop[side - 1] = 1;
        // A short page before the one shown: show the side's first page from its start.
        if (n > 0)
            FetchFirstRows(rows, side);
    }
}

void COSOrdersZORA::FetchLastRows(std::vector<RECORD_DATA>* rows, int side)
{
    // Starts past the last book's highest price and reads backward in mode 5, so the page ends at
    // the side's last record.
    ldb_price_order_key key = ContractKey();
    SetKeyTail(key, static_cast<int16_t>(side), LastBook(), INT32_MAX, true);
    ReadSide(5, key, side, rows);
    m_bAtBottom[side - 1] = 1;
}

// What the totals were summed for: the contract and the filters that AddToTotals applies.
COSOrdersZORA::TotalsFor COSOrdersZORA::CurrentTotalsFor(const ldb_price_order_key& key) const
{
    // Collects the contract fields and the book, auction and account filters; ComputeTotals
    // compares these against the last summed set.
    TotalsFor f;
    std::memcpy(f.symbol, key.symbol, sizeof f.symbol);
    std::memcpy(f.series, key.series, sizeof f.series);
    f.expiry = key.expiry_date;
    f.book = m_nBook;
    f.auctionNo = m_nAuctionNo;
    const char* account = m_pCriteria ? m_pCriteria->Account : nullptr;
    if (account && account[0] != ' ' && account[0] != '\0')
        std::strncpy(f.account, account, sizeof f.account);
    return f;
}

bool COSOrdersZORA::TotalsFor::operator==(const TotalsFor& o) const
{
    // Compares the fixed fields byte by byte, including any bytes after a text's terminator.
    return std::memcmp(symbol, o.symbol, sizeof symbol) == 0 && std::memcmp(series, o.series, sizeof series) == 0 &&
           expiry == o.expiry && book == o.book && auctionNo == o.auctionNo &&
           std::memcmp(account, o.account, sizeof account) == 0;
}

void COSOrdersZORA::ComputeTotals()
{
    ldb_price_order_key key = ContractKey();
    // The low tail with the smallest side and book starts the sum before every record of the
    // contract.
    SetKeyTail(key, INT16_MIN, INT16_MIN, INT32_MIN, false);
    // The contract is read again only when the database may have changed since its last read
    // for the same contract and filters: a paging key costs its page, whatever the day's size.
    const TotalsFor wanted = CurrentTotalsFor(key);
    const uint64_t mark = m_db.ContentMark(1);
    // A mark of 0 always forces a new sum. Example: the same nonzero mark and the same filters
    // reuse m_summed without reading.
    if (mark == 0 || mark != m_totalsMark || !(wanted == m_totalsFor))
    {
        double totals[2] = {0, 0};
        m_db.GetZORAOOTotals(&key, totals, this);
        m_summed[0] = totals[0];
        m_summed[1] = totals[1];
        m_totalsMark = mark;
        m_totalsFor = wanted;
    }
    m_dTotalBuyQty = m_summed[0];
    m_dTotalSellQty = m_summed[1];
}

int COSOrdersZORA::SearchContract(int kind)
{
    // Kind 3 starts after the whole contract, and kinds 1 and 2 start before it.
    ldb_price_order_key key = ContractKey();
    if (kind == 3)
        SetKeyTail(key, INT16_MAX, INT16_MAX, INT32_MAX, true);
    else
        SetKeyTail(key, INT16_MIN, INT16_MIN, INT32_MIN, false);
    ldb_security_descriptor found{};
    int message = 0;
    // On failure the database's message is returned, or a fixed code chosen by kind when it gives
    // none.
    if (m_db.GetNewSecurityZORA(kind, key, &found, &message, this) != 0)
        return message ? message : (kind == 1 ? 65090 : kind == 2 ? 65088 : 61235);
    INQUIRY_CRITERIA* c = m_pCriteria ? m_pCriteria->pCriteria : nullptr;
    if (!c)
        return 10060;
    // Every other criteria field, such as bookType and auctionNo, is left empty. The memset also
    // supplies each copied text's terminator, since each copy stops one byte short.
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->instrument, found.bytes + 6, sizeof c->instrument - 1);
    std::memcpy(c->symbol, found.bytes + 13, sizeof c->symbol - 1);
    std::memcpy(c->series, found.bytes + 24, sizeof c->series - 1);
    std::memcpy(c->settlementDate, found.bytes + 27, sizeof c->settlementDate - 1);
    return 0;
}

// ---- Local paging -----------------------------------------------------------------------------

void COSOrdersZORA::PutSide(OO_DISPLAY_PAGE* page, int side, const std::vector<RECORD_DATA>& rows) const
{
    // Only the first n rows and the count are written; older rows past n stay in the page but fall
    // outside the count.
    const std::size_t n = std::min<std::size_t>(rows.size(), kRowsPerPage);
    RECORD_DATA* target = side == 1 ? page->BuyRows : page->SellRows;
    std::copy(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n), target);
    (side == 1 ? page->BuyCount : page->SellCount) = static_cast<uint16_t>(n);
}

void COSOrdersZORA::OnNavigationKey(int key, OO_DISPLAY_PAGE* page, int* newSecurity, int* status,
                                    OO_CRITERIA_REF* criteria)
{
    m_pCriteria = criteria;
    // Key 33 pages back, 34 forward, 35 to the last page and 36 to the first; in host mode the key
    // goes to SendRequest and no totals are set here.
    if (key < 33 || key > 36)
        return;
    if (m_bHostMode)
    {
        SendRequest(key, status);
        return;
    }
    switch (key)
    {
    case 33: ShowPreviousPage(key, page, newSecurity, status); break;
    case 34: ShowNextPage(key, page, newSecurity, status); break;
    case 35: ShowLastPage(key, page, newSecurity, status); break;
    default: ShowFirstPage(key, page, newSecurity, status); break;
    }
    // Totals are refreshed after every local key, so a contract change shows the new contract's
    // sums.
    ComputeTotals();
    page->TotalBuyQty = m_dTotalBuyQty;
    page->TotalSellQty = m_dTotalSellQty;
}

void COSOrdersZORA::ShowNextPage(int, OO_DISPLAY_PAGE* page, int* newSecurity, int* status)
{
    // With both sides at their bottom, a single contract only reports the status. All securities
    // moves to the next contract: newSecurity is set even when that search fails, and a success
    // shows the new contract's first page.
    if (m_bAtBottom[0] && m_bAtBottom[1])
    {
        *status = 61235;
        if (!m_bAllSecurities)
            return;
        *newSecurity = 1;
        if (SearchContract(3) == 0)
        {
            *status = 0;
            LoadFirstPageLocally();
            FillPage(page);
            m_bAtTop[0] = m_bAtTop[1] = 1;
        }
        else
            m_bAtBottom[0] = m_bAtBottom[1] = 1;
        return;
    }
    // A side already at its bottom is not read or written, so the page keeps that side's rows.
    for (int side = 1; side <= 2; ++side)
        if (!m_bAtBottom[side - 1])
        {
            std::vector<RECORD_DATA> rows;
            FetchNextRows(&rows, side);
            PutSide(page, side, rows);
        }
    // Both sides have left their top, even one that did not move.
    m_bAtTop[0] = m_bAtTop[1] = 0;
}

void COSOrdersZORA::ShowPreviousPage(int, OO_DISPLAY_PAGE* page, int* newSecurity, int* status)
{
    // With both sides at their top, all securities moves to the previous contract and shows its
    // last pages. The row arrays are zero-filled first because FillPage copies them whole.
    if (m_bAtTop[0] && m_bAtTop[1])
    {
        *status = 65088;
        if (!m_bAllSecurities)
            return;
        *newSecurity = 1;
        const int st = SearchContract(2);
        if (st == 0)
        {
            *status = 0;
            for (int side = 1; side <= 2; ++side)
            {
                std::vector<RECORD_DATA> rows;
                FetchLastRows(&rows, side);
                m_nRows[side - 1] = static_cast<int16_t>(rows.size());
                std::fill(std::begin(m_Rows[side - 1]), std::end(m_Rows[side - 1]), RECORD_DATA{});
                std::copy(rows.begin(), rows.end(), m_Rows[side - 1]);
                m_bAtTop[side - 1] = rows.size() < kRowsPerPage ? 1 : 0;
            }
            ComputeTotals();
            FillPage(page);
            m_bAtBottom[0] = m_bAtBottom[1] = 1;
        }
        else
            m_bAtTop[0] = m_bAtTop[1] = 1;
        return;
    }
    bool any = false;
    for (int side = 1; side <= 2; ++side)
        if (!m_bAtTop[side - 1])
        {
            std::vector<RECORD_DATA> rows;
            FetchPreviousRows(&rows, side);
            any = any || !rows.empty();
            PutSide(page, side, rows);
        }
    // When nothing was read for a single contract, the status is set and the bottom flags are
    // kept.
    if (!any && !m_bAllSecurities)
        *status = 65088;
    else
        m_bAtBottom[0] = m_bAtBottom[1] = 0;
}

void COSOrdersZORA::ShowFirstPage(int, OO_DISPLAY_PAGE* page, int*, int* status)
{
    // Already at both tops, the key only reports the status and nothing is re-read.
    if (m_bAtTop[0] && m_bAtTop[1])
    {
        *status = 65088;
        return;
    }
    for (int side = 1; side <= 2; ++side)
    {
        std::vector<RECORD_DATA> rows;
        FetchFirstRows(&rows, side);
        PutSide(page, side, rows);
    }
    m_bAtTop[0] = m_bAtTop[1] = 1;
    m_bAtBottom[0] = m_bAtBottom[1] = 0;
}

void COSOrdersZORA::ShowLastPage(int, OO_DISPLAY_PAGE* page, int*, int* status)
{
    // Already at both bottoms, the key only reports the status and nothing is re-read.
    if (m_bAtBottom[0] && m_bAtBottom[1])
    {
        *status = 61235;
        return;
    }
    for (int side = 1; side <= 2; ++side)
    {
        std::vector<RECORD_DATA> rows;
        FetchLastRows(&rows, side);
        PutSide(page, side, rows);
    }
    m_bAtBottom[0] = m_bAtBottom[1] = 1;
    m_bAtTop[0] = m_bAtTop[1] = 0;
}

// ---- The page ----------------------------------------------------------------------------------

void COSOrdersZORA::FillPage(OO_DISPLAY_PAGE* page) const
{
    if (!page)
        return;
    const INQUIRY_CRITERIA* c = m_pCriteria ? m_pCriteria->pCriteria : nullptr;
    std::string header;
    if (c)
    {
        // Tab-separated fields: instrument, symbol, series and settlement date, then the book
        // name, an empty field and a status letter. Example: book 7 adds "Auction\t\t" followed by
        // the letter for market status 3. Other books leave the name and letter fields empty.
        header = std::string(c->instrument) + "\t" + c->symbol + "\t" + c->series + "\t" + c->settlementDate + "\t";
        if (m_nBook == 1 || m_nBook == 3)
            header += "Normal\t";
        else if (m_nBook == 7)
            header += "Auction\t";
        header += "\t";
        if (m_nBook == 1 || m_nBook == 3)
            header += StatusLetter(m_nMarketStatus[0]);
        else if (m_nBook == 7)
            header += StatusLetter(m_nMarketStatus[3]);
        header += "\t";
    }
    CopyCriteriaText(page->HeaderText, sizeof page->HeaderText, header.c_str());
    // The counts and whole row arrays come from m_Rows, the rows of the last load that filled
    // them, not from later paging.
    page->BuyCount = static_cast<uint16_t>(m_nRows[0]);
    page->SellCount = static_cast<uint16_t>(m_nRows[1]);
    std::copy(std::begin(m_Rows[0]), std::end(m_Rows[0]), page->BuyRows);
    std::copy(std::begin(m_Rows[1]), std::end(m_Rows[1]), page->SellRows);
    page->TotalBuyQty = m_dTotalBuyQty;
    page->TotalSellQty = m_dTotalSellQty;
    page->Filled = 1;
}

void COSOrdersZORA::SetPriceText(RECORD_DATA& row)
{
    char text[32] = {};
    // Checked in order: an auction at price 0 shows ATA; flag '1' outside stop loss shows ATO;
    // flag '2' at price 0 outside stop loss shows Market. Otherwise the amount is formatted, with
    // stop-loss rows showing their trigger price, so book 3 with flag '1' still shows its trigger
    // price.
    if (row.Book == 7 && row.Price == 0)
        std::strcpy(text, "ATA");
    else if (row.MarketFlag == '1' && row.Book != 3)
        std::strcpy(text, "ATO");
    else if (row.MarketFlag == '2' && row.Price == 0 && row.Book != 3)
        std::strcpy(text, "Market");
    else
        UtilText::FormatAmountInt(row.Book == 3 ? row.TriggerPrice : row.Price, text, 1);
    CopyCriteriaText(row.PriceText, sizeof row.PriceText, text);
}

void COSOrdersZORA::SetBookText(RECORD_DATA& row)
{
    // Only books 1, 3 and 7 get a short name; any other book shows an empty text.
    const char* text = row.Book == 1 ? "RL" : row.Book == 3 ? "SL" : row.Book == 7 ? "AU" : "";
    CopyCriteriaText(row.BookText, sizeof row.BookText, text);
}
