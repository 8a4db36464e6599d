// Local reads of the previous trades helper: the page reads, their scan callbacks, the totals,
// the paging keys and the search for another contract. The database's trade key orders the
// trades of a contract by market type, entry class, trade time and trade number, both sides
// together. A page read takes the trades of one side in that order, borrow trades before lend
// trades: a forward read that runs out of borrow trades goes on with the lend trades from the
// contract's start, a backward read that runs out of lend trades goes on with the borrow trades
// from its end; the next read starts at the key and side of the first or last trade shown.
#include "inquiries/CZORAPrevTrd.h"
#include "inquiries/CriteriaKeys.h"

#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"

#include <climits>
#include <cstring>
#include <string>

// Two trades are of the same contract when instrument, symbol and series match within their field
// sizes and the expiry dates are equal. Strike, option type and market type are not compared here.
bool CZORAPrevTrd::SameContract(const ldb_order_info& record) const
{
    return std::strncmp(record.instrument_name, m_Key.instrument_name, sizeof m_Key.instrument_name) == 0 &&
           std::strncmp(record.symbol, m_Key.symbol, sizeof m_Key.symbol) == 0 &&
           std::strncmp(record.series, m_Key.series, sizeof m_Key.series) == 0 &&
           record.expiry_date == m_Key.expiry_date;
}

// A trade belongs on a page when it is of this contract and market type, in state 11 or 12, and
// passes AccountPasses. Its time must also lie strictly inside each bound that is set. For
// example, StartTime 100 drops a trade at 100 and keeps one at 101, and EndTime 0 sets no upper
// bound.
bool CZORAPrevTrd::IsPageTrade(const ldb_order_info& record) const
{
    if (!SameContract(record) || record.book_group != m_nMarketType)
        return false;
    if (record.state != 11 && record.state != 12)
        return false;
    if (!AccountPasses(record))
        return false;
    const auto time = static_cast<uint32_t>(record.trade_time);
    if (m_Criteria.StartTime != 0 && time <= m_Criteria.StartTime)
        return false;
    if (m_Criteria.EndTime != 0 && time >= m_Criteria.EndTime)
        return false;
    return true;
}

// This is the same test as IsPageTrade, given as 1 or 0.
int CZORAPrevTrd::IsSearchTrade(const ldb_order_info& record)
{
    return IsPageTrade(record) ? 1 : 0;
}

// Builds the key where the criteria's contract begins. Instrument, symbol, series and expiry come
// from the criteria, every other field is zero, and the strike is INT32_MIN, so it sorts before
// any trade of that contract. Without criteria the previous key is kept whole except its strike.
void CZORAPrevTrd::ContractStartKey()
{
    const INQUIRY_CRITERIA* c = m_Criteria.pCriteria;
    const ldb_trade_list_key old = m_Key;
    m_Key = ldb_trade_list_key{};
    if (c)
    {
        CopyCriteriaText(m_Key.instrument_name, sizeof m_Key.instrument_name, c->instrument);
        CopyCriteriaText(m_Key.symbol, sizeof m_Key.symbol, c->symbol);
        CopyCriteriaText(m_Key.series, sizeof m_Key.series, c->series);
        m_Key.expiry_date = ExpiryOf(c->settlementDate);
    }
    else
        m_Key = old;
    m_Key.strike_price = INT32_MIN;
}

// Builds the start key with every later field at its maximum (option type bytes 0x7F), so the key
// sorts after any trade of the contract. A backward read starts here.
void CZORAPrevTrd::ContractEndKey()
{
    ContractStartKey();
    m_Key.strike_price = INT32_MAX;
    std::memset(m_Key.option_type, 0x7F, 2);
    m_Key.contract_qualifier = INT16_MAX;
    m_Key.book_group = INT16_MAX;
    m_Key.marker = INT16_MAX;
    m_Key.part44 = INT32_MAX;
    m_Key.part48 = INT32_MAX;
}

