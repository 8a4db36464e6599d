// Host mode of the outstanding orders model: one request 1040 per page, the page from reply 1041.
#include "inquiries/COSOrdersZORA.h"
#include "inquiries/ReplyErrorText.h"
#include "hostcomm/TransactionCodes.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>

namespace
{
constexpr std::size_t kRowSlot = 40;

// The caller has made sure the whole slot lies inside the reply.
RECORD_DATA ReadRow(const uint8_t* reply, hostmsg::ByteReader& r, std::size_t at, int side)
{
    RECORD_DATA row{};
    std::memcpy(row.RecallRepay, reply + at, 2);
    row.UserId = r.U32(at + 2);
    row.Book = r.I16(at + 6);
    std::memcpy(row.Account, reply + at + 8, 10);
    const int32_t price = r.I32(at + 18);
    const int32_t shown = side == 1 ? COSOrdersZORA::NegatePrice(price) : price;
    if (row.Book == 3)
        row.TriggerPrice = shown;
    else
        row.Price = shown;
    row.ProCli = r.U16(at + 22);
    row.Stamp = r.U32(at + 24);
    row.OrderNo = r.F64(at + 28);
    row.Qty = r.U32(at + 36);
    row.MarketFlag = 0;
    COSOrdersZORA::SetPriceText(row);
    COSOrdersZORA::SetBookText(row);
    return row;
}
} // namespace

int COSOrdersZORA::RequestFirstPage()
{
    if (m_nBook == 0)
        return 65187;
    ldb_security_info sec{};
    if (m_bAllSecurities || !FindSecurity(&sec))
        return 10060;
    m_lToken = static_cast<uint32_t>(sec.token);
    int status = 0;
    SendRequest(0, &status);
    return status;
}

// The rows a Page Down or Page Up goes on from: each side's last (or first) row shown, or the
// last (or first) row the host sent when the side shows none.
void COSOrdersZORA::WriteAnchors(hostmsg::ByteWriter& w, char direction) const
{
    const RECORD_DATA* ends[2];
    for (int s = 0; s < 2; ++s)
    {
        const int n = m_nRows[s];
        if (direction == 'D')
            ends[s] = n > 0 ? &m_Rows[s][n - 1] : &m_LastHostRow[s];
        else
            ends[s] = n > 0 ? &m_Rows[s][0] : &m_FirstHostRow[s];
    }
    const RECORD_DATA& buy = *ends[0];
    const RECORD_DATA& sell = *ends[1];
    w.I32(70, NegatePrice(buy.Book == 3 ? buy.TriggerPrice : buy.Price));
    w.I32(74, sell.Book == 3 ? sell.TriggerPrice : sell.Price);
    w.U16(78, buy.ProCli).U16(80, sell.ProCli);
    w.U32(82, buy.Stamp).U32(86, sell.Stamp);
    w.F64(90, buy.OrderNo).F64(98, sell.OrderNo);
}

