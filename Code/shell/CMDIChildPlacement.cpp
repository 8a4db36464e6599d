// The frame's placement record (save, restore, scale, keep on screen), its caption and size
// limits, the move and resize rules of the mouse, its visibility and focus modes, and the order
// of the task windows.
#include "shell/CMDIChild.h"

#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "core/WindowTypes.h"
#include "shell/CPosition.h"
#include "shell/CUtilWindows.h"
#include "shell/MdiHost.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QMouseEvent>
#include <QTabBar>

namespace {

// The record keeps right and bottom exclusive, so the width is right - left: left 10 and right 110
// give a rectangle 100 wide.
QRect FromRecord(const PLACEMENT_RECORD& r)
{
    return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}

// The inverse of FromRecord. right is x + width rather than QRect::right(), which would be one
// less.
void ToRecord(const QRect& rect, PLACEMENT_RECORD& r)
{
    r.left = rect.x();
    r.top = rect.y();
    r.right = rect.x() + rect.width();
    r.bottom = rect.y() + rect.height();
}
CMDIChildView* RegisteredViewOf(const TASK_INFO& info)
{
    return dynamic_cast<CMDIChildView*>(info.pWnd);
}

} // namespace

// Each operation looks its handle up as a CMDIChild and answers 0 or false, or does nothing, when
// the handle is not one.
void CMDIChild::InstallFrameOrderOps()
{
    FrameOrderOps ops;
    ops.visibilityState = [](HWND h) {
        CMDIChild* f = FromHandle(h);
        return f ? int(f->m_Placement.byVisibleState) : 0;
    };
    ops.isVisible = [](HWND h) {
        CMDIChild* f = FromHandle(h);
        return f && f->isVisible();
    };
    ops.isLocked = [](HWND h) {
        CMDIChild* f = FromHandle(h);
        // The session sees focus mode 1 as a locked frame.
        return f && f->m_byFocusMode == 1;
    };
    ops.firstMarketWatchFrame = []() -> HWND {
        // Only the first MarketWatch registry entry is asked. The result is null when that entry
        // holds no view or its view has no frame.
        auto* view = RegisteredViewOf(gApp.GetTaskInfo(WindowType::MarketWatch, 0));
        return view && view->GetParentFrame() ? view->GetParentFrame()->GetSafeHwnd() : nullptr;
    };
    ops.focusMarketWatch = [] { CUtilWindows().FocusMarketWatch(); };
    ops.focusActiveView = [](HWND h) {
        CMDIChild* f = FromHandle(h);
        if (f && f->m_pCurrentView)
            f->m_pCurrentView->setFocus(Qt::OtherFocusReason);
    };
    ops.orderLevel = [](QWidget* w) {
        auto* f = dynamic_cast<CMDIChild*>(w);
        return f ? int(f->m_Placement.byOrderLevel) : 0;
    };
    CAppSession::SetFrameOrderOps(std::move(ops));
}

// --- Caption and geometry ------------------------------------------------------------------------

BOOL CMDIChild::HasCaption() const
{
    // A frame has a caption exactly when the frameless hint is not set.
    return !(windowFlags() & Qt::FramelessWindowHint);
}

QRect CMDIChild::GetWindowRect() const
{
    QWidget* parent = parentWidget();
    // pos() is relative to the parent, the MDI viewport, and is mapped to the screen; a frame
    // without a parent is taken as already in screen coordinates.
    const QPoint topLeft = parent ? parent->mapToGlobal(pos()) : pos();
    return QRect(topLeft, size());
}

void CMDIChild::MoveWindowScreen(const QRect& screenRect)
{
    QWidget* parent = parentWidget();
    const QPoint topLeft = parent ? parent->mapFromGlobal(screenRect.topLeft()) : screenRect.topLeft();
    setGeometry(QRect(topLeft, screenRect.size()));
}