// Builds the full sort position of a trade: its contract fields, then trade time in part44 and
// trade number in part48. A later read resumes from this key, and the searches step past a record
// with it.
void CZORAPrevTrd::KeyFromRecord(ldb_trade_list_key& key, const ldb_order_info& record)
{
    key = ldb_trade_list_key{};
    std::memcpy(key.instrument_name, record.instrument_name, sizeof key.instrument_name);
    std::memcpy(key.symbol, record.symbol, sizeof key.symbol);
    std::memcpy(key.series, record.series, sizeof key.series);
    key.expiry_date = record.expiry_date;
    key.strike_price = record.strike_price;
    std::memcpy(key.option_type, record.option_type, sizeof key.option_type);
    key.contract_qualifier = record.contract_qualifier;
    key.book_group = record.book_group;
    key.marker = record.marker;
    key.part44 = record.trade_time;
    key.part48 = record.trade_no;
}

// A return of 1 ends the scan and 2 goes on to the next record. Trades failing the page filter are
// skipped without ending the read.
int CZORAPrevTrd::OnTradeRecord(const ldb_order_info& record, int /*kind*/, int /*unused*/)
{
    // The key orders the contract's trades together: the first record of another contract
    // ends the read in either direction.
    if (!SameContract(record))
        return 1;
    if (!IsPageTrade(record))
        return 2;
    // In the totals pass, every page trade of either side is summed and none is written to the
    // page. Value is quantity times hundredths over 100, so 300 at 1250 adds 3750.00. Each average
    // is recomputed after every trade.
    if (m_bTotalsPass)
    {
        const double value = double(record.trade_qty) * record.trade_price / 100.0;
        if (record.side == 1)
        {
            ++m_Totals.BorrowTrades;
            m_Totals.BorrowQty += static_cast<uint32_t>(record.trade_qty);
            m_Totals.BorrowValue += value;
            m_Totals.BorrowAverage = m_Totals.BorrowQty ? m_Totals.BorrowValue / m_Totals.BorrowQty : 0;
        }
        else if (record.side == 2)
        {
            ++m_Totals.LendTrades;
            m_Totals.LendQty += static_cast<uint32_t>(record.trade_qty);
            m_Totals.LendValue += value;
            m_Totals.LendAverage = m_Totals.LendQty ? m_Totals.LendValue / m_Totals.LendQty : 0;
        }
        return 2;
    }
    // A page read takes one side at a time. ReadPage sets m_nReadSide to 1 or 2 and back to 0
    // afterwards.
    if (m_nReadSide != 0 && record.side != m_nReadSide)
        return 2;
    // The scan stops once the page is full or the write index leaves the array. This also bounds a
    // backward read, which counts down from the last row.
    if (m_nScanRows >= kRowsPerPage || m_nRowIndex < 0 || m_nRowIndex >= kRowsPerPage)
        return 1;
    // Each row is rebuilt from zero. Account and participant are cut to their field sizes and
    // terminated, and the participant loses its trailing spaces.
    PREV_TRADE_ROW& row = m_Scan[m_nRowIndex];
    row = PREV_TRADE_ROW{};
    row.OrderNo = record.order_no;
    row.Side = record.side;
    row.ProCli = record.client_type;
    std::memcpy(row.Account, record.account, sizeof row.Account);
    row.Account[sizeof row.Account - 1] = '\0';
    row.TradeNo = static_cast<uint32_t>(record.trade_no);
    row.TradeQty = static_cast<uint32_t>(record.trade_qty);
    row.TradePrice = record.trade_price;
    row.TradeTime = static_cast<uint32_t>(record.trade_time);
    std::memcpy(row.Participant, record.counter_party, sizeof row.Participant);
    row.Participant[sizeof row.Participant - 1] = '\0';
    for (int i = static_cast<int>(std::strlen(row.Participant)) - 1; i >= 0 && row.Participant[i] == ' '; --i)
        row.Participant[i] = '\0';
    row.Valid = 1;
    std::memcpy(row.RecallRepay, record.recall_repay, 2);
    row.RecallRepay[2] = '\0';
    // The trade's key is stored at the same index as its row, so CommitScan can take the page's
    // top and bottom keys from the rows kept.
    KeyFromRecord(m_ScanKeys[m_nRowIndex], record);
    ++m_nScanRows;
    // Forward reads fill rows upward from 0 and backward reads fill downward from the last row, so
    // the rows keep key order either way.
    m_nRowIndex = static_cast<int16_t>(m_nRowIndex + (m_bReadForward ? 1 : -1));
    return 2;
}

