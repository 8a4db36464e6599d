/*
 * Tests for the command layer. They check the exact contents of the logon (143) and session (128)
 * key tables and the main menu. They check the rights table with fixed rights rows, the user-type
 * guards, handler registration by libraries, and the table of command ids. They also cover the
 * commands that open task windows, toggle the message windows and tickers, or forward to the first
 * market watch. The `Commands` fixture clears the switch-over and inquiry flags, loads fixed
 * rights rows for markets 0 and 1, and removes every handler it registered. Task windows created
 * on the `FrameTest` fixture record the `WM_OPEN_TASK` codes and `WM_COMMAND` ids they receive.
 */
#include "shell/CAppCommands.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtilBlocks.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "shell/resources/Accelerators.h"
#include "shell/resources/Menus.h"
#include "shell/CMainFrameChrome.h"
#include "FramesFixture.h"

#include <QAction>
#include <QKeySequence>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace kzt_commands_test {

namespace {

// Returns the first key combination of the sequence as one int (key plus modifiers), the form
// `AccelEntry::key` is compared against.
int Key(const char* text) { return QKeySequence(QString::fromLatin1(text))[0].toCombined(); }

// ---------------------------------------------------------------------------------------------
// Key tables and menu

TEST(AcceleratorTables, LogonTableHoldsExactlyItsSeventeenKeys)
{
    // A multimap because copy, paste, cut and undo each have two keys; the comparison covers ids,
    // keys and how many of each.
    const std::multimap<int, int> expected = {
        {ID_EDIT_COPY, Key("Ctrl+C")}, {ID_EDIT_COPY, Key("Ctrl+Ins")}, {ID_EDIT_PASTE, Key("Ctrl+V")}, {ID_EDIT_PASTE, Key("Shift+Ins")},
        {ID_EDIT_CUT, Key("Ctrl+X")}, {ID_EDIT_CUT, Key("Shift+Del")}, {ID_EDIT_UNDO, Key("Ctrl+Z")}, {ID_EDIT_UNDO, Key("Alt+Backspace")},
        {CommandId::LogonCancel, Key("Alt+N")},  {CommandId::LogonConfirm, Key("Alt+O")},     {CommandId::LogonReport, Key("Alt+R")},  {CommandId::LogonUpload, Key("Alt+U")},
        {CommandId::LogonExit, Key("Alt+X")},  {CommandId::TickerAutomatic, Key("Alt+P")},     {CommandId::Help, Key("Alt+F1")},  {CommandId::OnlineBackup, Key("Alt+F7")},
        {CommandId::SysConfig, Key("Ctrl+Space")}};
    // Table 143 must hold exactly these 17 entries.
    const auto table = AcceleratorTable(143);
    ASSERT_EQ(table.size(), 17u);
    std::multimap<int, int> actual;
    for (const AccelEntry& e : table)
        actual.emplace(e.id, e.key);
    EXPECT_EQ(actual, expected);
}

TEST(AcceleratorTables, SessionTableHasEightyThreeDistinctKeys)
{
    const auto table = AcceleratorTable(128);
    ASSERT_EQ(table.size(), 83u);
    std::set<int> keys;
    for (const AccelEntry& e : table)
        EXPECT_TRUE(keys.insert(e.key).second) << QKeySequence(e.key).toString().toStdString();
    // Every key of the logon table except Alt+P is also in force while logged on.
    for (const AccelEntry& e : AcceleratorTable(143)) {
        const bool inSession = std::any_of(table.begin(), table.end(),
                                           [&](const AccelEntry& s) { return s.key == e.key && s.id == e.id; });
        // Of the 17 logon keys, 16 are also in the session table with the same command; only
        // `TickerAutomatic` (Alt+P) is missing.
        EXPECT_EQ(inSession, e.id != CommandId::TickerAutomatic) << e.id;
    }
    // A table number that is not defined yields an empty table.
    EXPECT_TRUE(AcceleratorTable(7).empty());
}

TEST(AcceleratorTables, SessionKeysProduceTheirCommands)
{
    struct Row { const char* key; int id; };
    const Row rows[] = {
        {"F1", CommandId::BuyOrder}, {"Num++", CommandId::BuyOrder}, {"F2", CommandId::SellOrder}, {"Num+-", CommandId::SellOrderKeypad}, {"Shift+F2", CommandId::OrderModification}, {"Shift+F1", CommandId::OrderCancellation},
        {"Shift+F3", CommandId::QuickOrderCancellation}, {"Shift+F4", CommandId::TradeCancellation}, {"Shift+F12", CommandId::OrderStatus}, {"F9", CommandId::SnapQuote}, {"F7", CommandId::ActivityLog}, {"F6", CommandId::MarketByPrice},
        {"F11", CommandId::MarketInquiry}, {"Shift+F11", CommandId::AuctionInquiry}, {"F3", CommandId::OutstandingOrders}, {"F8", CommandId::PreviousTrades}, {"Shift+F7", CommandId::SecurityList}, {"Ctrl+F", CommandId::OfflinePrint}, {"Ctrl+O", CommandId::OnlinePrint},
        {"Ctrl+Shift+L", CommandId::UserBranchLimits}, {"Shift+PgUp", CommandId::IndexGraph}, {"Shift+F9", CommandId::OfflineOrderEntry}, {"Shift+F10", CommandId::MarketMovement}, {"Ctrl+S", CommandId::ActiveSecurityList},
        {"Ctrl+F4", CommandId::MultipleIndex}, {"Alt+F6", CommandId::NetPosition}, {"Ctrl+Shift+O", CommandId::OrderLimits}, {"Alt+F8", CommandId::TickerSelection}, {"Ctrl+Shift+M", CommandId::ClientMaster},
        {"Ctrl+E", CommandId::OrderEntryDefault}, {"Ctrl+Shift+D", CommandId::DebarredClientMaster}, {"Ctrl+L", CommandId::AutoLockInterval}, {"Ctrl+Shift+T", CommandId::ResetPassword},
        {"Ctrl+Shift+U", CommandId::UnlockUser}, {"Ctrl+Shift+R", CommandId::ResetUserId}, {"F4", CommandId::MarketWatch}, {"Shift+F8", CommandId::SecurityDescriptor}, {"Alt+F5", CommandId::SortMarketWatch},
        {"Ctrl+I", CommandId::IndexWindow}, {"Ctrl+W", CommandId::CMTicker}, {"Ctrl+Q", CommandId::ZORATicker}, {"F10", CommandId::MessageWindow}, {"Ctrl+F10", CommandId::FullMessageWindow},
        {"Ctrl+Shift+F", CommandId::OnlineFilter}, {"Shift+F", CommandId::OfflineFilter}, {"Ctrl+M", CommandId::MenuBar}, {"Ctrl+Tab", CommandId::FocusOutstandingOrders}, {"Ctrl+P", CommandId::DisableInquiry},
        {"Ctrl+N", CommandId::TradeNotification}, {"Shift+L", CommandId::BackToLogon}, {"Alt+F9", CommandId::NotAvailable}, {"Alt+F11", CommandId::NotAvailable}, {"Alt+F12", CommandId::NotAvailable},
        {"Alt+Space", CommandId::NotAvailable}, {"Ctrl+T", CommandId::ToggleToolbar}, {"Ctrl+R", CommandId::ReportReprint}, {"Alt+Q", CommandId::SUOQL}, {"Ctrl+Shift+C", 32856},
        {"F12", 7018}, {"Ctrl+F12", 32853}, {"Alt+F3", 7020}, {"F5", 7001}, {"Ctrl+F8", 32823},
        {"Ctrl+PgUp", 7025}, {"Alt+F7", CommandId::OnlineBackup}, {"Ctrl+Space", CommandId::SysConfig}, {"Alt+F1", CommandId::Help}, {"Ctrl+Alt+Shift+T", 32831}, {"Num+/", CommandId::ToggleMarketPrice}, {"Num+*", CommandId::ResetEntry},
    };
    const auto table = AcceleratorTable(128);
    for (const Row& row : rows) {
        const int key = Key(row.key);
        // Finds the entry by key alone, which is unique per the test above, and then compares its
        // command.
        auto it = std::find_if(table.begin(), table.end(), [&](const AccelEntry& e) { return e.key == key; });
        ASSERT_NE(it, table.end()) << row.key;
        EXPECT_EQ(it->id, row.id) << row.key;
    }
    // The 13 entries not listed are the 8 editing keys and 5 logon-window keys. Together with the
    // 3 logon keys already in the rows, they account for 16 of the logon table's 17 keys.
    EXPECT_EQ(std::size(rows) + 13, table.size()); // with the editing and logon-window keys
}

TEST(MainMenu, PopupsAndEntriesStandAsInTheResource)
{
    // Each popup's title and entries as the menu resource spells them, including the "&" mnemonics
    // and the shortcut after the tab.
    struct Popup { const char* title; std::vector<std::pair<int, const char*>> entries; };
    const Popup expected[] = {
        {"&Market", {{CommandId::Logout, "Log&out\tAlt+F4"}}},
        {"&Inquiry", {{CommandId::MarketByPrice, "Market By &Price \tF6"}, {CommandId::MarketInquiry, "Market &Inquiry\tF11"}, {CommandId::MarketWatch, "Market &Watch\tF4"}}},
        {"&Transaction",
         {{CommandId::BuyOrder, "&Buy Order Entry\tF1"}, {CommandId::SellOrder, "&Sell Order Entry\tF2"}, {CommandId::OrderCancellation, "Order &Cancellation\tShift+F1"},
          {CommandId::OrderModification, "Order &Modification \tShift+F2"}, {CommandId::TradeCancellation, "&Trade Cancellation \tShift+F4"},
          {CommandId::OutstandingOrders, "&Outstanding Orders\tF3"}, {CommandId::PreviousTrades, "Pre&vious Trades\tF8"}, {CommandId::OrderStatus, "Ord&er Status\tShift+F12"},
          {CommandId::ActivityLog, "Activity &Log\tF7"}, {CommandId::SnapQuote, "Snap &Quote\tF9"}, {CommandId::QuickOrderCancellation, "Q&uick Order Cancellation\tShift+F3"}}},
        {"&Dialogs",
         {{CommandId::SecurityList, "&Security List\tShift+F7"}, {CommandId::MultipleIndex, "&Multiple Index Data\tCtrl+F4"},
          {CommandId::IndexGraph, "&Index Graph\tShift+PgUp"}, {CommandId::TickerSelection, "&Ticker Selection\tAlt+F8"}, {CommandId::NetPosition, "Net &Position\tAlt+F6"},
          {CommandId::OfflineOrderEntry, "Offline Order Entr&y\tShift+F9"}, {CommandId::MarketMovement, "Mar&ket Movement\tShift+F10"},
          {CommandId::OrderEntryDefault, "Order &Entry Default\tCtrl+E"}, {CommandId::OfflinePrint, "O&ffLine Print\tCtrl+F"}, {CommandId::OnlinePrint, "&Online Print\tCtrl+O"},
          {CommandId::ClientMaster, "Client M&aster\tCtrl+Shift+M"}, {CommandId::ActiveSecurityList, "Acti&ve Security List\tCtrl+S"},
          {CommandId::OrderLimits, "Order Limits\tCtrl+Shift+O"}, {CommandId::UserBranchLimits, "User/Branch Limits\tCtrl+Shift+L"},
          {CommandId::OnlineBackup, "Online Back&up \t Alt+F7"}, {CommandId::ResetUserId, "Reset User ID\tCtrl+Shift+R"},
          {CommandId::DebarredClientMaster, "Debarred &Client Master\tCtrl+Shift+D"}, {CommandId::SUOQL, "SUO&QL\tAlt+Q"},
          {CommandId::ResetPassword, "Reset Password\tCtrl+Shift+T"}, {CommandId::UnlockUser, "Unlock User\tCtrl+Shift+U"}}},
        {"Mi&scellaneous",
         {{CommandId::SecurityDescriptor, "Se&curity Descriptor\tShift+F8"}, {CommandId::SortMarketWatch, "So&rt Market Watch\tAlt+F5"},
          {CommandId::IndexWindow, "Inde&x Window\tCtrl+I"}, {CommandId::MessageWindow, "&Message Window\tF10"}, {CommandId::FullMessageWindow, "&Full Message Window\tCtrl+F10"},
          {CommandId::OnlineFilter, "Online Filter\tCtrl+Shift+F"}, {CommandId::OfflineFilter, "&Offline Filter\tShift+F"}}},
        {"R&eport", {{CommandId::ReportReprint, "&Report Reprint\tCtrl+R"}}},
        {"Too&ls",
         {{ID_VIEW_TOOLBAR, "&Toolbar\tCtrl+T"}, {CommandId::MenuBar, "&Menu Bar\tCtrl+M"}, {CommandId::SysConfig, "&Sys Config\tCtrl+SpaceBar"},
          {CommandId::AutoLockInterval, "&Auto-lock Interval\tCtrl+L"}, {CommandId::CMTicker, "CM &Ticker\tCtrl+W"}, {CommandId::ZORATicker, "ZORA Tic&ker\tCtrl+Q"},
          {CommandId::DisableInquiry, "Disable Inquiry\tCtrl+P"}, {CommandId::TradeNotification, "Trade Notification\tCtrl+N"}}},
        {"&Help", {{CommandId::About, "&About"}, {CommandId::Help, "&Help\tAlt+F1"}}},
    };
    const auto menu = MainMenu();
    // Popups, and entries within each popup, are compared by position, so the order is part of the
    // check.
    ASSERT_EQ(menu.size(), std::size(expected));
    for (std::size_t p = 0; p < menu.size(); ++p) {
        EXPECT_STREQ(menu[p].title, expected[p].title);
        ASSERT_EQ(menu[p].entries.size(), expected[p].entries.size()) << expected[p].title;
        for (std::size_t e = 0; e < menu[p].entries.size(); ++e) {
            EXPECT_EQ(menu[p].entries[e].id, expected[p].entries[e].first);
            EXPECT_STREQ(menu[p].entries[e].text, expected[p].entries[e].second);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Rights and commands

const char* const kRestricted = "This functionality is not available since a user with restricted functionalities is "
                                "logged on in either market ! Logging out the restricted user will help.";

// Fixture for command tests: session flags reset, fixed rights rows loaded, and handlers
// registered through `Register` removed at teardown.
class Commands : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        g_bSwitchOver = 0;
        gApp.m_bDisablePrimary = 0;
        gApp.m_bTradeNotification = 0;
        // The rows the session services build for restricted users.
        const u32 cm[3] = {0x49E40000, 0x15411E24, 0};
        const u32 zora[3] = {0x49E40000, 0x15D21A20, 0};
        std::copy(cm, cm + 3, gApp.m_Rights[0]);
        std::copy(zora, zora + 3, gApp.m_Rights[1]);
    }
    void TearDown() override
    {
        // Handlers are removed before the base teardown, so no registration carries into the next
        // test.
        UnregisterAll();
        g_bSwitchOver = 0;
        gApp.m_bDisablePrimary = 0;
        gApp.m_bTradeNotification = 0;
        // The message window commands toggle these; the session reset keeps them.
        gApp.m_bMsgWndExpanded = 0;
        gApp.m_bFullMsgWndOpen = 0;
        gApp.m_bMsgDownloadInProgress = 0;
        FrameTest::TearDown();
    }
    // Logs a market on with a user type. It does not clear the other market; callers that need
    // that reset it themselves.
    static void LogOn(int market, int type)
    {
        gApp.m_MarketSession[market].m_bLoggedOn = 1;
        gApp.m_MarketSession[market].m_nUserType = type;
    }
    // A library's handler for `id`, counting its runs; removed when the test ends.
    int& Register(int id)
    {
        // `std::map` keeps element references valid across later inserts, so the returned counter
        // stays usable until the fixture is destroyed.
        int& runs = m_Runs[id];
        // The lambda captures the counter by reference, which is why it must live in the map
        // rather than on the caller's stack.
        EXPECT_TRUE(CAppCommands::SetCommandHandler(id, [&runs] { ++runs; })) << id;
        m_Registered.push_back(id);
        return runs;
    }
    kz::MessageBoxRecorder boxes;

private:
    std::map<int, int> m_Runs;
    std::vector<int> m_Registered;

protected:
    void UnregisterAll()
    {
        for (int id : m_Registered)
            CAppCommands::SetCommandHandler(id, {});
        m_Registered.clear();
    }
};

TEST_F(Commands, RightsFollowTheFirstRestrictedMarketsRow)
{
    // A type of -1 leaves that market logged off; 3 is the restricted type. `function` is the
    // number passed to `CheckUserRights`.
    struct Row { int cmType; int zoraType; int function; int allowed; };
    const Row rows[] = {
        {0, 0, 20, 1},    // nobody restricted: everything allowed
        {3, -1, 20, 0},   // CM restricted alone
        {3, -1, 46, 1},   // ZORA's row is not read for a CM user
        {-1, 3, 46, 0},   // ZORA restricted alone
        {-1, 3, 45, 1},
        {3, 3, 46, 1},    // both: the CM row decides, ZORA's refusal is not read
        {3, 3, 45, 0},    // both: CM's refusal counts
        {0, 3, 46, 0},    // CM user not restricted: ZORA's row decides
        {3, 3, 30, 1},
        {3, -1, 200, 1},  // numbers beyond the rows name no bit
        {3, -1, -1, 1},
        {3, -1, 89, 1},
    };
    for (const Row& row : rows) {
        // Both markets are reset for each row, so only that row's logons count.
        for (CMarketSession& m : gApp.m_MarketSession) {
            m.m_bLoggedOn = 0;
            m.m_nUserType = 0;
        }
        boxes.clear();
        if (row.cmType >= 0) LogOn(0, row.cmType);
        if (row.zoraType >= 0) LogOn(1, row.zoraType);
        EXPECT_EQ(CAppCommands::CheckUserRights(row.function), row.allowed) << row.function;
        if (row.allowed)
            EXPECT_TRUE(boxes.texts().empty());
        else
            EXPECT_EQ(boxes.texts(), std::vector<QString>{kRestricted});
    }
}

TEST_F(Commands, RestrictedUserRefusesCommandsBeforeAnythingOpens)
{
    // Market 0 restricted: every command tried below is refused by the rights table before its
    // handler runs or any window opens.
    LogOn(0, 3);
    // The rights of a registered command are the table's: its handler never runs.
    int& buys = Register(CommandId::BuyOrder);
    int& limits = Register(CommandId::OrderLimits);
    int& backups = Register(CommandId::OnlineBackup);
    for (int id : {CommandId::BuyOrder, CommandId::ActivityLog, CommandId::OutstandingOrders, CommandId::PreviousTrades, CommandId::OnlineBackup}) {
        boxes.clear();
        // `OnCommand` returns true when refusing, meaning the command was dealt with.
        EXPECT_TRUE(CAppCommands::OnCommand(id));
        EXPECT_EQ(boxes.texts(), std::vector<QString>{kRestricted}) << id;
    }
    // A refused activity log creates no task window.
    EXPECT_EQ(gApp.GetTaskCount(WindowType::ActivityLogInq), 0);
    EXPECT_EQ(buys, 0);
    EXPECT_EQ(backups, 0);
    // Order limits (function 52) is open to the capital market's restricted user, refused to
    // the lending market's.
    boxes.clear();
    // Market 0's restricted user may open order limits: the handler runs once and no box appears.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::OrderLimits));
    EXPECT_EQ(limits, 1);
    EXPECT_TRUE(boxes.texts().empty());
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
    // With only market 1 restricted, order limits is refused, and the count stays at 1.
    LogOn(1, 3);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::OrderLimits));
    EXPECT_EQ(limits, 1);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{kRestricted});
}

