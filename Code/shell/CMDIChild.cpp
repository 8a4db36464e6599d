#include "shell/CMDIChild.h"

#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "shell/CPosition.h"
#include "shell/CUtilWindows.h"
#include "platform/KzMessageBox.h"
#include "shell/MdiHost.h"
#include "core/WindowTypes.h"

#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionTab>
#include <QTabBar>

namespace {

QRect FromRecord(const PLACEMENT_RECORD& r)
{
    return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}

void ToRecord(const QRect& rect, PLACEMENT_RECORD& r)
{
    r.left = rect.x();
    r.top = rect.y();
    r.right = rect.x() + rect.width();
    r.bottom = rect.y() + rect.height();
}

// The frame's tab strip: every tab drawn in its view's own colours.
class CFrameTabBar : public QTabBar {
public:
    explicit CFrameTabBar(QWidget* parent) : QTabBar(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            auto* view = static_cast<CMDIChildView*>(tabData(i).value<void*>());
            const QRect r = tabRect(i);
            p.fillRect(r, view ? *view->TabBkColor() : palette().color(QPalette::Button));
            p.setPen(view ? *view->TabTextColor() : Qt::black);
            QString text = tabText(i).left(CMDIChild::kMaxTabText);
            text.replace(QStringLiteral("&&"), QStringLiteral("&"));
            if (shape() == QTabBar::RoundedEast)
                p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            else
                p.drawText(r.adjusted(0, 0, 0, -3), Qt::AlignCenter, text);
            if (i == currentIndex()) {
                p.setPen(Qt::black);
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
    }
};

// The in-place title editor: Enter accepts, Esc cancels; the frame decides.
class CTitleEditor : public QLineEdit {
public:
    CTitleEditor(QWidget* parent, CMDIChild* frame) : QLineEdit(parent), m_pFrame(frame) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
            const bool accept = e->key() != Qt::Key_Escape;
            CMDIChild* frame = m_pFrame;
            if (frame->GetEditMode() == 2)
                frame->EndTabRename(accept);
            else if (frame->GetEditMode() == 1)
                frame->EndCaptionRename(accept);
            return;   // this editor may be gone now
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    CMDIChild* m_pFrame;
};

CMDIChildView* ViewOf(const TASK_INFO& info)
{
    return dynamic_cast<CMDIChildView*>(info.pWnd);
}

} // namespace

CMDIChild::CMDIChild(TASK_CREATE_INFO* info)
    : m_pCreateInfo(info ? info : new TASK_CREATE_INFO)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget;
    client->installEventFilter(this);
    setWidget(client);
    setWindowTitle(QString());
}

CMDIChild::~CMDIChild()
{
    m_bDestroying = true;
    {
        // The order lists must not keep a frame that is gone.
        auto lock = gApp.LockRegistry();
        for (int i = int(gApp.m_WndZOrder.size()) - 1; i >= 0; --i)
            if (gApp.m_WndZOrder[i].pFrame == this)
                gApp.m_WndZOrder.removeAt(i);
        if (GetSafeHwnd())
            gApp.m_FrameZOrder.removeAll(GetSafeHwnd());
    }
    delete m_pTitleEditor.data();
    if (m_pCurrentView && m_bViewOwnThread) {
        DeregisterView(m_pCurrentView);
        delete m_pCurrentView;
        m_pCurrentView = nullptr;
    }
    delete m_pCreateInfo;
}

CMDIChild* CMDIChild::FromHandle(HWND frame)
{
    return dynamic_cast<CMDIChild*>(kz::FromHandle(frame));
}

int CMDIChild::GetWindowType() const
{
    if (m_pCurrentView && m_pCurrentView->GetWindowType() != WindowType::KOVAMain)
        return m_pCurrentView->GetWindowType();
    return m_pCreateInfo->nKind;
}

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
        return f && f->m_byFocusMode == 1;
    };
    ops.firstMarketWatchFrame = []() -> HWND {
        auto* view = ViewOf(gApp.GetTaskInfo(WindowType::MarketWatch, 0));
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

// --- Creation ------------------------------------------------------------------------------------

bool CMDIChild::LoadFrame(QMdiArea* area)
{
    if (!area)
        return false;
    InstallFrameOrderOps();
    CreateEndpoint(QStringLiteral("MDIChild"), 0);
    const TASK_CREATESTRUCT& cs = m_pCreateInfo->cs;
    if ((cs.style & kzws::Caption) != kzws::Caption)
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    area->addSubWindow(this);
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w == this)
            OnActivated();
    });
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
    if (cs.style & kzws::Visible)
        show();
    else
        hide();
    return true;
}

