/*
 * Finds, focuses, closes and places the task windows registered in gApp. Lookups read the window
 * registry by type and index, or a copy of the frame z-order taken under the registry lock. Only
 * windows owned by the calling thread are used as objects; windows of worker threads are reached
 * through messages to their thread windows. Small helpers cover control notifications, dialog
 * items, list item data, opacity, cursors and rectangle arithmetic for window placement.
 */
#include "shell/CUtilWindows.h"

#include "session/CAppSession.h"
#include "controls/ControlNotify.h"
#include "controls/ListItemData.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "platform/KzMessageBox.h"
#include "shell/MdiHost.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QDialog>
#include <QMdiArea>

namespace {

CMDIChildView* ViewOf(const KzWindow* w)
{
    // Gives null when the window is not a CMDIChildView.
    return dynamic_cast<CMDIChildView*>(const_cast<KzWindow*>(w));
}

// Only windows of the calling thread are touched as objects; others are known by handle.
bool IsOwnLiveWindow(const TASK_INFO& info)
{
    return info.pWnd && info.hWnd && kz::IsWindow(info.hWnd) && info.dwThreadId == kz::GetCurrentThreadId();
}

// A dialog or a property sheet (or a page inside one) in a registry entry. Such windows of a
// worker are not its to destroy by registry index: their owner ends them itself.
bool IsDialogEntry(const TASK_INFO& info)
{
    if (!info.pWnd || !info.hWnd || !kz::IsWindow(info.hWnd))
        return false;
    auto* widget = dynamic_cast<QWidget*>(info.pWnd);
    return widget && (qobject_cast<QDialog*>(widget) || qobject_cast<QDialog*>(widget->window()));
}

CMDIChild* FrameOfHandle(HWND h)
{
    return CMDIChild::FromHandle(h);
}

// Copied under the lock, so callers walk it unlocked; they treat the end of the list as the
// topmost frame.
QList<HWND> FrameOrderCopy()
{
    auto lock = gApp.LockRegistry();
    return gApp.m_FrameZOrder;
}

} // namespace

// Scans every slot up to the type's limit, free slots included; -1 when the window is not
// registered.
int CUtilWindows::FindWindowIndex(int type, const KzWindow* window) const
{
    const int limit = gApp.GetTaskLimit(type);
    for (int i = 0; i < limit; ++i)
        if (gApp.GetTaskInfo(type, i).pWnd == window)
            return i;
    return -1;
}

CMDIChildView* CUtilWindows::GetTopWindowOfType(int type) const
{
    const QList<HWND> order = FrameOrderCopy();
    if (order.isEmpty()) {
        // Walks down from the last slot; slot 0 itself is not examined.
        u8 index = u8((gApp.GetTaskLimit(type) & 0xFF) - 1);
        // Example: with a task limit of 5, slots 4, 3, 2 and 1 are tried.
        while (index != 0) {
            const TASK_INFO info = gApp.GetTaskInfo(type, index);
            CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
            if (view && view->isVisible())
                return view;
            --index;
        }
        return nullptr;
    }
    // Walks from the topmost frame; the first visible frame of the type gives its current view.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        CMDIChild* frame = FrameOfHandle(*it);
        if (frame && frame->GetWindowType() == type && frame->isVisible())
            return frame->GetCurrentView();
    }
    return nullptr;
}