TEST_F(Commands, SUOQLRefusesOnlyTheLendingMarketsRestrictedUser)
{
    int& runs = Register(CommandId::SUOQL);
    // With market 1 logged off the command counts as disabled; it is handled and returns true, but
    // the handler does not run and no box appears.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::SUOQL)); // the lending market is not logged on: disabled
    EXPECT_EQ(runs, 0);
    // A restricted user on market 0 does not block SUOQL while market 1's user has type 0.
    LogOn(0, 3);
    LogOn(1, 0);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::SUOQL));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes.texts().empty());
    // Market 1's user restricted: refused with the box, and the handler does not run.
    LogOn(1, 3);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::SUOQL));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{kRestricted});
}

// Records the `wParam` of each `WM_OPEN_TASK` the view receives, then passes the message on to
// `CMDIChildView::WindowProc`.
class RecordingView : public CMDIChildView {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_OPEN_TASK)
            codes.push_back(static_cast<int>(wParam));
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
    std::vector<int> codes;
};

CMDIChildView* MakeRecordingView() { return new RecordingView; }

// The first press creates the activity-log window and sends it code 99. A second press while the
// window is visible reuses the same window and sends it another code.
TEST_F(Commands, ActivityLogCreatesItsWindowThenReusesIt)
{
    ScopedViewClass cls(WindowType::ActivityLogInq, "RecordingView", MakeRecordingView);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ActivityLog));
    ASSERT_EQ(gApp.GetTaskCount(WindowType::ActivityLogInq), 1);
    auto* view = dynamic_cast<RecordingView*>(ViewAt(WindowType::ActivityLogInq, 0));
    ASSERT_NE(view, nullptr);
    // The task code arrives as a posted message, so the test pumps events for up to 60000 ms until
    // it lands.
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 1; }, 60000));
    EXPECT_EQ(view->codes, std::vector<int>{99});
    // Second press: the window is in use and visible, so it is hidden, freed and told again.
    view->GetParentFrame()->show();
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ActivityLog));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::ActivityLogInq), 1);
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 2; }, 60000));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Commands, HiddenBusyWindowGivesTheOpeningError)
{
    ScopedViewClass cls(WindowType::OutstandingOrdersInq, "RecordingView", MakeRecordingView);
    CMDIChild* frame = MakeFrame(WindowType::OutstandingOrdersInq);
    ASSERT_NE(frame, nullptr);
    // Marks the task as busy; busy and hidden, the window cannot take the new task, so the error
    // box appears.
    gApp.SetTaskFree(WindowType::OutstandingOrdersInq, 0, false);
    frame->hide();
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::OutstandingOrders));
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"Error in Opening a new Task"});
    // Visible: the outstanding orders window is told its task directly.
    boxes.clear();
    frame->show();
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::OutstandingOrders));
    auto* view = dynamic_cast<RecordingView*>(ViewAt(WindowType::OutstandingOrdersInq, 0));
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 1; }, 60000));
    // The visible outstanding-orders window gets code 4 and stays visible.
    EXPECT_EQ(view->codes, std::vector<int>{4});
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(Commands, CommandsWithoutTheirHandlerDoNothingAndAreDisabled)
{
    // User type 4 on market 1 passes every user-type guard, so only missing handlers can disable a
    // command here.
    LogOn(1, 4); // a manager may use every guarded command
    // The shell alone: no library registered its handlers.
    int libraries = 0;
    for (const CAppCommands::Command& c : CAppCommands::Commands()) {
        // Only commands the application serves and that lack a built-in handler are the ones
        // libraries must register.
        if (c.handler || c.served != CAppCommands::Served::Application)
            continue;
        ++libraries;
        boxes.clear();
        // Such a command returns false, is disabled and shows no box.
        EXPECT_FALSE(CAppCommands::OnCommand(c.id)) << c.name;
        EXPECT_FALSE(CAppCommands::IsCommandEnabled(c.id)) << c.name;
        EXPECT_TRUE(boxes.texts().empty()) << c.name;
    }
    // More than 30 commands depend on library handlers.
    EXPECT_GT(libraries, 30);
    // Registered, the command is enabled and runs.
    int& runs = Register(CommandId::NetPosition);
    EXPECT_TRUE(CAppCommands::IsCommandEnabled(CommandId::NetPosition));
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::NetPosition));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes.texts().empty());
}

