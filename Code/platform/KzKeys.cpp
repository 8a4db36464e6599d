#include "platform/KzKeys.h"

#include <Qt>
#include <array>

namespace kz {

namespace {

struct Named {
    Qt::Key key;
    int vk;
    int vkKeypad;
};

// Keys that keep their code on the keypad (NumLock off gives the navigation keys there).
constexpr Named kNamed[] = {
    {Qt::Key_Backspace, VK_BACK, VK_BACK},
    {Qt::Key_Tab, VK_TAB, VK_TAB},
    {Qt::Key_Backtab, VK_TAB, VK_TAB},
    {Qt::Key_Return, VK_RETURN, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT, VK_NEXT},
    {Qt::Key_End, VK_END, VK_END},
    {Qt::Key_Home, VK_HOME, VK_HOME},
    {Qt::Key_Left, VK_LEFT, VK_LEFT},
    {Qt::Key_Up, VK_UP, VK_UP},
    {Qt::Key_Right, VK_RIGHT, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE, VK_DELETE},
    // The operators: the keypad's have codes of their own. The main keyboard's "*" is a
    // shifted digit and has none.
    {Qt::Key_Asterisk, 0, VK_MULTIPLY},
    {Qt::Key_Plus, VK_OEM_PLUS, VK_ADD},
    {Qt::Key_Equal, VK_OEM_PLUS, VK_OEM_PLUS},
    {Qt::Key_Minus, VK_OEM_MINUS, VK_SUBTRACT},
    {Qt::Key_Underscore, VK_OEM_MINUS, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD, VK_DECIMAL},
    {Qt::Key_Slash, VK_OEM_2, VK_DIVIDE},
    {Qt::Key_Comma, VK_OEM_COMMA, VK_OEM_COMMA},
};

constexpr std::size_t kLetters = 26;
constexpr std::size_t kDigits = 10;
constexpr std::size_t kFunctionKeys = 24;
constexpr std::size_t kSize = kLetters + kDigits + kFunctionKeys + std::size(kNamed);

constexpr std::array<KeyMapEntry, kSize> MakeTable()
{
    std::array<KeyMapEntry, kSize> t{};
    std::size_t n = 0;
    // Letters are their upper-case ASCII, wherever they are typed.
    for (int i = 0; i < int(kLetters); ++i)
        t[n++] = {Qt::Key_A + i, 'A' + i, 'A' + i};
    // Digits are their ASCII on the main keyboard and VK_NUMPAD0..9 on the keypad.
    for (int i = 0; i < int(kDigits); ++i)
        t[n++] = {Qt::Key_0 + i, '0' + i, VK_NUMPAD0 + i};
    for (int i = 0; i < int(kFunctionKeys); ++i)
        t[n++] = {Qt::Key_F1 + i, VK_F1 + i, VK_F1 + i};
    for (const Named& k : kNamed)
        t[n++] = {int(k.key), k.vk, k.vkKeypad};
    return t;
}

constexpr std::array<KeyMapEntry, kSize> kTable = MakeTable();

} // namespace

std::span<const KeyMapEntry> KeyTable()
{
    return kTable;
}

int VirtualKeyFromQtKey(int qtKey, bool keypad)
{
    for (const KeyMapEntry& e : kTable)
        if (e.qtKey == qtKey)
            return keypad ? e.vkKeypad : e.vk;
    return 0;
}

} // namespace kz
