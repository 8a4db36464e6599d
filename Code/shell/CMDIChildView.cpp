/*
 * Provides the base view that a frame shows in one of its tabs. It owns numbered control slots,
 * turns notifications, commands and keys into calls on virtual hooks, and passes tab requests to
 * its frame. Edits and buttons share one slot vector and statics use another. SetSlotCounts sizes
 * both and must run before any Create call, since those fill only an empty slot in range. A
 * control's slot number is also its id, which is how FindSlotOfControl and OnCommand map back to
 * slots.
 */
#include "shell/CMDIChildView.h"

#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "session/CUtilBlocks.h"
#include "core/NotifyCodes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// True only for ASCII digits and letters.
bool IsAlnumCode(UINT code)
{
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// Marks free (or not) every registry entry of `type` that holds `view`.
void SetEntriesFree(int type, const KzWindow* view, bool onlyWhenClear)
{
    const int count = gApp.GetTaskCount(type);
    for (int i = 0; i < count; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(type, i);
        if (info.pWnd != view)
            continue;
        // With onlyWhenClear, entries already free are skipped, so only entries still in use are
        // updated.
        if (onlyWhenClear && info.bFree)
            continue;
        gApp.SetTaskFree(type, i, true);
    }
}

} // namespace

// Strong focus lets the view take focus from Tab and from clicks.
CMDIChildView::CMDIChildView()
{
    setFocusPolicy(Qt::StrongFocus);
    m_crTabBk = QApplication::palette().color(QPalette::Button);
}

CMDIChildView::~CMDIChildView()
{
    // A view leaves the registry with its window; entries already removed are not found.
    if (m_nWindowType > 0)
        gApp.RemoveRegisteredWindow(m_nWindowType, this);
    // The view deletes the controls and statics in its slots itself and clears each slot.
    for (QWidget*& control : m_Controls) {
        delete control;
        control = nullptr;
    }
    for (CGStatic*& s : m_Statics) {
        delete s;
        s = nullptr;
    }
    if (GetSafeHwnd())
        KzWindow::DestroyWindow();
}

// Negative counts become zero. Three edits and two buttons give control slots 0 to 4, and statics
// are numbered separately. Every slot is reset to null, so call this before creating controls.
void CMDIChildView::SetSlotCounts(int edits, int buttons, int statics)
{
    m_nEditSlots = edits > 0 ? edits : 0;
    m_nButtonSlots = buttons > 0 ? buttons : 0;
    m_nStaticSlots = statics > 0 ? statics : 0;
    m_Controls.assign(std::size_t(m_nEditSlots + m_nButtonSlots), nullptr);
    m_Statics.assign(std::size_t(m_nStaticSlots), nullptr);
}

// --- The contract ------------------------------------------------------------------------------

BOOL CMDIChildView::SetCaption(const QString& text)
{
    // The base class always accepts; EndTabRename treats FALSE as a rejected title.
    m_strCaption = text;
    return TRUE;
}

int CMDIChildView::SetRestoreFocus(int value)
{
    // Sets the application-wide flag and returns the value given, not the old one.
    gApp.m_bRestoreFocus = value;
    return value;
}

// ApplyTaskState calls this when a hidden view's task is to be shown.
BOOL CMDIChildView::InitTask(int, LPARAM)
{
    show();
    return TRUE;
}

BOOL CMDIChildView::GetOrderRecord(ORDER_INIT_DATA*)
{
    return TRUE;
}

void CMDIChildView::GetDefaultPlacement()
{
    if (m_pFrame)
        m_pFrame->Placement().byVisibleState = kStateOffLocked;
}

void CMDIChildView::HideTask(int)
{
    ApplyTaskState();
    // The frame's current view stays visible inside its frame; other views are hidden.
    if (!m_pFrame || m_pFrame->GetCurrentView() != this)
        hide();
}

u16 CMDIChildView::GetSettingsBlock(void** block)
{
    if (block)
        *block = nullptr;
    return 0;
}

BOOL CMDIChildView::ApplyThemeState(const void*, std::size_t) { return FALSE; }

BOOL CMDIChildView::LoadSettings() { return TRUE; }
BOOL CMDIChildView::SaveSettings(int) { return TRUE; }
int CMDIChildView::GetWindowId() { return -1; }
void CMDIChildView::UpdateFrameScrollBar() {}

// Submit and Validate do nothing in this class.
void CMDIChildView::OnEnterKey(UINT, int)
{
    Submit();
}

void CMDIChildView::OnArrowKey(UINT controlId)
{
    Validate(controlId);
}

void CMDIChildView::OnControlKey(UINT, UINT, int) {}
void CMDIChildView::Submit() {}
void CMDIChildView::Validate(UINT) {}

