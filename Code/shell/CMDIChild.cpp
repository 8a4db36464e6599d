/*
 * Builds and lays out the MDI subwindow that hosts a task's view. LoadFrame adds the frame to the
 * MDI area and then creates the view: a registered task view made from the create record's view
 * class, or otherwise a plain view. LayoutClient splits the client widget among the current view,
 * the tab strip and the scroll bar, and runs again on every resize of the frame or its client.
 * DestroyWindow deletes the tab views, the scroll bar and the current view, deregisters the views
 * and schedules the frame's deletion. The destructor takes the frame out of the session's order
 * lists, and commands reach the current view before the frame.
 */
#include "shell/CMDIChild.h"

#include "controls/FitToFont.h"

// The frame's life, its view and layout, and its commands. The tab strip and renaming are in
// CMDIChildTabs.cpp; placement, size limits, mouse rules, visibility, focus and window order in
// CMDIChildPlacement.cpp.
#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "core/WindowTypes.h"
#include "shell/MdiHost.h"

#include <QEvent>
#include <QLayout>
#include <QMdiArea>
#include <QScrollBar>
#include <QTabBar>

namespace {

// Null when the entry holds no window or its window is not a CMDIChildView.
CMDIChildView* ViewOf(const TASK_INFO& info)
{
    return dynamic_cast<CMDIChildView*>(info.pWnd);
}

} // namespace

// A null record is replaced by a default-constructed one, so m_pCreateInfo is never null and the
// destructor can delete it without a check.
CMDIChild::CMDIChild(TASK_CREATE_INFO* info)
    : m_pCreateInfo(info ? info : new TASK_CREATE_INFO)
{
    // Qt must not delete the frame on a close; removal runs through DestroyWindow, which ends in
    // deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget;
    // The filter lets eventFilter lay the client out again whenever the client itself is resized.
    client->installEventFilter(this);
    setWidget(client);
    setWindowTitle(QString());
}

CMDIChild::~CMDIChild()
{
    // Set first, so that DestroyWindow returns at once and closeEvent lets a close through if
    // either is reached during destruction.
    m_bDestroying = true;
    {
        // The order lists must not keep a frame that is gone.
        auto lock = gApp.LockRegistry();
        // Walks backwards so that removeAt does not shift entries that are still to be checked.
        for (int i = int(gApp.m_WndZOrder.size()) - 1; i >= 0; --i)
            if (gApp.m_WndZOrder[i].pFrame == this)
                gApp.m_WndZOrder.removeAt(i);
        if (GetSafeHwnd())
            gApp.m_FrameZOrder.removeAll(GetSafeHwnd());
    }
    // A QPointer reads null once its editor is gone, and deleting null does nothing.
    delete m_pTitleEditor.data();
    // After DestroyWindow this pointer is already null, so this branch deletes the view only for a
    // frame that is destroyed without that call.
    if (m_pCurrentView && m_bViewOwnThread) {
        DeregisterView(m_pCurrentView);
        delete m_pCurrentView;
        m_pCurrentView = nullptr;
    }
    delete m_pCreateInfo;
}

CMDIChild* CMDIChild::FromHandle(HWND frame)
{
    // Null when the handle belongs to no CMDIChild.
    return dynamic_cast<CMDIChild*>(kz::FromHandle(frame));
}

int CMDIChild::GetWindowType() const
{
    // A view that reports KOVAMain counts as having no type of its own, so the create record's
    // nKind answers instead; it also answers for a frame without a view.
    if (m_pCurrentView && m_pCurrentView->GetWindowType() != WindowType::KOVAMain)
        return m_pCurrentView->GetWindowType();
    return m_pCreateInfo->nKind;
}

// --- Creation ------------------------------------------------------------------------------------