// A failed read ends every kind of page read; ReadPage turns over to the other side itself.
int CZORAPrevTrd::OnLoadScanEnd(const ldb_order_info&) { return 1; }
int CZORAPrevTrd::OnUpReadScanEnd(const ldb_order_info&) { return 1; }
int CZORAPrevTrd::OnDownScanEnd(const ldb_order_info&) { return 1; }
int CZORAPrevTrd::OnEndScanEnd(const ldb_order_info&) { return 1; }
int CZORAPrevTrd::OnHomeScanEnd(const ldb_order_info&) { return 1; }
int CZORAPrevTrd::OnUpCountScanEnd(const ldb_order_info&) { return 1; }

// Picks the end-of-scan callback by read kind. kUpRead and any kind not listed go to
// OnUpReadScanEnd.
int CZORAPrevTrd::OnEnd(int mode, ldb_order_info& buffer)
{
    switch (mode)
    {
    case kLoad: return OnLoadScanEnd(buffer);
    case kUpCount: return OnUpCountScanEnd(buffer);
    case kDown: return OnDownScanEnd(buffer);
    case kHome: return OnHomeScanEnd(buffer);
    case kEnd: return OnEndScanEnd(buffer);
    default: return OnUpReadScanEnd(buffer);
    }
}

// Sets up the read by kind. Page Down resumes forward from the bottom key and side of the page
// shown, and Page Up resumes backward from its top key and side. End starts backward from the
// contract's end on the lend side. Home, load and any other kind start forward from the contract's
// start on the borrow side.
int CZORAPrevTrd::ReadPage(int kind)
{
    m_nScanRows = 0;
    std::memset(m_Scan, 0, sizeof m_Scan);
    switch (kind)
    {
    case kDown:
        m_Key = m_BottomKey;
        m_nReadSide = m_nBottomSide;
        m_bReadForward = 1;
        break;
    case kUpRead:
        m_Key = m_TopKey;
        m_nReadSide = m_nTopSide;
        m_bReadForward = 0;
        break;
    case kEnd:
        ContractEndKey();
        m_nReadSide = 2;
        m_bReadForward = 0;
        break;
    default:
        ContractStartKey();
        m_nReadSide = 1;
        m_bReadForward = 1;
        break;
    }
    m_nRowIndex = static_cast<int16_t>(m_bReadForward ? 0 : kRowsPerPage - 1);
    ldb_order_info buffer{};
    m_db.GetDisplayRecordsFromDB(kind, &buffer, this, 1);
    // One side used up before the page is full: the other side's trades follow from its edge.
    const int16_t turnTo = m_bReadForward ? 2 : 1;
    // When the first pass fills less than a page and has not already reached the turn-to side, the
    // read switches sides. The key moves to the contract edge and the scan runs again. m_nScanRows
    // and m_nRowIndex carry on, so the other side's trades fill the remaining rows. A read that
    // starts on its turn-to side never turns.
    if (m_nScanRows < kRowsPerPage && m_nReadSide != turnTo)
    {
        m_nReadSide = turnTo;
        if (m_bReadForward)
            ContractStartKey();
        else
            ContractEndKey();
        m_db.GetDisplayRecordsFromDB(kind, &buffer, this, 1);
    }
    // Leaving the side at 0 means no side filter applies until the next ReadPage sets one.
    m_nReadSide = 0;
    return m_nScanRows;
}

