#pragma once
// What the main frame shows around its windows: the caption with the logged-on users and the
// host clock, the toolbar with its button data, and the idle lock.
#include "platform/KzTypes.h"

#include <QString>
#include <functional>
#include <span>

class QDialog;
class QIcon;
class QToolBar;
class QWidget;
struct ToolbarLayout;

namespace Chrome {

inline constexpr u32 kUserButton = 0x40000000; // button data word: stays after a logon

// " [DEALER] " ... " [BR MGR] " for types 0 to 5, empty otherwise.
QString UserTypeText(int type);
// The logged-on users, starting with `lead` (" " painted, " - " as window text).
QString UserDetails(const QString& lead);
// The frame's window text: product name, users or version, then the host clock text.
QString CaptionText();

// The toolbar's items in order; 0 is a separator.
std::span<const int> ToolbarItems();
u32 ToolbarButtonData(int id);
QString ToolbarTooltip(int id);
// The button's 16 x 16 image: a rounded square in its group's colour with a one- or two-letter
// mark taken from its command's name (`label`).
QString ToolbarGlyph(int id, const QString& label);
QIcon ToolbarImage(int id, const QString& label);
// Builds the toolbar; each action carries its id (data) and data word (property "kzData").
QToolBar* CreateToolBar(QWidget* parent, std::function<void(int)> onCommand);
// After a logon: hides the buttons that are not user buttons, then applies the saved layout
// (negative ids hidden).
void ApplyLogonLayout(QToolBar* toolbar, const ToolbarLayout& layout);

// Activity kinds seen by the idle lock.
enum class InputKind { Key, MouseButton, MouseMove, Other };

// The idle lock: after the market's lock period without a key or a click the frame locks
// itself and runs the sign-off dialog.
class AutoLock {
public:
    // `runSignOff` runs the dialog modally; the lock is re-armed when it returns.
    explicit AutoLock(std::function<void()> runSignOff) : m_runSignOff(std::move(runSignOff)) {}
    // One event of the GUI thread at tick count `now` (milliseconds).
    void Check(InputKind kind, u32 now);
    // A session is in front, a market is logged on, no sign-off runs and the period is set.
    static bool IsArmed();
    static int Period();
    bool SignOffOpen() const { return m_bOpen; }
    u32 Deadline() const { return m_nDeadline; }

private:
    std::function<void()> m_runSignOff;
    u32 m_nDeadline = 0;
    bool m_bArmed = false;   // armed at the last check
    bool m_bOpen = false;
};

// The sign-off dialog's least form run by the idle lock: modal, titled "Sign Off", locked.
void RunSignOffDialog(QWidget* parent);

} // namespace Chrome
