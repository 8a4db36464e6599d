/*
 * An MDI view that lists auctions from the host, with the grid between a title line (inquiry time)
 * and a status line. InitTask sends the inquiry through the CAucList base and marks a reply as
 * awaited. HandleMessage then passes an empty or refused reply to the auction inquiry criteria
 * window and closes. A reply with records instead closes the criteria window and shows this one
 * with the page. Other transaction codes go to the base's broadcast handling. The grid and both
 * static lines are made in the constructor and looked up again by their ids.
 */
#include "depth/CAucInqDetails.h"
#include "core/UtilTime.h"
#include "depth/DepthFrameLock.h"

#include "controls/CGStatic.h"
#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "depth/CAucGridTools.h"
#include "depth/CAucInqHlpCM.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

// One queue shared by every instance of this window, handed to the CAucList base in the
// constructor.
std::deque<i16> g_AucDetPendingList;

namespace {

constexpr UINT kDetGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t kDetGridOptions = 0x101002E;
constexpr UINT kDetStaticCentre = 0x1;
const QString kDetTitlePrefix = QStringLiteral("                     Auction  Inquiry  as  of  ");

} // namespace

CAucInqDetails::CAucInqDetails() : CAucList(this, g_AucDetPendingList)
{
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("CAucInqDetails"));
    SetSlotCounts(0, 0, 2);
    const double f = gApp.m_fXFactor;
    // The width is at least 780 scaled by the x factor. With a factor of 1.25 that is 975, and the
    // grid and lines are 971 wide.
    const int right = std::max(width(), int(780 * f));
    // The grid spans y 20 to 115, the geometry ToggleHeader restores when the header shows; the
    // status line sits below it at y 120.
    TakeGrid(new CGridCtrl(QRect(2, 20, right - 4, 95), this, kGridId, kDetGridStyle, 5, 12, gApp.GetFont(3), kText,
                           kBackground, kText, kGridLine, QString(), kDetGridOptions),
             kGridLine);
    m_pGrid->SetVertGridLines(0);
    m_pGrid->SetHorzGridLines(0);
    // The status line and the title line are created in that order and found later through
    // kStatusLine and kTitleLine.
    CreateStatic(QString(), WS_CHILD | WS_VISIBLE | kDetStaticCentre, QRect(2, 120, right - 4, 15), this, 0, kStatusText,
                 kStatusBack, kStatusLine);
    CreateStatic(QString(), WS_CHILD | WS_VISIBLE | kDetStaticCentre, QRect(2, 2, right - 4, 15), this, 0, kText,
                 kBackground, kTitleLine);
    CAucInqHlpCM::LayoutGrid(m_pGrid, m_nSavedWidth);
}

void CAucInqDetails::ShowListStatus(const QString& text) { SetStatusText(text); }

QString CAucInqDetails::StatusText() const
{
    CGStatic* s = GetStatic(kStatusLine);
    return s ? s->text() : QString();
}

QString CAucInqDetails::TitleText() const
{
    CGStatic* s = GetStatic(kTitleLine);
    return s ? s->text() : QString();
}

void CAucInqDetails::SetStatusText(const QString& text)
{
    if (CGStatic* s = GetStatic(kStatusLine))
        s->setText(text);
}

void CAucInqDetails::SetTitleTime()
{
    // The exchange clock's time is appended to the title prefix, giving for example "Auction
    // Inquiry  as  of  09:15:00" after the prefix's blanks.
    const QString time =
        QString::fromStdString(UtilTime::ExchangeNowText("%H:%M:%S"));
    if (CGStatic* s = GetStatic(kTitleLine))
        s->setText(kDetTitlePrefix + time);
}

// --- Task -------------------------------------------------------------------------------------

BOOL CAucInqDetails::InitTask(int, LPARAM kind)
{
    // Set before the inquiry goes out. While it is set, a host error is treated as a reply rather
    // than shown in a message box, and an empty reply closes the window.
    m_bAwaitingReply = 1;
    BeginInquiry(int(kind), i16(ShellUtility().FindWindowIndex(kWindowType, this)));
    SetTitleTime();
    LayOutList();
    return TRUE;
}

void CAucInqDetails::LayOutList() { FitList(GetStatic(kTitleLine), GetStatic(kStatusLine)); }

void CAucInqDetails::resizeEvent(QResizeEvent* e)
{
    // Placement waits until the grid exists.
    CMDIChildView::resizeEvent(e);
    if (m_pGrid)
        PlaceList(GetStatic(kTitleLine), GetStatic(kStatusLine));
}

void CAucInqDetails::CloseTask()
{
    EndInquiry();
    CMDIChildView::CloseTask();
}

void CAucInqDetails::HideTask(int)
{
    // The list stays on screen: hiding the task only locks the frame.
    SetFrameResizeLock(this, 1, true);
}

// The id grows with the number of open tasks of this type: with two tasks it is 48002.
int CAucInqDetails::GetWindowId() { return 48000 + gApp.GetTaskCount(kWindowType); }

void CAucInqDetails::GetDefaultPlacement()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    PLACEMENT_RECORD& p = frame->Placement();
    SetListPlacement(p);
    p.byOrderLevel = 30;
    SetCaption(QStringLiteral("Auction Inquiry"));
}

// --- Messages ---------------------------------------------------------------------------------

LRESULT CAucInqDetails::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_ORDER_ACTION: return OnOrderAction(int(wParam));
    case WM_APPLY_COLOURS: ApplyColours(); return 0;
    default: break;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

BOOL CAucInqDetails::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RunMenuCommandOf(wParam) ? TRUE : CMDIChildView::OnCommand(wParam, lParam);
}

LRESULT CAucInqDetails::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    return ReadDataBlock(wParam, lParam);
}