// Every id must appear once in the command table. Every id used by the menu, either key table or
// the toolbar must have an entry. Only four frame commands may appear nowhere else, and
// task-window commands carry no handler, owner or rights.
TEST(CommandTable, EveryIdOfTheMenuKeysAndToolbarHasExactlyOneEntry)
{
    std::set<int> ids;
    for (const CAppCommands::Command& c : CAppCommands::Commands())
        EXPECT_TRUE(ids.insert(c.id).second) << c.id << " " << c.name;
    std::set<int> carried;
    for (const MenuPopup& popup : MainMenu())
        for (const MenuEntry& entry : popup.entries)
            carried.insert(entry.id);
    for (int table : {kAccelTableLogon, kAccelTableSession})
        for (const AccelEntry& key : AcceleratorTable(table))
            carried.insert(key.id);
    // Zero items in the toolbar list are separators, not commands.
    for (int id : Chrome::ToolbarItems())
        if (id != 0)
            carried.insert(id);
    for (int id : carried)
        EXPECT_TRUE(ids.count(id)) << id << " has no entry";
    // Besides them, only the frame's own commands (look, customisation, print, back to logon).
    std::set<int> extra;
    // The ids in the table that no menu, key or toolbar uses.
    std::set_difference(ids.begin(), ids.end(), carried.begin(), carried.end(), std::inserter(extra, extra.end()));
    EXPECT_EQ(extra, (std::set<int>{CommandId::ToolbarLook, CommandId::ToolbarCustomize, CommandId::ReturnToLogon, ID_FILE_PRINT}));
    // A task window's key has no handler of the application.
    for (const CAppCommands::Command& c : CAppCommands::Commands())
        if (c.served == CAppCommands::Served::TaskWindow)
            EXPECT_TRUE(!c.handler && !c.owner && !c.rights) << c.name;
}

