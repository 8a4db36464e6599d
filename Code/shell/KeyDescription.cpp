/*
 * Builds key descriptions from Qt key events and remembers across events whether the Ctrl key
 * pressed last was the right one, so that later keys know which side is held.
 */
#include "shell/KeyDescription.h"

#include <QKeyEvent>

namespace {

// Only the GUI thread sees key events; the side of the last Ctrl press is kept until its release.
bool g_bRightCtrlDown = false;

} // namespace

KzKeyDescription KzKeyDescription::FromKeyEvent(const QKeyEvent& event)
{
    KzKeyDescription d;
    const Qt::KeyboardModifiers mods = event.modifiers();
    d.bShift = mods.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    d.bCtrl = mods.testFlag(Qt::ControlModifier);
    d.bAlt = mods.testFlag(Qt::AltModifier);
    d.bKeypad = mods.testFlag(Qt::KeypadModifier);
    d.nVirtKey = kz::VirtualKeyFromQtKey(event.key(), d.bKeypad);
    d.bAutoRepeat = event.isAutoRepeat();
    d.nScanCode = event.nativeScanCode();
    // A Ctrl press records its side by scan code (105 is right); a Ctrl release, on either side,
    // clears it. Other keys count as right Ctrl only while Ctrl is among their modifiers.
    if (event.key() == Qt::Key_Control) {
        if (event.type() == QEvent::KeyPress)
            g_bRightCtrlDown = d.nScanCode == kScanRightCtrl;
        else
            g_bRightCtrlDown = false;
        d.bRightCtrl = d.nScanCode == kScanRightCtrl;
    } else {
        d.bRightCtrl = d.bCtrl && g_bRightCtrlDown;
    }
    return d;
}

void KzKeyDescription::ResetCtrlSide()
{
    g_bRightCtrlDown = false;
}