void CMDIChild::SetCaptionVisible(bool bCaption)
{
    // Nothing happens when the caption is already in the asked state, so the frame does not move.
    if (bool(HasCaption()) == bCaption)
        return;
    // Changing the window flags hides the widget, so its visibility is noted here to show it again
    // afterwards.
    const bool wasVisible = !isHidden();
    // The client rectangle in the parent's coordinates before the change; the frame is rebuilt
    // around it afterwards.
    const QRect clientBefore(mapToParent(Client()->geometry().topLeft()), Client()->size());
    if (bCaption)
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
    else
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Activating the layout first makes the client's geometry reflect the new frame margins before
    // they are read.
    if (layout())
        layout()->activate();
    // The client area stays where it was on the screen; the frame grows or shrinks around it.
    const QMargins m = contentsMargins();
    // A client offset of 0 counts as not yet laid out, and the contents margin is used for it
    // instead.
    const int top = Client()->geometry().top() > 0 ? Client()->geometry().top() : m.top();
    const int left = Client()->geometry().left() > 0 ? Client()->geometry().left() : m.left();
    const QSize outer = clientBefore.size() + QSize(left + m.right(), top + m.bottom());
    setGeometry(QRect(clientBefore.topLeft() - QPoint(left, top), outer));
    if (wasVisible)
        show();
    LayoutClient();
    // The view updates the frame's scroll bar after the client area has changed.
    if (m_pScrollBar && m_pCurrentView)
        m_pCurrentView->UpdateFrameScrollBar();
}

// --- Placement ---------------------------------------------------------------------------------

BOOL CMDIChild::SavePlacement()
{
    // A frame without a window id (-1) has no placement to save.
    if (m_nWindowId == -1)
        return FALSE;
    const int type = GetWindowType();
    CMdiHost* host = CMdiHost::Get();
    // The caption comes off while the rectangle is read, so the saved rectangle is that of the
    // captionless frame. It goes back on at the end when the caption state is on. A locked caption
    // state is kept as it is.
    if (type != WindowType::MessageWindow) {
        if (!IsStateLocked(m_Placement.byCaptionState))
            m_Placement.byCaptionState = HasCaption() ? kStateOn : kStateOff;
        if (HasCaption())
            SetCaptionVisible(false);
    }
    QRect rect = GetWindowRect();
    // Shifted down by the height of the host's hidden bars; RestorePlacement shifts it back up by
    // the same amount.
    if (type != WindowType::MessageWindow && host)
        rect.translate(0, host->HiddenBarsHeight());
    ToRecord(rect, m_Placement);
    // A locked tab state is kept; otherwise the current visibility of the tabs is recorded.
    if (!IsStateLocked(m_Placement.byTabState))
        m_Placement.byTabState = AreTabsVisible() ? kStateOn : kStateOff;
    m_strTitle = windowTitle();
    const int selected = GetSelectedTab();
    // No selection is stored as kNoSelectedTab; any other index is cut to a byte.
    m_Placement.bySelectedTab = selected < 0 ? kNoSelectedTab : u8(selected);
    if (IsStateOn(m_Placement.byCaptionState) && type != WindowType::MessageWindow)
        SetCaptionVisible(true);
    return TRUE;
}