TEST(CommandTable, ASecondOwnerOrAnUnknownIdIsRefusedAndRecorded)
{
    kz::MessageBoxRecorder boxes;
    // The refusal record keeps growing across tests, so only the part added here is compared.
    const std::size_t before = CAppCommands::RefusedRegistrations().size();
    int first = 0, second = 0;
    ASSERT_TRUE(CAppCommands::SetCommandHandler(CommandId::ClientMaster, [&] { ++first; }));
    // A second registration for an id that already has a handler is refused; the first handler
    // stays in place.
    EXPECT_FALSE(CAppCommands::SetCommandHandler(CommandId::ClientMaster, [&] { ++second; }));
    EXPECT_FALSE(CAppCommands::SetCommandHandler(CommandId::Help, [&] { ++second; }));          // the shell's own
    EXPECT_FALSE(CAppCommands::SetCommandHandler(ID_EDIT_COPY, [&] { ++second; }));             // a task window's key
    EXPECT_FALSE(CAppCommands::SetCommandHandler(4711, [&] { ++second; }));                     // no such command
    // All four refusals are recorded in call order: a second owner, a shell command, a task-window
    // key, and an unknown id.
    EXPECT_EQ(std::vector<int>(CAppCommands::RefusedRegistrations().begin() + long(before), CAppCommands::RefusedRegistrations().end()),
              (std::vector<int>{CommandId::ClientMaster, CommandId::Help, ID_EDIT_COPY, 4711}));
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ClientMaster));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // Removed, the id may be registered again.
    CAppCommands::SetCommandHandler(CommandId::ClientMaster, {});
    EXPECT_FALSE(CAppCommands::HasCommandHandler(CommandId::ClientMaster));
    EXPECT_TRUE(CAppCommands::SetCommandHandler(CommandId::ClientMaster, [&] { ++second; }));
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ClientMaster));
    EXPECT_EQ(second, 1);
    CAppCommands::SetCommandHandler(CommandId::ClientMaster, {});
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Commands, NotAvailableKeysFlagsAndSwitchOver)
{
    // Not-available, both toggles of inquiry disabling, and the switch-over refusal each show a
    // box (four in total); trade notification shows none.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::NotAvailable));
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::DisableInquiry));
    EXPECT_EQ(gApp.m_bDisablePrimary, 1);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::DisableInquiry));
    EXPECT_EQ(gApp.m_bDisablePrimary, 0);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::TradeNotification));
    EXPECT_EQ(gApp.m_bTradeNotification, 1);
    // The switch-over is told before the rights are asked; the sheet does not open.
    int& sheets = Register(CommandId::NetPosition);
    // With the switch-over set, net position is refused with the switch-over text instead of the
    // rights text, even for restricted market 0.
    g_bSwitchOver = 1;
    LogOn(0, 3);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::NetPosition));
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{"Function not available!",
                                                  "Inquiry Window will be disabled on defaulting",
                                                  "Inquiry Window will be visible on defaulting",
                                                  "Net Position functionality is not available due to switchover to DR site"}));
    // 7001 has no handler registered in this test, so `OnCommand` returns false.
    EXPECT_FALSE(CAppCommands::OnCommand(7001)); // its owner did not register it here
}

