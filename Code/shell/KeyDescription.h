#pragma once
// One description of a key press for the views. Besides the key it says which Ctrl key is held
// (the right Ctrl key has commands of its own) and whether the key sits on the numeric keypad
// (the keypad Enter is not the main Enter). Built from a QKeyEvent in the GUI thread; tests fill
// one directly.
#include "platform/KzKeys.h"
#include "platform/KzTypes.h"

class QKeyEvent;

struct KzKeyDescription {
    int nVirtKey = 0;          // virtual-key code (KzKeys.h); the keypad's digits have their own
    bool bShift = false;
    bool bCtrl = false;
    bool bAlt = false;
    bool bRightCtrl = false;   // the Ctrl key held is the right one
    bool bKeypad = false;      // the key is on the numeric keypad
    bool bAutoRepeat = false;
    u32 nScanCode = 0;         // native scan code (X11 key code), 0 when unknown

    bool IsKeypadEnter() const { return nVirtKey == VK_RETURN && bKeypad; }
    bool IsMainEnter() const { return nVirtKey == VK_RETURN && !bKeypad; }

    // Describes a key press or release. A Ctrl key event also records which side was pressed,
    // so that later keys pressed while it is held know it.
    static KzKeyDescription FromKeyEvent(const QKeyEvent& event);
    // X11 key codes of the two Ctrl keys.
    static constexpr u32 kScanLeftCtrl = 37;
    static constexpr u32 kScanRightCtrl = 105;
    // Forgets the Ctrl side (tests, and focus changes that may swallow the release).
    static void ResetCtrlSide();
};