void CZORAPrevTrd::CommitScan(int /*kind*/)
{
    // A backward read filled the page from the bottom; a short one is moved up to row 0.
    const int first = m_bReadForward ? 0 : kRowsPerPage - m_nScanRows;
    // The page is rebuilt whole from the scan, so rows left from the previous page never remain.
    // The borrow and lend counts are recounted from the rows kept.
    std::memset(m_Page, 0, sizeof m_Page);
    m_nRows = static_cast<int16_t>(m_nScanRows);
    m_nBorrowRows = m_nLendRows = 0;
    for (int i = 0; i < m_nScanRows; ++i)
    {
        m_Page[i] = m_Scan[first + i];
        if (m_Page[i].Side == 1)
            ++m_nBorrowRows;
        else if (m_Page[i].Side == 2)
            ++m_nLendRows;
    }
    if (m_nScanRows > 0)
    {
        // These keys and sides are where the next Page Up and Page Down start. An empty scan
        // leaves the previous ones unchanged.
        m_TopKey = m_ScanKeys[first];
        m_BottomKey = m_ScanKeys[first + m_nScanRows - 1];
        m_nTopSide = m_Page[0].Side == 2 ? 2 : 1;
        m_nBottomSide = m_Page[m_nScanRows - 1].Side == 2 ? 2 : 1;
    }
    // Trade time and number of the first and last borrow and lend rows.
    for (int slot = 0; slot < 4; ++slot)
    {
        // Slot 0 holds the first borrow row, 1 the last borrow row, 2 the first lend row and 3 the
        // last lend row. A slot with no row stays 0, except slot 3, which stays 0x7FFFFFFF.
        m_lAnchorTime[slot] = slot == 3 ? 0x7FFFFFFF : 0;
        m_lAnchorTradeNo[slot] = slot == 3 ? 0x7FFFFFFF : 0;
    }
    bool seen[2] = {false, false};
    for (int i = 0; i < m_nRows; ++i)
    {
        // Index 1 is for lend and 0 for borrow. Rows of any other side are skipped before the
        // index is used.
        const int side = m_Page[i].Side == 2 ? 1 : 0;
        if (m_Page[i].Side != 1 && m_Page[i].Side != 2)
            continue;
        if (!seen[side])
        {
            m_lAnchorTime[side * 2] = m_Page[i].TradeTime;
            m_lAnchorTradeNo[side * 2] = m_Page[i].TradeNo;
            seen[side] = true;
        }
        m_lAnchorTime[side * 2 + 1] = m_Page[i].TradeTime;
        m_lAnchorTradeNo[side * 2 + 1] = m_Page[i].TradeNo;
    }
    // The write index is left just after the committed rows.
    m_nRowIndex = m_nRows;
}

// Records what the cached totals were summed for: the key's contract fields, the market type, the
// account bytes at offset 56 of m_Request1060, and the time window.
CZORAPrevTrd::TotalsFor CZORAPrevTrd::CurrentTotalsFor() const
{
    TotalsFor f;
    std::memcpy(f.key.instrument_name, m_Key.instrument_name, sizeof f.key.instrument_name);
    std::memcpy(f.key.symbol, m_Key.symbol, sizeof f.key.symbol);
    std::memcpy(f.key.series, m_Key.series, sizeof f.key.series);
    f.key.expiry_date = m_Key.expiry_date;
    f.marketType = m_nMarketType;
    std::memcpy(f.account, m_Request1060 + 56, sizeof f.account);
    f.start = m_Criteria.StartTime;
    f.end = m_Criteria.EndTime;
    return f;
}

