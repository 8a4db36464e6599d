/*
 * Runs the auction inquiry window: it takes the criteria, sends the first inquiry request, shows
 * the returned page in the auction grid and then leaves paging, broadcasts and orders to CAucList.
 * Control runs InitTask, then Submit or SubmitCriteria, which posts the request and calls
 * BeginInquiry; the host's data blocks arrive in OnDataBlock, which picks the reply's owner from
 * the shared request order and passes the message to HandleMessage. There a reply claimed through
 * the pending queue fills the grid and swaps the criteria for the list. Host auction messages also
 * pass through this window to every details window, and Enter on the list hands the inquiry to
 * one.
 */
#include "depth/CAucInquiry.h"
#include "core/UtilTime.h"
#include "depth/DepthFrameLock.h"

#include "controls/CGStatic.h"
#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/CommandIds.h"
#include "core/NotifyCodes.h"
#include "depth/CAucGridTools.h"
#include "depth/CAucInqDetails.h"
#include "depth/CAucInqHlpCM.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "orderentry/COTInitiator.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/UtilityUi.h"

#include <QCursor>

#include <algorithm>
#include <cstring>
#include <vector>

std::deque<i16> g_AucInqPendingList;

namespace aucinq_window {

constexpr UINT kAucGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t kAucGridOptions = 0x101002E;
constexpr UINT kAucStaticCentre = 0x1;
constexpr COLORREF kAucWhite = 0xFFFFFF;
const QString kAucTitlePrefix = QStringLiteral("                     Auction  Inquiry  as  of  ");

} // namespace aucinq_window

using namespace aucinq_window;

// Passes this window type's pending queue to CAucList, so page replies are matched against the
// auction inquiry windows' task indexes.
CAucInquiry::CAucInquiry() : CAucList(this, g_AucInqPendingList)
{
    SetWindowType(kWindowType);
    // Before the grid is built: it takes the caption colours.
    TakeDefaultColours(static_cast<const COLOR_INQUIRY*>(gApp.m_DefaultColours.Record(kWindowType)));
    setObjectName(QStringLiteral("CAucInquiry"));
    // Two more statics than the inquiry strip: the list's title line lives in the last.
    m_nStaticSlots = kStaticCount + 2;
    m_Statics.resize(std::size_t(m_nStaticSlots), nullptr);
    const double f = gApp.m_fXFactor;
    // The grid and title are at least 780 units wide, scaled by the session's x factor, even
    // before the window has its size.
    const int right = std::max(width(), int(780 * f));
    // Five rows and twelve columns, hidden until a reply brings a page.
    TakeGrid(new CGridCtrl(QRect(2, 20, right - 4, 95), this, kGridId, kAucGridStyle, 5, 12, gApp.GetFont(3),
                           m_crCaptionText, m_crCaptionBk, m_crCaptionText, kAucWhite, QString(), kAucGridOptions),
             kAucWhite);
    CreateStatic(QString(), WS_CHILD | WS_VISIBLE | kAucStaticCentre, QRect(2, 2, right - 2, 15), this, 0, m_crCaptionText,
                 m_crCaptionBk, kTitleLine);
    // The widths are saved into m_nSavedWidth, which column toggles restore to and FitColumns
    // narrows from.
    CAucInqHlpCM::LayoutGrid(m_pGrid, m_nSavedWidth);
    m_pGrid->hide();
    if (CGStatic* title = GetStatic(kTitleLine))
        title->hide();
    m_bListShown = 0;
}

void CAucInquiry::ShowListStatus(const QString& text) { SetStatusLine(text); }

QString CAucInquiry::ListTitle() const
{
    CGStatic* title = GetStatic(kTitleLine);
    return title ? title->text() : QString();
}

// --- Faces ------------------------------------------------------------------------------------

void CAucInquiry::EnableAuctionCriteria(bool enable)
{
    // Only the three auction criteria fields change; the rest of the inquiry strip stays as
    // InitTask left it.
    for (int field : {FSymbol, FSeries, FAuctionNo})
        EnableField(field, enable);
    if (enable)
        FocusField(FSymbol);
}