TEST_F(Commands, UserTypeGuardsHoldForKeysToo)
{
    // `cm` and `zora` are the two markets' user types, and `zoraOn` is whether market 1 is logged
    // on. `allowed` is the expected result of both the guard and the enabled state.
    struct Row { int cm; int zora; bool zoraOn; int id; bool allowed; };
    const Row rows[] = {
        {0, 0, true, CommandId::UserBranchLimits, false}, {5, 0, false, CommandId::UserBranchLimits, true}, {0, 4, true, CommandId::ResetUserId, true},
        {0, 4, false, CommandId::ResetPassword, false}, {0, 4, true, CommandId::ResetPassword, true}, {0, 5, true, CommandId::ResetPassword, false},
        {0, 3, true, CommandId::UnlockUser, false},  {0, 4, false, CommandId::UnlockUser, true}, {0, 0, true, CommandId::UnlockUser, false},
        {0, 0, false, CommandId::SUOQL, false}, {0, 0, true, CommandId::SUOQL, true},
    };
    std::map<int, int*> runs;
    // Each id is registered once; a second `Register` for the same id would be refused. Pointers
    // keep the counters reachable by id.
    for (const Row& row : rows)
        if (!runs.count(row.id))
            runs[row.id] = &Register(row.id);
    for (const Row& row : rows) {
        // Market 0's logged-on flag is not touched, so only the user types and market 1's logon
        // decide.
        gApp.m_MarketSession[0].m_nUserType = row.cm;
        gApp.m_MarketSession[1].m_nUserType = row.zora;
        gApp.m_MarketSession[1].m_bLoggedOn = row.zoraOn;
        EXPECT_EQ(CAppCommands::IsCommandAllowed(row.id), row.allowed) << row.id;
        EXPECT_EQ(CAppCommands::IsCommandEnabled(row.id), row.allowed) << row.id;
        const int before = *runs[row.id];
        // A refused command still returns true, and, unlike a rights refusal, shows no box.
        EXPECT_TRUE(CAppCommands::OnCommand(row.id));
        EXPECT_EQ(*runs[row.id] - before, row.allowed ? 1 : 0) << row.id;
    }
    // User-type guards refuse silently: no box at all across the rows.
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Commands, MessageWindowResizesAndFullMessageWindowTakesItsPlace)
{
    ASSERT_NE(CAppFactory().CreateByType(WindowType::MessageWindow, TRUE), nullptr);
    ASSERT_NE(CAppFactory().CreateByType(WindowType::FullMessageWindow, TRUE), nullptr);
    CMDIChild* full = ViewAt(WindowType::FullMessageWindow, 0)->GetParentFrame();
    ASSERT_FALSE(full->isVisible());
    // While a message download is in progress, both commands change nothing: the height stays 36
    // and the full window stays hidden.
    gApp.m_bMsgDownloadInProgress = 1;
    CAppCommands::OnCommand(CommandId::MessageWindow);
    CAppCommands::OnCommand(CommandId::FullMessageWindow);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight, 36);
    EXPECT_FALSE(full->isVisible());
    gApp.m_bMsgDownloadInProgress = 0;

    CAppCommands::OnCommand(CommandId::MessageWindow);
    EXPECT_EQ(gApp.m_bMsgWndExpanded, 1);
    // Each F10 toggles the standard height between 36 and 196, starting from collapsed.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight, 196);
    CAppCommands::OnCommand(CommandId::MessageWindow);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight, 36);
    CAppCommands::OnCommand(CommandId::MessageWindow);
    ASSERT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight, 196);

    // The full message window collapses the expanded message window first.
    CAppCommands::OnCommand(CommandId::FullMessageWindow);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(gApp.m_bFullMsgWndOpen, 1);
    // Opening the full window collapses the message window to 36 but leaves `m_bMsgWndExpanded` at
    // 1.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight, 36);
    // While it is visible F10 changes nothing.
    CAppCommands::OnCommand(CommandId::MessageWindow);
    EXPECT_EQ(gApp.m_bMsgWndExpanded, 1);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MessageWindow, 0).nStdHeight, 36);
    EXPECT_TRUE(boxes.texts().empty());
}