// The control id is dropped; only the point reaches OnStaticClickAt.
void CMDIChildView::OnStaticClick(UINT, int x, int y)
{
    OnStaticClickAt(x, y);
}

void CMDIChildView::OnStaticClickAt(int, int) {}

// Without a frame, the state counts as plain off.
void CMDIChildView::CloseTask()
{
    const u8 state = m_pFrame ? m_pFrame->Placement().byVisibleState : u8(kStateOff);
    if (state != kStateOnLocked && isVisible()) {
        if (m_pFrame) {
            m_pFrame->SetTaskVisible(SW_HIDE);
            // Only with plain off and a focus mode other than 1, the last frame in the shared
            // z-order picks where focus goes, read under the registry lock. If that frame is
            // visible with focus mode 1, the top frame is flagged; an empty list sets the restore
            // flag instead.
            if (m_pFrame->GetFocusMode() != 1 && state == kStateOff) {
                HWND tail = nullptr;
                bool empty = true;
                {
                    auto lock = gApp.LockRegistry();
                    empty = gApp.m_FrameZOrder.isEmpty();
                    if (!empty)
                        tail = gApp.m_FrameZOrder.last();
                }
                if (!empty) {
                    CMDIChild* top = CMDIChild::FromHandle(tail);
                    if (top && top->GetFocusMode() == 1 && top->isVisible())
                        gApp.m_bFocusTopFrame = 1;
                } else {
                    gApp.m_bRestoreFocus = 1;
                }
            }
        }
        SetEntriesFree(m_nWindowType, this, false);
    } else if (!isVisible()) {
        SetEntriesFree(m_nWindowType, this, true);
    }
}

// --- Controls ----------------------------------------------------------------------------------

QWidget* CMDIChildView::GetControl(int n) const
{
    return n >= 0 && n < int(m_Controls.size()) ? m_Controls[std::size_t(n)] : nullptr;
}

CGStatic* CMDIChildView::GetStatic(int n) const
{
    return n >= 0 && n < int(m_Statics.size()) ? m_Statics[std::size_t(n)] : nullptr;
}

BOOL CMDIChildView::CreateButton(const QString& caption, UINT style, const QRect& rect, QWidget* parent, int n)
{
    // The slot must be in range and empty, and the slot number becomes the control id.
    if (n < 0 || n >= int(m_Controls.size()) || m_Controls[std::size_t(n)])
        return FALSE;
    CGButton* button = m_ControlFactory.CreateButton(caption, style, rect, parent ? parent : this, UINT(n));
    if (!button)
        return FALSE;
    // A click is the button's command (notification code 0).
    button->installEventFilter(this);
    // OnCommand turns this into OnEnterKey(n, 0).
    connect(button, &QPushButton::clicked, this, [this, n] { OnCommand(WPARAM(n), 0); });
    m_Controls[std::size_t(n)] = button;
    return TRUE;
}

BOOL CMDIChildView::CreateEdit(const QString& text, UINT style, const QRect& rect, QWidget* parent, int n,
                               UINT kindWord, UINT keyTag, int completion, int listSubKind)
{
    if (n < 0 || n >= int(m_Controls.size()) || m_Controls[std::size_t(n)])
        return FALSE;
    CGEdit* edit = m_ControlFactory.CreateEdit(text, style, rect, parent ? parent : this, UINT(n), kindWord, keyTag,
                                               completion, listSubKind);
    if (!edit)
        return FALSE;
    // Edits are black on white whatever the view's colours.
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    edit->setPalette(pal);
    // The view filters the control's keys to remember Shift for Tab.
    edit->installEventFilter(this);
    m_Controls[std::size_t(n)] = edit;
    return TRUE;
}

BOOL CMDIChildView::CreateStatic(const QString& text, UINT style, const QRect& rect, QWidget* parent, int fontIndex,
                                 COLORREF textColour, COLORREF bkColour, int n)
{
    if (n < 0 || n >= int(m_Statics.size()) || m_Statics[std::size_t(n)])
        return FALSE;
    CGStatic* s = m_ControlFactory.CreateStatic(text, style, rect, parent ? parent : this, fontIndex, textColour,
                                                bkColour, UINT(n));
    if (!s)
        return FALSE;
    m_Statics[std::size_t(n)] = s;
    return TRUE;
}

int CMDIChildView::AddEditListItem(int n, const QString& text, UINT id)
{
    // qobject_cast gives null for an empty slot or a button, so these helpers return -1 or 0, or
    // do nothing, unless the slot holds an edit.
    auto* edit = qobject_cast<CGEdit*>(GetControl(n));
    return edit ? edit->AddListItem(text, id) : -1;
}