void CAucInquiry::ShowCriteria(bool show)
{
    // Showing the criteria also turns the list off: m_bListShown drops to 0, so later messages
    // take the criteria path in HandleMessage and LayOutList stops fitting the list.
    if (show) {
        FocusField(FSymbol);
        m_bListShown = 0;
        if (CGStatic* title = GetStatic(kTitleLine))
            title->hide();
        if (CGStatic* caption = GetStatic(kTitleStatic))
            caption->show();
    }
    for (int field : {FSymbol, FSeries, FAuctionNo}) {
        ShowField(field, show);
        if (CGStatic* s = GetStatic(field))
            s->setVisible(show);
    }
}

void CAucInquiry::ShowList(bool show)
{
    if (show) {
        // Set before LayOutList below, which fits the list only while m_bListShown is set.
        m_bListShown = 1;
        const QString time =
            QString::fromStdString(UtilTime::ExchangeNowText("%H:%M:%S"));
        if (CGStatic* title = GetStatic(kTitleLine)) {
            // The time is the exchange's clock at the moment the list is shown, not refreshed by
            // later pages.
            title->setText(kAucTitlePrefix + time);
            title->show();
        }
        if (CGStatic* caption = GetStatic(kTitleStatic))
            caption->hide();
        SetFrameResizeLock(this, 1, true);
    }
    m_pGrid->setVisible(show);
    if (show) {
        // Fits after the grid is visible, growing the frame to the title, grid and status line.
        LayOutList();
        m_pGrid->setFocus(Qt::OtherFocusReason);
    }
}

void CAucInquiry::LayOutList()
{
    if (m_bListShown)
        FitList(GetStatic(kTitleLine), GetStatic(kStatusStatic));
}

// A resize only places the list within the size the frame now has; growing the frame is left to
// LayOutList.
void CAucInquiry::resizeEvent(QResizeEvent* e)
{
    CComInquiryWnd::resizeEvent(e);
    if (m_bListShown && m_pGrid)
        PlaceList(GetStatic(kTitleLine), GetStatic(kStatusStatic));
}

// --- Opening and the criteria -----------------------------------------------------------------

BOOL CAucInquiry::InitTask(int, LPARAM)
{
    // The inquiry goes to the capital market only, so without that session's logon the task is
    // closed and opening fails.
    if (!gApp.m_MarketSession[0].m_bLoggedOn) {
        kz::MessageBox(QStringLiteral("Request Failed.     Please Log Into CM Market For this Enquiry."),
                       QStringLiteral("KOVAZORA"), MB_ICONEXCLAMATION);
        CloseTask();
        return FALSE;
    }
    CComInquiryWnd::InitTask(AuctionInquiry, 1);
    EnableCriteriaControls(FALSE);
    SetCaption(QStringLiteral("Auction Inquiry"));
    if (CGStatic* caption = GetStatic(kTitleStatic))
        caption->setText(QStringLiteral("Auction Inquiry"));
    if (CMDIChild* frame = GetParentFrame())
        frame->setWindowTitle(QStringLiteral("Auction Inquiry"));
    // The field texts are set only when the series field is empty, so criteria already in the
    // fields stay as they were.
    if (FieldText(FSeries).isEmpty()) {
        SetFieldText(FSymbol, QStringLiteral("SYMBOL"));
        SetFieldText(FSeries, QStringLiteral("SE"));
        SetFieldText(FInstrument, QStringLiteral("EQUITY"));
    }
    SetFieldText(FBookType, QStringLiteral("Auction"));
    // These strip fields and their labels are hidden; the auction inquiry uses the symbol, series
    // and auction number only.
    for (int field : {0, 1, 4, 5, 6, 7}) {
        ShowField(field, false);
        if (CGStatic* s = GetStatic(field))
            s->hide();
    }
    const double f = gApp.m_fXFactor;
    // Positions at 280, 400 and 470 units, scaled by the x factor; the auction number field and
    // its label are widened by 10.
    const std::pair<int, double> places[] = {{FSymbol, 280}, {FSeries, 400}, {FAuctionNo, 470}};
    for (const auto& [field, x] : places) {
        const int extra = field == FAuctionNo ? 10 : 0;
        if (CGStatic* s = GetStatic(field))
            s->setGeometry(int(x * f), 30, s->width() + extra, s->height());
        if (QWidget* w = GetControl(field))
            w->setGeometry(int(x * f), 57, w->width() + extra, w->height());
    }
    EnableAuctionCriteria(true);
    ShowList(false);
    ShowCriteria(true);
    m_bListShown = 0;
    // With no pending entry queued, ClaimReply falls back on this flag, so the first reply is
    // accepted.
    m_bAwaitingReply = 1;
    return TRUE;
}

