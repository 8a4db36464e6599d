/*
 * Checks the command layer against fixed tables and the shared session object. The logon and
 * session accelerator tables and the main menu are compared entry by entry. The Commands fixture
 * then drives CAppCommands::OnCommand, CheckUserRights and IsCommandAllowed with chosen user types
 * per market. A MessageBoxRecorder collects box texts so each test can compare them exactly. Views
 * registered through ScopedViewClass record the WM_OPEN_TASK or WM_COMMAND messages they receive,
 * and PumpUntil waits for the queued ones to arrive. The fixture resets the global switch-over and
 * session flags around every test, so state set in one test cannot leak into the next.
 */
#include "CAppCommands.h"
#include "CAppSession.h"
#include "CKOVAMain.h"
#include "KzMessageBox.h"
#include "KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "CUtilBlocks.h"
#include "resources/Accelerators.h"
#include "resources/Menus.h"
#include "test_frames_fixture.h"

#include <QAction>
#include <QKeySequence>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Parses the text as a key sequence and returns its first key with the modifiers folded into one
// int, the same form AccelEntry::key holds; for example Key("Ctrl+C") equals Qt::CTRL | Qt::Key_C.
int Key(const char* text) { return QKeySequence(QString::fromLatin1(text))[0].toCombined(); }

// ---------------------------------------------------------------------------------------------
// Key tables and menu

TEST(AcceleratorTables, LogonTableHoldsExactlyItsSeventeenKeys)
{
    // A multimap because several ids carry two keys each, such as Ctrl+C and Ctrl+Ins on the first
    // id; comparing whole maps checks every id and key pair regardless of table order.
    const std::multimap<int, int> expected = {
        {57634, Key("Ctrl+C")}, {57634, Key("Ctrl+Ins")}, {57637, Key("Ctrl+V")}, {57637, Key("Shift+Ins")},
        {57635, Key("Ctrl+X")}, {57635, Key("Shift+Del")}, {57643, Key("Ctrl+Z")}, {57643, Key("Alt+Backspace")},
        {32774, Key("Alt+N")},  {32773, Key("Alt+O")},     {32776, Key("Alt+R")},  {32777, Key("Alt+U")},
        {32775, Key("Alt+X")},  {32785, Key("Alt+P")},     {7026, Key("Alt+F1")},  {7017, Key("Alt+F7")},
        {32771, Key("Ctrl+Space")}};
    const auto table = AcceleratorTable(143);
    ASSERT_EQ(table.size(), 17u);
    std::multimap<int, int> actual;
    for (const AccelEntry& e : table)
        actual.emplace(e.id, e.key);
    EXPECT_EQ(actual, expected);
}

TEST(AcceleratorTables, SessionTableHasEightyTwoDistinctKeys)
{
    // Each of the 82 keys may appear only once, so a duplicate makes the insert fail and the
    // message names the key.
    const auto table = AcceleratorTable(128);
    ASSERT_EQ(table.size(), 82u);
    std::set<int> keys;
    for (const AccelEntry& e : table)
        EXPECT_TRUE(keys.insert(e.key).second) << QKeySequence(e.key).toString().toStdString();
    // Every key of the logon table except Alt+P is also in force while logged on.
    for (const AccelEntry& e : AcceleratorTable(143)) {
        // 16 of the 17 logon entries must appear with the same key and id; Alt+P, id 32785, must
        // not.
        const bool inSession = std::any_of(table.begin(), table.end(),
                                           [&](const AccelEntry& s) { return s.key == e.key && s.id == e.id; });
        EXPECT_EQ(inSession, e.id != 32785) << e.id;
    }
    // A table number with no keys gives an empty table rather than failing.
    EXPECT_TRUE(AcceleratorTable(7).empty());
}