BOOL CMDIChild::CreateTaskView()
{
    const CViewClass* cls = m_pCreateInfo->pViewClass;
    CMDIChildView* view = cls ? cls->CreateObject() : new CMDIChildView;
    if (!view)
        return FALSE;
    view->SetViewClass(cls);
    view->setParent(Client());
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
    if (m_bDestroying)
        return;
    CancelTitleEdit();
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
    m_bDestroying = true;
    if (GetSafeHwnd())
        KzWindow::DestroyWindow();
    if (mdiArea())
        mdiArea()->removeSubWindow(this);
    deleteLater();
}

// --- Layout ------------------------------------------------------------------------------------

QRect CMDIChild::GetClientRect() const
{
    return Client() ? Client()->rect() : QRect();
}

int CMDIChild::BandSize() const
{
    if (m_bVerticalTabs)
        return GetClientRect().height() < 56 ? kVerticalBandLow : kVerticalBand;
    return kTabBand;
}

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
            const int tab0 = m_pTabStrip->count() > 0 ? m_pTabStrip->tabRect(0).width() : 0;
            const int width = std::min(c.width(), 10 + 5 * (tab0 + 10));
            m_pTabStrip->setGeometry(0, c.height() - kTabBand, width, kTabBand);
        } else {
            m_pTabStrip->setGeometry(0, c.height() - kTabBand, c.width(), kTabBand);
        }
    }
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

void CMDIChild::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    LayoutClient();
}