// Walking from the top, order-window frames and frames of type 21 are passed over. The first MBO,
// offline order, MBP or market inquiry frame gives its view. An invisible frame or any other type
// ends the search with null.
CMDIChildView* CUtilWindows::GetTopDepthWindow() const
{
    const QList<HWND> order = FrameOrderCopy();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        CMDIChild* frame = FrameOfHandle(*it);
        if (!frame || !frame->isVisible())
            return nullptr;
        switch (frame->GetWindowType()) {
        case WindowType::MBO: case WindowType::OfflineOrderWindow: case WindowType::MBP: case WindowType::MktInq:
            return frame->GetCurrentView();
        case WindowType::OrderWindow: case 21:
            continue;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

CMDIChildView* CUtilWindows::GetTopFrameView() const
{
    const QList<HWND> order = FrameOrderCopy();
    if (order.isEmpty())
        return nullptr;
    CMDIChild* frame = FrameOfHandle(order.last());
    // Only the topmost frame is considered, and only when it is visible with saved focus mode 1.
    if (!frame || !frame->isVisible() || frame->GetSavedFocusMode() != 1)
        return nullptr;
    return frame->GetCurrentView();
}

CMDIChildView* CUtilWindows::GetTopVisibleFrameView() const
{
    const QList<HWND> order = FrameOrderCopy();
    if (order.isEmpty())
        return nullptr;
    CMDIChild* frame = FrameOfHandle(order.last());
    return frame && frame->isVisible() ? frame->GetCurrentView() : nullptr;
}

CMDIChildView* CUtilWindows::GetFirstMarketWatch() const
{
    // Walks the registered count of market watches, taking the first visible one the calling
    // thread owns.
    const int count = gApp.GetTaskCount(WindowType::MarketWatch);
    for (int i = 0; i < count; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MarketWatch, i);
        CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

int CUtilWindows::FindMarketWatchById(int watchId) const
{
    // A market watch's watch id is the pane id it stands under in the pane list, kept as its
    // view id.
    const int count = gApp.GetTaskCount(WindowType::MarketWatch);
    for (int i = 0; i < count; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MarketWatch, i);
        CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
        if (view && view->property("watchId").toInt() == watchId)
            return i;
    }
    return -1;
}

int CUtilWindows::FindVisibleMarketWatch() const
{
    const int count = gApp.GetTaskCount(WindowType::MarketWatch);
    for (int i = 0; i < count; ++i) {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::MarketWatch, i);
        CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
        if (view && view->isVisible())
            return i;
    }
    return -1;
}

int CUtilWindows::IsValidWindow(const KzWindow* window) const
{
    // 1 only for a non-null window whose handle is still a live window.
    return window && window->GetSafeHwnd() && kz::IsWindow(window->GetSafeHwnd()) ? 1 : 0;
}

int CUtilWindows::FocusMarketWatch()
{
    // Only the market watch in slot 0 is considered.
    const TASK_INFO info = gApp.GetTaskInfo(WindowType::MarketWatch, 0);
    CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
    if (!view)
        return 0;
    CMDIChild* frame = view->GetParentFrame();
    // The frame's current view is preferred, so a split frame focuses its active pane.
    CMDIChildView* target = frame && frame->GetCurrentView() ? frame->GetCurrentView() : view;
    target->setFocus(Qt::OtherFocusReason);
    return 1;
}

void CUtilWindows::CloseWindowsOfType(int type)
{
    const int n = i16(gApp.GetTaskCount(type));
    // An unset slot-0 thread id falls back to the GUI thread's id.
    const DWORD guiThread = gApp.GetThreadIdOfSlot(0) ? gApp.GetThreadIdOfSlot(0) : kz::GuiThreadId();
    std::vector<CMDIChild*> destroyed;
    // Whether the type's first entry is a dialog decides for every worker-owned entry of it.
    const bool dialogs = n > 0 && IsDialogEntry(gApp.GetTaskInfo(type, 0));
    for (int i = 0; i < n; ++i) {
        TASK_INFO info = gApp.GetTaskInfo(type, i);
        // The worker's thread window gets the type and index. Nothing is sent when the type holds
        // dialogs, when the handle is gone, or when the thread has no slot above 0.
        if (info.dwThreadId != 0 && info.dwThreadId != guiThread) {
            // A worker's window is destroyed by its own thread.
            const int slot = gApp.GetThreadIndex(info.dwThreadId);
            if (!dialogs && info.hWnd && kz::IsWindow(info.hWnd) && slot > 0 && gApp.GetThreadWindow(slot))
                kz::SendMessage(gApp.GetThreadWindow(slot), WM_THREAD_DESTROY_WINDOW, WPARAM(type), LPARAM(i));
        } else if (CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr) {
            CMDIChild* frame = view->GetParentFrame();
            // Each frame is listed once, however many of its views are registered.
            if (frame && std::find(destroyed.begin(), destroyed.end(), frame) == destroyed.end())
                destroyed.push_back(frame);
        }
    }
    // Views that share a frame go with it, once.
    for (CMDIChild* frame : destroyed)
        frame->DestroyWindow();
    // Whatever is left of the type (dialogs, handlers that were gone) is cleared.
    auto lock = gApp.LockRegistry();
    // Every entry of the type is then emptied and its count set to 0, the worker-owned entries
    // included.
    if (type >= 0 && type < int(gApp.m_WindowRegistry.size())) {
        for (TASK_INFO& entry : gApp.m_WindowRegistry[std::size_t(type)]) {
            entry.pWnd = nullptr;
            entry.hWnd = nullptr;
            entry.bFree = 0;
        }
        gApp.m_nTaskCount[type] = 0;
    }
}

void CUtilWindows::ShowLogonWindow()
{
    const TASK_INFO info = gApp.GetTaskInfo(WindowType::Logon, 0);
    CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
    CMdiHost* host = CMdiHost::Get();
    if (!view || !view->GetParentFrame() || !host)
        return;
    const ScreenMetrics& sm = ScreenMetrics::Get();
    // A minimised host gives the full screen rectangle instead of its own.
    const QRect r = host->IsMinimized() ? QRect(0, 0, sm.cxScreen, sm.cyScreen) : host->GetWindowRect();
    CMDIChild* frame = view->GetParentFrame();
    frame->MoveWindowScreen(r);
    frame->show();
    view->setFocus(Qt::OtherFocusReason);
}

void CUtilWindows::SetWindowOpacity(QWidget* window, int alpha)
{
    if (!window)
        return;
    // Example: an alpha of 128 gives an opacity of about 0.502; values outside 0..255 are clamped
    // first.
    alpha = std::clamp(alpha, 0, 255);
    window->setWindowOpacity(double(alpha) / 255.0);
    window->update();
}

LRESULT CUtilWindows::SendNotify(CMDIChildView* view, UINT code, QWidget* sender)
{
    if (!view)
        return 0;
    // The notification goes to the view with control id 0 and the sender as its source.
    CTRLNOTIFYINFO info;
    info.hdr.hwndFrom = sender;
    info.hdr.code = code;
    return view->OnControlNotify(0, &info.hdr);
}

LRESULT CUtilWindows::SendEscapeNotify(CMDIChildView* view, QWidget* sender)
{
    return SendNotify(view, 27, sender);
}

CMDIChildView* CUtilWindows::NotifyTopView(UINT code, QWidget* sender)
{
    // Notifies only when the topmost frame is visible and in saved focus mode 1; returns that
    // view, or null.
    CMDIChildView* view = GetTopFrameView();
    if (view)
        SendNotify(view, code, sender);
    return view;
}

void CUtilWindows::EnableDlgItems(QWidget* dialog, int firstId, int lastId, bool enable)
{
    if (!dialog)
        return;
    // Children are matched by the id property within the inclusive range; children without the
    // property are left alone.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        const QVariant id = child->property(kDlgIdProperty);
        if (id.isValid() && id.toInt() >= firstId && id.toInt() <= lastId)
            child->setEnabled(enable);
    }
}

