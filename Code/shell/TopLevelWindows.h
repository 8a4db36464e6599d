#pragma once
// The program's own top-level windows as the frame sees them, for what a window manager would
// otherwise do (and on a screen without one, nobody does): the keyboard goes back to the window
// and field a closed window was opened from, Alt+F4 closes the window in front (the frame's close
// asks to sign off), and on the way out every other window goes with the frame.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kz::shell {

class TopLevelWindows : public QObject {
public:
    // `closeFrame` is the frame's own close request (the system's close command).
    TopLevelWindows(QWidget* frame, std::function<void()> closeFrame);

    // Watches the whole application's events; the frame installs it once.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Every visible window other than the frame is hidden (the program's end then destroys it):
    // none is left on the screen to keep the program running.
    void HideAllButFrame();

    // Alt+F4 as the system's close command: the modal window in front, else the active one, is
    // closed; the frame's own close goes through `closeFrame`. True when the key was taken.
    bool CloseWindowInFront();

private:
    static bool IsOwnWindow(const QWidget* w);
    void ReturnFocus(const QPointer<QWidget>& closed, const QPointer<QWidget>& cameFrom);

    QPointer<QWidget> m_pFrame;
    std::function<void()> m_CloseFrame;
    // Per shown window, the field that had the keyboard when it came up.
    QHash<const QObject*, QPointer<QWidget>> m_CameFrom;
};

} // namespace kz::shell
