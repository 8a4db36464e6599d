#include "Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
constexpr MenuEntry kMarket[] = {{32803, "Log&out\tAlt+F4"}};
constexpr MenuEntry kInquiry[] = {
    {7002, "Market By &Price \tF6"}, {7004, "Market &Inquiry\tF11"}, {7007, "Market &Watch\tF4"}};
constexpr MenuEntry kTransaction[] = {
    {7008, "&Buy Order Entry\tF1"},          {7009, "&Sell Order Entry\tF2"},
    {7011, "Order &Cancellation\tShift+F1"}, {7010, "Order &Modification \tShift+F2"},
    {32813, "&Trade Cancellation \tShift+F4"}, {7012, "&Outstanding Orders\tF3"},
    {7015, "Pre&vious Trades\tF8"},          {7013, "Ord&er Status\tShift+F12"},
    {7014, "Activity &Log\tF7"},             {7006, "Snap &Quote\tF9"},
    {32822, "Q&uick Order Cancellation\tShift+F3"}};
constexpr MenuEntry kDialogs[] = {
    {7019, "&Security List\tShift+F7"},
    {7021, "&Multiple Index Data\tCtrl+F4"},
    {32793, "&Index Graph\tShift+PgUp"},
    {32786, "&Ticker Selection\tAlt+F8"},
    {7016, "Net &Position\tAlt+F6"},
    {32817, "Offline Order Entr&y\tShift+F9"},
    {7003, "Mar&ket Movement\tShift+F10"},
    {32809, "Order &Entry Default\tCtrl+E"},
    {32815, "O&ffLine Print\tCtrl+F"},
    {32816, "&Online Print\tCtrl+O"},
    {32808, "Client M&aster\tCtrl+Shift+M"},
    {32819, "Acti&ve Security List\tCtrl+S"},
    {32834, "Order Limits\tCtrl+Shift+O"},
    {32835, "User/Branch Limits\tCtrl+Shift+L"},
    {7017, "Online Back&up \t Alt+F7"},
    {32848, "Reset User ID\tCtrl+Shift+R"},
    {32857, "Debarred &Client Master\tCtrl+Shift+D"},
    {32833, "SUO&QL\tAlt+Q"},
    {32872, "Reset Password\tCtrl+Shift+T"},
    {32880, "Unlock User\tCtrl+Shift+U"}};
constexpr MenuEntry kMiscellaneous[] = {
    {32805, "Se&curity Descriptor\tShift+F8"}, {32806, "So&rt Market Watch\tAlt+F5"},
    {32827, "Inde&x Window\tCtrl+I"},          {32791, "&Message Window\tF10"},
    {32787, "&Full Message Window\tCtrl+F10"}, {32790, "Online Filter\tCtrl+Shift+F"},
    {32836, "&Offline Filter\tShift+F"}};
constexpr MenuEntry kReport[] = {{32820, "&Report Reprint\tCtrl+R"}};
constexpr MenuEntry kTools[] = {
    {59392, "&Toolbar\tCtrl+T"},       {32780, "&Menu Bar\tCtrl+M"},
    {32771, "&Sys Config\tCtrl+SpaceBar"}, {32828, "&Auto-lock Interval\tCtrl+L"},
    {32781, "CM &Ticker\tCtrl+W"},     {32782, "ZORA Tic&ker\tCtrl+Q"},
    {32850, "Disable Inquiry\tCtrl+P"}, {32854, "Trade Notification\tCtrl+N"}};
constexpr MenuEntry kHelp[] = {{32798, "&About"}, {7026, "&Help\tAlt+F1"}};

const MenuPopup kMenu143[] = {
    {"&Market", kMarket},   {"&Inquiry", kInquiry},         {"&Transaction", kTransaction},
    {"&Dialogs", kDialogs}, {"Mi&scellaneous", kMiscellaneous}, {"R&eport", kReport},
    {"Too&ls", kTools},     {"&Help", kHelp}};
} // namespace

std::span<const MenuPopup> MainMenu() { return kMenu143; }

QMenuBar* BuildMainMenuBar(QWidget* parent, std::function<void(int)> onCommand)
{
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("menu143"));
    for (const MenuPopup& popup : MainMenu()) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(popup.title));
        for (const MenuEntry& entry : popup.entries) {
            // The key text after the tab is shown only; the key tables produce the commands.
            QAction* action = menu->addAction(QString::fromLatin1(entry.text));
            const int id = entry.id;
            action->setData(id);
            QObject::connect(action, &QAction::triggered, bar, [onCommand, id] {
                if (onCommand)
                    onCommand(id);
            });
        }
    }
    return bar;
}