bool CMDIChild::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Client() && event->type() == QEvent::Resize) {
        LayoutClient();
        return false;
    }
    // Move mode 2: Ctrl+Shift and a drag inside the view move the frame by its body.
    if (m_Placement.byMoveMode == 2 && watched == m_pCurrentView && m_pCurrentView) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            const auto both = Qt::ControlModifier | Qt::ShiftModifier;
            if (me->button() == Qt::LeftButton && (me->modifiers() & both) == both) {
                m_bBodyDrag = true;
                m_ptDragStart = me->globalPosition().toPoint();
                m_ptFrameStart = pos();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && m_bBodyDrag) {
            auto* me = static_cast<QMouseEvent*>(event);
            move(m_ptFrameStart + (me->globalPosition().toPoint() - m_ptDragStart));
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_bBodyDrag) {
            m_bBodyDrag = false;
            return true;
        }
    }
    if (m_pTabStrip && watched == m_pTabStrip && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            OnTabRightClick(me->globalPosition().toPoint());
            return true;
        }
        if (m_nEditMode == 2 && m_pTitleEditor) {
            // A click while a title is edited gives the editor its focus back.
            m_pTitleEditor->raise();
            m_pTitleEditor->setFocus();
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// --- Tabs --------------------------------------------------------------------------------------

QString CMDIChild::DoubleAmpersands(const QString& text)
{
    if (text.contains(QStringLiteral("&&")))
        return text;
    QString out = text;
    out.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return out;
}

bool CMDIChild::CreateTabStrip()
{
    if (m_pTabStrip)
        return true;
    auto* strip = new CFrameTabBar(Client());
    strip->setObjectName(QStringLiteral("tabs%1").arg(IDC_FRAME_TABS));
    strip->setShape(m_bVerticalTabs ? QTabBar::RoundedEast : QTabBar::RoundedSouth);
    strip->setDrawBase(false);
    strip->setExpanding(false);
    strip->setUsesScrollButtons(false);
    strip->setFocusPolicy(Qt::TabFocus);
    strip->installEventFilter(this);
    strip->hide();
    m_pTabStrip = strip;
    connect(strip, &QTabBar::currentChanged, this, &CMDIChild::OnTabChanged);

    QString text = m_pCurrentView ? m_pCurrentView->GetCaption() : QString();
    if (m_bVerticalTabs) {
        text = QStringLiteral("1");
        if (m_pCurrentView)
            m_pCurrentView->SetCaption(text);
    } else if (text.isEmpty()) {
        text = QStringLiteral("View 1");
    }
    InsertTab(m_pCurrentView, text);

    if (m_bHasScrollBar && !m_pScrollBar) {
        m_pScrollBar = new QScrollBar(Qt::Horizontal, Client());
        m_pScrollBar->setObjectName(QStringLiteral("scroll%1").arg(IDC_FRAME_SCROLLBAR));
        connect(m_pScrollBar, &QScrollBar::actionTriggered, this, &CMDIChild::OnScroll);
    }
    return true;
}

int CMDIChild::InsertTab(CMDIChildView* view, const QString& text)
{
    QSignalBlocker block(m_pTabStrip);
    const int index = m_pTabStrip->addTab(DoubleAmpersands(text));
    m_pTabStrip->setTabData(index, QVariant::fromValue<void*>(view));
    return index;
}

int CMDIChild::FindTabOfView(const CMDIChildView* view) const
{
    if (!m_pTabStrip)
        return -1;
    for (int i = 0; i < m_pTabStrip->count(); ++i)
        if (GetTabView(i) == view)
            return i;
    return -1;
}

int CMDIChild::GetTabCount() const
{
    return m_pTabStrip ? m_pTabStrip->count() : 0;
}

int CMDIChild::GetSelectedTab() const
{
    return m_pTabStrip ? m_pTabStrip->currentIndex() : -1;
}

CMDIChildView* CMDIChild::GetTabView(int n) const
{
    if (!m_pTabStrip || n < 0 || n >= m_pTabStrip->count())
        return nullptr;
    return static_cast<CMDIChildView*>(m_pTabStrip->tabData(n).value<void*>());
}

int CMDIChild::GetTabViewId(int n) const
{
    CMDIChildView* view = GetTabView(n);
    return view ? view->GetViewId() : -1;
}

QString CMDIChild::GetTabText(int n) const
{
    if (!m_pTabStrip || n < 0 || n >= m_pTabStrip->count())
        return QString();
    return m_pTabStrip->tabText(n);
}

BOOL CMDIChild::AreTabsVisible() const
{
    return m_pTabStrip && !m_pTabStrip->isHidden();
}

BOOL CMDIChild::SetVerticalTabs(BOOL bVertical)
{
    const BOOL previous = m_bVerticalTabs;
    if (!m_pTabStrip)
        m_bVerticalTabs = bVertical ? 1 : 0;
    return previous;
}

int CMDIChild::SetTabOption(int value)
{
    const int previous = m_nTabOption;
    m_nTabOption = value;
    return previous;
}

BOOL CMDIChild::AddView(BOOL bShow)
{
    if (!m_pTabStrip || !m_pCurrentView)
        return FALSE;
    const int type = m_pCurrentView->GetWindowType();
    if (gApp.GetTaskCount(type) >= gApp.GetTaskLimit(type))
        return FALSE;
    const CViewClass* cls = m_pCurrentView->GetViewClass();
    CMDIChildView* view = cls ? cls->CreateObject() : new CMDIChildView;
    if (!view)
        return FALSE;
    view->SetViewClass(cls);
    view->SetParentFrame(this);
    view->setParent(Client());
    view->setPalette(m_pCurrentView->palette());
    view->setAutoFillBackground(m_pCurrentView->autoFillBackground());
    view->CreateEndpoint(QString(), AFX_IDW_PANE_FIRST);
    view->installEventFilter(this);
    view->setGeometry(ViewRect());
    view->hide();
    if (gApp.RegisterWindow(type, view, true) < 0) {
        delete view;
        return FALSE;
    }
    int nextId = 0;
    for (int i = 0; i < m_pTabStrip->count(); ++i)
        nextId = std::max(nextId, GetTabViewId(i) + 1);
    view->SetViewId(nextId);

    const int number = m_pTabStrip->count() + 1;
    QString text = view->GetCaption();
    if (m_bVerticalTabs)
        text = QString::number(number);
    else if (text.isEmpty())
        text = QStringLiteral("View %1").arg(number);
    const int index = InsertTab(view, text);
    view->SetCaption(text);
    if (bShow) {
        {
            QSignalBlocker block(m_pTabStrip);
            m_pTabStrip->setCurrentIndex(index);
        }
        ShowTab();
        if (!AreTabsVisible())
            ShowTabs();
    }
    m_pTabStrip->update();
    return TRUE;
}

void CMDIChild::ShowTab()
{
    CMDIChildView* view = GetTabView(GetSelectedTab());
    if (!view)
        return;
    if (m_pCurrentView && m_pCurrentView != view)
        m_pCurrentView->hide();
    m_pCurrentView = view;
    view->setGeometry(ViewRect());
    if (m_pScrollBar) {
        PlaceScrollBar();
        view->UpdateFrameScrollBar();
    }
    view->show();
    view->setFocus(Qt::OtherFocusReason);
}

void CMDIChild::OnTabChanged(int)
{
    if (m_nEditMode == 2)
        CancelTitleEdit();
    ShowTab();
}

int CMDIChild::ActivateTab(int n)
{
    // Only tabs that exist: n equal to the count would select nothing.
    if (!m_pTabStrip || n < 0 || n >= m_pTabStrip->count())
        return -1;
    const int previous = m_pTabStrip->currentIndex();
    {
        QSignalBlocker block(m_pTabStrip);
        m_pTabStrip->setCurrentIndex(n);
    }
    ShowTab();
    return previous;
}

int CMDIChild::StepTab(int direction, BOOL bWrap)
{
    if (!m_pTabStrip || (direction != 1 && direction != -1) || m_pTabStrip->count() == 0)
        return -1;
    const int count = m_pTabStrip->count();
    int next = m_pTabStrip->currentIndex() + direction;
    if (next < 0)
        next = bWrap ? count - 1 : 0;
    else if (next >= count)
        next = bWrap ? 0 : count - 1;
    {
        QSignalBlocker block(m_pTabStrip);
        m_pTabStrip->setCurrentIndex(next);
    }
    ShowTab();
    m_pTabStrip->update();
    return next;
}

BOOL CMDIChild::ShowTabs()
{
    if (m_Placement.byTabState == kStateOffLocked)
        return FALSE;
    if (!CreateTabStrip())
        return FALSE;
    if (!AreTabsVisible()) {
        if (m_pScrollBar) {
            m_pTabStrip->show();
            LayoutClient();
            if (m_pCurrentView)
                m_pCurrentView->UpdateFrameScrollBar();
        } else {
            // The frame grows by the band so that the view keeps its size.
            const int band = BandSize();
            if (m_bVerticalTabs)
                resize(width() + band, height());
            else
                resize(width(), height() + band);
            m_pTabStrip->show();
            LayoutClient();
        }
    }
    m_bTabsShown = 1;
    return TRUE;
}

BOOL CMDIChild::HideTabs(BOOL bKeepFrameSize)
{
    if (m_Placement.byTabState == kStateOnLocked)
        return FALSE;
    if (!m_pScrollBar) {
        if (AreTabsVisible()) {
            const int band = BandSize();
            m_pTabStrip->hide();
            if (!bKeepFrameSize) {
                if (m_bVerticalTabs)
                    resize(width() - band, height());
                else
                    resize(width(), height() - band);
            }
            LayoutClient();
        }
    } else if (m_pTabStrip) {
        m_pTabStrip->hide();
        LayoutClient();
    }
    m_bTabsShown = 0;
    return TRUE;
}

BOOL CMDIChild::RemoveTab(int viewId, BOOL bDestroy)
{
    if (!m_pTabStrip)
        return FALSE;
    if (m_pTabStrip->count() < 2 && bDestroy)
        return FALSE;
    const int wanted = std::abs(viewId);
    int tab = -1;
    for (int i = 0; i < m_pTabStrip->count(); ++i)
        if (GetTabViewId(i) == wanted) {
            tab = i;
            break;
        }
    if (tab < 0)
        return FALSE;
    CMDIChildView* view = GetTabView(tab);
    if (tab == m_pTabStrip->currentIndex() && m_pTabStrip->count() > 1) {
        {
            QSignalBlocker block(m_pTabStrip);
            m_pTabStrip->setCurrentIndex(tab == 0 ? 1 : tab - 1);
        }
        ShowTab();
    }
    {
        QSignalBlocker block(m_pTabStrip);
        m_pTabStrip->removeTab(tab);
    }
    if (m_nContextTab >= m_pTabStrip->count())
        m_nContextTab = -1;
    if (bDestroy && view) {
        if (m_pCurrentView == view)
            m_pCurrentView = GetTabView(m_pTabStrip->currentIndex());
        DeregisterView(view);
        delete view;
    }
    LayoutClient();
    return TRUE;
}

void CMDIChild::OnTabRightClick(QPoint globalPos)
{
    int hit = 0;
    for (int i = 0; i < m_pTabStrip->count(); ++i) {
        const QRect r(m_pTabStrip->mapToGlobal(m_pTabStrip->tabRect(i).topLeft()), m_pTabStrip->tabRect(i).size());
        if (r.contains(globalPos)) {
            hit = i;
            break;
        }
    }
    m_nContextTab = hit;
    if (m_pCurrentView) {
        CTRLNOTIFYINFO info;
        info.hdr.hwndFrom = m_pTabStrip;
        info.hdr.idFrom = IDC_FRAME_TABS;
        info.hdr.code = UINT(-5);   // right click
        info.point.x = globalPos.x();
        info.point.y = globalPos.y();
        m_pCurrentView->OnControlNotify(IDC_FRAME_TABS, &info.hdr);
    }
}

void CMDIChild::OnScroll(int action)
{
    CMDIChildView* view = GetTabView(GetSelectedTab());
    if (!view)
        view = m_pCurrentView;
    if (!view || !m_pScrollBar)
        return;
    const int position = m_pScrollBar->sliderPosition();
    view->PostMessage(WM_HSCROLL, MAKEWPARAM(u16(action), u16(position)), reinterpret_cast<LPARAM>(m_pScrollBar));
}

// --- Renaming ----------------------------------------------------------------------------------

BOOL CMDIChild::StartTabRename(int n)
{
    if (!AreTabsVisible() || m_nEditMode == 2)
        return FALSE;
    if (m_nEditMode == 1)
        EndCaptionRename(FALSE);
    if (n == -1)
        n = m_nContextTab;
    else if (n == -2)
        n = GetSelectedTab();
    if (n < 0 || n >= m_pTabStrip->count())
        return FALSE;
    // At most the 50 characters the editor takes, whatever the tab holds.
    QString text = m_pTabStrip->tabText(n).left(kMaxTabText);
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    auto* editor = new CTitleEditor(m_pTabStrip, this);
    editor->setObjectName(QStringLiteral("edit%1").arg(IDC_TITLE_EDITOR));
    editor->setFont(m_pTabStrip->font());
    editor->setGeometry(m_pTabStrip->tabRect(n));
    editor->setMaxLength(kMaxTabText);
    if (m_Placement.byTitleLimit != 0)
        editor->setMaxLength(m_Placement.byTitleLimit);
    editor->setText(text);
    editor->selectAll();
    editor->show();
    editor->setFocus();
    m_pTitleEditor = editor;
    m_nEditMode = 2;
    m_nContextTab = n;
    return TRUE;
}

BOOL CMDIChild::EndTabRename(BOOL bAccept)
{
    if (m_nEditMode != 2 || !m_pTitleEditor)
        return FALSE;
    if (bAccept) {
        QString text = m_pTitleEditor->text().trimmed();
        if (text.isEmpty()) {
            kz::MessageBox(QStringLiteral("Cannot set a blank title!"));
            m_pTitleEditor->setFocus();
            return FALSE;
        }
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char(':')) || text.contains(QLatin1Char(';'))) {
            kz::MessageBox(QStringLiteral("The title cannot contain any of the following characters:\n\t,  :  ;"));
            m_pTitleEditor->setFocus();
            return FALSE;
        }
        text = DoubleAmpersands(text);
        CMDIChildView* view = GetTabView(m_nContextTab);
        if (!view || !view->SetCaption(text)) {
            kz::MessageBox(QStringLiteral("Couldn't set the title to the pane!"));
            m_pTitleEditor->setFocus();
            return FALSE;
        }
        m_pTabStrip->setTabText(m_nContextTab, text);
    }
    CancelTitleEdit();
    return TRUE;
}

