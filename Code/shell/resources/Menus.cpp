/*
 * Describes the main menu as static popup and entry arrays and turns them into a QMenuBar. Each
 * entry's text carries its own mnemonic ('&') and the key shown after a tab. BuildMainMenuBar
 * walks MainMenu() in order, adds one QMenu per popup and one QAction per entry, stores the
 * command id on the action and routes each trigger to the caller's onCommand. The shown key text
 * is display only, so it must be kept in line with the key tables by hand.
 */
#include "Menus.h"
#include "core/CommandIds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
// The shown Alt+F4 is text only: no key table entry produces Logout from it.
constexpr MenuEntry kMarket[] = {{CommandId::Logout, "Log&out\tAlt+F4"}};
constexpr MenuEntry kInquiry[] = {
    {CommandId::MarketByPrice, "Market By &Price \tF6"}, {CommandId::MarketInquiry, "Market &Inquiry\tF11"}, {CommandId::MarketWatch, "Market &Watch\tF4"}};
constexpr MenuEntry kTransaction[] = {
    {CommandId::BuyOrder, "&Buy Order Entry\tF1"},          {CommandId::SellOrder, "&Sell Order Entry\tF2"},
    {CommandId::OrderCancellation, "Order &Cancellation\tShift+F1"}, {CommandId::OrderModification, "Order &Modification \tShift+F2"},
    {CommandId::TradeCancellation, "&Trade Cancellation \tShift+F4"}, {CommandId::OutstandingOrders, "&Outstanding Orders\tF3"},
    {CommandId::PreviousTrades, "Pre&vious Trades\tF8"},          {CommandId::OrderStatus, "Ord&er Status\tShift+F12"},
    {CommandId::ActivityLog, "Activity &Log\tF7"},             {CommandId::SnapQuote, "Snap &Quote\tF9"},
    {CommandId::QuickOrderCancellation, "Q&uick Order Cancellation\tShift+F3"}};
constexpr MenuEntry kDialogs[] = {
    {CommandId::SecurityList, "&Security List\tShift+F7"},
    {CommandId::MultipleIndex, "&Multiple Index Data\tCtrl+F4"},
    {CommandId::IndexGraph, "&Index Graph\tShift+PgUp"},
    {CommandId::TickerSelection, "&Ticker Selection\tAlt+F8"},
    {CommandId::NetPosition, "Net &Position\tAlt+F6"},
    {CommandId::OfflineOrderEntry, "Offline Order Entr&y\tShift+F9"},
    {CommandId::MarketMovement, "Mar&ket Movement\tShift+F10"},
    {CommandId::OrderEntryDefault, "Order &Entry Default\tCtrl+E"},
    {CommandId::OfflinePrint, "O&ffLine Print\tCtrl+F"},
    {CommandId::OnlinePrint, "&Online Print\tCtrl+O"},
    {CommandId::ClientMaster, "Client M&aster\tCtrl+Shift+M"},
    {CommandId::ActiveSecurityList, "Acti&ve Security List\tCtrl+S"},
    {CommandId::OrderLimits, "Order Limits\tCtrl+Shift+O"},
    {CommandId::UserBranchLimits, "User/Branch Limits\tCtrl+Shift+L"},
    {CommandId::OnlineBackup, "Online Back&up \t Alt+F7"},
    {CommandId::ResetUserId, "Reset User ID\tCtrl+Shift+R"},
    {CommandId::DebarredClientMaster, "Debarred &Client Master\tCtrl+Shift+D"},
    {CommandId::SUOQL, "SUO&QL\tAlt+Q"},
    {CommandId::ResetPassword, "Reset Password\tCtrl+Shift+T"},
    {CommandId::UnlockUser, "Unlock User\tCtrl+Shift+U"}};
constexpr MenuEntry kMiscellaneous[] = {
    {CommandId::SecurityDescriptor, "Se&curity Descriptor\tShift+F8"}, {CommandId::SortMarketWatch, "So&rt Market Watch\tAlt+F5"},
    {CommandId::IndexWindow, "Inde&x Window\tCtrl+I"},          {CommandId::MessageWindow, "&Message Window\tF10"},
    {CommandId::FullMessageWindow, "&Full Message Window\tCtrl+F10"}, {CommandId::OnlineFilter, "Online Filter\tCtrl+Shift+F"},
    {CommandId::OfflineFilter, "&Offline Filter\tShift+F"}};
constexpr MenuEntry kReport[] = {{CommandId::ReportReprint, "&Report Reprint\tCtrl+R"}};
constexpr MenuEntry kTools[] = {
    {ID_VIEW_TOOLBAR, "&Toolbar\tCtrl+T"},       {CommandId::MenuBar, "&Menu Bar\tCtrl+M"},
    {CommandId::SysConfig, "&Sys Config\tCtrl+SpaceBar"}, {CommandId::AutoLockInterval, "&Auto-lock Interval\tCtrl+L"},
    {CommandId::CMTicker, "CM &Ticker\tCtrl+W"},     {CommandId::ZORATicker, "ZORA Tic&ker\tCtrl+Q"},
    {CommandId::DisableInquiry, "Disable Inquiry\tCtrl+P"}, {CommandId::TradeNotification, "Trade Notification\tCtrl+N"}};
constexpr MenuEntry kHelp[] = {{CommandId::About, "&About"}, {CommandId::Help, "&Help\tAlt+F1"}};

// Popups in menu-bar order; each entries span refers to one of the arrays above, which outlive
// every caller.
const MenuPopup kMenu143[] = {
    {"&Market", kMarket},   {"&Inquiry", kInquiry},         {"&Transaction", kTransaction},
    {"&Dialogs", kDialogs}, {"Mi&scellaneous", kMiscellaneous}, {"R&eport", kReport},
    {"Too&ls", kTools},     {"&Help", kHelp}};
} // namespace

// Returns a view over static storage, so it stays valid for the whole program.
std::span<const MenuPopup> MainMenu() { return kMenu143; }

QMenuBar* BuildMainMenuBar(QWidget* parent, std::function<void(int)> onCommand)
{
    auto* bar = new QMenuBar(parent);
    // The object name lets other code find this bar among the parent's children.
    bar->setObjectName(QStringLiteral("menu143"));
    for (const MenuPopup& popup : MainMenu()) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(popup.title));
        for (const MenuEntry& entry : popup.entries) {
            // The key text after the tab is shown only; the key tables produce the commands.
            QAction* action = menu->addAction(QString::fromLatin1(entry.text));
            const int id = entry.id;
            // The id on the action lets code that holds only the QAction find its command.
            action->setData(id);
            // The bar is the connection's context, so the connection ends when the bar is
            // destroyed; onCommand and the id are copied into the lambda, so nothing captured can
            // dangle.
            QObject::connect(action, &QAction::triggered, bar, [onCommand, id] {
                // An empty onCommand makes every entry do nothing when clicked.
                if (onCommand)
                    onCommand(id);
            });
        }
    }
    return bar;
}