void CMDIChildView::SetEditListOption(int n, int value)
{
    if (auto* edit = qobject_cast<CGEdit*>(GetControl(n)))
        edit->SetListOption(value);
}

void CMDIChildView::ClearEditList(int n)
{
    if (auto* edit = qobject_cast<CGEdit*>(GetControl(n)))
        edit->ClearList();
}

int CMDIChildView::CompleteEditFromList(int n, const QString& text, UINT id, int add)
{
    auto* edit = qobject_cast<CGEdit*>(GetControl(n));
    return edit ? edit->CompleteFromList(text, id, add) : 0;
}

// --- Frame and tabs ----------------------------------------------------------------------------

BOOL CMDIChildView::AddTab(BOOL bShow) { return m_pFrame ? m_pFrame->AddView(bShow) : FALSE; }
// Each forwarder returns FALSE, -1 or 0 when the view has no frame.
BOOL CMDIChildView::CanAddTab() const { return m_pFrame ? m_pFrame->CanAddTab() : FALSE; }
BOOL CMDIChildView::StartTabRename(int n) { return m_pFrame ? m_pFrame->StartTabRename(n) : FALSE; }
BOOL CMDIChildView::RemoveTab(int viewId, BOOL bDestroy) { return m_pFrame ? m_pFrame->RemoveTab(viewId, bDestroy) : FALSE; }
int CMDIChildView::GetContextTab() const { return m_pFrame ? m_pFrame->GetContextTab() : -1; }
int CMDIChildView::GetSelectedTab() const { return m_pFrame ? m_pFrame->GetSelectedTab() : -1; }
int CMDIChildView::GetTabViewId(int n) const { return m_pFrame ? m_pFrame->GetTabViewId(n) : -1; }
BOOL CMDIChildView::ShowTabs() { return m_pFrame ? m_pFrame->ShowTabs() : FALSE; }
BOOL CMDIChildView::HideTabs(BOOL bKeep) { return m_pFrame ? m_pFrame->HideTabs(bKeep) : FALSE; }
BOOL CMDIChildView::AreTabsVisible() const { return m_pFrame ? m_pFrame->AreTabsVisible() : FALSE; }
BOOL CMDIChildView::AreTabsShown() const { return m_pFrame ? m_pFrame->AreTabsShown() : FALSE; }
int CMDIChildView::StepTab(int direction, BOOL bWrap) { return m_pFrame ? m_pFrame->StepTab(direction, bWrap) : -1; }
int CMDIChildView::SetTabOption(int value) { return m_pFrame ? m_pFrame->SetTabOption(value) : 0; }
BOOL CMDIChildView::HasCaption() const { return m_pFrame ? m_pFrame->HasCaption() : FALSE; }

void CMDIChildView::ToggleFrameCaption(int)
{
    // Does nothing while the placement locks the caption off.
    if (!m_pFrame || m_pFrame->Placement().byCaptionState == kStateOffLocked)
        return;
    // The frame keeps its client area where it is on the screen while its caption comes or goes.
    m_pFrame->SetCaptionVisible(!m_pFrame->HasCaption());
}

void CMDIChildView::ApplyCaptionState()
{
    if (!m_pFrame)
        return;
    m_pFrame->SetCaptionVisible(IsStateOn(m_pFrame->Placement().byCaptionState));
}

void CMDIChildView::ApplyTaskState()
{
    if (!m_pFrame)
        return;
    // A hidden view is initialised before the frame shows the task.
    if (IsStateOn(m_pFrame->Placement().byVisibleState)) {
        if (!isVisible())
            InitTask(0, 0);
        m_pFrame->SetTaskVisible(SW_SHOW);
    } else {
        m_pFrame->SetTaskVisible(SW_HIDE);
    }
}

// --- Routing -----------------------------------------------------------------------------------

LRESULT CMDIChildView::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (!pHdr)
        return 0;
    // The header must start a full CTRLNOTIFYINFO, since value, point and tag are read from it.
    const auto* info = reinterpret_cast<const CTRLNOTIFYINFO*>(pHdr);
    const UINT code = pHdr->code;
    const UINT id = UINT(wParam);

    // Alphanumeric codes validate the control before the switch.
    if (IsAlnumCode(code))
        OnArrowKey(id);
    switch (code) {
    case VK_TAB:
        // Goes backwards when the last filtered key was Backtab or had Shift, or when Shift is
        // held now.
        MoveFocus(id, m_bLastKeyShift || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        break;
    case VK_RETURN:
        OnEnterKey(id, int(info->value));
        break;
    case VK_ESCAPE:
        if (!m_pFrame || m_pFrame->Placement().byVisibleState != kStateOnLocked)
            CloseTask();
        break;
    case VK_UP:
    case VK_DOWN:
        OnArrowKey(id);
        break;
    case CtrlNotify::StaticClick:
        OnStaticClick(info->value, info->point.x, info->point.y);
        break;
    default:
        break;
    }
    // A non-zero tag also passes the code to OnControlKey, after any case above.
    if (info->tag != 0)
        OnControlKey(id, code, int(info->value));
    return 0;
}