// Texts are compared as whole fields byte by byte, so bytes after a terminator also count.
bool CZORAPrevTrd::TotalsFor::operator==(const TotalsFor& o) const
{
    return std::memcmp(key.instrument_name, o.key.instrument_name, sizeof key.instrument_name) == 0 &&
           std::memcmp(key.symbol, o.key.symbol, sizeof key.symbol) == 0 &&
           std::memcmp(key.series, o.key.series, sizeof key.series) == 0 && key.expiry_date == o.key.expiry_date &&
           marketType == o.marketType && std::memcmp(account, o.account, sizeof account) == 0 && start == o.start &&
           end == o.end;
}

// Sums the contract's totals with a totals pass from its start key, then restores m_Key so the
// paging state is unchanged. A content mark of 0 always forces a new pass. Two Page Downs on an
// unchanged database with the same criteria sum only once.
void CZORAPrevTrd::ComputeTradeTotals()
{
    const ldb_trade_list_key saved = m_Key;
    ContractStartKey();
    m_bReadForward = 1;
    // The contract is read again only when the database may have changed since its last read
    // for the same contract and filters: a paging key costs its page, whatever the day's size.
    const TotalsFor wanted = CurrentTotalsFor();
    const uint64_t mark = m_db.ContentMark(1);
    if (mark == 0 || mark != m_totalsMark || !(wanted == m_totalsFor))
    {
        m_Totals = PREV_TRADE_TOTALS{};
        m_bTotalsPass = 1;
        ldb_order_info buffer{};
        m_db.GetDisplayRecordsFromDB(kHome, &buffer, this, 1);
        m_bTotalsPass = 0;
        m_summedTotals = m_Totals;
        m_totalsMark = mark;
        m_totalsFor = wanted;
    }
    m_Totals = m_summedTotals;
    m_Key = saved;
}

// Writes the found trade's symbol, series and formatted expiry into the criteria, refreshes the
// security text, and sets m_Key to the new contract's start. Without criteria nothing changes.
void CZORAPrevTrd::TakeContract(const ldb_order_info& record)
{
    INQUIRY_CRITERIA* c = m_Criteria.pCriteria;
    if (!c)
        return;
    CopyCriteriaText(c->symbol, sizeof c->symbol,
                     std::string(record.symbol, strnlen(record.symbol, sizeof record.symbol)).c_str());
    CopyCriteriaText(c->series, sizeof c->series,
                     std::string(record.series, strnlen(record.series, sizeof record.series)).c_str());
    char date[16] = {};
    UtilTime::FormatHostDate(static_cast<uint32_t>(record.expiry_date), date);
    CopyCriteriaText(c->settlementDate, sizeof c->settlementDate, date);
    FillSecurityText();
    ContractStartKey();
}