void CMDIChild::RestorePlacement(const void* data, std::size_t size)
{
    if (m_nWindowId == -1)
        return;
    // With data, a failed decode returns early and leaves the record, the title and the frame
    // unchanged. Without data, the current record is applied again and is not rescaled.
    if (data) {
        PLACEMENT_RECORD record;
        QString title;
        if (!kz::DecodePlacement(data, size, &record, &title))
            return;
        m_Placement = record;
        m_strTitle = title;
        ScalePlacement();
    }
    // Runs before the rectangle is read, so a record wholly off the main frame is first replaced
    // by the type's default.
    EnsureOnScreen();
    const int type = GetWindowType();
    CMdiHost* host = CMdiHost::Get();
    QRect rect = FromRecord(m_Placement);
    // The record holds screen coordinates; the host converts the top-left into its client
    // coordinates.
    if (host)
        rect.moveTopLeft(host->ScreenToClient(rect.topLeft()));
    if (type != WindowType::MessageWindow && host)
        rect.translate(0, -host->HiddenBarsHeight());
    // The geometry is set on a captionless frame, matching how SavePlacement read it. The caption
    // returns afterwards according to the stored state.
    if (HasCaption())
        SetCaptionVisible(false);
    // The stored rectangle already holds the tab band: the strip is shown or hidden first, so
    // that showing it does not grow the restored frame a second time.
    ApplyTabState();
    ApplySizeLimits();
    setGeometry(rect);
    // The message window is placed by CPosition, and its caption state is not applied.
    if (type == WindowType::MessageWindow)
        CPosition().Place(WindowType::MessageWindow);
    else
        SetCaptionVisible(IsStateOn(m_Placement.byCaptionState));
    if (type == WindowType::MarketWatch || type == WindowType::CMTicker || type == WindowType::ZORATicker)
        CPosition().Place(WindowType::MarketWatch);
    // Only a level below kNoOrderLevel enters the session's window order.
    if (m_Placement.byOrderLevel < kNoOrderLevel)
        gApp.UpdateWindowOrder(this, m_Placement.byOrderLevel);
    if (m_Placement.bySelectedTab != kNoSelectedTab)
        ActivateTab(m_Placement.bySelectedTab);
    // The title is set last, so it is the title that stays after the restore.
    setWindowTitle(m_strTitle);
}

void CMDIChild::ScalePlacement()
{
    const int type = GetWindowType();
    // The rectangle is copied as left, top, right, bottom into the plain array that
    // ScaleRectToScreen works on.
    i32 rect[4] = {m_Placement.left, m_Placement.top, m_Placement.right, m_Placement.bottom};
    CUtilWindows util;
    // Types fall into three groups by the factors passed to ScaleRectToScreen; types that are not
    // listed, other than the index window, keep their rectangle.
    switch (type) {
    case WindowType::Logon: case WindowType::MarketWatch: case WindowType::FullMessageWindow:
        util.ScaleRectToScreen(rect, 0.0f, 0.0f);
        break;
    case WindowType::CMTicker: case WindowType::ZORATicker:
        util.ScaleRectToScreen(rect, 0.0f, -1.0f);
        break;
    case WindowType::MBP: case WindowType::OfflineOrderWindow: case WindowType::ComInquiryWnd: case WindowType::MktInq: case WindowType::MBO: case WindowType::OrderWindow: case 21: case WindowType::TradeWindow: case WindowType::OutstandingOrdersInq: case 29: case WindowType::SnapQuote: case 31:
    case WindowType::PreviousTradesInq: case 34: case WindowType::ActivityLogInq: case 38: case 39: case WindowType::OrderStatusWin: case 41: case WindowType::AucInqDetails:
        util.ScaleRectToScreen(rect, 0.0f, 1000.0f);
        break;
    // The index window keeps its width and has only its right edge scaled by the theme X factor.
    // Example: right 800, width 222 and a factor of 1.25 give right 1000 and left 778.
    case WindowType::IndexWindow: {
        const int width = rect[2] - rect[0];
        rect[2] = int(float(rect[2]) * gApp.m_fThemeXFactor);
        rect[0] = rect[2] - width;
        break;
    }
    default:
        break;
    }
    m_Placement.left = rect[0];
    m_Placement.top = rect[1];
    m_Placement.right = rect[2];
    m_Placement.bottom = rect[3];
}

void CMDIChild::EnsureOnScreen()
{
    CMdiHost* host = CMdiHost::Get();
    if (!host)
        return;
    const QRect client = host->GetClientRect();
    const QPoint origin = host->ClientToScreen(QPoint(0, 0));
    // The host's client area in screen coordinates, with right and bottom exclusive.
    const int cl = origin.x(), ct = origin.y(), cr = cl + client.width(), cb = ct + client.height();
    const PLACEMENT_RECORD& r = m_Placement;
    // Only a rectangle wholly outside the area is replaced; one that overlaps it by a single pixel
    // stays. A top equal to the client's bottom already counts as outside.
    const bool outside = r.top >= cb || r.bottom <= ct || r.right <= cl || r.left >= cr;
    if (outside)
        ToRecord(GetDefaultRect(GetWindowType()), m_Placement);
}