BOOL CMDIChild::StartCaptionRename()
{
    if (!HasCaption() || m_nEditMode == 1)
        return FALSE;
    if (m_nEditMode == 2)
        CancelTitleEdit();
    auto* editor = new CTitleEditor(this, this);
    editor->setObjectName(QStringLiteral("edit%1").arg(IDC_TITLE_EDITOR));
    editor->setGeometry(0, 0, width(), std::max(0, Client()->geometry().top()));
    editor->setMaxLength(kMaxTabText);
    if (m_Placement.byTitleLimit != 0)
        editor->setMaxLength(m_Placement.byTitleLimit);
    editor->setText(windowTitle());
    editor->selectAll();
    editor->show();
    editor->setFocus();
    m_pTitleEditor = editor;
    m_nEditMode = 1;
    return TRUE;
}

BOOL CMDIChild::EndCaptionRename(BOOL bAccept)
{
    if (m_nEditMode != 1)
        return FALSE;
    if (bAccept && m_pTitleEditor)
        setWindowTitle(m_pTitleEditor->text());
    CancelTitleEdit();
    return TRUE;
}

void CMDIChild::CancelTitleEdit()
{
    if (m_pTitleEditor)
        m_pTitleEditor->deleteLater();
    if (m_pTitleEditor)
        m_pTitleEditor->hide();
    m_pTitleEditor = nullptr;
    m_nEditMode = 0;
}

