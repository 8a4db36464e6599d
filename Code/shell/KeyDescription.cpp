#include "KeyDescription.h"

#include <QKeyEvent>

namespace {

// Only the GUI thread sees key events; the side of the last Ctrl press is kept until its release.
bool g_bRightCtrlDown = false;

} // namespace

int VirtualKeyFromQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    default: return 0;
    }
}

KzKeyDescription KzKeyDescription::FromKeyEvent(const QKeyEvent& event)
{
    KzKeyDescription d;
    const Qt::KeyboardModifiers mods = event.modifiers();
    d.nVirtKey = VirtualKeyFromQtKey(event.key());
    d.bShift = mods.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    d.bCtrl = mods.testFlag(Qt::ControlModifier);
    d.bAlt = mods.testFlag(Qt::AltModifier);
    d.bKeypad = mods.testFlag(Qt::KeypadModifier);
    d.bAutoRepeat = event.isAutoRepeat();
    d.nScanCode = event.nativeScanCode();
    if (event.key() == Qt::Key_Control) {
        if (event.type() == QEvent::KeyPress)
            g_bRightCtrlDown = d.nScanCode == kScanRightCtrl;
        else
            g_bRightCtrlDown = false;
        d.bRightCtrl = d.nScanCode == kScanRightCtrl;
    } else {
        d.bRightCtrl = d.bCtrl && g_bRightCtrlDown;
    }
    // The + and - of the keypad are the buy and sell keys, not text.
    if (d.bKeypad && event.key() == Qt::Key_Plus)
        d.nVirtKey = VK_ADD;
    if (d.bKeypad && event.key() == Qt::Key_Minus)
        d.nVirtKey = VK_SUBTRACT;
    return d;
}

void KzKeyDescription::ResetCtrlSide()
{
    g_bRightCtrlDown = false;
}