LRESULT CAucInqDetails::HandleMessage(int market, uint8_t* message, std::size_t length)
{
    // The buffer is checked before the header is read; length is then taken from the message
    // itself.
    if (!Fits(message, length))
        return 0;
    length = std::size_t(hostmsg::GetMessageLength(message));
    // A task index outside the current count of these tasks drops the message.
    if (m_nTaskIndex < 0 || m_nTaskIndex >= gApp.GetTaskCount(kWindowType))
        return 0;
    const int16_t code = hostmsg::GetTransactionCode(message);
    const int16_t error = hostmsg::GetErrorCode(message);
    // An error that arrives while no reply is awaited is shown in a message box built from the
    // session's error text.
    if (error != 0 && !m_bAwaitingReply) {
        QString text;
        CUtilSession::GetReplyErrorTextString(reinterpret_cast<const char*>(message), length, text, i16(market), 1);
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_ICONEXCLAMATION);
        return 0;
    }
    if (code == TC_AUCTION_INQUIRY_RESPONSE) {
        if (!ClaimReply())
            return 0;
        // An error reply counts as no records.
        const int count = error != 0 ? 0 : auction::ReplyRecordCount(message, length);
        if (count == 0 && m_bAwaitingReply) {
            // No auction for the criteria (or the host refused them): the auction inquiry window
            // says so under its criteria.
            const TASK_INFO inquiry = gApp.GetTaskInfo(WindowType::AucInquiry, 0);
            // The empty reply goes as a data block to the first auction inquiry task, which shows
            // the result under its criteria.
            if (inquiry.hWnd)
                gApp.m_Utility.PostBlockToWindow(inquiry.hWnd, u16(WM_DATA_BLOCK), 0, message, i16(length));
            CloseTask();
            return 0;
        }
        if (count > 0) {
            // The list now lives here: the criteria window steps aside.
            const TASK_INFO inquiry = gApp.GetTaskInfo(WindowType::AucInquiry, 0);
            // The criteria window is closed only when it is a different view from this one.
            if (auto* view = dynamic_cast<CMDIChildView*>(inquiry.pWnd); view && view != this)
                view->CloseTask();
        }
        // Only a page that was taken refreshes the title time, shows the frame (or the bare view
        // when there is no frame) and clears the status line.
        if (TakeReplyPage(message, count)) {
            SetTitleTime();
            if (CMDIChild* frame = GetParentFrame())
                frame->SetTaskVisible(SW_SHOW);
            else
                show();
            SetStatusText(QString());
        }
        return 1;
    }
    return TakeBroadcast(code, message, length);
}

// --- Paging -----------------------------------------------------------------------------------

void CAucInqDetails::OnKeyDown(const KzKeyDescription& key)
{
    // The base handles the key first; paging keys then move through the reply pages.
    CMDIChildView::OnKeyDown(key);
    OnPageKey(key.nVirtKey);
}

// --- Notifications, menu and orders -------------------------------------------------------------

LRESULT CAucInqDetails::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // Only notifications from this grid go to the list handler; others go to the base.
    if (pHdr && pHdr->hwndFrom == m_pGrid)
        return OnListNotify(reinterpret_cast<GCNOTIFY*>(pHdr));
    return CMDIChildView::OnControlNotify(wParam, pHdr);
}

void CAucInqDetails::OnMenuCommand(int command)
{
    // Commands that RunListCommand does not take toggle the frame caption.
    if (!RunListCommand(this, command, 12))
        ToggleFrameCaption(0);
}

LRESULT CAucInqDetails::OnOrderAction(int side)
{
    StartOrderFromCurrentRow(side);
    return 0;
}

BOOL CAucInqDetails::GetOrderRecord(ORDER_INIT_DATA* out)
{
    if (!out)
        return FALSE;
    FillOrderRecord(m_pGrid, *static_cast<ORDER_INIT_DATA*>(out));
    return TRUE;
}

// --- Colours, painting, mouse and focus ---------------------------------------------------------

void CAucInqDetails::ApplyColours()
{
    m_pGrid->SetBkColor(kBackground);
    m_pGrid->SetTextColor(kText);
    m_pGrid->SetHighlightColorPair(kText, kGridLine, 0, nullptr, nullptr);
    m_pGrid->SetCurrentRowBkColor(kGridLine);
    m_pGrid->SetGridLineColor(kGridLine, 0);
    m_pGrid->update();
    update();
}

void CAucInqDetails::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kz::controls::ToQColor(kBackground));
}

void CAucInqDetails::mousePressEvent(QMouseEvent* e)
{
    // The menu opens before the base sees the press. A left click locks the frame and moves focus
    // to the grid, so keys reach the grid.
    if (e->button() == Qt::RightButton)
        ShowContextMenu(e->globalPosition().toPoint());
    CMDIChildView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        SetFrameResizeLock(this, 2);
        m_pGrid->setFocus(Qt::MouseFocusReason);
    }
}

void CAucInqDetails::focusInEvent(QFocusEvent* e)
{
    CMDIChildView::focusInEvent(e);
    // Focus that reaches the view is handed to the grid, and the frame is locked as for a click.
    m_pGrid->setFocus(Qt::OtherFocusReason);
    SetFrameResizeLock(this, 2);
}

bool CAucInqDetails::eventFilter(QObject* watched, QEvent* event)
{
    // Every event is noted before the base filter; the base's answer alone decides whether the
    // event is consumed.
    NoteGridKey(watched, event);
    return CMDIChildView::eventFilter(watched, event);
}

void InstallAuctionDetails()
{
    RegisterViewClass(CAucInqDetails::kWindowType, "CAucInqDetails",
                      [] { return static_cast<CMDIChildView*>(new CAucInqDetails); });
}
