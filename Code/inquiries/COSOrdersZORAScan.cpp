// What the database scans ask the outstanding orders model about each record they read.
#include "inquiries/COSOrdersZORA.h"

#include <cstring>

// Book 0 in the filter takes any book. With special terms joined, a filter of book 1 also takes
// book 2: with m_nBook 1 a row of book 2 passes, but with m_nBook 2 a row of book 1 does not.
// Otherwise the books must be equal.
bool COSOrdersZORA::BookPasses(int16_t book) const
{
    if (m_nBook == 0)
        return true;
    if (m_bJoinSpecialTerms && m_nBook == 1)
        return book == 1 || book == 2;
    return book == m_nBook;
}

// A row passes when its book passes, when its auction number equals the filter's whenever that is
// nonzero, and when its account equals the criteria's over the whole account field, unless the
// criteria give no account or one starting with a blank.
bool COSOrdersZORA::PassesFilters(const ldb_order_info& row) const
{
    if (!BookPasses(row.book_type))
        return false;
    if (m_nAuctionNo != 0 && row.auction_no != m_nAuctionNo)
        return false;
    const char* account = m_pCriteria ? m_pCriteria->Account : nullptr;
    if (account && account[0] != ' ' && account[0] != '\0' &&
        std::strncmp(row.account, account, sizeof row.account) != 0)
        return false;
    return true;
}

// Symbol and series are compared over the key's field widths, so fields that lack a terminator are
// still bounded.
bool COSOrdersZORA::SameContract(const ldb_order_info& row, const ldb_price_order_key& key) const
{
    return std::strncmp(row.symbol, key.symbol, sizeof key.symbol) == 0 &&
           std::strncmp(row.series, key.series, sizeof key.series) == 0 && row.expiry_date == key.expiry_date;
}

int COSOrdersZORA::MatchOrderByFilter(ldb_price_order_key* restartKey, const ldb_order_info& row, int side, int*,
                                      int* stop, int)
{
    // A side of a contract, and a book inside it, is one stretch of the key: the first record
    // outside it ends the read in either direction.
    if (!SameContract(row, *restartKey) || row.side != side || (m_nBook != 0 && !BookPasses(row.book_type)))
    {
        *stop = 1;
        return 0;
    }
    // Inside the stretch, only rows with marker 1 and state 1 to 3 that pass every filter are
    // taken.
    return row.marker == 1 && row.state >= 1 && row.state <= 3 && PassesFilters(row) ? 1 : 0;
}

// The row itself goes to m_scanRows; the caller's list gets only an empty entry, so that its count
// follows the rows.
void COSOrdersZORA::AddOrderRow(const ldb_order_info& row, int side, std::vector<OSOrderDisplayRow>& list)
{
    RECORD_DATA r{};
    std::memcpy(r.RecallRepay, row.recall_repay, 2);
    r.UserId = m_lUserId;
    r.Book = row.book_type;
    std::memcpy(r.Account, row.account, sizeof r.Account - 1);
    r.OrderNo = row.order_no;
    r.Qty = static_cast<uint32_t>(row.qty_remaining);
    r.Stamp = static_cast<uint32_t>(row.entry_time);
    r.ProCli = static_cast<uint16_t>(row.client_type);
    r.MarketFlag = row.price_kind == '1' || row.price_kind == '2' ? row.price_kind : '0';
    // Buy rows keep negated prices, and book 3 rows negate the trigger as well. A sell row of book
    // 3 keeps its price only as the trigger.
    if (side == 1)
    {
        r.Price = NegatePrice(row.price);
        if (row.book_type == 3)
            r.TriggerPrice = NegatePrice(row.trigger_price);
    }
    else if (row.book_type == 3)
        r.TriggerPrice = row.trigger_price;
    else
        r.Price = row.price;
    SetPriceText(r);
    SetBookText(r);
    m_scanRows.push_back(r);
    list.push_back(OSOrderDisplayRow{});
}

int COSOrdersZORA::AddToTotals(const ldb_price_order_key& key, const ldb_order_info& row, int* stop)
{
    if (!SameContract(row, key))
    {
        *stop = 1;
        return 0;
    }
    // Totals count any nonzero marker, whereas the rows shown need marker 1.
    return row.marker != 0 && row.state >= 1 && row.state <= 3 && PassesFilters(row) ? 1 : 0;
}

// Returns 1 to leave a row out: a marker other than 1 or a state outside 1 to 3; when the key
// names a contract, rows of that contract; and rows failing the filters.
int COSOrdersZORA::IsOrderExcluded(const ldb_price_order_key& key, const ldb_order_info& row)
{
    if (row.marker != 1 || row.state < 1 || row.state > 3)
        return 1;
    const bool anyContract = key.symbol[0] == ' ' || key.symbol[0] == '\0';
    if (!anyContract && SameContract(row, key))
        return 1;
    return PassesFilters(row) ? 0 : 1;
}