TEST(AcceleratorTables, SessionKeysProduceTheirCommands)
{
    struct Row { const char* key; int id; };
    const Row rows[] = {
        {"F1", 7008}, {"Num++", 7008}, {"F2", 7009}, {"Num+-", 32852}, {"Shift+F2", 7010}, {"Shift+F1", 7011},
        {"Shift+F3", 32822}, {"Shift+F4", 32813}, {"Shift+F12", 7013}, {"F9", 7006}, {"F7", 7014}, {"F6", 7002},
        {"F11", 7004}, {"F3", 7012}, {"F8", 7015}, {"Shift+F7", 7019}, {"Ctrl+F", 32815}, {"Ctrl+O", 32816},
        {"Ctrl+Shift+L", 32835}, {"Shift+PgUp", 32793}, {"Shift+F9", 32817}, {"Shift+F10", 7003}, {"Ctrl+S", 32819},
        {"Ctrl+F4", 7021}, {"Alt+F6", 7016}, {"Ctrl+Shift+O", 32834}, {"Alt+F8", 32786}, {"Ctrl+Shift+M", 32808},
        {"Ctrl+E", 32809}, {"Ctrl+Shift+D", 32857}, {"Ctrl+L", 32828}, {"Ctrl+Shift+T", 32872},
        {"Ctrl+Shift+U", 32880}, {"Ctrl+Shift+R", 32848}, {"F4", 7007}, {"Shift+F8", 32805}, {"Alt+F5", 32806},
        {"Ctrl+I", 32827}, {"Ctrl+W", 32781}, {"Ctrl+Q", 32782}, {"F10", 32791}, {"Ctrl+F10", 32787},
        {"Ctrl+Shift+F", 32790}, {"Shift+F", 32836}, {"Ctrl+M", 32780}, {"Ctrl+Tab", 32841}, {"Ctrl+P", 32850},
        {"Ctrl+N", 32854}, {"Shift+L", 32778}, {"Alt+F9", 32843}, {"Alt+F11", 32843}, {"Alt+F12", 32843},
        {"Alt+Space", 32843}, {"Ctrl+T", 32804}, {"Ctrl+R", 32820}, {"Alt+Q", 32833}, {"Ctrl+Shift+C", 32856},
        {"F12", 7018}, {"Ctrl+F12", 32853}, {"Alt+F3", 7020}, {"F5", 7001}, {"Ctrl+F8", 32823},
        {"Ctrl+PgUp", 7025}, {"Alt+F7", 7017}, {"Ctrl+Space", 32771}, {"Alt+F1", 7026}, {"Ctrl+Alt+Shift+T", 32831}, {"Num+/", 32810}, {"Num+*", 32811},
    };
    const auto table = AcceleratorTable(128);
    for (const Row& row : rows) {
        // Each named key is looked up by its combined value and must yield the listed id; several
        // keys may share one id, as Alt+F9, Alt+F11, Alt+F12 and Alt+Space do.
        const int key = Key(row.key);
        auto it = std::find_if(table.begin(), table.end(), [&](const AccelEntry& e) { return e.key == key; });
        ASSERT_NE(it, table.end()) << row.key;
        EXPECT_EQ(it->id, row.id) << row.key;
    }
    // 69 rows plus 13 makes 82: the eight editing keys and Alt+N, Alt+O, Alt+R, Alt+U and Alt+X
    // from the logon table; the logon table's other session keys (Alt+F7, Ctrl+Space, Alt+F1) are
    // already among the rows.
    EXPECT_EQ(std::size(rows) + 13, table.size()); // with the editing and logon-window keys
}