void CAucInquiry::Submit() { SubmitCriteria(); }

// Example: symbol "ABC", series "EQ" and auction "12" give kind 3; the same without an auction
// number give kind 2; all three empty give kind 1, and an auction number alone also gives kind 1.
// Fields are trimmed and cut to 10, 2 and 4 characters, and atoi reads an empty auction field as
// 0.
int CAucInquiry::SubmitCriteria()
{
    const QByteArray symbol = FieldText(FSymbol).trimmed().toLatin1().left(10);
    const QByteArray series = FieldText(FSeries).trimmed().toLatin1().left(2);
    const QByteArray auctionText = FieldText(FAuctionNo).trimmed().toLatin1().left(4);
    const int auctionNo = std::atoi(auctionText.constData());
    int kind = 0;
    // Symbol and series must be given together or not at all; either one alone is refused below.
    if (symbol.isEmpty() && series.isEmpty()) {
        kind = 1;
    } else if (!symbol.isEmpty() && !series.isEmpty()) {
        ldb_symbol_series_key key{};
        std::memcpy(key.symbol, symbol.constData(), std::size_t(symbol.size()));
        std::memcpy(key.series, series.constData(), std::size_t(series.size()));
        int32_t token = 0;
        CKovaPlusDB* db = GetKovaPlusDB();
        // Only a lookup result of -2, or no database at all, refuses the security; the token found
        // is not used further here.
        if (!db || db->GetTokenNo(key, &token) == -2) {
            SetStatusLine(QStringLiteral("Invalid Security."));
            return 0;
        }
        kind = auctionNo != 0 ? 3 : 2;
    } else {
        SetStatusLine(QStringLiteral("\"All fields must be entered \""));
        return 0;
    }
    // The criteria stay disabled until a reply comes; HandleMessage enables them again on an error
    // or an empty reply.
    EnableAuctionCriteria(false);
    uint8_t request[auction::kRequestSize];
    auction::BuildRequest(request, symbol.constData(), series.constData(), uint16_t(auctionNo), ' ', true);
    // Kept so OpenDetails can send the same first request again for a details window.
    std::memcpy(m_FirstRequest, request, sizeof m_FirstRequest);
    PostRequest(request);
    // BeginInquiry records the kind and this window's task index, which ClaimReply and the paging
    // requests go by.
    BeginInquiry(kind, i16(ShellUtility().FindWindowIndex(kWindowType, this)));
    return kind;
}

void CAucInquiry::CloseTask()
{
    // EndInquiry runs first, so this window's pending entry is gone before the task closes and
    // cannot hold up other windows' replies.
    EndInquiry();
    CComInquiryWnd::CloseTask();
}

// --- Messages ---------------------------------------------------------------------------------

LRESULT CAucInquiry::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_ORDER_ACTION: return OnOrderAction(int(wParam));
    default: break;
    }
    return CComInquiryWnd::WindowProc(message, wParam, lParam);
}

BOOL CAucInquiry::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RunMenuCommandOf(wParam) ? TRUE : CComInquiryWnd::OnCommand(wParam, lParam);
}

LRESULT CAucInquiry::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    // A page reply goes to the window whose request it answers; broadcasts go to both.
    return ReadDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        // Takes the head of the shared request order for an inquiry reply, or -1 for anything
        // else.
        const int owner = TakeReplyOwner(data, size);
        // Example: a broadcast gives -1, so it is forwarded and also handled here; a reply owned
        // by type 48 is forwarded only; a reply owned by this type is handled here only.
        if (owner != kWindowType)
            ForwardToDetails(wParam, data, size);
        return owner != WindowType::AucInqDetails;
    });
}