// Records every `WM_COMMAND` and `WM_OPEN_TASK` with its `wParam`, then passes the message on to
// `CMDIChildView::WindowProc`.
class CommandView : public CMDIChildView {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND || message == WM_OPEN_TASK)
            seen.push_back({message, static_cast<int>(wParam)});
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, int>> seen;
};

CMDIChildView* MakeCommandView() { return new CommandView; }

TEST_F(Commands, MarketWatchKeysGoToTheFirstMarketWatch)
{
    // With no market watch open, the command has nothing to act on and shows no box.
    CAppCommands::OnCommand(CommandId::MarketWatch); // no market watch: nothing to act on
    EXPECT_TRUE(boxes.texts().empty());
    ScopedViewClass cls(WindowType::MarketWatch, "CommandView", MakeCommandView);
    ASSERT_NE(MakeFrame(WindowType::MarketWatch), nullptr);
    auto* view = dynamic_cast<CommandView*>(ViewAt(WindowType::MarketWatch, 0));
    ASSERT_NE(view, nullptr);
    for (int id : {CommandId::MarketWatch, CommandId::SecurityDescriptor, CommandId::SortMarketWatch})
        CAppCommands::OnCommand(id);
    // All three commands arrive as `WM_COMMAND` with their own ids, in order; none opens a task.
    EXPECT_EQ(view->seen, (std::vector<std::pair<UINT, int>>{{WM_COMMAND, CommandId::MarketWatch}, {WM_COMMAND, CommandId::SecurityDescriptor}, {WM_COMMAND, CommandId::SortMarketWatch}}));
}