TEST(MainMenu, PopupsAndEntriesStandAsInTheResource)
{
    struct Popup { const char* title; std::vector<std::pair<int, const char*>> entries; };
    const Popup expected[] = {
        {"&Market", {{32803, "Log&out\tAlt+F4"}}},
        {"&Inquiry", {{7002, "Market By &Price \tF6"}, {7004, "Market &Inquiry\tF11"}, {7007, "Market &Watch\tF4"}}},
        {"&Transaction",
         {{7008, "&Buy Order Entry\tF1"}, {7009, "&Sell Order Entry\tF2"}, {7011, "Order &Cancellation\tShift+F1"},
          {7010, "Order &Modification \tShift+F2"}, {32813, "&Trade Cancellation \tShift+F4"},
          {7012, "&Outstanding Orders\tF3"}, {7015, "Pre&vious Trades\tF8"}, {7013, "Ord&er Status\tShift+F12"},
          {7014, "Activity &Log\tF7"}, {7006, "Snap &Quote\tF9"}, {32822, "Q&uick Order Cancellation\tShift+F3"}}},
        {"&Dialogs",
         {{7019, "&Security List\tShift+F7"}, {7021, "&Multiple Index Data\tCtrl+F4"},
          {32793, "&Index Graph\tShift+PgUp"}, {32786, "&Ticker Selection\tAlt+F8"}, {7016, "Net &Position\tAlt+F6"},
          {32817, "Offline Order Entr&y\tShift+F9"}, {7003, "Mar&ket Movement\tShift+F10"},
          {32809, "Order &Entry Default\tCtrl+E"}, {32815, "O&ffLine Print\tCtrl+F"}, {32816, "&Online Print\tCtrl+O"},
          {32808, "Client M&aster\tCtrl+Shift+M"}, {32819, "Acti&ve Security List\tCtrl+S"},
          {32834, "Order Limits\tCtrl+Shift+O"}, {32835, "User/Branch Limits\tCtrl+Shift+L"},
          {7017, "Online Back&up \t Alt+F7"}, {32848, "Reset User ID\tCtrl+Shift+R"},
          {32857, "Debarred &Client Master\tCtrl+Shift+D"}, {32833, "SUO&QL\tAlt+Q"},
          {32872, "Reset Password\tCtrl+Shift+T"}, {32880, "Unlock User\tCtrl+Shift+U"}}},
        {"Mi&scellaneous",
         {{32805, "Se&curity Descriptor\tShift+F8"}, {32806, "So&rt Market Watch\tAlt+F5"},
          {32827, "Inde&x Window\tCtrl+I"}, {32791, "&Message Window\tF10"}, {32787, "&Full Message Window\tCtrl+F10"},
          {32790, "Online Filter\tCtrl+Shift+F"}, {32836, "&Offline Filter\tShift+F"}}},
        {"R&eport", {{32820, "&Report Reprint\tCtrl+R"}}},
        {"Too&ls",
         {{59392, "&Toolbar\tCtrl+T"}, {32780, "&Menu Bar\tCtrl+M"}, {32771, "&Sys Config\tCtrl+SpaceBar"},
          {32828, "&Auto-lock Interval\tCtrl+L"}, {32781, "CM &Ticker\tCtrl+W"}, {32782, "ZORA Tic&ker\tCtrl+Q"},
          {32850, "Disable Inquiry\tCtrl+P"}, {32854, "Trade Notification\tCtrl+N"}}},
        {"&Help", {{32798, "&About"}, {7026, "&Help\tAlt+F1"}}},
    };
    // Popups are checked in order, and each entry's id and text exactly, with tabs, spaces and
    // ampersands included, so a reordered or renamed entry fails.
    const auto menu = MainMenu();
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

class Commands : public FrameTest {
protected:
    // gApp and g_bSwitchOver are global, so every flag a test can change is reset here and again
    // in TearDown. The three-word rights rows are copied into both markets before any check reads
    // them.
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
        g_bSwitchOver = 0;
        gApp.m_bDisablePrimary = 0;
        gApp.m_bTradeNotification = 0;
        FrameTest::TearDown();
    }
    // Marks one market as logged on with the given user type and leaves the other market as it is.
    static void LogOn(int market, int type)
    {
        gApp.m_MarketSession[market].m_bLoggedOn = 1;
        gApp.m_MarketSession[market].m_nUserType = type;
    }
    kz::MessageBoxRecorder boxes;
};

TEST_F(Commands, RightsFollowEveryRestrictedMarket)
{
    struct Row { int cmType; int zoraType; int function; int allowed; };
    const Row rows[] = {
        {0, 0, 20, 1},    // nobody restricted: everything allowed
        {3, -1, 20, 0},   // CM restricted alone
        {3, -1, 46, 1},   // ZORA's row is not read for a CM user
        {-1, 3, 46, 0},   // ZORA restricted alone
        {-1, 3, 45, 1},
        {3, 3, 46, 0},    // both: ZORA's refusal counts too
        {3, 3, 45, 0},    // both: CM's refusal counts
        {3, 3, 30, 1},
        {3, -1, 200, 1},  // numbers beyond the rows name no bit
        {3, -1, -1, 1},
        {3, -1, 89, 1},
    };
    // Both markets are logged off and set back to type 0 for each row. A negative type keeps that
    // market logged off, so a row tests either one market or both.
    for (const Row& row : rows) {
        for (CMarketSession& m : gApp.m_MarketSession) {
            m.m_bLoggedOn = 0;
            m.m_nUserType = 0;
        }
        boxes.clear();
        if (row.cmType >= 0) LogOn(0, row.cmType);
        if (row.zoraType >= 0) LogOn(1, row.zoraType);
        // An allowed function shows no box; a refused one shows the restricted-user text exactly
        // once, even when both markets refuse it.
        EXPECT_EQ(CAppCommands::CheckUserRights(row.function), row.allowed) << row.function;
        if (row.allowed)
            EXPECT_TRUE(boxes.texts().empty());
        else
            EXPECT_EQ(boxes.texts(), std::vector<QString>{kRestricted});
    }
}

