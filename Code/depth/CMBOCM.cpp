/*
 * Turns a market-by-order inquiry row into a request and answers it in one of two ways: from the
 * local database, by building a 1011-shaped reply, or by posting a 1010 request to the interactive
 * network window. The kept reply then goes to the market-by-order window. SendInquiry fills the
 * request fields from the row and tries AnswerFromDatabase first; it calls PostRequest only when
 * that fails and the capital market session is logged on. StoreReply later keeps a host answer
 * only if it matches the requested token, book type and auction number. ShowReply needs both a
 * pending request and a kept reply; it opens a window, hands it the criteria and posts it the
 * reply bytes. m_bFromHost is 1 when the kept reply came from the host and 0 when it was built
 * from the database.
 */
#include "depth/CMBOCM.h"

#include "depth/CInqDBHandler.h"
#include "depth/CMBO.h"
#include "core/ByteWriter.h"
#include "core/HostBytes.h"
#include "core/WindowTypes.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies sizeof(T) bytes from any offset, so the area needs no alignment for T; the bytes are
// taken in the order they are stored.
template <typename T>
T MboFieldAt(const uint8_t* area, std::size_t at)
{
    T v;
    std::memcpy(&v, area + at, sizeof v);
    return v;
}

} // namespace

CMBOCM::CMBOCM() = default;

// All three criteria are read back from the field area that FillRequestFromRow filled, so they
// always agree with the row last given to SendInquiry.
uint32_t CMBOCM::RequestedToken() const { return MboFieldAt<uint32_t>(m_RequestFields, depth::kRequestToken); }
int16_t CMBOCM::RequestedBookType() const { return MboFieldAt<int16_t>(m_RequestFields, depth::kRequestBookType); }
uint16_t CMBOCM::RequestedAuctionNo() const { return MboFieldAt<uint16_t>(m_RequestFields, depth::kRequestAuctionNo); }

// Returns 1 when the database answered or the request was posted, else 0; *answeredLocally ends as
// 1 only for a database answer.
int CMBOCM::SendInquiry(INQUIRY_ROW row, int* answeredLocally)
{
    m_Row = row;
    FillRequestFromRow(&m_Row, m_RequestFields);
    // Reported as local while the database is tried, and set back to 0 as soon as the database
    // cannot answer, whatever happens next.
    if (answeredLocally)
        *answeredLocally = 1;
    if (AnswerFromDatabase())
        return 1;
    if (answeredLocally)
        *answeredLocally = 0;
    // With no logged-on capital market session there is no host to ask, so the inquiry fails and
    // nothing is posted.
    if (!gApp.m_MarketSession[0].m_bLoggedOn)
        return 0;
    return PostRequest();
}

int CMBOCM::PostRequest()
{
    // Zeroing first leaves every field not written below at 0.
    std::memset(m_Request, 0, sizeof m_Request);
    hostmsg::SetTransactionCode(m_Request, TC_MBO_INQUIRY_REQUEST);
    hostmsg::SetMessageLength(m_Request, static_cast<int16_t>(depth::kRequestSize));
    // The two symbol characters; a one-character symbol leaves its NUL in the second.
    m_Request[hostmsg::kOffAlpha] = static_cast<uint8_t>(m_Row.symbol[0]);
    m_Request[hostmsg::kOffAlpha + 1] = m_Row.symbol[0] ? static_cast<uint8_t>(m_Row.symbol[1]) : 0;
    hostmsg::ByteWriter w(m_Request, sizeof m_Request);
    // The book type goes out as an unsigned 16-bit value, so a negative book type keeps its bit
    // pattern.
    w.U32(depth::kRequestToken, RequestedToken())
        .U16(depth::kRequestBookType, static_cast<uint16_t>(RequestedBookType()))
        .U16(depth::kRequestAuctionNo, RequestedAuctionNo());
    // A missing interactive window or a failed post returns 0 and leaves m_bReplyPending as it
    // was; only a successful post arms ShowReply.
    const HWND interactive = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveCM).hWnd;
    if (!interactive ||
        !gApp.m_Utility.PostBlockToWindow(interactive, WM_HOST_REQUEST, 0, m_Request, static_cast<i16>(sizeof m_Request)))
        return 0;
    m_bReplyPending = 1;
    return 1;
}