TEST_F(Commands, OfflineFilterShowsTheFullMessageWindowFirst)
{
    CAppCommands::OnCommand(CommandId::OfflineFilter); // no full message window: nothing
    EXPECT_TRUE(boxes.texts().empty());
    ASSERT_NE(CAppFactory().CreateByType(WindowType::MessageWindow, TRUE), nullptr);
    ASSERT_NE(CAppFactory().CreateByType(WindowType::FullMessageWindow, TRUE), nullptr);
    CMDIChild* full = ViewAt(WindowType::FullMessageWindow, 0)->GetParentFrame();
    ASSERT_FALSE(full->isVisible());
    // The command shows the hidden full message window and sets `m_bFullMsgWndOpen`.
    CAppCommands::OnCommand(CommandId::OfflineFilter);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(gApp.m_bFullMsgWndOpen, 1);
    CAppCommands::OnCommand(CommandId::OfflineFilter); // already shown: stays
    EXPECT_TRUE(full->isVisible());
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Commands, IndexWindowToggles)
{
    CMDIChild* frame = MakeFrame(WindowType::IndexWindow);
    ASSERT_NE(frame, nullptr);
    frame->show();
    // Each press flips the window's visibility.
    CAppCommands::OnCommand(CommandId::IndexWindow);
    EXPECT_FALSE(frame->isVisible());
    CAppCommands::OnCommand(CommandId::IndexWindow);
    EXPECT_TRUE(frame->isVisible());
}

// The two tickers dock one below the other, overlapping by 3 pixels; each keeps its height.
TEST_F(Commands, TickersHideAndShowDockingTheLendingMarketsBelowTheCapitalMarkets)
{
    // The capital market's ticker spans y 40 to 70; the lending market's starts at 67, which is 40
    // + 30 − 3, the 3-pixel overlap.
    CMDIChild* cm = MakeFrame(WindowType::CMTicker, WS_CHILD | WS_VISIBLE, QRect(0, 40, 900, 30));
    CMDIChild* zora = MakeFrame(WindowType::ZORATicker, WS_CHILD | WS_VISIBLE, QRect(0, 67, 900, 25));
    ASSERT_TRUE(cm && zora);
    // The geometry is set again after creation, so the positions are exactly those the checks
    // assume.
    cm->setGeometry(0, 40, 900, 30);
    zora->setGeometry(0, 67, 900, 25);
    cm->show();
    zora->show();
    // The commands act on `byVisibleState`, so it is set to match the shown windows.
    cm->Placement().byVisibleState = kStateOn;
    zora->Placement().byVisibleState = kStateOn;

    // The capital market's ticker goes: the other one moves up into its place.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::CMTicker));
    EXPECT_TRUE(cm->isHidden());
    EXPECT_EQ(cm->Placement().byVisibleState, kStateOff);
    // The other ticker moves up to y 40 and keeps its height of 25.
    EXPECT_EQ(zora->geometry(), QRect(0, 40, 900, 25));

    // It comes back: the other one goes below it, 3 pixels over its bottom.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::CMTicker));
    EXPECT_FALSE(cm->isHidden());
    EXPECT_EQ(cm->Placement().byVisibleState, kStateOn);
    // Shown again, the capital ticker keeps 40..70, and the lending ticker goes back to 67.
    EXPECT_EQ(zora->geometry(), QRect(0, 67, 900, 25));

    // The lending market's ticker goes and comes back; the capital market's stays where it is.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ZORATicker));
    EXPECT_TRUE(zora->isHidden());
    EXPECT_EQ(zora->Placement().byVisibleState, kStateOff);
    // Moving it away first proves that showing it again docks it back below the capital ticker.
    zora->move(0, 300);
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ZORATicker));
    EXPECT_FALSE(zora->isHidden());
    EXPECT_EQ(zora->Placement().byVisibleState, kStateOn);
    EXPECT_EQ(zora->geometry(), QRect(0, 67, 900, 25));
    EXPECT_EQ(cm->geometry(), QRect(0, 40, 900, 30));

    // With the capital market's ticker hidden, the lending market's one takes its top.
    CAppCommands::OnCommand(CommandId::CMTicker);
    CAppCommands::OnCommand(CommandId::ZORATicker);
    zora->move(0, 300);
    CAppCommands::OnCommand(CommandId::ZORATicker);
    // With the capital ticker hidden, the lending ticker docks at the capital ticker's top, y 40.
    EXPECT_EQ(zora->geometry(), QRect(0, 40, 900, 25));

    // Locked states are left alone.
    cm->Placement().byVisibleState = kStateOffLocked;
    CAppCommands::OnCommand(CommandId::CMTicker);
    EXPECT_TRUE(cm->isHidden());
    EXPECT_EQ(cm->Placement().byVisibleState, kStateOffLocked);
    EXPECT_EQ(zora->geometry(), QRect(0, 40, 900, 25));
    // A locked shown state keeps the ticker visible when its command runs.
    zora->Placement().byVisibleState = kStateOnLocked;
    CAppCommands::OnCommand(CommandId::ZORATicker);
    EXPECT_FALSE(zora->isHidden());
    EXPECT_TRUE(boxes.texts().empty());
}