void CAucInquiry::ForwardToDetails(WPARAM wParam, const unsigned char* data, std::size_t size)
{
    // The host's auction messages are routed to this window only; the details windows get theirs
    // from here, whether or not this window's own task is open.
    if (size < std::size_t(hostmsg::kHeaderSize) || size > std::size_t(INT16_MAX))
        return;
    const int16_t code = hostmsg::GetTransactionCode(data);
    if (code != TC_AUCTION_INQUIRY_RESPONSE && code != TC_BCAST_AUCTION_STATUS && code != TC_BCAST_AUCTION_6582)
        return;
    // Every registered details window gets its own copy; each one decides for itself, through its
    // pending queue, whether a page reply is its own.
    for (HWND details : gApp.GetRegisteredHandles(WindowType::AucInqDetails))
        gApp.m_Utility.PostBlockToWindow(details, u16(WM_DATA_BLOCK), u16(wParam & 0xFF), data, i16(size));
}

void CAucInquiry::OnOtherListKey(int key)
{
    // The main Enter moves the list into the details window.
    if (key == VK_RETURN && !m_bKeypadKey)
        OpenDetails();
}

bool CAucInquiry::OpenDetails()
{
    // Nothing is handed over before a list is shown or while no inquiry kind is set.
    if (!m_bListShown || m_nKind == 0)
        return false;
    const int type = WindowType::AucInqDetails;
    // A new details window is created only below the type's task limit; the details window used is
    // always task 0 of the type.
    if (gApp.GetTaskCount(type) < gApp.GetTaskLimit(type)) {
        gApp.MarkNextEntryFree(type);
        CAppFactory().CreateByType(type, TRUE);
    }
    auto* details = dynamic_cast<CAucInqDetails*>(gApp.GetTaskInfo(type, 0).pWnd);
    if (!details)
        return false;
    gApp.OpenTask(type, 1);
    // The kind travels as WM_OPEN_TASK's lParam, which the details window's InitTask reads.
    details->SendMessage(WM_OPEN_TASK, 0, LPARAM(m_nKind));
    // The details window takes the inquiry's first page, asked again on its behalf.
    std::erase(g_AucDetPendingList, details->TaskIndex());
    g_AucDetPendingList.push_back(details->TaskIndex());
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveCM);
    // This entry makes TakeReplyOwner name type 48 as the reply's owner, so OnDataBlock passes it
    // to the details windows and not to this window's list.
    RequestOrder().push_back(WindowType::AucInqDetails);
    if (!net.hWnd || !gApp.m_Utility.PostBlockToWindow(net.hWnd, u16(WM_HOST_REQUEST), 0, m_FirstRequest,
                                                       i16(auction::kRequestSize))) {
        // Every step taken for the request is undone before the details window is closed, so the
        // queues stay in step with what was sent.
        RequestOrder().pop_back();
        std::erase(g_AucDetPendingList, details->TaskIndex());
        details->CloseTask();
        SetStatusLine(QStringLiteral("Communications has failed - Call Support"));
        return false;
    }
    return true;
}

