#pragma once
// Virtual-key codes, and the one table that turns a Qt key into one. Views, the grid and the
// edit fields all speak these codes. The numeric keypad's digits and operators have codes of
// their own (its "/" and "*" are accelerator keys, its "+" and "-" the buy and sell keys); its
// Enter has the main Enter's code, and only the key's flags tell those two apart.
#include <span>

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
inline constexpr int VK_NUMPAD0 = 0x60;   // to VK_NUMPAD0 + 9
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;        // to VK_F1 + 23
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;     // the "/" key of the main keyboard

namespace kz {

// One Qt key: its code on the main keyboard, and its code when Qt reports it with the keypad
// modifier. 0 for a key without a code there.
struct KeyMapEntry {
    int qtKey;
    int vk;
    int vkKeypad;
};

// Every Qt key that has a virtual-key code, each once.
std::span<const KeyMapEntry> KeyTable();

// Virtual-key code of a Qt key (0 for keys without one); `keypad` is Qt's keypad modifier.
int VirtualKeyFromQtKey(int qtKey, bool keypad);

} // namespace kz