int CMBOCM::AnswerFromDatabase()
{
    // Returns 0 to mean "ask the host": for a regular book once best prices are stored, when no
    // database is open, or when the store has no record for the key.
    const int16_t book = RequestedBookType();
    // Once best prices are stored the regular books follow the host, not the store.
    if (book != mbomsg::kAuctionBook && g_bMBPStored.load() != 0)
        return 0;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    ldb_market_key key{};
    key.token = static_cast<int32_t>(RequestedToken());
    key.book_type = book;
    // Keyed as the store keys it: the auction number belongs to the auction book only.
    key.auction_word = book == mbomsg::kAuctionBook ? static_cast<int16_t>(RequestedAuctionNo()) : 0;
    ldb_market_info rec{};
    // Any nonzero result from GetMBOInfo is treated as "no record".
    if (db->GetMBOInfo(key, &rec) != 0)
        return 0;

    // Written in host byte order like the host's own reply, so the window reads every 1011 the
    // same way and converts each exactly once.
    m_bFromHost = 0;
    std::memset(m_Reply, 0, sizeof m_Reply);
    hostmsg::SetTransactionCode(m_Reply, TC_MBO_INQUIRY_RESPONSE);
    hostmsg::SetMessageLength(m_Reply, static_cast<int16_t>(mbomsg::kReplySize));
    const mbomsg::Layout& l = mbomsg::ReplyLayout();
    hostmsg::ByteWriter w(m_Reply, sizeof m_Reply);
    // The token comes from the request, not the record; wider stored values are cut to the field
    // widths by the casts.
    w.U32(l.token, RequestedToken())
        .U16(l.bookType, static_cast<uint16_t>(rec.book_type))
        .U16(l.flags16, static_cast<uint16_t>(rec.trading_status))
        .U32(l.tradedQty, static_cast<uint32_t>(rec.traded_qty))
        .U32(l.lastPrice, static_cast<uint32_t>(rec.last_traded_price))
        .U32(l.percentChange, static_cast<uint32_t>(rec.net_price_change))
        .U32(l.extra1, static_cast<uint32_t>(rec.last_traded_qty))
        .U32(l.extra2, static_cast<uint32_t>(rec.last_traded_time))
        .U32(l.avgPrice, static_cast<uint32_t>(rec.avg_traded_price))
        .U16(l.auctionNo, static_cast<uint16_t>(rec.auction_no))
        .U16(l.auctionStatus, static_cast<uint16_t>(mbomsg::AuctionLetterToNumber(rec.auction_status)))
        .U16(l.initiatorSide, rec.auction_initiator == 'B' ? 1 : 2);
    m_Reply[l.netChangeInd] = static_cast<uint8_t>(rec.net_change_ind);
    // The four auction figures fill consecutive 4-byte slots from auctionValues on.
    for (std::size_t i = 0; i < 4; ++i)
        w.U32(l.auctionValues + 4 * i, static_cast<uint32_t>(rec.auction_figures[i]));
    // The stored entries are kept as they arrived, in host order.
    for (int i = 0; i < mbomsg::kEntries; ++i)
        std::memcpy(m_Reply + l.orders + depth::kOrderEntrySize * std::size_t(i), rec.orders[i].body, depth::kOrderEntrySize);
    w.U16(l.totalBuyFlag, static_cast<uint16_t>(rec.total_buy_flag))
        .U16(l.totalSellFlag, static_cast<uint16_t>(rec.total_sell_flag))
        .F64(l.totalBuyQty, static_cast<double>(rec.total_buy_qty))
        .F64(l.totalSellQty, static_cast<double>(rec.total_sell_qty))
        .U32(l.highPrice, static_cast<uint32_t>(rec.high_price))
        .U32(l.lowPrice, static_cast<uint32_t>(rec.low_price));
    // Setting both flags lets ShowReply run at once, with no host reply awaited.
    m_bReplyPending = 1;
    m_bHaveReply = true;
    return ShowReply() ? 1 : 0;
}