QRect CMDIChild::GetDefaultRect(int type) const
{
    // Positions are screen pixels from the screen metrics, some of them scaled by the session's X
    // and Y factors and cut toward zero by T.
    const ScreenMetrics& sm = ScreenMetrics::Get();
    const int W = sm.cxScreen, H = sm.cyScreen;
    const float X = gApp.m_fXFactor, Y = gApp.m_fYFactor;
    auto R = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); };
    auto T = [](float v) { return int(v); };
    CMdiHost* host = CMdiHost::Get();
    switch (type) {
    case WindowType::Logon:
        // The logon window follows the host's window rectangle, moved 2 pixels left and 70 down;
        // without a host it is empty.
        return host ? host->GetWindowRect().translated(-2, 70) : QRect();
    case WindowType::CMTicker: return R(0, 72, W, 95);
    case WindowType::ZORATicker: return R(0, 92, W, 115);
    case WindowType::MessageWindow: {
        if (!host)
            return QRect();
        const QRect c = host->GetClientRect();
        const QPoint o = host->ClientToScreen(QPoint(0, 0));
        // A strip 36 pixels high along the bottom of the host's client area, in screen
        // coordinates.
        return R(o.x() + c.left(), o.y() + c.height() - 36, o.x() + c.width(), o.y() + c.height());
    }
    case WindowType::MBP: return R(0, T(272 * Y), W - T(398 * X), T(272 * Y) + 203 + 5);
    case WindowType::IndexWindow: return R(578, 110, 800, 136);
    case WindowType::MarketWatch: {
        const int bottom = H - 31 + T(3 * Y);
        // The frame's client widget maps the bottom from the screen into its own coordinates, so
        // this rectangle depends on where the frame stands now.
        const int clientBottom = Client() ? Client()->mapFromGlobal(QPoint(0, bottom)).y() : bottom;
        return R(1, 40, T(802 * X), clientBottom);
    }
    case WindowType::OfflineOrderWindow: return R(0, 210, T(650 * X), 390);
    case WindowType::ComInquiryWnd: return R(0, T(355 * Y), W, T(355 * Y) + 130);
    case WindowType::FullMessageWindow: return R(0, 0, W, H - sm.cyCaption - 36);
    case WindowType::MktInq: return R(0, T(340 * Y), W, T(340 * Y) + 165 + 5);
    case WindowType::MBO: return R(0, T(272 * Y), W, T(272 * Y) + 203 + 5);
    case WindowType::OrderWindow: case WindowType::TradeWindow: return R(0, 500, W, 567);
    case 21: return R(3, 470, W + 3, 569);
    case WindowType::OutstandingOrdersInq: return R(0, T(396 * X), W, T(396 * X) + 150 + 5);
    case 29: return R(0, T(306 * Y), W, T(306 * Y) + 150 + 5);
    case WindowType::SnapQuote: return R(2, 286, W - 18, 310);
    case WindowType::PreviousTradesInq: return R(0, T(260 * X), W, T(266 * X) + 150 + 5);
    case 34: return R(0, T(306 * X), W, T(306 * X) + 150 + 5);
    case WindowType::ActivityLogInq: return R(0, 350, W, 500);
    case 38: return R(0, T(347 * Y), W, T(347 * Y) + 148 + 5);
    case 39: return R(0, T(223 * Y), W, T(223 * Y) + T(160 * Y) + 5);
    case WindowType::OrderStatusWin: return R(0, T(260 * X), W, T(260 * X) + 203 + 5);
    case 41: return R(0, T(180 * Y), W, T(180 * Y) + 200 + 5);
    // Any type that is not listed gets an empty rectangle at 0,0.
    default: return QRect(0, 0, 0, 0);
    }
}

void CMDIChild::ApplyTabState()
{
    // Any state other than on hides the tabs, without keeping the frame size.
    if (IsStateOn(m_Placement.byTabState))
        ShowTabs();
    else
        HideTabs(FALSE);
}