TEST_F(Commands, RestrictedUserRefusesCommandsBeforeAnythingOpens)
{
    LogOn(0, 3);
    // Each of these commands is refused with the restricted text before any window is made, so
    // afterwards no task of type 37 exists.
    for (int id : {7008, 7014, 7012, 7015}) {
        boxes.clear();
        EXPECT_TRUE(CAppCommands::OnCommand(id));
        EXPECT_EQ(boxes.texts(), std::vector<QString>{kRestricted}) << id;
    }
    EXPECT_EQ(gApp.GetTaskCount(37), 0);
}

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

TEST_F(Commands, ActivityLogCreatesItsWindowThenReusesIt)
{
    // Registers RecordingView for type 37 so the window that 7014 creates records its WM_OPEN_TASK
    // codes; the message arrives queued, hence PumpUntil with a limit of 2000.
    ScopedViewClass cls(37, "RecordingView", MakeRecordingView);
    EXPECT_TRUE(CAppCommands::OnCommand(7014));
    ASSERT_EQ(gApp.GetTaskCount(37), 1);
    auto* view = dynamic_cast<RecordingView*>(ViewAt(37, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 1; }, 2000));
    EXPECT_EQ(view->codes, std::vector<int>{99});
    // Second press: the window is in use and visible, so it is hidden, freed and told again.
    view->GetParentFrame()->show();
    // A second press keeps the task count at 1 and sends a second open code instead of making a
    // new window.
    EXPECT_TRUE(CAppCommands::OnCommand(7014));
    EXPECT_EQ(gApp.GetTaskCount(37), 1);
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 2; }, 2000));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Commands, HiddenBusyWindowGivesTheOpeningError)
{
    ScopedViewClass cls(28, "RecordingView", MakeRecordingView);
    CMDIChild* frame = MakeFrame(28);
    ASSERT_NE(frame, nullptr);
    // The task is marked busy and its frame hidden; this state gives the opening error instead of
    // a new window.
    gApp.SetTaskFree(28, 0, false);
    frame->hide();
    EXPECT_TRUE(CAppCommands::OnCommand(7012));
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"Error in Opening a new Task"});
    // Visible: the outstanding orders window is told its task directly.
    boxes.clear();
    frame->show();
    // Shown and busy, the same command sends code 4 straight to the existing view and leaves the
    // frame visible.
    EXPECT_TRUE(CAppCommands::OnCommand(7012));
    auto* view = dynamic_cast<RecordingView*>(ViewAt(28, 0));
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 1; }, 2000));
    EXPECT_EQ(view->codes, std::vector<int>{4});
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(Commands, CommandsOfLaterWindowsSayTheyAreNotAvailable)
{
    // With market 1 logged on as type 4, no rights check refuses. Every listed command therefore
    // reaches a not-available text named after its menu entry rather than the generic one.
    LogOn(1, 4); // a manager may use every guarded command
    for (int id : CAppCommands::CommandsNotYetAvailable()) {
        boxes.clear();
        EXPECT_TRUE(CAppCommands::OnCommand(id)) << id;
        const auto texts = boxes.texts();
        ASSERT_EQ(texts.size(), 1u) << id;
        EXPECT_TRUE(texts[0].endsWith(" not available!")) << id;
        EXPECT_FALSE(texts[0].startsWith("Function")) << id; // named after its menu entry
    }
    boxes.clear();
    CAppCommands::OnCommand(7016);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"Net Position not available!"});
}