// A strip shown by its key stands beside the work: the window that had the keyboard keeps it and
// stays the active one, and the strip joins no order of activated frames.
TEST_F(Commands, StripsShownByTheirKeysLeaveTheKeyboardWhereItWas)
{
    QWidget* top = m_area.window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // With activation tracking on, the check below shows that strips are not added to the
    // activation order.
    gApp.m_bTrackActivation = 1;
    // The work window takes the keyboard; each strip shown later must leave both focus and
    // activation with it.
    CMDIChild* work = MakeFrame(WindowType::MBP, WS_CHILD | WS_VISIBLE, QRect(0, 80, 400, 300));
    ASSERT_NE(work, nullptr);
    work->show();
    m_area.setActiveSubWindow(work);
    work->GetCurrentView()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), work->GetCurrentView());
    for (const int type : {int(WindowType::IndexWindow), int(WindowType::CMTicker), int(WindowType::ZORATicker)}) {
        SCOPED_TRACE(testing::Message() << "window type " << type);
        CMDIChild* strip = MakeFrame(type, WS_CHILD, QRect(500, 0, 300, 25));
        ASSERT_NE(strip, nullptr);
        strip->hide();
        // The activation order is cleared for each round, so a strip's absence is checked on its
        // own.
        gApp.m_FrameZOrder.clear();
        EXPECT_TRUE(CAppCommands::OnCommand(type == WindowType::IndexWindow ? CommandId::IndexWindow
                                            : type == WindowType::CMTicker  ? CommandId::CMTicker
                                                                            : CommandId::ZORATicker));
        QApplication::processEvents();
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(m_area.activeSubWindow(), work);
        EXPECT_EQ(QApplication::focusWidget(), work->GetCurrentView());
        EXPECT_FALSE(gApp.m_FrameZOrder.contains(strip->GetSafeHwnd()));
        // The strip is destroyed and its deferred deletes are flushed, so the next round starts
        // with no strip of that type.
        strip->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Commands, TickerKeysDoNothingBeforeTheTickersExist)
{
    // Before either ticker exists, both commands are handled and show nothing.
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::CMTicker));
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ZORATicker));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Commands, TaskWindowsOfPlainHideAndInquiryReuseTheirWindow)
{
    // A task window opened with the create step and a plain hide, as the snap quote's task is.
    const auto openSnap = [] { CAppCommands::OpenTaskWindow(-1, WindowType::SnapQuote, true, 2, 10); };
    ScopedViewClass cls(WindowType::SnapQuote, "RecordingView", MakeRecordingView);
    openSnap();
    ASSERT_EQ(gApp.GetTaskCount(WindowType::SnapQuote), 1);
    auto* snap = dynamic_cast<RecordingView*>(ViewAt(WindowType::SnapQuote, 0));
    ASSERT_NE(snap, nullptr);
    snap->GetParentFrame()->show();
    // The second open finds the window in use and visible: it hides the window, frees the task,
    // and sends code 10 again, without creating a second window.
    openSnap(); // in use and shown: hidden, freed and told again
    EXPECT_FALSE(snap->GetParentFrame()->isVisible());
    EXPECT_TRUE(kz::PumpUntil([&] { return snap->codes.size() == 2; }, 60000));
    EXPECT_EQ(snap->codes, (std::vector<int>{10, 10}));
    EXPECT_EQ(gApp.GetTaskCount(WindowType::SnapQuote), 1);

    // The inquiry window is never created by its commands.
    CAppCommands::OnCommand(CommandId::MarketByPrice);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::ComInquiryWnd), 0);
    ScopedViewClass inq(WindowType::ComInquiryWnd, "RecordingView", MakeRecordingView);
    CMDIChild* frame = MakeFrame(WindowType::ComInquiryWnd);
    ASSERT_NE(frame, nullptr);
    // Marks the inquiry window free, so the next command can give it a task.
    gApp.SetTaskFree(WindowType::ComInquiryWnd, 0, true);
    CAppCommands::OnCommand(CommandId::MarketInquiry);
    auto* view = dynamic_cast<RecordingView*>(ViewAt(WindowType::ComInquiryWnd, 0));
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 1; }, 60000));
    EXPECT_EQ(view->codes, std::vector<int>{2});
    // Taking the task marks the window busy again.
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).bFree, 0);
    EXPECT_TRUE(boxes.texts().empty());
}

} // namespace

} // namespace kzt_commands_test