bool CMDIChild::LoadFrame(QMdiArea* area)
{
    if (!area)
        return false;
    // Runs on every frame load and installs the same set of frame operations each time.
    InstallFrameOrderOps();
    CreateEndpoint(QStringLiteral("MDIChild"), 0);
    const TASK_CREATESTRUCT& cs = m_pCreateInfo->cs;
    // The caption is kept only when every caption bit is set in the style; anything less makes the
    // frame frameless.
    if ((cs.style & kzws::Caption) != kzws::Caption)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    area->addSubWindow(this);
    // Every frame hears every activation in the area, and each one reacts only to its own.
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w == this)
            OnActivated();
    });
    // An all-zero rectangle in the create record counts as none given, and the frame then opens at
    // 0,0 with a size of 300 by 150.
    if (cs.cx != 0 || cs.cy != 0 || cs.x != 0 || cs.y != 0)
        setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    else
        setGeometry(0, 0, 300, 150);

    if (m_pCreateInfo->pViewClass) {
        m_pCreateInfo->hFrameWnd = GetSafeHwnd();
        // Views are widgets and live in the GUI thread, also those whose messages the design
        // hands to a worker (nThread stays in the record for them).
        if (!CreateTaskView())
            return false;
        // The new view is fetched back from the last registry entry of its type. An empty list, or
        // an entry that holds no view, fails the load.
        const int type = m_pCreateInfo->nKind;
        const int count = gApp.GetTaskCount(type);
        CMDIChildView* view = count > 0 ? ViewOf(gApp.GetTaskInfo(type, count - 1)) : nullptr;
        if (!view)
            return false;
        m_pCurrentView = view;
        view->SetParentFrame(this);
        view->installEventFilter(this);
        m_nWindowId = view->GetWindowId();
        view->GetDefaultPlacement();
    } else {
        // Without a view class, a plain view is made here and is not registered. LayoutClient
        // below gives it its geometry.
        auto* view = new CMDIChildView;
        view->setParent(Client());
        view->CreateEndpoint(QString(), AFX_IDW_PANE_FIRST);
        view->SetParentFrame(this);
        view->installEventFilter(this);
        m_pCurrentView = view;
        m_nWindowId = view->GetWindowId();
    }
    ApplySizeLimits();
    LayoutClient();
    // Visibility follows only the WS_VISIBLE bit of the create style.
    if (cs.style & WS_VISIBLE)
        show();
    else
        hide();
    return true;
}

BOOL CMDIChild::CreateTaskView()
{
    const CViewClass* cls = m_pCreateInfo->pViewClass;
    // A plain CMDIChildView stands in when there is no class. LoadFrame calls this only when
    // pViewClass is set.
    CMDIChildView* view = cls ? cls->CreateObject() : new CMDIChildView;
    if (!view)
        return FALSE;
    view->SetViewClass(cls);
    view->setParent(Client());
    // Only a solid brush fills the view's background with crBackground; otherwise the view keeps
    // its inherited palette.
    if (m_pCreateInfo->nBrush == ViewBrush::Solid) {
        QPalette pal = view->palette();
        pal.setColor(QPalette::Window, m_pCreateInfo->crBackground);
        view->setPalette(pal);
        view->setAutoFillBackground(true);
    }
    view->CreateEndpoint(QString(), AFX_IDW_PANE_FIRST);
    view->setGeometry(ViewRect());
    view->show();
    // A full list refuses the view rather than writing past the type's entries.
    if (gApp.RegisterWindow(m_pCreateInfo->nKind, view) < 0) {
        delete view;
        return FALSE;
    }
    return TRUE;
}

void CMDIChild::RegisterView(CMDIChildView* view, bool clearFree)
{
    gApp.RegisterWindow(view->GetWindowType(), view, clearFree);
}

void CMDIChild::DeregisterView(CMDIChildView* view)
{
    if (view)
        gApp.RemoveRegisteredWindow(view->GetWindowType(), view);
}

void CMDIChild::DestroyWindow()
{
    // A second call, or a call made from inside the destructor, does nothing.
    if (m_bDestroying)
        return;
    CancelTitleEdit();
    // Tabs are taken from last to first. The current view is skipped here and deleted below, after
    // the hide, so no view is deleted twice.
    if (m_pTabStrip) {
        for (int i = m_pTabStrip->count() - 1; i >= 0; --i) {
            CMDIChildView* view = GetTabView(i);
            if (view && view != m_pCurrentView) {
                DeregisterView(view);
                delete view;
            }
        }
        delete m_pTabStrip;
        m_pTabStrip = nullptr;
    }
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
    hide();
    if (m_pCurrentView) {
        DeregisterView(m_pCurrentView);
        delete m_pCurrentView;
        m_pCurrentView = nullptr;
    }
    // Set only after the views are gone; from here on closeEvent lets a close through.
    m_bDestroying = true;
    if (GetSafeHwnd())
        KzWindow::DestroyWindow();
    // The area stops listing the frame before the deferred delete runs.
    if (mdiArea())
        mdiArea()->removeSubWindow(this);
    deleteLater();
}

// --- Layout ------------------------------------------------------------------------------------

QRect CMDIChild::GetClientRect() const
{
    return Client() ? Client()->rect() : QRect();
}

// Vertical tabs need a band of 38 instead of 19 in a client lower than 56 pixels. Horizontal tabs
// always use the 18-pixel band at the bottom.
int CMDIChild::BandSize() const
{
    if (m_bVerticalTabs)
        return GetClientRect().height() < 56 ? kVerticalBandLow : kVerticalBand;
    return kTabBand;
}