TEST_F(Commands, NotAvailableKeysFlagsAndSwitchOver)
{
    // 32843 answers with the generic text. Each 32850 flips m_bDisablePrimary and shows its own
    // box. 32854 sets m_bTradeNotification without a box, as the four expected texts show.
    EXPECT_TRUE(CAppCommands::OnCommand(32843));
    EXPECT_TRUE(CAppCommands::OnCommand(32850));
    EXPECT_EQ(gApp.m_bDisablePrimary, 1);
    EXPECT_TRUE(CAppCommands::OnCommand(32850));
    EXPECT_EQ(gApp.m_bDisablePrimary, 0);
    EXPECT_TRUE(CAppCommands::OnCommand(32854));
    EXPECT_EQ(gApp.m_bTradeNotification, 1);
    // With switch-over set, 7016 produces only the switch-over text.
    g_bSwitchOver = 1;
    LogOn(0, 3);
    EXPECT_TRUE(CAppCommands::OnCommand(7016));
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{"Function not available!",
                                                  "Inquiry Window will be disabled on defaulting",
                                                  "Inquiry Window will be visible on defaulting",
                                                  "Net Position functionality is not available due to switchover to DR site"}));
    EXPECT_FALSE(CAppCommands::OnCommand(7001)); // no command of the application
}

TEST_F(Commands, UserTypeGuardsHoldForKeysToo)
{
    // zoraOn sets only market 1's logon flag. Both user types are written on every row, so no row
    // depends on the one before.
    struct Row { int cm; int zora; bool zoraOn; int id; bool allowed; };
    const Row rows[] = {
        {0, 0, true, 32835, false}, {5, 0, false, 32835, true}, {0, 4, true, 32848, true},
        {0, 4, false, 32872, false}, {0, 4, true, 32872, true}, {0, 5, true, 32872, false},
        {0, 3, true, 32880, false},  {0, 4, false, 32880, true}, {0, 0, true, 32880, false},
        {0, 0, false, 32833, false}, {0, 0, true, 32833, true},
    };
    for (const Row& row : rows) {
        gApp.m_MarketSession[0].m_nUserType = row.cm;
        gApp.m_MarketSession[1].m_nUserType = row.zora;
        gApp.m_MarketSession[1].m_bLoggedOn = row.zoraOn;
        EXPECT_EQ(CAppCommands::IsCommandAllowed(row.id), row.allowed) << row.id;
        // Apart from 32833, an allowed command shows exactly one box and a refused one shows none,
        // so OnCommand follows the same guard as IsCommandAllowed.
        if (row.id != 32833) {
            boxes.clear();
            CAppCommands::OnCommand(row.id);
            EXPECT_EQ(boxes.texts().size(), row.allowed ? 1u : 0u) << row.id;
        }
    }
}

TEST_F(Commands, MessageWindowResizesAndFullMessageWindowTakesItsPlace)
{
    // Creating types 4 and 10 gives the message window and a hidden full message window for the
    // commands to act on.
    ASSERT_NE(CAppFactory().CreateByType(4, TRUE), nullptr);
    ASSERT_NE(CAppFactory().CreateByType(10, TRUE), nullptr);
    CMDIChild* full = ViewAt(10, 0)->GetParentFrame();
    ASSERT_FALSE(full->isVisible());
    // While a download is in progress, F10 and Ctrl+F10 leave the height at 36 and the full window
    // hidden.
    gApp.m_bMsgDownloadInProgress = 1;
    CAppCommands::OnCommand(32791);
    CAppCommands::OnCommand(32787);
    EXPECT_EQ(gApp.GetTaskInfo(4, 0).nStdHeight, 36);
    EXPECT_FALSE(full->isVisible());
    gApp.m_bMsgDownloadInProgress = 0;

    // After that, each F10 toggles the height between 196 and 36, and the sequence ends expanded
    // for the next step.
    CAppCommands::OnCommand(32791);
    EXPECT_EQ(gApp.m_bMsgWndExpanded, 1);
    EXPECT_EQ(gApp.GetTaskInfo(4, 0).nStdHeight, 196);
    CAppCommands::OnCommand(32791);
    EXPECT_EQ(gApp.GetTaskInfo(4, 0).nStdHeight, 36);
    CAppCommands::OnCommand(32791);
    ASSERT_EQ(gApp.GetTaskInfo(4, 0).nStdHeight, 196);

    // The full message window collapses the expanded message window first.
    CAppCommands::OnCommand(32787);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(gApp.m_bFullMsgWndOpen, 1);
    EXPECT_EQ(gApp.GetTaskInfo(4, 0).nStdHeight, 36);
    // While it is visible F10 changes nothing.
    CAppCommands::OnCommand(32791);
    EXPECT_EQ(gApp.m_bMsgWndExpanded, 1);
    EXPECT_EQ(gApp.GetTaskInfo(4, 0).nStdHeight, 36);
    EXPECT_TRUE(boxes.texts().empty());
}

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
    // With no market watch window, the command only reports that it is not available.
    CAppCommands::OnCommand(7007);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"Market Watch not available!"});
    ScopedViewClass cls(7, "CommandView", MakeCommandView);
    ASSERT_NE(MakeFrame(7), nullptr);
    auto* view = dynamic_cast<CommandView*>(ViewAt(7, 0));
    ASSERT_NE(view, nullptr);
    // Each of the three ids reaches the first market watch view as WM_COMMAND, with the id as
    // wParam, in the order sent.
    for (int id : {7007, 32805, 32806})
        CAppCommands::OnCommand(id);
    EXPECT_EQ(view->seen, (std::vector<std::pair<UINT, int>>{{WM_COMMAND, 7007}, {WM_COMMAND, 32805}, {WM_COMMAND, 32806}}));
}

