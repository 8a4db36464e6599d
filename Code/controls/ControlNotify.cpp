#include "controls/ControlNotify.h"

#include "platform/KzWindow.h"

#include <QMetaObject>
#include <memory>

namespace kz::controls {

LRESULT SendNotify(QWidget* target, WPARAM wParam, NMHDR* pHdr)
{
    if (!target || !pHdr)
        return 0;
    if (auto* owner = dynamic_cast<ControlOwner*>(target))
        return owner->OnControlNotify(wParam, pHdr);
    if (auto* w = dynamic_cast<KzWindow*>(target)) {
        if (w->GetSafeHwnd())
            return kz::SendMessage(w->GetSafeHwnd(), WM_NOTIFY, wParam, LPARAM(pHdr));
        return w->WindowProc(WM_NOTIFY, wParam, LPARAM(pHdr));
    }
    return 0;
}

namespace {
template <class Record>
void PostCopy(QWidget* target, WPARAM wParam, const Record& info)
{
    if (!target)
        return;
    // The copy travels with the queued call; the control's own record may change or vanish.
    auto copy = std::make_shared<Record>(info);
    QPointer<QWidget> guard(target);
    QMetaObject::invokeMethod(
        target,
        [guard, wParam, copy]() {
            if (guard)
                SendNotify(guard.data(), wParam, &copy->hdr);
        },
        Qt::QueuedConnection);
}
} // namespace

void PostNotify(QWidget* target, WPARAM wParam, const CTRLNOTIFYINFO& info) { PostCopy(target, wParam, info); }
void PostNotify(QWidget* target, WPARAM wParam, const GCNOTIFY& info) { PostCopy(target, wParam, info); }

void PostOwnerMessage(QWidget* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return;
    if (auto* w = dynamic_cast<KzWindow*>(target); w && w->GetSafeHwnd() && !dynamic_cast<MessageReceiver*>(target)) {
        kz::PostMessage(w->GetSafeHwnd(), message, wParam, lParam);
        return;
    }
    QPointer<QWidget> guard(target);
    QMetaObject::invokeMethod(
        target,
        [guard, message, wParam, lParam]() {
            if (auto* r = dynamic_cast<MessageReceiver*>(guard.data()))
                r->OnControlMessage(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

LRESULT SendOwnerMessage(QWidget* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    if (auto* r = dynamic_cast<MessageReceiver*>(target)) {
        r->OnControlMessage(message, wParam, lParam);
        return 0;
    }
    if (auto* w = dynamic_cast<KzWindow*>(target)) {
        if (w->GetSafeHwnd())
            return kz::SendMessage(w->GetSafeHwnd(), message, wParam, lParam);
        return w->WindowProc(message, wParam, lParam);
    }
    return 0;
}

int VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (mods & Qt::KeypadModifier) ? 0x60 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Asterisk: return (mods & Qt::KeypadModifier) ? 106 : 0;
    case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? 107 : 0xBB;
    case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? 109 : 0xBD;
    case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? 110 : 0xBE;
    case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? 111 : 0xBF;
    case Qt::Key_Comma: return 0xBC;
    default: return 0;
    }
}

std::uint32_t KeyFlags(bool autoRepeat, bool keyUp)
{
    std::uint32_t f = 1; // repeat count
    if (autoRepeat || keyUp)
        f |= 0x40000000u;
    if (keyUp)
        f |= 0x80000000u;
    return f;
}

std::uint32_t MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    std::uint32_t f = 0;
    if (buttons & Qt::LeftButton) f |= 0x1;
    if (buttons & Qt::RightButton) f |= 0x2;
    if (mods & Qt::ShiftModifier) f |= 0x4;
    if (mods & Qt::ControlModifier) f |= 0x8;
    if (buttons & Qt::MiddleButton) f |= 0x10;
    return f;
}

} // namespace kz::controls