void CUtilWindows::FreeListItemData(int controlId, QWidget* parent)
{
    if (!parent)
        return;
    const QString name = QString::number(controlId);
    // A list matches by its id property, or, when it has none, by an object name equal to the
    // decimal id. Only the first matching list is emptied, from its last row to its first.
    for (QAbstractItemView* list : parent->findChildren<QAbstractItemView*>()) {
        const QVariant id = list->property(kDlgIdProperty);
        if (!(id.isValid() ? id.toInt() == controlId : list->objectName() == name))
            continue;
        QAbstractItemModel* model = list->model();
        if (!model)
            return;
        for (int row = model->rowCount() - 1; row >= 0; --row)
            delete ListItemData::Take(model, row);
        return;
    }
}

void CUtilWindows::SetCursorShape(int cursorShape)
{
    // Each call pushes a new cursor onto Qt's override stack, and each push needs its own
    // restoreOverrideCursor.
    QApplication::setOverrideCursor(QCursor(Qt::CursorShape(cursorShape)));
}

void CUtilWindows::Beep()
{
    QApplication::beep();
}

void CUtilWindows::ClearSessionArray()
{
    auto lock = gApp.LockRegistry();
    // Taken under the registry lock, like every other change to the z-order list.
    gApp.m_WndZOrder.clear();
}

