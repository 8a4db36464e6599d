// The one table of virtual-key codes: views, grid and edit fields read the same codes, so the
// keypad's digits and operators must come out the same wherever a key is turned into a code.
#include "platform/KzKeys.h"

#include <gtest/gtest.h>

#include <Qt>
#include <set>

namespace {

struct KeyCase {
    int qtKey;
    bool keypad;
    int vk;
};

TEST(KeyTable, QtKeysGiveTheirVirtualKeyCodes)
{
    const KeyCase cases[] = {
        // Letters and digits of the main keyboard are their ASCII.
        {Qt::Key_A, false, 'A'},
        {Qt::Key_Z, false, 'Z'},
        {Qt::Key_0, false, '0'},
        {Qt::Key_5, false, '5'},
        {Qt::Key_9, false, '9'},
        // The keypad's digits are VK_NUMPAD0..9, not the digits of the main keyboard.
        {Qt::Key_0, true, 0x60},
        {Qt::Key_1, true, 0x61},
        {Qt::Key_5, true, 0x65},
        {Qt::Key_9, true, 0x69},
        // Operators: the keypad's have their own codes ("/" and "*" are accelerator keys).
        {Qt::Key_Asterisk, true, 0x6A},
        {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_Minus, true, 0x6D},
        {Qt::Key_Period, true, 0x6E},
        {Qt::Key_Slash, true, 0x6F},
        {Qt::Key_Plus, false, 0xBB},
        {Qt::Key_Equal, false, 0xBB},
        {Qt::Key_Comma, false, 0xBC},
        {Qt::Key_Minus, false, 0xBD},
        {Qt::Key_Underscore, false, 0xBD},
        {Qt::Key_Period, false, 0xBE},
        {Qt::Key_Slash, false, 0xBF},
        {Qt::Key_Asterisk, false, 0},
        // Both Enter keys are Enter; the key's flags tell them apart.
        {Qt::Key_Return, false, 0x0D},
        {Qt::Key_Enter, true, 0x0D},
        // Keypad navigation (NumLock off) is the navigation keys' codes.
        {Qt::Key_Home, true, 0x24},
        {Qt::Key_PageUp, false, 0x21},
        {Qt::Key_PageDown, true, 0x22},
        {Qt::Key_End, false, 0x23},
        {Qt::Key_Up, false, 0x26},
        {Qt::Key_Down, true, 0x28},
        {Qt::Key_Delete, true, 0x2E},
        {Qt::Key_Backspace, false, 0x08},
        {Qt::Key_Tab, false, 0x09},
        {Qt::Key_Backtab, false, 0x09},
        {Qt::Key_Escape, false, 0x1B},
        {Qt::Key_Control, false, 0x11},
        {Qt::Key_F1, false, 0x70},
        {Qt::Key_F12, false, 0x7B},
        {Qt::Key_F24, false, 0x87},
        // Keys without a code, among them Qt codes that equal a virtual-key code.
        {Qt::Key_Exclam, false, 0},
        {Qt::Key_Dollar, false, 0},
        {Qt::Key_F25, false, 0},
        {Qt::Key_CapsLock, true, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(kz::VirtualKeyFromQtKey(c.qtKey, c.keypad), c.vk)
            << "Qt key 0x" << std::hex << c.qtKey << (c.keypad ? " on the keypad" : "");
}

TEST(KeyTable, EachKeyOnceAndKeypadCodesOnlyWhereTheKeypadHasItsOwn)
{
    std::set<int> seen;
    for (const kz::KeyMapEntry& e : kz::KeyTable()) {
        EXPECT_TRUE(seen.insert(e.qtKey).second) << "Qt key 0x" << std::hex << e.qtKey << " twice";
        // A keypad code differs from the main one only inside the keypad's own range.
        if (e.vkKeypad != e.vk)
            EXPECT_TRUE(e.vkKeypad >= VK_NUMPAD0 && e.vkKeypad <= VK_DIVIDE) << "Qt key 0x" << std::hex << e.qtKey;
    }
    // Ten digits, ten keypad digits, each keypad digit distinct from every main-keyboard code.
    std::set<int> mainCodes;
    for (const kz::KeyMapEntry& e : kz::KeyTable())
        mainCodes.insert(e.vk);
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(mainCodes.count(VK_NUMPAD0 + d), 0u);
}

} // namespace
