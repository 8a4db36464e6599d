#pragma once
// One description of a key press for the views. Besides the key it says which Ctrl key is held
// (the right Ctrl key has commands of its own) and whether the key sits on the numeric keypad
// (the keypad Enter is not the main Enter). Built from a QKeyEvent in the GUI thread; tests fill
// one directly.
#include "KzTypes.h"

class QKeyEvent;

// Virtual-key codes that travel in notifications and key handlers.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_MINUS = 0xBD;

struct KzKeyDescription {
    int nVirtKey = 0;          // virtual-key code; letters and digits are their upper-case ASCII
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

// Virtual-key code of a Qt key (0 for keys without one).
int VirtualKeyFromQtKey(int qtKey);
