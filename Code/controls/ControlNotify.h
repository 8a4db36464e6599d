#pragma once
// How the program's controls report to the window that owns them.
//
// A control tells its owner about keys, clicks and focus with a notification record (the
// WM_NOTIFY convention: wParam = control id, the record starts with an NMHDR). Owners that want
// these reports derive from ControlOwner. A sent notification runs the owner's handler at once
// and returns its answer (the owner may veto); a posted one is delivered later from the event
// loop with a private copy of the record, so a second key or the control's destruction can never
// change what the owner reads.
#include "controls/ControlOwner.h"
#include "controls/MessageReceiver.h"
#include "platform/KzTypes.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <cstdint>

using COLORREF = std::uint32_t;

// Window styles the owners pass when they create controls.
inline constexpr UINT WS_VISIBLE = 0x10000000;
inline constexpr UINT WS_DISABLED = 0x08000000;
inline constexpr UINT WS_TABSTOP = 0x00010000;
inline constexpr UINT WS_BORDER = 0x00800000;
inline constexpr UINT WS_CHILD = 0x40000000;
// Extended styles.
inline constexpr UINT WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr UINT WS_EX_STATICEDGE = 0x00020000;

// Notification header. hwndFrom names the sending control; it may be gone by the time a posted
// copy arrives, so receivers compare it but never call through it blindly.
struct NMHDR {
    QWidget* hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    UINT code = 0;
};

// Record of the small controls (buttons, typed edits, statics).
struct CTRLNOTIFYINFO {
    NMHDR hdr;
    std::uint32_t value = 0;
    std::uint32_t tag = 0;
    struct {
        std::int32_t x = 0;
        std::int32_t y = 0;
    } point;
};

// Record of the grid control.
struct GCNOTIFY {
    NMHDR hdr;
    int row = 0;
    int column = 0;
    int value = 0;
    int value2 = 0;
};

namespace kz::controls {

// Synchronous delivery (WM_NOTIFY). A target that is a platform window gets it through its
// window procedure; otherwise through ControlOwner. 0 when the target is null or takes no
// notifications (the default answer of a window that does not handle WM_NOTIFY).
LRESULT SendNotify(QWidget* target, WPARAM wParam, NMHDR* pHdr);

// Queued delivery of a copy of the record. Dropped when the target is destroyed first.
void PostNotify(QWidget* target, WPARAM wParam, const CTRLNOTIFYINFO& info);
void PostNotify(QWidget* target, WPARAM wParam, const GCNOTIFY& info);

// Posted plain message to an owner (WM_USER+n with two parameters): see MessageReceiver.
void PostOwnerMessage(QWidget* target, UINT message, WPARAM wParam, LPARAM lParam);
// Sent plain message (runs at once); 0 when the target takes no such messages.
LRESULT SendOwnerMessage(QWidget* target, UINT message, WPARAM wParam, LPARAM lParam);

// Windows virtual-key code of a Qt key event (0 for keys without one).
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);
// Key flags in the form of a key message's lParam (repeat count 1, previous-state bit when the
// key repeats, transition bit for key up).
std::uint32_t KeyFlags(bool autoRepeat, bool keyUp);
// Mouse-key flags (MK_LBUTTON 1, MK_RBUTTON 2, MK_SHIFT 4, MK_CONTROL 8, MK_MBUTTON 0x10).
std::uint32_t MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

// Colours are kept as 0x00BBGGRR values, as the configuration and the owners pass them.
inline QColor ToQColor(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
inline COLORREF FromQColor(const QColor& q) { return COLORREF(q.red()) | (COLORREF(q.green()) << 8) | (COLORREF(q.blue()) << 16); }

} // namespace kz::controls