// Vertical tabs without a scroll bar take a band on the right. Otherwise visible tabs, or an
// existing scroll bar, take 18 pixels at the bottom. Example: a 400 by 200 client with horizontal
// tabs gives the view 400 by 182.
QRect CMDIChild::ViewRect() const
{
    QRect c = GetClientRect();
    const bool strip = AreTabsVisible();
    if (strip && m_bVerticalTabs && !m_pScrollBar)
        return c.adjusted(0, 0, -BandSize(), 0);
    if (strip || (m_bHasScrollBar && m_pScrollBar))
        return c.adjusted(0, 0, 0, -kTabBand);
    return c;
}

void CMDIChild::LayoutClient()
{
    const QRect c = GetClientRect();
    if (m_pCurrentView)
        m_pCurrentView->setGeometry(ViewRect());
    if (AreTabsVisible()) {
        if (m_bVerticalTabs && !m_pScrollBar) {
            const int band = BandSize();
            m_pTabStrip->setGeometry(c.width() - band, 0, band, c.height());
        } else if (m_pScrollBar) {
            // With a scroll bar, the strip is as wide as five tabs the width of the first, plus
            // margins, and never wider than the client. Example: tab0 = 60 in a 500-wide client
            // gives min(500, 10 + 5 * 70) = 360.
            const int tab0 = m_pTabStrip->count() > 0 ? m_pTabStrip->tabRect(0).width() : 0;
            const int width = std::min(c.width(), 10 + 5 * (tab0 + 10));
            m_pTabStrip->setGeometry(0, c.height() - kTabBand, width, kTabBand);
        } else {
            m_pTabStrip->setGeometry(0, c.height() - kTabBand, c.width(), kTabBand);
        }
    }
    // The scroll bar is placed last because it starts where the strip has just ended.
    if (m_pScrollBar)
        PlaceScrollBar();
}

void CMDIChild::PlaceScrollBar()
{
    if (!m_pScrollBar)
        return;
    const QRect c = GetClientRect();
    int left = 0;
    if (AreTabsVisible() && !m_bVerticalTabs)
        left = m_pTabStrip->geometry().right() + 1;
    m_pScrollBar->setGeometry(left, c.height() - kTabBand, std::max(0, c.width() - left), kTabBand);
    m_pScrollBar->show();
}

void CMDIChild::FitViewToFont()
{
    CMDIChildView* view = m_pCurrentView;
    // Tables are fitted in every view, including one with a layout; only views placed by hand have
    // their controls grown.
    kz::controls::FitTablesToFont(view);
    if (!view || view->layout() || m_bFitting)
        return;
    // The guard stops a nested call while this one is resizing and moving the frame.
    m_bFitting = true;
    const QSize need = kz::controls::FitControlsToFont(view);
    const int dw = std::max(0, need.width() - view->width()), dh = std::max(0, need.height() - view->height());
    if (dw > 0 || dh > 0) {
        // The frame grows by what its view lacks, as far as the frame's work area reaches; its
        // limits make room for that.
        QSize grown = size() + QSize(dw, dh);
        QPoint at = pos();
        if (QMdiArea* area = mdiArea()) {
            const QSize room = area->viewport()->size();
            // expandedTo(size()) keeps a frame that is already larger than the viewport from
            // shrinking, so only the growth is capped.
            grown = grown.boundedTo(room.expandedTo(size()));
            // The grown frame is pulled left and up just enough to stay inside the viewport, but
            // never to a negative position.
            at.setX(std::max(0, std::min(at.x(), room.width() - grown.width())));
            at.setY(std::max(0, std::min(at.y(), room.height() - grown.height())));
        }
        // A positive maximum that is now too small is raised to the grown size; a maximum of 0
        // stays unlimited.
        if (m_Placement.nMaxWidth > 0 && m_Placement.nMaxWidth < grown.width())
            m_Placement.nMaxWidth = grown.width();
        if (m_Placement.nMaxHeight > 0 && m_Placement.nMaxHeight < grown.height())
            m_Placement.nMaxHeight = grown.height();
        ApplySizeLimits();
        setGeometry(QRect(at, grown));
    }
    // A window placed past the work area's edge (beyond the border it may hide there) comes
    // back inside it, smaller only when it is larger than the area.
    if (QMdiArea* area = mdiArea(); area && !isMaximized()) {
        constexpr int kBorder = 4;
        const QRect room = area->viewport()->rect().adjusted(-kBorder, -kBorder, kBorder, kBorder);
        const QRect now = geometry();
        // Example: an 800 by 600 viewport gives a room of -4 to 803. A 300-wide frame at x 700
        // moves to x = max(-4, min(700, 804 - 300)) = 504.
        if (!room.contains(now)) {
            // The minimum size wins over the room, so a frame is never shrunk below its limits.
            const QSize fitted = now.size().boundedTo(room.size()).expandedTo(minimumSize());
            const int x = std::max(room.left(), std::min(now.x(), room.right() + 1 - fitted.width()));
            const int y = std::max(room.top(), std::min(now.y(), room.bottom() + 1 - fitted.height()));
            setGeometry(QRect(QPoint(x, y), fitted));
        }
    }
    m_bFitting = false;
}