void CMDIChild::ApplySizeLimits()
{
    // A limit of 0 leaves that side free: an all-zero record limits nothing.
    setMinimumSize(std::max(0, m_Placement.nMinWidth), std::max(0, m_Placement.nMinHeight));
    setMaximumSize(m_Placement.nMaxWidth > 0 ? m_Placement.nMaxWidth : QWIDGETSIZE_MAX,
                   m_Placement.nMaxHeight > 0 ? m_Placement.nMaxHeight : QWIDGETSIZE_MAX);
}

// The dragged side is the one that moves. Example: dragging the left edge of a rectangle that
// spans 100 to 300, with a minimum width of 250, gives l = 300 - 250 = 50, and the right edge
// stays put.
QRect CMDIChild::OnSizing(int edge, const QRect& rect) const
{
    // Works on left/top/right/bottom with right and bottom exclusive, as the record keeps them.
    int l = rect.x(), t = rect.y(), r = rect.x() + rect.width(), b = rect.y() + rect.height();
    const PLACEMENT_RECORD& p = m_Placement;
    const bool leftEdge = edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT;
    const bool topEdge = edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT;
    auto fixWidth = [&](int limit) {
        if (leftEdge)
            l = r - limit;
        else
            r = l + limit;
    };
    auto fixHeight = [&](int limit) {
        if (topEdge)
            t = b - limit;
        else
            b = t + limit;
    };
    // The minimum is checked before the maximum and applies even when there is no maximum; a
    // maximum of 0 means none.
    if (r - l < p.nMinWidth)
        fixWidth(p.nMinWidth);
    else if (p.nMaxWidth > 0 && r - l > p.nMaxWidth)
        fixWidth(p.nMaxWidth);
    if (b - t < p.nMinHeight)
        fixHeight(p.nMinHeight);
    else if (p.nMaxHeight > 0 && b - t > p.nMaxHeight)
        fixHeight(p.nMaxHeight);
    return QRect(QPoint(l, t), QSize(r - l, b - t));
}

// --- Mouse rules -------------------------------------------------------------------------------

int CMDIChild::BaseHitTest(QPoint p) const
{
    // p is in frame coordinates: a point outside the frame is HTNOWHERE, and a point inside the
    // client is HTCLIENT.
    if (!rect().contains(p))
        return HTNOWHERE;
    const QRect c = Client()->geometry();
    if (c.contains(p))
        return HTCLIENT;
    const int grip = 6;
    const bool left = p.x() < c.left(), right = p.x() > c.right();
    const bool bottom = p.y() > c.bottom();
    // The top edge is the grip: the first 6 pixels, or fewer when the client starts higher than
    // that.
    const bool top = p.y() < std::min(c.top(), grip);
    // Above the client, below the grip and between the two sides is the caption.
    if (!top && !bottom && p.y() < c.top() && !left && !right)
        return HTCAPTION;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return HTCAPTION;
}

int CMDIChild::ApplyHitRules(int hit, bool leftButtonDown, bool ctrlShift) const
{
    const bool border = hit == HTLEFT || hit == HTRIGHT || hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT
                        || hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT || hit == HTBORDER;
    // Resize mode 0 turns every border hit into client. Mode 1 keeps only the left and right sides
    // resizable, and mode 2 keeps only the top and bottom. Corners and HTBORDER never resize in
    // these modes, and any other mode keeps the hit.
    switch (m_Placement.byResizeMode) {
    case 0:
        if (border)
            return HTCLIENT;
        break;
    case 1:
        if (border && hit != HTLEFT && hit != HTRIGHT)
            return HTCLIENT;
        break;
    case 2:
        if (border && hit != HTTOP && hit != HTBOTTOM)
            return HTCLIENT;
        break;
    default:
        break;
    }
    // Move modes act on what the resize rules left. Mode 0 blocks a left press on the caption, the
    // left side and the top edges. Mode 1 blocks the top and left hits and the top-right corner
    // while the caption state is off. Mode 2 makes a Ctrl+Shift client hit a caption.
    switch (m_Placement.byMoveMode) {
    case 0:
        if (leftButtonDown && (hit == HTLEFT || hit == HTBOTTOMLEFT || hit == HTTOPLEFT || hit == HTTOP
                               || hit == HTTOPRIGHT || hit == HTCAPTION))
            return HTCLIENT;
        break;
    case 1:
        if (!IsStateOn(m_Placement.byCaptionState)
            && (hit == HTTOP || hit == HTLEFT || hit == HTTOPLEFT || hit == HTTOPRIGHT || hit == HTBOTTOMLEFT))
            return HTCLIENT;
        break;
    case 2:
        if (hit == HTCLIENT && ctrlShift)
            return HTCAPTION;
        break;
    default:
        break;
    }
    return hit;
}