void COSOrdersZORA::SendRequest(int key, int* status)
{
    char direction = ' ';
    switch (key)
    {
    case 33: direction = 'U'; break;
    case 34: direction = 'D'; break;
    case 35:
        if (m_bHostAtEnd)
        {
            *status = 61235;
            return;
        }
        direction = 'E';
        break;
    case 36:
        if (m_bHostAtFirst)
        {
            *status = 65088;
            return;
        }
        direction = 'H';
        break;
    default: break;
    }
    std::memset(m_Request, 0, sizeof m_Request);
    hostmsg::SetTransactionCode(m_Request, TC_OUTSTANDING_ORDERS_REQUEST);
    hostmsg::SetMessageLength(m_Request, static_cast<int16_t>(kRequestSize));
    hostmsg::ByteWriter w(m_Request, sizeof m_Request);
    w.U16(38, static_cast<uint16_t>(m_nUserType)).U32(40, m_lToken).U16(44, static_cast<uint16_t>(m_nBook));
    const INQUIRY_CRITERIA* c = m_pCriteria ? m_pCriteria->pCriteria : nullptr;
    if (m_pCriteria)
    {
        std::memcpy(m_Request + 46, m_pCriteria->BrokerId, 5);
        w.U16(52, static_cast<uint16_t>(m_pCriteria->BranchId)).U32(54, m_pCriteria->UserId);
        for (int i = 0; i < 10; ++i)
            m_Request[58 + i] = m_pCriteria->Account[i] ? static_cast<uint8_t>(m_pCriteria->Account[i]) : ' ';
    }
    w.U16(68, static_cast<uint16_t>(c ? std::atoi(c->auctionNo) : 0));
    if (direction == 'D' || direction == 'U')
        WriteAnchors(w, direction);
    m_Request[108] = static_cast<uint8_t>(direction);
    if (!m_post || !m_post(m_Request, sizeof m_Request))
    {
        // Nothing is on its way: the paging flags stay as they were, so the same key can be tried again.
        *status = 65109;
        return;
    }
    switch (direction)
    {
    case 'D':
    case 'U': m_bHostAtEnd = m_bHostAtFirst = 0; break;
    case 'E':
        m_bHostAtEnd = 1;
        m_bHostAtFirst = 0;
        break;
    case 'H':
        m_bHostAtFirst = 1;
        m_bHostAtEnd = 0;
        break;
    default: break;
    }
    m_LastDirection = direction;
    m_bRequestPending = true;
    *status = -1;
}

void COSOrdersZORA::OnOrdersReply(const uint8_t* reply, std::size_t size, int* status, OO_DISPLAY_PAGE* page,
                                  char* errorText)
{
    *status = 0;
    if (errorText)
        errorText[0] = '\0';
    if (!reply || size < static_cast<std::size_t>(hostmsg::kHeaderSize) ||
        hostmsg::GetTransactionCode(reply) != TC_OUTSTANDING_ORDERS_RESPONSE)
        return;
    // A reply nobody asked for (a late answer to an earlier inquiry) is not this page.
    if (!m_bRequestPending)
        return;
    m_bRequestPending = false;
    hostmsg::ByteReader r(reply, size);
    if (hostmsg::GetErrorCode(reply) != 0)
    {
        const std::string text = ReplyErrorSentences(reply, size);
        if (errorText)
            std::memcpy(errorText, text.c_str(), text.size() + 1);
        *status = -1;
        return;
    }
    if (size < kReplySize)
        return;
    const int16_t buyCount = r.I16(42);
    const int16_t sellCount = r.I16(44);
    // Counts that do not fit the page's slots are not a page: the reply is dropped.
    if (buyCount < 0 || buyCount > kRowsPerPage || sellCount < 0 || sellCount > kRowsPerPage)
        return;
    if (buyCount == 0 && sellCount == 0 && (m_LastDirection == 'U' || m_LastDirection == 'D'))
    {
        // The page shown stays, and so do the rows the next key is built from.
        *status = m_LastDirection == 'U' ? 65088 : 61235;
        return;
    }
    std::memset(m_nRows, 0, sizeof m_nRows);
    std::memset(m_nMarketStatus, 0, sizeof m_nMarketStatus);
    for (auto& side : m_Rows)
        for (auto& row : side)
            row = RECORD_DATA{};
    m_nRows[0] = buyCount;
    m_nRows[1] = sellCount;
    for (int i = 0; i < 4; ++i)
        m_nMarketStatus[i] = r.I16(46 + 2 * static_cast<std::size_t>(i));
    for (int s = 0; s < 2; ++s)
    {
        const std::size_t base = s == 0 ? 54 : 214;
        for (int i = 0; i < m_nRows[s]; ++i)
            m_Rows[s][i] = ReadRow(reply, r, base + kRowSlot * static_cast<std::size_t>(i), s + 1);
        if (m_nRows[s] >= 1 && m_nRows[s] <= 3)
        {
            m_LastHostRow[s] = m_Rows[s][m_nRows[s] - 1];
            m_FirstHostRow[s] = m_Rows[s][0];
        }
    }
    m_dTotalBuyQty = r.F64(374);
    m_dTotalSellQty = r.F64(382);
    FillPage(page);
}
