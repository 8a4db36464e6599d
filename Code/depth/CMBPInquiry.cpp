/*
 * Runs one market-by-price inquiry for one market, answering it from the local database when it
 * can and otherwise from the host. SendInquiry keeps the inquiry row, fills the request fields
 * from it and refuses rows whose book type is 0. It then tries AnswerFromDatabase, which builds a
 * whole 1021 in m_Reply and shows it at once. Only when that fails, and the market is logged on,
 * does PostRequest send a 1020 to the market's interactive network window. A host reply later
 * comes through StoreReply, which keeps it only if it matches this inquiry, and ShowReply passes
 * it on only once both m_bReplyPending and m_bHaveReply are set, then clears both.
 */
#include "depth/CMBPInquiry.h"

#include "depth/CMBP.h"
#include "depth/DepthFormats.h"
#include "depth/DepthInquiryRow.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CMDIChild.h"

#include <cstring>

using namespace depth;

// m_Reply is sized once to the market's reply size and zero-filled; StoreReply and
// AnswerFromDatabase both treat that size as the length of a whole reply.
CMBPInquiry::CMBPInquiry(int market) : m_nMarket(market), m_Reply(ReplySize(market), 0) {}

uint32_t CMBPInquiry::RequestToken() const
{
    uint32_t v = 0;
    // memcpy reads the field out of the byte area without needing it to be aligned; the value is
    // in the order FillRequestFromRow wrote it.
    std::memcpy(&v, m_RequestFields + kRequestToken, sizeof v);
    return v;
}

int16_t CMBPInquiry::RequestBookType() const
{
    int16_t v = 0;
    std::memcpy(&v, m_RequestFields + kRequestBookType, sizeof v);
    return v;
}

uint16_t CMBPInquiry::RequestAuctionNo() const
{
    uint16_t v = 0;
    std::memcpy(&v, m_RequestFields + kRequestAuctionNo, sizeof v);
    return v;
}

int CMBPInquiry::SendInquiry(INQUIRY_ROW row, int* answeredLocally)
{
    int ignored = 0;
    // flag refers to the caller's out value, or to a local when the caller passes null, so the
    // later assignments need no null checks.
    int& flag = answeredLocally ? *answeredLocally : ignored;
    m_Row = KeptInquiryRow(row);
    FillRequestFromRow(&m_Row, m_RequestFields);
    flag = 0;
    // "Negotiated", "Stop Loss" and unknown texts name no book the host can be asked about.
    if (RequestBookType() == 0)
        return 0;
    // The flag is 1 only through the database attempt: it stays 1 when the database answers and
    // goes back to 0 before any host path.
    flag = 1;
    if (AnswerFromDatabase())
        return 1;
    flag = 0;
    // While not logged on, SendInquiry returns 0 with the flag at 0 and posts nothing.
    if (!gApp.m_MarketSession[m_nMarket].m_bLoggedOn)
        return 0;
    return PostRequest();
}

int CMBPInquiry::AnswerFromDatabase()
{
    // Without a database this returns 0, and SendInquiry falls through to the host.
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    ldb_market_key key{};
    key.token = int32_t(m_Row.token);
    key.book_type = RequestBookType();
    // An auction book is stored under its own auction number: asking under 0 would show
    // another auction's figures.
    key.auction_word = int16_t(RequestAuctionNo());
    // Clearing the buffer before each lookup leaves bytes the database does not write at zero,
    // rather than holding an earlier reply.
    std::fill(m_Reply.begin(), m_Reply.end(), 0);
    // Market 0 reads the CM store and any other market reads the ZORA store; a nonzero result
    // means not found.
    const int16_t found = m_nMarket == 0 ? db->GetMBPInfoCM(key, m_Reply.data(), m_Reply.size())
                                         : db->GetMBPInfoZORA(key, m_Reply.data(), m_Reply.size());
    if (found != 0)
        return 0;
    m_bFromHost = 0;
    const uint32_t token = m_Row.token;
    // The header is stamped so the locally built block reads like a host 1021: the token sits at
    // the request-token offset, the error is 0 and the length is the full reply size.
    std::memcpy(m_Reply.data() + kRequestToken, &token, sizeof token);
    hostmsg::SetTransactionCode(m_Reply.data(), TC_MBP_INQUIRY_RESPONSE);
    hostmsg::SetErrorCode(m_Reply.data(), 0);
    hostmsg::SetMessageLength(m_Reply.data(), int16_t(m_Reply.size()));
    // With m_bFromHost at 0, ShowReply marks the block as coming from the database.
    m_bReplyPending = 1;
    m_bHaveReply = true;
    ShowReply();
    return 1;
}