void CMDIChild::mousePressEvent(QMouseEvent* e)
{
    const int hit = BaseHitTest(e->position().toPoint());
    const auto both = Qt::ControlModifier | Qt::ShiftModifier;
    const int rule = ApplyHitRules(hit, e->button() == Qt::LeftButton, (e->modifiers() & both) == both);
    // Swallowed only when the rules turned a border or caption hit into client; real client
    // presses go on to the base.
    if (rule == HTCLIENT && hit != HTCLIENT) {
        e->accept();   // the border or caption is not to be used
        return;
    }
    QMdiSubWindow::mousePressEvent(e);
}

void CMDIChild::mouseMoveEvent(QMouseEvent* e)
{
    QMdiSubWindow::mouseMoveEvent(e);
}

void CMDIChild::mouseReleaseEvent(QMouseEvent* e)
{
    QMdiSubWindow::mouseReleaseEvent(e);
}

void CMDIChild::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Every other double click goes to the base.
    if (e->button() == Qt::RightButton)
        return;   // a right double click on the frame is taken and ignored
    QMdiSubWindow::mouseDoubleClickEvent(e);
}

// --- Visibility, focus and order ---------------------------------------------------------------

u8 CMDIChild::SetFocusMode(u8 mode)
{
    // Returns the previous current mode, so a caller can put it back.
    const u8 previous = m_byFocusMode;
    m_byFocusMode = mode;
    return previous;
}

u8 CMDIChild::SetAndSaveFocusMode(u8 mode)
{
    // Returns the previous saved mode, unlike SetFocusMode, which returns the previous current
    // mode.
    const u8 previous = m_bySavedFocusMode;
    m_byFocusMode = mode;
    m_bySavedFocusMode = mode;
    return previous;
}

u8 CMDIChild::RestoreFocusMode()
{
    // The current mode takes the saved one, and the old current mode is returned.
    const u8 previous = m_byFocusMode;
    m_byFocusMode = m_bySavedFocusMode;
    return previous;
}

void CMDIChild::SetTaskVisible(int showCommand)
{
    const bool show = showCommand != SW_HIDE;
    // With activation tracking, hiding an already hidden frame does nothing, not even freeing its
    // registry entries.
    if (gApp.m_bTrackActivation && !show && isHidden())
        return;
    const u8 state = m_Placement.byVisibleState;
    // A locked off state refuses both showing and hiding; a locked on state refuses only hiding.
    if (state == kStateOffLocked)
        return;
    if (state == kStateOnLocked && !show)
        return;
    // Showing always resets the focus mode to the saved one.
    if (show)
        m_byFocusMode = m_bySavedFocusMode;
    if (m_pCurrentView) {
        const int type = m_pCurrentView->GetWindowType();
        const int count = gApp.GetTaskCount(type);
        // Every registry entry of the view's type whose view sits in this frame is marked free on
        // a hide and taken on a show.
        for (int i = 0; i < count; ++i) {
            CMDIChildView* view = RegisteredViewOf(gApp.GetTaskInfo(type, i));
            if (view && view->GetParentFrame() == this)
                gApp.SetTaskFree(type, i, !show);
        }
    }
    if (!show) {
        hide();
        return;
    }
    QMdiSubWindow::show();
    // Only a frame in the plain off state with a nonzero focus mode joins the frame order. A frame
    // that is already last is neither added again nor given the focus.
    if (gApp.m_bTrackActivation && m_byFocusMode != 0 && state == kStateOff) {
        HWND tail = nullptr;
        {
            auto lock = gApp.LockRegistry();
            if (!gApp.m_FrameZOrder.isEmpty())
                tail = gApp.m_FrameZOrder.last();
        }
        if (tail != GetSafeHwnd()) {
            gApp.AddToFrameOrder(GetSafeHwnd());
            setFocus(Qt::OtherFocusReason);
        }
    }
    // The frame is raised on every show that gets this far.
    raise();
    if (m_pCurrentView)
        m_pCurrentView->SetRestoreFocus(0);
}

