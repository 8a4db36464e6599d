// The frame's strip of tabs (one view each, with an optional scroll bar beside it) and the
// in-place renaming of a tab or of the caption.
#include "shell/CMDIChild.h"

#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "core/WindowTypes.h"
#include "platform/KzMessageBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionTab>
#include <QTabBar>

namespace {

// The frame's tab strip: every tab drawn in its view's own colours.
class CFrameTabBar : public QTabBar {
public:
    explicit CFrameTabBar(QWidget* parent) : QTabBar(parent) {}

protected:
    // Each tab's data holds a pointer to its view, and that view's tab colours fill the rectangle
    // and colour the text. A tab with no view uses the palette's button colour and black text.
    // Text is cut to kMaxTabText and drawn with single ampersands, so a stored "A&&B" shows as
    // "A&B".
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
            // Vertical strips (RoundedEast) left-align the text with a 2-pixel margin on each
            // side; horizontal strips centre it and leave 3 pixels free at the bottom.
            if (shape() == QTabBar::RoundedEast)
                p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            else
                p.drawText(r.adjusted(0, 0, 0, -3), Qt::AlignCenter, text);
            // This painting replaces the base bar's own, so the selected tab is marked only by
            // this one-pixel black outline.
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
    // Enter and Esc never reach QLineEdit. The frame's edit mode picks the End call: 2 for a tab,
    // 1 for the caption. In any other mode the key is swallowed. If an End call rejects the text,
    // it puts focus back here and the editor stays open.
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

} // namespace

// --- Tabs --------------------------------------------------------------------------------------

QString CMDIChild::DoubleAmpersands(const QString& text)
{
    // Text that already holds a doubled ampersand is returned unchanged; otherwise every "&" is
    // doubled, so "A&B" becomes "A&&B" and "A&&B" stays as it is. Tabs store this doubled form,
    // and the paint code and the rename editor undo it.
    if (text.contains(QStringLiteral("&&")))
        return text;
    QString out = text;
    out.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return out;
}

// Builds the strip once; later calls return true at once. The strip starts hidden with one tab for
// the current view, and only ShowTabs makes it visible.
bool CMDIChild::CreateTabStrip()
{
    if (m_pTabStrip)
        return true;
    auto* strip = new CFrameTabBar(Client());
    strip->setObjectName(QStringLiteral("tabs%1").arg(IDC_FRAME_TABS));
    // The orientation is fixed here, which is why SetVerticalTabs has no effect once the strip
    // exists.
    strip->setShape(m_bVerticalTabs ? QTabBar::RoundedEast : QTabBar::RoundedSouth);
    strip->setDrawBase(false);
    strip->setExpanding(false);
    strip->setUsesScrollButtons(false);
    strip->setFocusPolicy(Qt::TabFocus);
    strip->installEventFilter(this);
    strip->hide();
    m_pTabStrip = strip;
    // InsertTab blocks the strip's signals, so adding the first tab does not run OnTabChanged.
    connect(strip, &QTabBar::currentChanged, this, &CMDIChild::OnTabChanged);

    QString text = m_pCurrentView ? m_pCurrentView->GetCaption() : QString();
    // Vertical tabs are numbered, and the view's caption is overwritten to match. Horizontal tabs
    // keep the caption, or use "View 1" when it is empty.
    if (m_bVerticalTabs) {
        text = QStringLiteral("1");
        if (m_pCurrentView)
            m_pCurrentView->SetCaption(text);
    } else if (text.isEmpty()) {
        text = QStringLiteral("View 1");
    }
    InsertTab(m_pCurrentView, text);

    // The scroll bar is made only when the frame asks for one, and only once.
    if (m_bHasScrollBar && !m_pScrollBar) {
        m_pScrollBar = new QScrollBar(Qt::Horizontal, Client());
        m_pScrollBar->setObjectName(QStringLiteral("scroll%1").arg(IDC_FRAME_SCROLLBAR));
        connect(m_pScrollBar, &QScrollBar::actionTriggered, this, &CMDIChild::OnScroll);
    }
    return true;
}

// Stores the view pointer as tab data, which GetTabView and the paint code read back. Signals are
// blocked because the first tab added to an empty bar becomes current, which would otherwise
// trigger OnTabChanged.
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

// Changes the setting only while no strip exists, turning any non-zero value into 1. The previous
// value is returned either way, so the result does not show whether the change took.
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

// Creates a view of the current view's class, with its palette, and gives it a tab. Fails with no
// strip or current view, when the window type's task count has reached its limit, or when creation
// or registration fails. A view that fails to register is deleted.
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
    // The id is one more than the largest id among the tabs, so ids 0, 1 and 3 give 4. A tab with
    // no view reports -1 and adds nothing.
    int nextId = 0;
    for (int i = 0; i < m_pTabStrip->count(); ++i)
        nextId = std::max(nextId, GetTabViewId(i) + 1);
    view->SetViewId(nextId);