// Kind 1 searches from the instrument name alone and accepts any contract of it. Kind 3 searches
// forward past the current contract's end, and kind 2 backward before its start. The walk stops at
// a database status other than 0 or at the first trade of another instrument.
bool CZORAPrevTrd::FindOtherContract(int kind)
{
    ldb_trade_list_key key{};
    if (kind == 1)
    {
        ContractStartKey();
        key = ldb_trade_list_key{};
        std::memcpy(key.instrument_name, m_Key.instrument_name, sizeof key.instrument_name);
    }
    else if (kind == 3)
    {
        ContractEndKey();
        key = m_Key;
    }
    else
    {
        ContractStartKey();
        key = m_Key;
    }
    const ldb_trade_list_key current = m_Key;
    ldb_order_info record{};
    for (;;)
    {
        const int16_t st = kind == 2 ? m_db.GetTradeLT(&key, &record, 1) : m_db.GetTradeGT(&key, &record, 1);
        if (st != 0 ||
            std::strncmp(record.instrument_name, current.instrument_name, sizeof current.instrument_name) != 0)
            break;
        // m_Key takes the found trade's contract, so that IsPageTrade compares the record with its
        // own contract.
        m_Key = current;
        std::memcpy(m_Key.symbol, record.symbol, sizeof m_Key.symbol);
        std::memcpy(m_Key.series, record.series, sizeof m_Key.series);
        m_Key.expiry_date = record.expiry_date;
        // Kind 1 accepts the current contract too. The other kinds want a different one.
        const bool otherContract = std::strncmp(record.symbol, current.symbol, sizeof current.symbol) != 0 ||
                                   std::strncmp(record.series, current.series, sizeof current.series) != 0 ||
                                   record.expiry_date != current.expiry_date || kind == 1;
        if (otherContract && IsPageTrade(record))
        {
            TakeContract(record);
            ClearModes();
            return true;
        }
        // Steps the key to the trade just seen. If the key does not move, the same record would be
        // found again, so the loop ends.
        const ldb_trade_list_key previous = key;
        KeyFromRecord(key, record);
        if (std::memcmp(&previous, &key, sizeof key) == 0)
            break;
    }
    // When nothing is found the key is restored. Kind 1 then reports "Data not available" and kind
    // 3 marks the end.
    m_Key = current;
    ClearModes();
    if (kind == 1)
        m_nStatus = 61231;
    if (kind == 3)
        m_bEnd = 1;
    return false;
}

// Searches forward from symbol "A" of the criteria instrument within this market type, and takes
// the first contract that has a page trade. Without criteria it returns false.
bool CZORAPrevTrd::SearchFromA()
{
    const INQUIRY_CRITERIA* c = m_Criteria.pCriteria;
    if (!c)
        return false;
    ldb_trade_list_key key{};
    CopyCriteriaText(key.instrument_name, sizeof key.instrument_name, c->instrument);
    CopyCriteriaText(key.symbol, sizeof key.symbol, "A");
    key.book_group = m_nMarketType;
    return SearchContract(key, false);
}

bool CZORAPrevTrd::SearchFromEnd()
{
    const INQUIRY_CRITERIA* c = m_Criteria.pCriteria;
    if (!c)
        return false;
    ldb_trade_list_key key{};
    CopyCriteriaText(key.instrument_name, sizeof key.instrument_name, c->instrument);
    // Past every symbol of the instrument, so that symbols after "Z..." are not passed over.
    std::memset(key.symbol, 0x7F, sizeof key.symbol - 1);
    return SearchContract(key, true);
}

// Walks trades from `key` in the given direction while the instrument stays the same. The first
// page trade found makes its contract current. The key is a copy, so only m_Key and the criteria
// change, and m_Key is restored when nothing is found.
bool CZORAPrevTrd::SearchContract(ldb_trade_list_key key, bool backward)
{
    const ldb_trade_list_key saved = m_Key;
    char instrument[sizeof key.instrument_name];
    std::memcpy(instrument, key.instrument_name, sizeof instrument);
    ldb_order_info record{};
    for (;;)
    {
        const int16_t st = backward ? m_db.GetTradeLT(&key, &record, 1) : m_db.GetTradeGT(&key, &record, 1);
        if (st != 0 || std::strncmp(record.instrument_name, instrument, sizeof instrument) != 0)
            break;
        // The page filter compares with the key's contract: the found trade's.
        m_Key = ldb_trade_list_key{};
        std::memcpy(m_Key.instrument_name, record.instrument_name, sizeof m_Key.instrument_name);
        std::memcpy(m_Key.symbol, record.symbol, sizeof m_Key.symbol);
        std::memcpy(m_Key.series, record.series, sizeof m_Key.series);
        m_Key.expiry_date = record.expiry_date;
        if (IsPageTrade(record))
        {
            TakeContract(record);
            return true;
        }
        const ldb_trade_list_key previous = key;
        KeyFromRecord(key, record);
        if (std::memcmp(&previous, &key, sizeof key) == 0)
            break;
    }
    m_Key = saved;
    return false;
}