BOOL CMDIChildView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Only notification code 0 from an id below the control count is handled. The result is always
    // FALSE.
    if (HIWORD(wParam) == 0 && int(id) < GetControlCount())
        OnEnterKey(id, int(lParam));
    return FALSE;
}

void CMDIChildView::OnKeyDown(const KzKeyDescription& key)
{
    if (key.nVirtKey == VK_ESCAPE)
        CloseTask();
}

// When no edit or button has the id, the id itself is used as the slot, which matches the ids the
// Create calls assign.
int CMDIChildView::FindSlotOfControl(UINT controlId) const
{
    for (int i = 0; i < int(m_Controls.size()); ++i) {
        QWidget* w = m_Controls[std::size_t(i)];
        if (!w)
            continue;
        if (auto* edit = qobject_cast<CGEdit*>(w); edit && edit->GetDlgCtrlID() == controlId)
            return i;
        if (auto* button = qobject_cast<CGButton*>(w); button && button->GetDlgCtrlID() == controlId)
            return i;
    }
    return int(controlId);
}

bool CMDIChildView::IsEnabledControl(int slot) const
{
    QWidget* w = GetControl(slot);
    return w && w->isEnabled();
}

bool CMDIChildView::IsUsable(int slot) const
{
    QWidget* w = GetControl(slot);
    return w && w->isEnabled() && w->isVisible();
}

// Forward, the first usable slot after current is taken; otherwise the search wraps from slot 0 to
// current, taking any enabled control. Backward, the last usable slot before current is taken,
// then the search runs from the end down to current. With 4 slots and current 1, forward tries 2,
// 3, 0, 1.
void CMDIChildView::MoveFocus(UINT controlId, bool backwards)
{
    const int count = int(m_Controls.size());
    const int current = FindSlotOfControl(controlId);
    if (!backwards) {
        for (int i = current + 1; i < count; ++i)
            if (IsUsable(i)) {
                GetControl(i)->setFocus(Qt::TabFocusReason);
                return;
            }
        for (int i = 0; i <= current && i < count; ++i)
            if (IsEnabledControl(i)) {
                GetControl(i)->setFocus(Qt::TabFocusReason);
                return;
            }
        return;
    }
    for (int i = std::min(current, count) - 1; i >= 0; --i)
        if (IsUsable(i)) {
            GetControl(i)->setFocus(Qt::BacktabFocusReason);
            return;
        }
    for (int i = count - 1; i >= current && i >= 0; --i)
        if (IsUsable(i)) {
            GetControl(i)->setFocus(Qt::BacktabFocusReason);
            return;
        }
}

LRESULT CMDIChildView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_OPEN_TASK:
        return InitTask(int(wParam), lParam);
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

void CMDIChildView::keyPressEvent(QKeyEvent* e)
{
    // The base handler runs before OnKeyDown.
    QWidget::keyPressEvent(e);
    OnKeyDown(KzKeyDescription::FromKeyEvent(*e));
}

void CMDIChildView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Gaining focus clears the restore-focus flag.
    SetRestoreFocus(0);
    const int nSlots = GetControlCount();
    // With two or more slots, slot 0 gets focus. With three or more, focus then moves to the first
    // usable slot, so a hidden slot 0 hands focus to slot 1.
    if (nSlots >= 2 && GetControl(0))
        GetControl(0)->setFocus(Qt::OtherFocusReason);
    if (nSlots >= 3) {
        for (int i = 0; i < nSlots; ++i)
            if (IsUsable(i)) {
                GetControl(i)->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
}

void CMDIChildView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        SetRestoreFocus(0);
    QWidget::mousePressEvent(e);
}

void CMDIChildView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A right-button double-click shows or hides the frame's caption.
    if (e->button() == Qt::RightButton)
        ToggleFrameCaption(0);
    QWidget::mouseDoubleClickEvent(e);
}

bool CMDIChildView::eventFilter(QObject* watched, QEvent* event)
{
    // Records whether a key press was Backtab or had Shift. No event is consumed here.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        m_bLastKeyShift = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
    }
    return QWidget::eventFilter(watched, event);
}

void CMDIChildView::paintEvent(QPaintEvent*)
{
    // The background comes from the view's palette; the view itself draws nothing.
}