int CMBPInquiry::PostRequest()
{
    // Zeroing first leaves every header and field byte that is not set below at zero.
    std::memset(m_Request, 0, sizeof m_Request);
    hostmsg::SetTransactionCode(m_Request, TC_MBP_INQUIRY_REQUEST);
    hostmsg::SetMessageLength(m_Request, int16_t(kRequestSize));
    m_Request[hostmsg::kOffAlpha] = uint8_t(m_Row.symbol[0]);
    // The second symbol byte is copied only when the first is nonzero: "AB" gives 'A','B', and an
    // empty symbol gives 0,0.
    m_Request[hostmsg::kOffAlpha + 1] = m_Row.symbol[0] ? uint8_t(m_Row.symbol[1]) : 0;
    hostmsg::ByteWriter out(m_Request, sizeof m_Request);
    // The three fields go in at the same offsets the reply uses, which StoreReply compares
    // against.
    out.U32(kRequestToken, RequestToken()).I16(kRequestBookType, RequestBookType()).U16(kRequestAuctionNo, RequestAuctionNo());
    const TASK_INFO net = gApp.GetNetworkWindow(m_nMarket == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA);
    // With no network window, or when the post fails, this returns 0 and leaves the pending flag
    // as it was.
    if (!net.hWnd ||
        !gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, m_Request, int16_t(kRequestSize)))
        return 0;
    m_bFromHost = 1;
    // Pending now means a host reply is awaited; m_bHaveReply stays false until StoreReply accepts
    // one.
    m_bReplyPending = 1;
    return 1;
}

void CMBPInquiry::StoreReply(const uint8_t* reply, std::size_t length)
{
    // A null, short or wrong-coded block is logged and dropped, and m_bHaveReply is left
    // untouched; a longer block is accepted, but only its first m_Reply.size() bytes are kept.
    if (!reply || length < m_Reply.size() || hostmsg::GetTransactionCode(reply) != TC_MBP_INQUIRY_RESPONSE) {
        kz::WriteAppLog(QStringLiteral("Market by price: a reply of %1 bytes does not hold a whole 1021 and was dropped").arg(length));
        return;
    }
    hostmsg::ByteReader in(reply, length);
    // Only the token and the book type are compared; the auction number is not checked.
    if (in.U32(kRequestToken) != RequestToken() || in.I16(kRequestBookType) != RequestBookType()) {
        kz::WriteAppLog(QStringLiteral("Market by price: a reply for token %1 does not answer the inquiry for token %2 and was dropped")
                            .arg(in.U32(kRequestToken))
                            .arg(RequestToken()));
        return;
    }
    std::memcpy(m_Reply.data(), reply, m_Reply.size());
    m_bFromHost = 1;
    // StoreReply does not show anything; ShowReply must be called afterwards.
    m_bHaveReply = true;
}

int CMBPInquiry::ShowReply()
{
    if (!m_bReplyPending || !m_bHaveReply)
        return 0;
    // A new window is tried first. Otherwise one of two existing entries is reused, in turn: with
    // m_nMBPAlternate at 0, entry 0 is used and the value becomes 1, so the next reuse takes entry
    // 1 and sets it back to 0.
    CMBP* window = dynamic_cast<CMBP*>(gApp.OpenTask(CMBP::kWindowType, 2));
    if (!window) {
        const int entry = gApp.m_nMBPAlternate == 0 ? 0 : 1;
        window = dynamic_cast<CMBP*>(gApp.GetTaskInfo(CMBP::kWindowType, entry).pWnd);
        if (window) {
            gApp.m_nMBPAlternate = i16(entry == 0 ? 1 : 0);
            // The reused window's grids are cleared so the earlier security's figures do not mix
            // with the new ones.
            window->ClearAllGrids();
            window->update();
        }
    }
    if (!window) {
        // With no window at all, both flags stay set and 0 is returned.
        kz::MessageBox(QStringLiteral("Can not display more tasks"));
        return 0;
    }
    if (CMDIChild* frame = window->GetParentFrame())
        frame->SetTaskVisible(5);
    gApp.m_bRestoreFocus = 0;
    window->SetToken(RequestToken());
    window->SetBookType(RequestBookType());
    window->SetInquiry(m_Row, m_bFromHost);
    gApp.SetTaskFree(WindowType::ComInquiryWnd, 0, true);
    // The flags are cleared before posting, so a repeated ShowReply does nothing until a new reply
    // arrives.
    m_bReplyPending = 0;
    m_bHaveReply = false;
    if (auto* inquiry = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).pWnd))
        if (CMDIChild* frame = inquiry->GetParentFrame())
            frame->SetTaskVisible(SW_HIDE);
    // The market goes in the low bits, and kFromDatabase is ORed in for a locally built reply:
    // market 1 from the database gives 1 | kFromDatabase.
    const u16 value = static_cast<u16>(m_nMarket | (m_bFromHost ? 0 : CMBP::kFromDatabase));
    // Returns 1 only when the block was posted to the window.
    return gApp.m_Utility.PostBlockToWindow(window->GetSafeHwnd(), static_cast<u16>(WM_DATA_BLOCK), value, m_Reply.data(),
                                            int16_t(m_Reply.size()))
               ? 1
               : 0;
}