// --- Commands ----------------------------------------------------------------------------------

BOOL CMDIChild::OnCmdMsg(UINT id)
{
    if (m_pCurrentView && m_pCurrentView->OnCommand(WPARAM(id), 0))
        return TRUE;
    switch (id) {
    case ID_FILE_CLOSE:
        kz::SendMessage(GetSafeHwnd(), WM_CLOSE);
        return TRUE;
    case ID_TAB_NEW_VIEW:
        AddView(TRUE);
        return TRUE;
    case ID_TAB_RENAME:
        if (m_nContextTab >= 0)
            StartTabRename(-1);
        return TRUE;
    case ID_TAB_REMOVE:
        // The context tab is an index; the tab to remove is named by its view's id.
        if (m_nContextTab >= 0)
            RemoveTab(GetTabViewId(m_nContextTab), TRUE);
        m_nContextTab = -1;
        return TRUE;
    default:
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

// --- Caption and geometry ------------------------------------------------------------------------

BOOL CMDIChild::HasCaption() const
{
    return !(windowFlags() & Qt::FramelessWindowHint);
}

QRect CMDIChild::GetWindowRect() const
{
    QWidget* parent = parentWidget();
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
    if (bool(HasCaption()) == bCaption)
        return;
    const bool wasVisible = !isHidden();
    const QRect clientBefore(mapToParent(Client()->geometry().topLeft()), Client()->size());
    if (bCaption)
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
    else
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (layout())
        layout()->activate();
    // The client area stays where it was on the screen; the frame grows or shrinks around it.
    const QMargins m = contentsMargins();
    const int top = Client()->geometry().top() > 0 ? Client()->geometry().top() : m.top();
    const int left = Client()->geometry().left() > 0 ? Client()->geometry().left() : m.left();
    const QSize outer = clientBefore.size() + QSize(left + m.right(), top + m.bottom());
    setGeometry(QRect(clientBefore.topLeft() - QPoint(left, top), outer));
    if (wasVisible)
        show();
    LayoutClient();
    if (m_pScrollBar && m_pCurrentView)
        m_pCurrentView->UpdateFrameScrollBar();
}

// --- Placement ---------------------------------------------------------------------------------

BOOL CMDIChild::SavePlacement()
{
    if (m_nWindowId == -1)
        return FALSE;
    const int type = GetWindowType();
    CMdiHost* host = CMdiHost::Get();
    if (type != WindowType::MessageWindow) {
        if (!IsStateLocked(m_Placement.byCaptionState))
            m_Placement.byCaptionState = HasCaption() ? kStateOn : kStateOff;
        if (HasCaption())
            SetCaptionVisible(false);
    }
    QRect rect = GetWindowRect();
    if (type != WindowType::MessageWindow && host) {
        if (!host->IsToolbarVisible())
            rect.translate(0, host->GetToolbarHeight());
        if (!host->HasMenu())
            rect.translate(0, ScreenMetrics::Get().cyMenu);
    }
    ToRecord(rect, m_Placement);
    if (!IsStateLocked(m_Placement.byTabState))
        m_Placement.byTabState = AreTabsVisible() ? kStateOn : kStateOff;
    m_strTitle = windowTitle();
    const int selected = GetSelectedTab();
    m_Placement.bySelectedTab = selected < 0 ? kNoSelectedTab : u8(selected);
    if (IsStateOn(m_Placement.byCaptionState) && type != WindowType::MessageWindow)
        SetCaptionVisible(true);
    return TRUE;
}

void CMDIChild::RestorePlacement(const void* data, std::size_t size)
{
    if (m_nWindowId == -1)
        return;
    if (data) {
        PLACEMENT_RECORD record;
        QString title;
        if (!kz::DecodePlacement(data, size, &record, &title))
            return;
        m_Placement = record;
        m_strTitle = title;
        ScalePlacement();
    }
    EnsureOnScreen();
    const int type = GetWindowType();
    CMdiHost* host = CMdiHost::Get();
    QRect rect = FromRecord(m_Placement);
    if (host)
        rect.moveTopLeft(host->ScreenToClient(rect.topLeft()));
    if (type != WindowType::MessageWindow && host) {
        if (!host->IsToolbarVisible())
            rect.translate(0, -host->GetToolbarHeight());
        if (!host->HasMenu())
            rect.translate(0, -ScreenMetrics::Get().cyMenu);
    }
    if (HasCaption())
        SetCaptionVisible(false);
    // The stored rectangle already holds the tab band: the strip is shown or hidden first, so
    // that showing it does not grow the restored frame a second time.
    ApplyTabState();
    ApplySizeLimits();
    setGeometry(rect);
    if (type == WindowType::MessageWindow)
        CPosition().Place(WindowType::MessageWindow);
    else
        SetCaptionVisible(IsStateOn(m_Placement.byCaptionState));
    if (m_Placement.byOrderLevel < kNoOrderLevel)
        gApp.UpdateWindowOrder(this, m_Placement.byOrderLevel);
    if (m_Placement.bySelectedTab != kNoSelectedTab)
        ActivateTab(m_Placement.bySelectedTab);
    setWindowTitle(m_strTitle);
}

void CMDIChild::ScalePlacement()
{
    const int type = GetWindowType();
    i32 rect[4] = {m_Placement.left, m_Placement.top, m_Placement.right, m_Placement.bottom};
    CUtilWindows util;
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
    const int cl = origin.x(), ct = origin.y(), cr = cl + client.width(), cb = ct + client.height();
    const PLACEMENT_RECORD& r = m_Placement;
    const bool outside = r.top >= cb || r.bottom <= ct || r.right <= cl || r.left >= cr;
    if (outside)
        ToRecord(GetDefaultRect(GetWindowType()), m_Placement);
}

QRect CMDIChild::GetDefaultRect(int type) const
{
    const ScreenMetrics& sm = ScreenMetrics::Get();
    const int W = sm.cxScreen, H = sm.cyScreen;
    const float X = gApp.m_fXFactor, Y = gApp.m_fYFactor;
    auto R = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); };
    auto T = [](float v) { return int(v); };
    CMdiHost* host = CMdiHost::Get();
    switch (type) {
    case WindowType::Logon:
        return host ? host->GetWindowRect().translated(-2, 70) : QRect();
    case WindowType::CMTicker: return R(0, 72, W, 95);
    case WindowType::ZORATicker: return R(0, 92, W, 115);
    case WindowType::MessageWindow: {
        if (!host)
            return QRect();
        const QRect c = host->GetClientRect();
        const QPoint o = host->ClientToScreen(QPoint(0, 0));
        return R(o.x() + c.left(), o.y() + c.height() - 36, o.x() + c.width(), o.y() + c.height());
    }
    case WindowType::MBP: return R(0, T(272 * Y), W - T(398 * X), T(272 * Y) + 203 + 5);
    case WindowType::IndexWindow: return R(578, 110, 800, 136);
    case WindowType::MarketWatch: {
        const int bottom = H - 31 + T(3 * Y);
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
    default: return QRect(0, 0, 0, 0);
    }
}

void CMDIChild::ApplyTabState()
{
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
    if (!rect().contains(p))
        return HTNOWHERE;
    const QRect c = Client()->geometry();
    if (c.contains(p))
        return HTCLIENT;
    const int grip = 6;
    const bool left = p.x() < c.left(), right = p.x() > c.right();
    const bool bottom = p.y() > c.bottom();
    const bool top = p.y() < std::min(c.top(), grip);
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
    if (e->button() == Qt::RightButton)
        return;   // a right double click on the frame is taken and ignored
    QMdiSubWindow::mouseDoubleClickEvent(e);
}

// --- Visibility, focus and order ---------------------------------------------------------------

u8 CMDIChild::SetFocusMode(u8 mode)
{
    const u8 previous = m_byFocusMode;
    m_byFocusMode = mode;
    return previous;
}

u8 CMDIChild::SetAndSaveFocusMode(u8 mode)
{
    const u8 previous = m_bySavedFocusMode;
    m_byFocusMode = mode;
    m_bySavedFocusMode = mode;
    return previous;
}

u8 CMDIChild::RestoreFocusMode()
{
    const u8 previous = m_byFocusMode;
    m_byFocusMode = m_bySavedFocusMode;
    return previous;
}

void CMDIChild::SetTaskVisible(int showCommand)
{
    const bool show = showCommand != SW_HIDE;
    if (gApp.m_bTrackActivation && !show && isHidden())
        return;
    const u8 state = m_Placement.byVisibleState;
    if (state == kStateOffLocked)
        return;
    if (state == kStateOnLocked && !show)
        return;
    if (show)
        m_byFocusMode = m_bySavedFocusMode;
    if (m_pCurrentView) {
        const int type = m_pCurrentView->GetWindowType();
        const int count = gApp.GetTaskCount(type);
        for (int i = 0; i < count; ++i) {
            CMDIChildView* view = ViewOf(gApp.GetTaskInfo(type, i));
            if (view && view->GetParentFrame() == this)
                gApp.SetTaskFree(type, i, !show);
        }
    }
    if (!show) {
        hide();
        return;
    }
    QMdiSubWindow::show();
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
    raise();
    if (m_pCurrentView)
        m_pCurrentView->SetRestoreFocus(0);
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
    if (m_nEditMode == 1)
        EndCaptionRename(FALSE);
}

void CMDIChild::focusInEvent(QFocusEvent* e)
{
    QMdiSubWindow::focusInEvent(e);
    if (m_pCurrentView && !m_pCurrentView->hasFocus())
        m_pCurrentView->setFocus(Qt::OtherFocusReason);
}

void CMDIChild::OnActivated()
{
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
    ApplyWindowOrder();
}

void CMDIChild::ApplyWindowOrder()
{
    QList<WNDZORDER> order;
    {
        auto lock = gApp.LockRegistry();
        order = gApp.m_WndZOrder;
    }
    // Frames kept at a higher level stay above this one.
    std::vector<QWidget*> above;
    for (const WNDZORDER& entry : order) {
        auto* frame = dynamic_cast<CMDIChild*>(entry.pFrame);
        if (frame == this || (frame && frame->m_Placement.byOrderLevel == m_Placement.byOrderLevel))
            break;
        if (frame && frame->isVisible())
            above.push_back(frame);
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        (*it)->raise();
}