void CMBOCM::StoreReply(const uint8_t* reply, std::size_t length)
{
    // A block shorter than a header or carrying another transaction code is dropped, and the reply
    // kept before stays untouched.
    if (!reply || length < std::size_t(hostmsg::kHeaderSize) || hostmsg::GetTransactionCode(reply) != TC_MBO_INQUIRY_RESPONSE)
        return;
    if (hostmsg::GetErrorCode(reply) != 0) {
        // A refusal is shown by the window; it carries no contract to match.
        std::memset(m_Reply, 0, sizeof m_Reply);
        // An error reply is copied up to the reply size with zeros after it; m_bFromHost keeps its
        // last value.
        std::memcpy(m_Reply, reply, std::min(length, sizeof m_Reply));
        m_bHaveReply = true;
        return;
    }
    // A non-error reply shorter than the full layout is dropped, so the window never reads beyond
    // the bytes received.
    if (length < mbomsg::kReplySize)
        return;
    hostmsg::ByteReader r(reply, length);
    const mbomsg::Layout& l = mbomsg::ReplyLayout();
    // The auction number tells auctions apart in the auction book only.
    if (r.U32(l.token) != RequestedToken() || r.I16(l.bookType) != RequestedBookType() ||
        (RequestedBookType() == mbomsg::kAuctionBook && r.U16(l.auctionNo) != RequestedAuctionNo()))
        return;
    // Exactly kReplySize bytes are kept; anything past the layout is discarded.
    std::memcpy(m_Reply, reply, sizeof m_Reply);
    m_bFromHost = 1;
    m_bHaveReply = true;
}

int CMBOCM::ShowReply()
{
    // Both a pending request and a kept reply are needed, so a stray host reply with no request
    // shows nothing.
    if (!m_bReplyPending || !m_bHaveReply)
        return 0;
    // Below the task limit a new window is created first; OpenTask then supplies the window,
    // whether new or already open.
    if (gApp.GetTaskCount(WindowType::MBO) < gApp.GetTaskLimit(WindowType::MBO)) {
        gApp.MarkNextEntryFree(WindowType::MBO);
        // If creation fails, 0 is returned with both flags still set, so a later call can try
        // again.
        if (!CAppFactory().CreateMBOWindow(TRUE))
            return 0;
    }
    auto* window = dynamic_cast<CMBO*>(gApp.OpenTask(WindowType::MBO, 1));
    if (!window) {
        kz::MessageBox(QStringLiteral("Can not display more tasks"));
        return 0;
    }
    // The first inquiry window's frame gets visibility 0 and the market-by-order frame gets 5.
    if (gApp.GetTaskCount(WindowType::ComInquiryWnd) > 0)
        if (auto* inquiry = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).pWnd))
            if (CMDIChild* frame = inquiry->GetParentFrame())
                frame->SetTaskVisible(0);
    if (CMDIChild* frame = window->GetParentFrame())
        frame->SetTaskVisible(5);

    // The setters store values only while the window's criteria are unset, so an
    // already-configured window keeps its own.
    window->SetToken(RequestedToken());
    window->SetBookType(static_cast<uint16_t>(RequestedBookType()));
    window->SetAuctionNumber(static_cast<int16_t>(RequestedAuctionNo()));
    window->SetInquiryRow(m_Row, m_bFromHost);
    window->UpdateTitleTime();
    window->SetCaption(QStringLiteral("Market By Order"));

    if (gApp.GetTaskCount(WindowType::ComInquiryWnd) > 0)
        gApp.SetTaskFree(WindowType::ComInquiryWnd, 0, true);
    // Both flags are cleared before posting, so even a failed post drops this reply.
    m_bReplyPending = 0;
    m_bHaveReply = false;
    // Returns 1 only when the reply block was posted to the window as WM_DATA_BLOCK.
    return gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(window), WM_DATA_BLOCK, 0, m_Reply,
                                            static_cast<i16>(sizeof m_Reply)) != 0
               ? 1
               : 0;
}