void CMDIChild::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    LayoutClient();
}

bool CMDIChild::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only z-order changes and shows are looked at; every other event goes straight to the base.
    if (type != QEvent::ZOrderChange && type != QEvent::Show)
        return QMdiSubWindow::event(event);
    const bool handled = QMdiSubWindow::event(event);
    // Only a frame that keeps an order level itself does so; the others keep the order their
    // activation gives them. Raising the frames above comes back here for each of them; one
    // pass does it all.
    static bool applying = false;
    // A level of 0, or of kNoOrderLevel and above, means the frame keeps no level.
    const bool ordered = m_Placement.byOrderLevel != 0 && m_Placement.byOrderLevel < kNoOrderLevel;
    if (ordered && !applying) {
        applying = true;
        ApplyWindowOrder();
        applying = false;
    }
    return handled;
}

bool CMDIChild::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the client handle its own resize as well.
    if (watched == Client() && event->type() == QEvent::Resize) {
        LayoutClient();
        return false;
    }
    // Every show of the view fits it to the font again.
    if (watched == m_pCurrentView && m_pCurrentView && event->type() == QEvent::Show)
        FitViewToFont();
    // Move mode 2: Ctrl+Shift and a drag inside the view move the frame by its body.
    if (m_Placement.byMoveMode == 2 && watched == m_pCurrentView && m_pCurrentView) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            const auto both = Qt::ControlModifier | Qt::ShiftModifier;
            if (me->button() == Qt::LeftButton && (me->modifiers() & both) == both) {
                m_bBodyDrag = true;
                m_ptDragStart = me->globalPosition().toPoint();
                m_ptFrameStart = pos();
                // The press is swallowed, so the view never sees the start of a body drag.
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && m_bBodyDrag) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The frame moves by the cursor's whole travel since the press, measured from where
            // the frame stood then, so no rounding adds up over many moves.
            move(m_ptFrameStart + (me->globalPosition().toPoint() - m_ptDragStart));
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_bBodyDrag) {
            m_bBodyDrag = false;
            return true;
        }
    }
    if (m_pTabStrip && watched == m_pTabStrip && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // A right click on the strip opens the tab menu and never reaches the tab bar.
        if (me->button() == Qt::RightButton) {
            OnTabRightClick(me->globalPosition().toPoint());
            return true;
        }
        // In edit mode 2, any other press on the strip is swallowed while an editor exists, so a
        // tab change cannot happen under it.
        if (m_nEditMode == 2 && m_pTitleEditor) {
            // A click while a title is edited gives the editor its focus back.
            m_pTitleEditor->raise();
            m_pTitleEditor->setFocus();
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// --- Commands ----------------------------------------------------------------------------------

BOOL CMDIChild::OnCmdMsg(UINT id)
{
    // The view gets the first chance at every command, and a TRUE from it ends the routing.
    if (m_pCurrentView && m_pCurrentView->OnCommand(WPARAM(id), 0))
        return TRUE;
    switch (id) {
    case ID_FILE_CLOSE:
        // WindowProc handles WM_CLOSE by calling DestroyWindow.
        kz::SendMessage(GetSafeHwnd(), WM_CLOSE);
        return TRUE;
    case ID_TAB_NEW_VIEW:
        AddView(TRUE);
        return TRUE;
    case ID_TAB_RENAME:
        // Without a context tab the command is still taken, but it does nothing.
        if (m_nContextTab >= 0)
            StartTabRename(-1);
        return TRUE;
    case ID_TAB_REMOVE:
        // The context tab is an index; the tab to remove is named by its view's id.
        if (m_nContextTab >= 0)
            RemoveTab(GetTabViewId(m_nContextTab), TRUE);
        // The context tab is cleared after a removal, because its index no longer names the same
        // tab.
        m_nContextTab = -1;
        return TRUE;
    default:
        // FALSE tells the caller that the frame did not take the command.
        return FALSE;
    }
}

LRESULT CMDIChild::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_COMMAND:
        // The command id is the low word of wParam, and the result is the BOOL from OnCmdMsg.
        return OnCmdMsg(LOWORD(wParam));
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

void CMDIChild::closeEvent(QCloseEvent* e)
{
    // The system Close does nothing: tasks are hidden through their views, and the frame goes
    // only through ID_FILE_CLOSE or its destruction.
    if (!m_bDestroying)
        e->ignore();
    else
        QMdiSubWindow::closeEvent(e);
}