void CMDIChild::ShowTaskKeepingFocus()
{
    // QPointer turns both references null if their widgets are deleted during the show.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QMdiArea* area = mdiArea();
    const QPointer<QMdiSubWindow> active = area ? area->activeSubWindow() : nullptr;
    // Focus mode 0 for the time of the show: the show neither focuses the frame nor puts it into
    // the order of activated frames, and neither does the activation the MDI area gives a window
    // it shows.
    const u8 mode = m_byFocusMode, saved = m_bySavedFocusMode;
    m_byFocusMode = m_bySavedFocusMode = 0;
    SetTaskVisible(SW_SHOW);
    m_byFocusMode = mode;
    m_bySavedFocusMode = saved;
    // The frame that was active before becomes active again only when it is still visible and the
    // show took its activation away.
    if (area && active && active != this && active->isVisible() && area->activeSubWindow() != active)
        area->setActiveSubWindow(active);
    // The keyboard focus goes back to its widget unless that widget lies inside this frame.
    if (focus && focus->isVisible() && !isAncestorOf(focus))
        focus->setFocus(Qt::OtherFocusReason);
}

void CMDIChild::hideEvent(QHideEvent* e)
{
    QMdiSubWindow::hideEvent(e);
    // Hidden as a task (not merely with the main frame): the session passes the focus on.
    if (isHidden() && GetSafeHwnd())
        gApp.RemoveClosedWindow(GetSafeHwnd());
}

void CMDIChild::moveEvent(QMoveEvent* e)
{
    QMdiSubWindow::moveEvent(e);
    // A move during edit mode 1 ends that rename without accepting the text.
    if (m_nEditMode == 1)
        EndCaptionRename(FALSE);
}

void CMDIChild::focusInEvent(QFocusEvent* e)
{
    QMdiSubWindow::focusInEvent(e);
    // The frame passes the focus on to its view whenever the frame itself receives it.
    if (m_pCurrentView && !m_pCurrentView->hasFocus())
        m_pCurrentView->setFocus(Qt::OtherFocusReason);
}

void CMDIChild::OnActivated()
{
    // The same rule as in SetTaskVisible: a plain off frame with a nonzero focus mode joins the
    // frame order, but not twice in a row.
    if (gApp.m_bTrackActivation && m_byFocusMode != 0 && m_Placement.byVisibleState == kStateOff) {
        HWND tail = nullptr;
        {
            auto lock = gApp.LockRegistry();
            if (!gApp.m_FrameZOrder.isEmpty())
                tail = gApp.m_FrameZOrder.last();
        }
        if (tail != GetSafeHwnd())
            gApp.AddToFrameOrder(GetSafeHwnd());
    }
    // After every activation, the frames kept at higher levels are raised back above this one.
    ApplyWindowOrder();
}

void CMDIChild::ApplyWindowOrder()
{
    // The order is copied under the lock and walked without it, so the raise calls, which come
    // back through event(), never run while the registry is locked.
    QList<WNDZORDER> order;
    {
        auto lock = gApp.LockRegistry();
        order = gApp.m_WndZOrder;
    }
    // Frames kept at a higher level stay above this one.
    std::vector<QWidget*> above;
    // Every visible frame listed before this frame's entry, or before the first frame at its own
    // level, is collected as one to be kept above it.
    for (const WNDZORDER& entry : order) {
        auto* frame = dynamic_cast<CMDIChild*>(entry.pFrame);
        if (frame == this || (frame && frame->m_Placement.byOrderLevel == m_Placement.byOrderLevel))
            break;
        if (frame && frame->isVisible())
            above.push_back(frame);
    }
    // Raised in reverse order, so the frame listed first ends on top.
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        (*it)->raise();
}
