#include "Accelerators.h"

#include <Qt>

namespace {
constexpr int C = Qt::CTRL;
constexpr int S = Qt::SHIFT;
constexpr int A = Qt::ALT;
constexpr int N = Qt::KeypadModifier;

// Editing keys and the logon window's keys: in both tables.
#define KZ_EDIT_AND_LOGON_KEYS                                                                  \
    {C | Qt::Key_C, 57634}, {C | Qt::Key_Insert, 57634}, {C | Qt::Key_V, 57637},               \
        {S | Qt::Key_Insert, 57637}, {C | Qt::Key_X, 57635}, {S | Qt::Key_Delete, 57635},       \
        {C | Qt::Key_Z, 57643}, {A | Qt::Key_Backspace, 57643}, {A | Qt::Key_N, 32774},         \
        {A | Qt::Key_O, 32773}, {A | Qt::Key_R, 32776}, {A | Qt::Key_U, 32777},                 \
        {A | Qt::Key_X, 32775}

constexpr AccelEntry kTable143[] = {
    KZ_EDIT_AND_LOGON_KEYS,
    {A | Qt::Key_P, 32785},
    {A | Qt::Key_F1, 7026},
    {A | Qt::Key_F7, 7017},
    {C | Qt::Key_Space, 32771},
};

constexpr AccelEntry kTable128[] = {
    KZ_EDIT_AND_LOGON_KEYS,
    // Keys whose ids the windows that map them serve, or nothing serves.
    {C | S | Qt::Key_C, 32856},
    {Qt::Key_F12, 7018},
    {C | Qt::Key_F12, 32853},
    {A | Qt::Key_F3, 7020},
    {Qt::Key_F5, 7001},
    {C | Qt::Key_F8, 32823},
    {C | Qt::Key_PageUp, 7025},
    {C | A | S | Qt::Key_T, 32831},
    {N | Qt::Key_Slash, 32810},
    {N | Qt::Key_Asterisk, 32811},
    // Order actions.
    {Qt::Key_F1, 7008},
    {N | Qt::Key_Plus, 7008},
    {Qt::Key_F2, 7009},
    {N | Qt::Key_Minus, 32852},
    {S | Qt::Key_F2, 7010},
    {S | Qt::Key_F1, 7011},
    {S | Qt::Key_F3, 32822},
    {S | Qt::Key_F4, 32813},
    {S | Qt::Key_F12, 7013},
    // Task windows.
    {Qt::Key_F9, 7006},
    {Qt::Key_F7, 7014},
    {Qt::Key_F6, 7002},
    {Qt::Key_F11, 7004},
    {Qt::Key_F3, 7012},
    {Qt::Key_F8, 7015},
    // Single-instance windows and sheets.
    {S | Qt::Key_F7, 7019},
    {A | Qt::Key_F7, 7017},
    {C | Qt::Key_F, 32815},
    {C | Qt::Key_O, 32816},
    {C | S | Qt::Key_L, 32835},
    {S | Qt::Key_PageUp, 32793},
    {S | Qt::Key_F9, 32817},
    {S | Qt::Key_F10, 7003},
    {C | Qt::Key_S, 32819},
    {C | Qt::Key_F4, 7021},
    // Modal dialogs.
    {A | Qt::Key_F6, 7016},
    {C | S | Qt::Key_O, 32834},
    {A | Qt::Key_F8, 32786},
    {C | S | Qt::Key_M, 32808},
    {C | Qt::Key_E, 32809},
    {C | S | Qt::Key_D, 32857},
    {C | Qt::Key_L, 32828},
    {C | S | Qt::Key_T, 32872},
    {C | S | Qt::Key_U, 32880},
    {C | S | Qt::Key_R, 32848},
    {C | Qt::Key_Space, 32771},
    {A | Qt::Key_F1, 7026},
    // Passed on to the first market watch.
    {Qt::Key_F4, 7007},
    {S | Qt::Key_F8, 32805},
    {A | Qt::Key_F5, 32806},
    // Windows shown, hidden or resized.
    {C | Qt::Key_I, 32827},
    {C | Qt::Key_W, 32781},
    {C | Qt::Key_Q, 32782},
    {Qt::Key_F10, 32791},
    {C | Qt::Key_F10, 32787},
    {C | S | Qt::Key_F, 32790},
    {S | Qt::Key_F, 32836},
    {C | Qt::Key_M, 32780},
    {C | Qt::Key_Tab, 32841},
    // Flags and others.
    {C | Qt::Key_P, 32850},
    {C | Qt::Key_N, 32854},
    {S | Qt::Key_L, 32778},
    {A | Qt::Key_F9, 32843},
    {A | Qt::Key_F11, 32843},
    {A | Qt::Key_F12, 32843},
    {A | Qt::Key_Space, 32843},
    {C | Qt::Key_T, 32804},
    // The frame's own.
    {C | Qt::Key_R, 32820},
    {A | Qt::Key_Q, 32833},
};
#undef KZ_EDIT_AND_LOGON_KEYS
} // namespace

std::span<const AccelEntry> AcceleratorTable(int tableId)
{
    if (tableId == kAccelTableLogon)
        return kTable143;
    if (tableId == kAccelTableSession)
        return kTable128;
    return {};
}
