/*
 * Keeps the program's own top-level windows in step through one application-wide event filter. A
 * Show records which field had the keyboard before the window came up. A Hide takes that record
 * and queues ReturnFocus. Destroy drops the record, so m_CameFrom never outlives its window.
 * Alt+F4 is caught in the same filter and handed to CloseWindowInFront, which either closes a
 * window or calls the frame's close callback.
 */
#include "shell/TopLevelWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace kz::shell {

TopLevelWindows::TopLevelWindows(QWidget* frame, std::function<void()> closeFrame)
    : QObject(frame), m_pFrame(frame), m_CloseFrame(std::move(closeFrame))
{
}

bool TopLevelWindows::IsOwnWindow(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    // Popups, tooltips, splash screens, the desktop and subwindows are not windows the person
    // switches to, so they neither record a field nor get focus back.
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    default:
        return true;
    }
}

bool TopLevelWindows::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad bit is masked off so only a plain Alt counts, and auto-repeat is ignored so a
        // held key does not close window after window; when CloseWindowInFront declines, the key
        // passes on.
        if (key->key() == Qt::Key_F4 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && !key->isAutoRepeat() &&
            watched->isWidgetType() && CloseWindowInFront())
            return true;
        break;
    }
    case QEvent::Show: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!IsOwnWindow(w) || w == m_pFrame)
            break;
        // The keyboard is still where the person was when the window comes up.
        QWidget* focus = QApplication::focusWidget();
        // No entry when the keyboard is already inside the window or nowhere; a second Show
        // replaces the earlier entry.
        if (focus && focus->window() != w)
            m_CameFrom.insert(w, focus);
        break;
    }
    case QEvent::Hide: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!IsOwnWindow(w) || w == m_pFrame)
            break;
        // take rather than value: a second Hide with no Show in between finds nothing and does not
        // move focus again.
        const QPointer<QWidget> cameFrom = m_CameFrom.take(w);
        if (cameFrom)
            // Once the hide has settled: the window system may have chosen a window itself.
            QTimer::singleShot(0, this, [this, closed = QPointer<QWidget>(w), cameFrom] { ReturnFocus(closed, cameFrom); });
        break;
    }
    case QEvent::Destroy:
        // Keys are raw pointers, so a freed window's entry must go before its address can be
        // reused by a new window.
        m_CameFrom.remove(watched);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TopLevelWindows::ReturnFocus(const QPointer<QWidget>& closed, const QPointer<QWidget>& cameFrom)
{
    // Nothing to do when the origin field is gone or hidden, or the closed window was shown again
    // before this queued call ran.
    if (!cameFrom || !cameFrom->isVisible() || (closed && closed->isVisible()))
        return;
    QWidget* window = cameFrom->window();
    // A box or another window that came up meanwhile keeps the keyboard.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible() && modal != window)
        return;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && active != window)
        return;
    if (active != window) {
        window->activateWindow();
        window->raise();
    }
    // The window's own field when it still has one the person can type in, else the one the
    // closed window was opened from.
    QWidget* own = window->focusWidget();
    if (!own || !own->isVisible() || !own->isEnabled())
        own = cameFrom;
    if (QApplication::focusWidget() != own)
        own->setFocus(Qt::ActiveWindowFocusReason);
}

bool TopLevelWindows::CloseWindowInFront()
{
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    if (!front && QApplication::focusWidget())
        front = QApplication::focusWidget()->window();
    if (!front || front == m_pFrame) {
        if (!m_CloseFrame)
            return false;
        m_CloseFrame();
        return true;
    }
    // close() lets the window refuse; the key still counts as taken.
    front->close();
    return true;
}

void TopLevelWindows::HideAllButFrame()
{
    // hide() sends no close event, so no window can refuse here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != m_pFrame && w->isVisible() && IsOwnWindow(w))
            w->hide();
}

} // namespace kz::shell