    // The number counts the new tab, so with two tabs it is "3" on vertical strips, or "View 3"
    // when the caption is empty.
    const int number = m_pTabStrip->count() + 1;
    QString text = view->GetCaption();
    if (m_bVerticalTabs)
        text = QString::number(number);
    else if (text.isEmpty())
        text = QStringLiteral("View %1").arg(number);
    const int index = InsertTab(view, text);
    // The view keeps the plain text; the tab holds the doubled form.
    view->SetCaption(text);
    if (bShow) {
        {
            // Selecting with signals blocked and then calling ShowTab directly shows the view
            // once.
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

// Hides the previous view, then sizes, shows and focuses the selected tab's view and places the
// scroll bar for it. Nothing changes when no tab is selected or the tab has no view.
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

// The rename editor sits over the old tab's rectangle, so switching tabs discards the rename
// before the new view is shown.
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
    // Returns the index selected before the call.
    const int previous = m_pTabStrip->currentIndex();
    {
        QSignalBlocker block(m_pTabStrip);
        m_pTabStrip->setCurrentIndex(n);
    }
    ShowTab();
    return previous;
}

// Moves one tab left (-1) or right (1); any other direction returns -1. At an end the selection
// wraps when bWrap is set and otherwise stays put. With three tabs and tab 2 selected, +1 gives 0
// when wrapping and 2 when not.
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

// Fails when the placement locks tabs off. With a scroll bar the strip simply appears. Without
// one, the frame first grows by the band so the view keeps its size. The shown flag is set even
// when the strip was already visible.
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

// Fails when tabs are locked on. Without a scroll bar the frame shrinks by the band unless
// bKeepFrameSize is set.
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
    // The last tab can be removed while keeping its view, but it cannot be destroyed.
    if (m_pTabStrip->count() < 2 && bDestroy)
        return FALSE;
    // The sign is ignored, so -3 and 3 both find view 3's tab.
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
    // If the removed tab is selected, its left neighbour is shown first (tab 1 when removing tab
    // 0), so a live view stays current.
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
        // Keeps m_pCurrentView from pointing at the view about to be deleted.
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
    // Hit-tests each tab in global coordinates. A click outside every tab leaves tab 0 as the
    // context tab, which StartTabRename(-1) later uses.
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
        // The current view receives the notification with the strip's id as its control id.
        m_pCurrentView->OnControlNotify(IDC_FRAME_TABS, &info.hdr);
    }
}

// Posts WM_HSCROLL to the selected view, or to the current view when no tab is selected. The
// action goes in the low word and the slider position in the high word. Both are cut to 16 bits.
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
    // Fails when tabs are hidden or a tab rename is already open. An open caption rename is closed
    // first without keeping its text.
    if (!AreTabsVisible() || m_nEditMode == 2)
        return FALSE;
    if (m_nEditMode == 1)
        EndCaptionRename(FALSE);
    // -1 picks the tab last right-clicked, and -2 picks the selected tab.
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
    // A non-zero title limit replaces the default length, whether larger or smaller.
    if (m_Placement.byTitleLimit != 0)
        editor->setMaxLength(m_Placement.byTitleLimit);
    editor->setText(text);
    editor->selectAll();
    editor->show();
    editor->setFocus();
    m_pTitleEditor = editor;
    m_nEditMode = 2;
    // EndTabRename reads the edited tab back from here.
    m_nContextTab = n;
    return TRUE;
}

// Without bAccept the text is dropped. With it, the trimmed text must be non-empty, contain no
// comma, colon or semicolon, and be accepted by SetCaption. On any failure a message is shown, the
// editor keeps focus and FALSE is returned.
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

// An open tab rename is cancelled first. The editor covers the caption band: the full width, from
// the top down to the client area, with a height of zero or more.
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

// The caption is set exactly as typed, with no trimming or character checks.
BOOL CMDIChild::EndCaptionRename(BOOL bAccept)
{
    if (m_nEditMode != 1)
        return FALSE;
    if (bAccept && m_pTitleEditor)
        setWindowTitle(m_pTitleEditor->text());
    CancelTitleEdit();
    return TRUE;
}

// This can run inside the editor's own key handler, where deleting at once would destroy the
// object still handling the event, so deleteLater is used. hide() makes the editor vanish
// immediately.
void CMDIChild::CancelTitleEdit()
{
    if (m_pTitleEditor)
        m_pTitleEditor->deleteLater();
    if (m_pTitleEditor)
        m_pTitleEditor->hide();
    m_pTitleEditor = nullptr;
    m_nEditMode = 0;
}
