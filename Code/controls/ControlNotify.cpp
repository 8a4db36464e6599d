/*
 * Delivers control notifications and owner messages. A sent call goes straight to a ControlOwner
 * or MessageReceiver, or through a platform window's message path. A posted call is queued on the
 * Qt event loop and skipped if the target is destroyed first. The file also builds the key and
 * mouse flag words that owners read in message form.
 */
#include "controls/ControlNotify.h"
#include "platform/KzKeys.h"

#include "platform/KzWindow.h"

#include <QMetaObject>
#include <memory>

namespace kz::controls {

LRESULT SendNotify(QWidget* target, WPARAM wParam, NMHDR* pHdr)
{
    if (!target || !pHdr)
        return 0;
    // A ControlOwner is served before the platform window route, even when the target is both. A
    // window without a handle gets the message through its WindowProc directly.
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
    // A platform window with a handle gets a platform post, unless it is also a MessageReceiver.
    // Anything else is queued, and when it runs only a MessageReceiver takes it; other targets
    // never see the message.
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
    // A MessageReceiver's handler gives no result, so the answer is always 0 for it.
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
    return kz::VirtualKeyFromQtKey(key, mods.testFlag(Qt::KeypadModifier));
}

std::uint32_t KeyFlags(bool autoRepeat, bool keyUp)
{
    std::uint32_t f = 1; // repeat count
    // Examples: a key up gives 0xC0000001, a repeated key down 0x40000001, and a first key down 1.
    if (autoRepeat || keyUp)
        f |= 0x40000000u;
    if (keyUp)
        f |= 0x80000000u;
    return f;
}

std::uint32_t MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    std::uint32_t f = 0;
    // Example: the left button with Ctrl held gives 0x9.
    if (buttons & Qt::LeftButton) f |= 0x1;
    if (buttons & Qt::RightButton) f |= 0x2;
    if (mods & Qt::ShiftModifier) f |= 0x4;
    if (mods & Qt::ControlModifier) f |= 0x8;
    if (buttons & Qt::MiddleButton) f |= 0x10;
    return f;
}

} // namespace kz::controls
