// Host replies of the previous trades helper: a page of trades (1061) and market data (1141).
#include "inquiries/CZORAPrevTrd.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "core/HostBytes.h"

#include <algorithm>
#include <cstring>

namespace
{
// The reply's fixed head is 92 bytes. Its trade count is the 16-bit value at offset 90, and the
// trade records follow from offset 92, 44 bytes each.
constexpr std::size_t kReplyHead = 92;
constexpr std::size_t kReplyRecord = 44;
constexpr std::size_t kMarketReplySize = 60;
} // namespace

bool CZORAPrevTrd::OnTradesReply(const uint8_t* reply, std::size_t size)
{
    // Only the reply to the page asked for: a late or unasked reply would show another page.
    if (!reply || !m_bPagePending || size < kReplyHead)
        return false;
    hostmsg::ByteReader r(reply, size);
    const int16_t count = r.I16(90);
    if (count < 0)
        return false;
    m_bPagePending = false;
    m_bRequestPending = 0;
    // The count is checked against the bytes actually received. With size 180, (180 - 92) / 44 = 2
    // records fit, so a count of 5 still yields 2 rows. n is also capped at kRowsPerPage.
    const std::size_t fit = (size - kReplyHead) / kReplyRecord;
    const int n = static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(count), fit, std::size_t(kRowsPerPage)}));

    // The totals are rebuilt from the reply head with the values divided by 100. Each average is
    // value over quantity, or 0 when the quantity is 0.
    m_Totals = PREV_TRADE_TOTALS{};
    m_Totals.BorrowQty = r.U32(58);
    m_Totals.BorrowValue = r.F64(62) / 100.0;
    m_Totals.LendQty = r.U32(70);
    m_Totals.LendValue = r.F64(74) / 100.0;
    m_Totals.BorrowTrades = r.U32(82);
    m_Totals.LendTrades = r.U32(86);
    m_Totals.BorrowAverage = m_Totals.BorrowQty ? m_Totals.BorrowValue / m_Totals.BorrowQty : 0;
    m_Totals.LendAverage = m_Totals.LendQty ? m_Totals.LendValue / m_Totals.LendQty : 0;
    // The market data block is rewritten from the head in the market reply layout and stamped with
    // m_StatusToken, so a later OnMarketReply for the same token matches.
    hostmsg::ByteWriter w(m_Market.bytes, sizeof m_Market.bytes);
    w.U32(38, m_StatusToken)
        .U16(42, static_cast<uint16_t>(m_nMarketType))
        .I32(44, r.I32(54))
        .U32(48, r.U32(42))
        .U32(52, r.U32(46))
        .U32(56, r.U32(50));

    // The status for an empty page depends on the key sent. Page Down and End ('D', 'E') give "End
    // of list." and Page Up and Home ('U', 'H') give "First page is being viewed.", both keeping
    // the page shown. Any other value clears the page and gives "Data not available".
    if (n == 0)
    {
        // Nothing beyond the page shown: it stays.
        switch (m_cPendingDirection)
        {
        case 'D':
        case 'E': m_nStatus = 61235; break;
        case 'U':
        case 'H': m_nStatus = 65088; break;
        default:
            m_nRows = 0;
            std::memset(m_Page, 0, sizeof m_Page);
            m_nStatus = 61231;
            break;
        }
        return true;
    }
    std::memset(m_Page, 0, sizeof m_Page);
    m_nBorrowRows = m_nLendRows = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::size_t at = kReplyHead + kReplyRecord * static_cast<std::size_t>(i);
        PREV_TRADE_ROW& row = m_Page[i];
        row.OrderNo = r.F64(at);
        std::memcpy(row.RecallRepay, reply + at + 8, 2);
        row.Side = r.I16(at + 10);
        row.ProCli = r.I16(at + 12);
        row.TradeNo = r.U32(at + 14);
        row.TradeQty = r.U32(at + 18);
        row.TradePrice = r.I32(at + 22);
        row.TradeTime = r.U32(at + 26);
        std::memcpy(row.HostTag, reply + at + 30, sizeof row.HostTag);
        row.Valid = 1;
        if (row.Side == 1)
            ++m_nBorrowRows;
        else if (row.Side == 2)
            ++m_nLendRows;
    }
    m_nRows = static_cast<int16_t>(n);
    // Only a reply to a request without a paging key sets m_FirstRow, which ShowPreviousTrades
    // compares with to tell the first page.
    if (m_cPendingDirection == 0)
        m_FirstRow = m_Page[0];
    m_nStatus = 0;
    return true;
}

bool CZORAPrevTrd::OnMarketReply(const uint8_t* reply, std::size_t size)
{
    if (!reply || size < kMarketReplySize)
        return false;
    // Only a reply carrying this helper's token is taken. Any other returns false and changes
    // nothing.
    if (hostmsg::LoadBE<uint32_t>(reply + 38) != m_StatusToken)
        return false;
    std::memcpy(m_Market.bytes, reply, kMarketReplySize);
    // m_bRequestPending stays set only while a page reply is still awaited.
    m_bRequestPending = m_bPagePending ? 1 : 0;
    return true;
}
