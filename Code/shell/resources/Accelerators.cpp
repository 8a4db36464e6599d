/*
 * Holds the two static key tables and AcceleratorTable, which returns a span over one of them by
 * table id. Each entry packs modifier bits and a key code into one int and pairs it with a command
 * id. The editing and logon keys are written once in a macro and spliced into both tables. Only
 * these two ids are served; the spans point into static arrays that live for the whole program.
 */
#include "Accelerators.h"
#include "core/CommandIds.h"

#include <Qt>

namespace {
// One-letter shorthands for the Qt modifier bits, ORed with a key code in the entries below, e.g.
// C | Qt::Key_C is Ctrl+C.
constexpr int C = Qt::CTRL;
constexpr int S = Qt::SHIFT;
constexpr int A = Qt::ALT;
// The keypad bit separates keypad keys, e.g. N | Qt::Key_Plus (keypad plus, BuyOrder) from the
// main keyboard's keys.
constexpr int N = Qt::KeypadModifier;

// Editing keys and the logon window's keys: in both tables.
#define KZ_EDIT_AND_LOGON_KEYS                                                                  \
    {C | Qt::Key_C, ID_EDIT_COPY}, {C | Qt::Key_Insert, ID_EDIT_COPY}, {C | Qt::Key_V, ID_EDIT_PASTE},               \
        {S | Qt::Key_Insert, ID_EDIT_PASTE}, {C | Qt::Key_X, ID_EDIT_CUT}, {S | Qt::Key_Delete, ID_EDIT_CUT},       \
        {C | Qt::Key_Z, ID_EDIT_UNDO}, {A | Qt::Key_Backspace, ID_EDIT_UNDO}, {A | Qt::Key_N, CommandId::LogonCancel},         \
        {A | Qt::Key_O, CommandId::LogonConfirm}, {A | Qt::Key_R, CommandId::LogonReport}, {A | Qt::Key_U, CommandId::LogonUpload},                 \
        {A | Qt::Key_X, CommandId::LogonExit}

// Logon table: the shared keys plus the few commands that work before a market is logged on;
// Alt+F1, Alt+F7 and Ctrl+Space also appear in the session table with the same ids.
constexpr AccelEntry kTable143[] = {
    KZ_EDIT_AND_LOGON_KEYS,
    {A | Qt::Key_P, CommandId::TickerAutomatic},
    {A | Qt::Key_F1, CommandId::Help},
    {A | Qt::Key_F7, CommandId::OnlineBackup},
    {C | Qt::Key_Space, CommandId::SysConfig},
};

// Session table: each key combination appears once, so a key maps to one command, while several
// keys may share a command (F1 and keypad plus both give BuyOrder).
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
    {N | Qt::Key_Slash, CommandId::ToggleMarketPrice},
    {N | Qt::Key_Asterisk, CommandId::ResetEntry},
    // Order actions.
    {Qt::Key_F1, CommandId::BuyOrder},
    {N | Qt::Key_Plus, CommandId::BuyOrder},
    {Qt::Key_F2, CommandId::SellOrder},
    {N | Qt::Key_Minus, CommandId::SellOrderKeypad},
    {S | Qt::Key_F2, CommandId::OrderModification},
    {S | Qt::Key_F1, CommandId::OrderCancellation},
    {S | Qt::Key_F3, CommandId::QuickOrderCancellation},
    {S | Qt::Key_F4, CommandId::TradeCancellation},
    {S | Qt::Key_F12, CommandId::OrderStatus},
    // Task windows.
    {Qt::Key_F9, CommandId::SnapQuote},
    {Qt::Key_F7, CommandId::ActivityLog},
    {Qt::Key_F6, CommandId::MarketByPrice},
    {Qt::Key_F11, CommandId::MarketInquiry},
    {Qt::Key_F3, CommandId::OutstandingOrders},
    {Qt::Key_F8, CommandId::PreviousTrades},
    // Single-instance windows and sheets.
    {S | Qt::Key_F7, CommandId::SecurityList},
    {A | Qt::Key_F7, CommandId::OnlineBackup},
    {C | Qt::Key_F, CommandId::OfflinePrint},
    {C | Qt::Key_O, CommandId::OnlinePrint},
    {C | S | Qt::Key_L, CommandId::UserBranchLimits},
    {S | Qt::Key_PageUp, CommandId::IndexGraph},
    {S | Qt::Key_F9, CommandId::OfflineOrderEntry},
    {S | Qt::Key_F10, CommandId::MarketMovement},
    {C | Qt::Key_S, CommandId::ActiveSecurityList},
    {C | Qt::Key_F4, CommandId::MultipleIndex},
    // Modal dialogs.
    {A | Qt::Key_F6, CommandId::NetPosition},
    {C | S | Qt::Key_O, CommandId::OrderLimits},
    {A | Qt::Key_F8, CommandId::TickerSelection},
    {C | S | Qt::Key_M, CommandId::ClientMaster},
    {C | Qt::Key_E, CommandId::OrderEntryDefault},
    {C | S | Qt::Key_D, CommandId::DebarredClientMaster},
    {C | Qt::Key_L, CommandId::AutoLockInterval},
    {C | S | Qt::Key_T, CommandId::ResetPassword},
    {C | S | Qt::Key_U, CommandId::UnlockUser},
    {C | S | Qt::Key_R, CommandId::ResetUserId},
    {C | Qt::Key_Space, CommandId::SysConfig},
    {A | Qt::Key_F1, CommandId::Help},
    // Passed on to the first market watch.
    {Qt::Key_F4, CommandId::MarketWatch},
    {S | Qt::Key_F8, CommandId::SecurityDescriptor},
    {A | Qt::Key_F5, CommandId::SortMarketWatch},
    // Windows shown, hidden or resized.
    {C | Qt::Key_I, CommandId::IndexWindow},
    {C | Qt::Key_W, CommandId::CMTicker},
    {C | Qt::Key_Q, CommandId::ZORATicker},
    {Qt::Key_F10, CommandId::MessageWindow},
    {C | Qt::Key_F10, CommandId::FullMessageWindow},
    {C | S | Qt::Key_F, CommandId::OnlineFilter},
    {S | Qt::Key_F, CommandId::OfflineFilter},
    {C | Qt::Key_M, CommandId::MenuBar},
    {C | Qt::Key_Tab, CommandId::FocusOutstandingOrders},
    // Flags and others.
    {C | Qt::Key_P, CommandId::DisableInquiry},
    {C | Qt::Key_N, CommandId::TradeNotification},
    {S | Qt::Key_L, CommandId::BackToLogon},
    {A | Qt::Key_F9, CommandId::NotAvailable},
    {A | Qt::Key_F11, CommandId::NotAvailable},
    {A | Qt::Key_F12, CommandId::NotAvailable},
    {A | Qt::Key_Space, CommandId::NotAvailable},
    {C | Qt::Key_T, CommandId::ToggleToolbar},
    // The frame's own.
    {C | Qt::Key_R, CommandId::ReportReprint},
    {A | Qt::Key_Q, CommandId::SUOQL},
};
#undef KZ_EDIT_AND_LOGON_KEYS
} // namespace

// Any id other than the two constants gives an empty span, so a caller iterating it binds no keys.
std::span<const AccelEntry> AcceleratorTable(int tableId)
{
    if (tableId == kAccelTableLogon)
        return kTable143;
    if (tableId == kAccelTableSession)
        return kTable128;
    return {};
}