TEST_F(Commands, OfflineFilterShowsTheFullMessageWindowFirst)
{
    CAppCommands::OnCommand(32836); // no full message window: nothing
    EXPECT_TRUE(boxes.texts().empty());
    ASSERT_NE(CAppFactory().CreateByType(4, TRUE), nullptr);
    ASSERT_NE(CAppFactory().CreateByType(10, TRUE), nullptr);
    CMDIChild* full = ViewAt(10, 0)->GetParentFrame();
    ASSERT_FALSE(full->isVisible());
    CAppCommands::OnCommand(32836);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(gApp.m_bFullMsgWndOpen, 1);
    CAppCommands::OnCommand(32836); // already shown: stays
    EXPECT_TRUE(full->isVisible());
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(Commands, IndexWindowToggles)
{
    // 32827 hides a shown index frame and shows it again on the next call.
    CMDIChild* frame = MakeFrame(6);
    ASSERT_NE(frame, nullptr);
    frame->show();
    CAppCommands::OnCommand(32827);
    EXPECT_FALSE(frame->isVisible());
    CAppCommands::OnCommand(32827);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(Commands, SnapQuoteAndInquiryReuseTheirWindow)
{
    // The first 7006 creates the window and sends code 10. The second, with the window shown,
    // hides it and sends 10 again, still with one task.
    ScopedViewClass cls(30, "RecordingView", MakeRecordingView);
    CAppCommands::OnCommand(7006);
    ASSERT_EQ(gApp.GetTaskCount(30), 1);
    auto* snap = dynamic_cast<RecordingView*>(ViewAt(30, 0));
    ASSERT_NE(snap, nullptr);
    snap->GetParentFrame()->show();
    CAppCommands::OnCommand(7006); // in use and shown: hidden, freed and told again
    EXPECT_FALSE(snap->GetParentFrame()->isVisible());
    EXPECT_TRUE(kz::PumpUntil([&] { return snap->codes.size() == 2; }, 2000));
    EXPECT_EQ(snap->codes, (std::vector<int>{10, 10}));
    EXPECT_EQ(gApp.GetTaskCount(30), 1);

    // The inquiry window is never created by its commands.
    CAppCommands::OnCommand(7002);
    EXPECT_EQ(gApp.GetTaskCount(9), 0);
    ScopedViewClass inq(9, "RecordingView", MakeRecordingView);
    // The inquiry window made here is marked free; 7004 then sends it code 2 and marks its task
    // busy, so bFree becomes 0.
    CMDIChild* frame = MakeFrame(9);
    ASSERT_NE(frame, nullptr);
    gApp.SetTaskFree(9, 0, true);
    CAppCommands::OnCommand(7004);
    auto* view = dynamic_cast<RecordingView*>(ViewAt(9, 0));
    EXPECT_TRUE(kz::PumpUntil([&] { return view->codes.size() == 1; }, 2000));
    EXPECT_EQ(view->codes, std::vector<int>{2});
    EXPECT_EQ(gApp.GetTaskInfo(9, 0).bFree, 0);
    EXPECT_TRUE(boxes.texts().empty());
}

} // namespace