int CUtilWindows::SaveTaskSettings(int mode, QStringList* failed)
{
    QStringList refused;
    const bool saves = mode == 1 || mode == 2 || mode == 4 || mode == 6;
    // Only modes 1, 2, 4 and 6 save. Type 0 and the ticker and index window types are skipped, as
    // are windows that the calling thread does not own.
    for (int type = 1; saves && type < kWindowTypeCount; ++type) {
        if (type == WindowType::CMTicker || type == WindowType::ZORATicker || type == WindowType::IndexWindow
            || type == WindowType::IndexGraph || type == WindowType::IndexDBHandler)
            continue;
        const int count = gApp.GetTaskCount(type);
        for (int i = 0; i < count; ++i) {
            const TASK_INFO info = gApp.GetTaskInfo(type, i);
            CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
            // The view receives its registry index; a false return is a refusal.
            if (!view || view->SaveSettings(i))
                continue;
            const char* name = view->GetViewClass() ? view->GetViewClass()->m_lpszClassName : "";
            const QString label = QStringLiteral("%1 (window type %2)").arg(QString::fromLatin1(name)).arg(type);
            refused.append(label);
            kz::shell::WriteLog(QStringLiteral("Settings of %1 could not be saved").arg(label));
        }
    }
    // All refusals are shown together in a single box; the return value is their count.
    if (!refused.isEmpty())
        kz::MessageBox(QStringLiteral("The settings of these windows could not be saved:\n%1").arg(refused.join('\n')),
                       QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
    if (failed)
        *failed = refused;
    return int(refused.size());
}

void CUtilWindows::PlaceAboveFirstWindow(int type, i32 rect[4]) const
{
    const TASK_INFO info = gApp.GetTaskInfo(type, 0);
    CMDIChildView* view = IsOwnLiveWindow(info) ? ViewOf(info.pWnd) : nullptr;
    if (!view || !view->GetParentFrame())
        return;
    // The rectangle is left, top, right, bottom. Example: top 100 and bottom 300 under a frame
    // whose top is 500 become 300..500.
    const int height = rect[3] - rect[1];
    rect[3] = view->GetParentFrame()->GetWindowRect().top();
    rect[1] = rect[3] - height;
}

void CUtilWindows::GetDefaultWindowRect(i32 rect[4]) const
{
    const int height = rect[3] - rect[1];
    // Example: with a screen height of 1080 and a height of 200, the bottom becomes 977 and the
    // top 777.
    rect[3] = ScreenMetrics::Get().cyScreen - 103;
    rect[1] = rect[3] - height;
}

int CUtilWindows::ScaleRectToScreen(i32 rect[4], float xFactor, float yFactor) const
{
    // An empty or inverted rectangle is left unchanged and gives 0.
    if (rect[2] <= rect[0] || rect[3] <= rect[1])
        return 0;
    // -1 leaves an axis alone and 0 uses the theme factor; only right and bottom are scaled, so
    // 800 with 1.25 becomes 1000.
    if (xFactor != -1.0f)
        rect[2] = i32(float(rect[2]) * (xFactor == 0.0f ? gApp.m_fThemeXFactor : xFactor));
    if (yFactor == -1.0f)
        return 1;
    // 1000 moves the top by the theme's y factor and keeps the height.
    if (yFactor == 1000.0f) {
        const i32 height = rect[3] - rect[1];
        rect[1] = i32(float(rect[1]) * gApp.m_fThemeYFactor);
        rect[3] = rect[1] + height;
    } else {
        rect[3] = i32(float(rect[3]) * (yFactor == 0.0f ? gApp.m_fThemeYFactor : yFactor));
    }
    return 1;
}

int CUtilWindows::ParseRectText(const QString& text, i32 rect[4]) const
{
    const QStringList parts = text.split(QLatin1Char(','));
    i32 values[4] = {0, 0, 0, 0};
    // Missing or non-numeric parts become 0 and extra parts are ignored: "10,20" gives 10,20,0,0
    // and returns 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        values[i] = ok ? v : 0;
    }
    for (int i = 0; i < 4; ++i)
        rect[i] = values[i];
    return rect[2] > rect[0] && rect[3] > rect[1] ? 1 : 0;
}

void CUtilWindows::RedrawChildFrame(CMDIChildView* view)
{
    if (!view || !view->GetParentFrame())
        return;
    CMDIChild* frame = view->GetParentFrame();
    const QRect r = frame->geometry();
    // Shrinking the geometry and then restoring it makes the frame lay out and repaint.
    frame->setGeometry(r.adjusted(1, 1, -1, -1));
    frame->setGeometry(r);
    frame->update();
}

void CUtilWindows::ModifyChildExStyle(QWidget* parent, QWidget* window, u32 exStyle)
{
    if (!window)
        return;
    // Bits are only added, never removed; a client edge wins over a static edge, and with neither
    // the frame style stays as it was.
    const u32 style = window->property(kExStyleProperty).toUInt() | exStyle;
    window->setProperty(kExStyleProperty, style);
    if (auto* frame = qobject_cast<QFrame*>(window)) {
        if (style & WS_EX_CLIENTEDGE) {
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            frame->setLineWidth(2);
        } else if (style & WS_EX_STATICEDGE) {
            frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            frame->setLineWidth(1);
        }
    }
    // A window's geometry is already in its parent's coordinates: the parent argument names
    // that parent and needs no mapping here.
    Q_UNUSED(parent);
    const QRect r = window->geometry();
    window->setGeometry(r.adjusted(1, 1, -1, -1));
    window->setGeometry(r);
    window->update();
}

int CUtilWindows::GetTopBarsHeight() const
{
    CMdiHost* host = CMdiHost::Get();
    const ScreenMetrics& sm = ScreenMetrics::Get();
    // With no host, the toolbar counts as 0.
    return (host ? host->GetToolbarHeight() : 0) + sm.cyMenu + sm.cyCaption + 1;
}