LRESULT CAucInquiry::HandleMessage(int market, uint8_t* message, std::size_t length)
{
    if (!Fits(message, length))
        return 0;
    // Fits has already checked the declared length against the buffer, so from here the declared
    // length is used.
    length = std::size_t(hostmsg::GetMessageLength(message));
    const int16_t code = hostmsg::GetTransactionCode(message);
    const int16_t error = hostmsg::GetErrorCode(message);
    auto showError = [&] {
        QString text;
        GetReplyErrorText(message, length, text, market);
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_ICONEXCLAMATION);
    };
    // While the criteria are shown, broadcasts are dropped and only an inquiry reply goes on; an
    // error or an empty reply is reported here and gives the criteria back.
    if (!m_bListShown) {
        if (code == TC_BCAST_AUCTION_6582)
            return 0;
        if (code == TC_AUCTION_INQUIRY_RESPONSE) {
            if (error != 0) {
                showError();
                EnableAuctionCriteria(true);
                return 0;
            }
            if (auction::ReplyRecordCount(message, length) == 0) {
                SetStatusLine(QStringLiteral("No valid Auction."));
                EnableAuctionCriteria(true);
                return 0;
            }
        } else {
            return 0;
        }
    }
    // A task index outside the type's tasks means no inquiry is running, for instance after
    // CloseTask set it to -1.
    if (m_nTaskIndex < 0 || m_nTaskIndex >= gApp.GetTaskCount(kWindowType))
        return 0;
    // An error reply that nothing awaits is reported and taken no further.
    if (error != 0 && !m_bAwaitingReply) {
        showError();
        return 0;
    }
    if (code == TC_AUCTION_INQUIRY_RESPONSE) {
        // A reply for another auction inquiry window's request is left to that window.
        if (!ClaimReply())
            return 0;
        // An empty page leaves the list, or the criteria, as they were; TakeReplyPage shows its
        // own status for an empty Page Up or Page Down.
        if (TakeReplyPage(message, auction::ReplyRecordCount(message, length))) {
            ShowTask(true);
            SetStatusLine(QString());
            ShowCriteria(false);
            ShowList(true);
            m_bListShown = 1;
        }
        return 1;
    }
    // Status and record broadcasts update the shown page in place.
    return TakeBroadcast(code, message, length);
}

// --- Notifications and orders -----------------------------------------------------------------

LRESULT CAucInquiry::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // Grid notifications go to the list only while it is shown; otherwise the inquiry strip
    // handles them.
    if (pHdr && m_bListShown && pHdr->hwndFrom == m_pGrid)
        return OnListNotify(reinterpret_cast<GCNOTIFY*>(pHdr));
    return CComInquiryWnd::OnControlNotify(wParam, pHdr);
}

LRESULT CAucInquiry::OnOrderAction(int side)
{
    if (m_bListShown)
        StartOrderFromCurrentRow(side);
    return 0;
}

// The order record comes from the grid's first row, not from the current row.
BOOL CAucInquiry::GetOrderRecord(ORDER_INIT_DATA* out)
{
    if (!out || !m_bListShown)
        return FALSE;
    FillOrderRecord(m_pGrid, *static_cast<ORDER_INIT_DATA*>(out));
    return TRUE;
}

// --- Context menu -----------------------------------------------------------------------------

void CAucInquiry::OnMenuCommand(int command)
{
    // RunListCommand refuses only the caption command, which falls through to toggle the frame's
    // caption; the print commands use 4 as their leading.
    if (RunListCommand(this, command, 4))
        return;
    ToggleFrameCaption(0);
    m_bCaptionShown = m_bCaptionShown ? 0 : 1;
}

bool CAucInquiry::eventFilter(QObject* watched, QEvent* event)
{
    // Notes whether a grid key came from the keypad, which tells the keypad Enter from the main
    // Enter in OnOtherListKey and the order keys.
    NoteGridKey(watched, event);
    return CComInquiryWnd::eventFilter(watched, event);
}

// --- Placement and ids ------------------------------------------------------------------------

void CAucInquiry::GetDefaultPlacement()
{
    CComInquiryWnd::GetDefaultPlacement();
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    // The list's placement replaces the inquiry strip's default one.
    SetListPlacement(frame->Placement());
    frame->setWindowTitle(QStringLiteral("Auction Inquiry"));
}

void InstallAuctionInquiry()
{
    RegisterViewClass(CAucInquiry::kWindowType, "CAucInquiry",
                      [] { return static_cast<CMDIChildView*>(new CAucInquiry); });
    // Registering the inquiry window also registers the details window it hands lists to.
    InstallAuctionDetails();
    // The command opens a task of type 47 in the AuctionInquiry mode.
    CAppCommands::SetCommandHandler(CommandId::AuctionInquiry, [] {
        CAppCommands::OpenTaskWindow(-1, WindowType::AucInquiry, true, 1, CComInquiryWnd::AuctionInquiry);
    });
}
