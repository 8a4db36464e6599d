/*
 * Tests for the main frame's chrome, run on the shared `FrameTest` fixture. They cover toolbar
 * building, glyphs and logon layouts, the caption built from the two market sessions, the
 * auto-lock timer, key tables and the main menu, right-click and shift-drag on the toolbar, the
 * status-line menu hint, routing of commands to the active task window, and the frame colour.
 * Every test reads and writes the global `gApp`, so `Chrome_` resets the fields that survive the
 * session reset both before and after each test. It also points settings storage at a temporary
 * folder and records message boxes in `boxes` instead of showing them.
 */
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAMain.h"
#include "shell/CMainFrameChrome.h"
#include "shell/resources/Accelerators.h"
#include "platform/KzMessageBox.h"
#include "session/SessionCoreView.h"
#include "core/CSysTime.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "FramesFixture.h"
#include "support/ColourBlocks.h"
#include <QImage>
#include <QMdiArea>
#include <QPixmap>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QScreen>
#include <QGuiApplication>
#include <QMdiArea>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>
#include <functional>
#include <map>

#include <cstring>

namespace kzt_chrome_test {

namespace {

// Marks `market` as logged on with the given trader name, broker, user id and user type; the
// caption and command-guard tests read these fields. `m_bLoggedOn` is set here but never cleared,
// so callers reset it themselves.
void SetUser(int market, const char* name, const char* broker, u32 id, int type)
{
    CMarketSession& m = gApp.m_MarketSession[market];
    m.m_bLoggedOn = 1;
    // The name is padded with blanks to 25 characters and terminated at index 25, giving a
    // fixed-width field. The expected captions below show no padding, so the caption code drops
    // the trailing blanks.
    std::memset(m.m_szTraderName, ' ', 25);
    std::memcpy(m.m_szTraderName, name, std::strlen(name));
    m.m_szTraderName[25] = 0;
    // Copies at most one byte less than the field's size.
    std::strncpy(m.m_szBrokerId, broker, sizeof m.m_szBrokerId - 1);
    m.m_lUserId = id;
    m.m_nUserType = type;
}

// Fixture for the chrome tests: isolated settings storage, recorded message boxes, and global
// session flags reset around each test.
class Chrome_ : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // A fatal assertion in `SetUp` stops the test before any settings are written to an
        // unusable folder.
        ASSERT_TRUE(dir.isValid());
        kz::Settings::setStorageFolder(dir.path());
        // Runs before the test as well as after it, because an earlier test or fixture may have
        // left these global flags set.
        Clean();
    }
    void TearDown() override
    {
        Clean();
        // The empty path is restored before `dir` is destroyed, so later tests do not write
        // settings into a folder that has been removed.
        kz::Settings::setStorageFolder(QString());
        FrameTest::TearDown();
    }
    // Session members that outlive the session's test reset.
    static void Clean()
    {
        gApp.m_nFirstLogonMarket = 0;
        gApp.m_nCurrentMarket = 0;
        gApp.m_bDisablePrimary = 0;
        gApp.m_bTradeNotification = 0;
        gApp.m_bSignOffInProgress = 0;
    }
    // The temporary folder lives as long as the fixture and is deleted with it.
    QTemporaryDir dir;
    // Message boxes are captured here; tests assert on their texts and on the fact that a dialog
    // was shown.
    kz::MessageBoxRecorder boxes;
};

// Every toolbar button must be icon-only at 16×16 pixels, keep a text, and match its tooltip where
// one is defined.
TEST_F(Chrome_, ToolbarButtonsShowSixteenPixelImagesAndKeepTheirNames)
{
    QWidget parent;
    // An empty callback: this test only inspects the buttons and never triggers them.
    QToolBar* bar = Chrome::CreateToolBar(&parent, {});
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(bar->iconSize(), QSize(16, 16));
    std::map<int, QImage> images;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        // Each action's data holds its command id, which keys the image map and the failure
        // messages.
        const int id = a->data().toInt();
        ASSERT_FALSE(a->icon().isNull()) << id;
        EXPECT_FALSE(a->text().isEmpty()) << id;
        // Only buttons with a defined tooltip are compared; the rest only need a non-empty text.
        if (!Chrome::ToolbarTooltip(id).isEmpty())
            EXPECT_EQ(a->toolTip(), Chrome::ToolbarTooltip(id)) << id;
        // The rendered images are kept by id, so the pairs below can be compared pixel by pixel.
        images[id] = a->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(images[id].size(), QSize(16, 16)) << id;
    }
    // Buy and sell are told apart at a glance.
    EXPECT_NE(images[CommandId::BuyOrder], images[CommandId::SellOrder]);
    // Market-by-price and market-watch buttons must also render differently.
    EXPECT_NE(images[CommandId::MarketByPrice], images[CommandId::MarketWatch]);

    // Each row gives the command id, the label passed in, and the short text `ToolbarGlyph` must
    // return for the icon.
    struct Glyph { int id; const char* label; const char* glyph; };
    const Glyph glyphs[] = {
        {CommandId::BuyOrder, "Buy Order Entry", "B"},
        {CommandId::SellOrder, "Sell Order Entry", "S"},
        {CommandId::MarketByPrice, "Market By Price", "MB"},
        {CommandId::ActivityLog, "Activity Log", "AL"},
        {7001, "", "01"},
        {7018, "F12", "F"},
    };
    for (const Glyph& g : glyphs)
        EXPECT_EQ(Chrome::ToolbarGlyph(g.id, QString::fromLatin1(g.label)), QString::fromLatin1(g.glyph)) << g.id;
}

// With nobody logged on the caption carries the version; with users logged on it carries their
// details from `UserDetails`. The host clock's caption text always ends it.
TEST_F(Chrome_, CaptionNamesTheUsersOrTheVersion)
{
    // Taken from the host clock instead of written out, so the expectation does not depend on the
    // time the test runs.
    const QString clock = QString::fromStdString(HostClock().GetCaptionText());
    EXPECT_EQ(Chrome::CaptionText(), "KOVAZORA - Version 1. 3. 3" + clock);

    // `second` below 0 leaves market 1 logged off. `broker2` is market 1's broker, `type1` is
    // market 0's user type, and `first` is the first logon market.
    struct Row { int second; const char* broker2; int type1; int first; const char* details; };
    const Row rows[] = {
        {-1, "", 0, 0, " - ZENA DOR [B1] CM-12 [DEALER] "},
        {-1, "", 9, 0, " - ZENA DOR [B1] CM-12"},          // no text for unknown types
        {1, "B1", 0, 0, " - ZENA DOR [B1] CM-12 [DEALER] / ZORA-7 [INQUIRY] "},   // same broker: name once
        {1, "B2", 4, 0, " - ZENA DOR [B1] CM-12 [CORP MGR] /ZEB ZORA-7 [INQUIRY] "},
    };
    for (const Row& row : rows) {
        // Market 1 is logged off on every row, because `SetUser` only runs for rows that log it on
        // again.
        gApp.m_MarketSession[1].m_bLoggedOn = 0;
        // User id 12 shows as "-12" after the market label, and user type 0 as "[DEALER]". Type 9
        // has no text in row two, and type 4 shows "[CORP MGR]" in row four.
        SetUser(0, "ZENA DOR", "B1", 12, row.type1);
        if (row.second >= 0)
            SetUser(1, "ZEB", row.broker2, 7, 3);
        gApp.m_nFirstLogonMarket = row.first;
        gApp.m_nCurrentMarket = 1;
        EXPECT_EQ(Chrome::UserDetails(" - "), QString::fromLatin1(row.details));
        // The window caption is the fixed prefix, then the same details string, then the clock
        // text.
        EXPECT_EQ(Chrome::CaptionText(), "KOVAZORA" + QString::fromLatin1(row.details) + clock);
    }
    // ZORA first: its user is named first, the CM user after the slash.
    gApp.m_nFirstLogonMarket = 1;
    gApp.m_nCurrentMarket = 0;
    // Market 0 keeps type 4 from the last row. The first-logon market's user comes first with its
    // broker; the other user follows the slash without a broker.
    EXPECT_EQ(Chrome::UserDetails(" "), " ZEB [B2] ZORA-7 [INQUIRY] /ZENA DOR CM-12 [CORP MGR] ");
}

// Covers the fixed toolbar item list, which items count as user buttons, and how a saved logon
// layout shows or hides buttons.
TEST_F(Chrome_, ToolbarButtonsCarryTheirDataAndLogonKeepsUserButtons)
{
    const auto items = Chrome::ToolbarItems();
    // The 33 items include 6 zero entries (separators), leaving 27 buttons, of which 17 carry
    // `kUserButton`.
    ASSERT_EQ(items.size(), 33u);
    EXPECT_EQ(std::count(items.begin(), items.end(), 0), 6);
    int userButtons = 0;
    for (int id : items)
        userButtons += Chrome::ToolbarButtonData(id) == Chrome::kUserButton;
    EXPECT_EQ(userButtons, 17);
    // Id 7001 carries no button data, so it counts as a non-user button.
    EXPECT_EQ(Chrome::ToolbarButtonData(7001), 0u);
    EXPECT_EQ(Chrome::ToolbarTooltip(CommandId::MarketByPrice), "Market By Price (F6)");

    QWidget parent;
    std::vector<int> run;
    // The callback records each id the toolbar runs, so the trigger below can be checked.
    QToolBar* bar = Chrome::CreateToolBar(&parent, [&](int id) { run.push_back(id); });
    ASSERT_EQ(bar->actions().size(), 33);
    ToolbarLayout layout;
    // A negative id marks a button hidden in the saved layout, and 0 is a separator.
    layout.buttons = {CommandId::MarketByPrice, -CommandId::MarketMovement, 0, 7001};
    Chrome::ApplyLogonLayout(bar, layout);
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        const int id = a->data().toInt();
        // A button stays visible only if it is a user button and not `MarketMovement`, which the
        // layout hides. 7001 is listed in the layout yet stays hidden because it is not a user
        // button; user buttons absent from the layout keep showing.
        const bool expected = Chrome::ToolbarButtonData(id) && id != CommandId::MarketMovement;
        EXPECT_EQ(a->isVisible(), expected) << id;
    }
    // The second action is expected to be the market-by-price button; its trigger reaches the
    // callback with that id.
    bar->actions()[1]->trigger();
    EXPECT_EQ(run, std::vector<int>{CommandId::MarketByPrice});
}

// Auto-lock fixture: market 0 logged on with a period of 5, and a logon window that exists but is
// hidden. The deadlines below are the check time plus 5000, so the period counts seconds against a
// millisecond clock.
class AutoLockTest : public Chrome_ {
protected:
    void SetUp() override
    {
        Chrome_::SetUp();
        // The logon window must exist for the tests that show it; it starts hidden so the lock is
        // armed.
        logon = CAppFactory().CreateByType(WindowType::Logon, TRUE);
        ASSERT_NE(logon, nullptr);
        logon->hide();
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        gApp.m_MarketSession[0].m_nAutoLockPeriod = 5;
    }
    CMDIChild* logon = nullptr;
};

// Traces the deadline: the check at 1000 gives 6000, and the key at 5500 moves it to 10500. The
// mouse move at 10600 is past 10500, so the lock opens once and re-arms to 15600. A mouse button
// at 20000 counts as activity and does not open it, even though it comes after 15600.
TEST_F(AutoLockTest, LocksAfterThePeriodWithoutKeysOrClicks)
{
    int opened = 0;
    Chrome::AutoLock lock([&] { ++opened; });
    // The first check arms the lock: 1000 + 5 × 1000 = 6000.
    lock.Check(Chrome::InputKind::Other, 1000);
    EXPECT_EQ(lock.Deadline(), 6000u);
    lock.Check(Chrome::InputKind::MouseMove, 5000);  // a move is no activity
    lock.Check(Chrome::InputKind::Key, 5500);        // a key is
    EXPECT_EQ(lock.Deadline(), 10500u);
    // At 10400 the deadline of 10500 has not passed, so nothing opens.
    lock.Check(Chrome::InputKind::MouseMove, 10400);
    EXPECT_EQ(opened, 0);
    lock.Check(Chrome::InputKind::MouseMove, 10600);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(lock.Deadline(), 15600u);
    lock.Check(Chrome::InputKind::MouseButton, 20000);
    EXPECT_EQ(opened, 1);
}

// The lock stays quiet while the period is 0, while the logon window shows, and while a sign-off
// is already in progress.
TEST_F(AutoLockTest, NotArmedWithoutPeriodOrWhileTheLogonWindowShows)
{
    int opened = 0;
    Chrome::AutoLock lock([&] { ++opened; });
    gApp.m_MarketSession[0].m_nAutoLockPeriod = 0;
    lock.Check(Chrome::InputKind::Other, 1000);
    // At 900000 the lock would be long expired if the period of 0 were counted; nothing may open.
    lock.Check(Chrome::InputKind::Other, 900000);
    gApp.m_MarketSession[0].m_nAutoLockPeriod = 5;
    logon->show();
    lock.Check(Chrome::InputKind::Other, 1900000);
    // With the logon window showing, the check still sets a deadline: 1900000 + 5000 = 1905000.
    EXPECT_EQ(lock.Deadline(), 1905000u); // re-armed while not armed
    logon->hide();
    // With a sign-off in progress, the check at 2900000 is past 1905000 yet must not open another
    // one.
    gApp.m_bSignOffInProgress = 1;
    lock.Check(Chrome::InputKind::Other, 2900000);
    EXPECT_EQ(opened, 0);
}

// A logon sets the period and brings the session to the front between two checks: the lock
// counts a whole period from then on, not from a deadline counted without a period.
TEST_F(AutoLockTest, BecomingArmedStartsAWholePeriod)
{
    // Logged off with a period of 0 at 1000, then armed at 2000. The deadline is 2000 + 5000 =
    // 7000, not a value derived from the unarmed check, so 6900 stays quiet and 7100 opens.
    int opened = 0;
    Chrome::AutoLock lock([&] { ++opened; });
    gApp.m_MarketSession[0].m_nAutoLockPeriod = 0;
    gApp.m_MarketSession[0].m_bLoggedOn = 0;
    lock.Check(Chrome::InputKind::Other, 1000);
    gApp.m_MarketSession[0].m_nAutoLockPeriod = 5;
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    lock.Check(Chrome::InputKind::Other, 2000);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(lock.Deadline(), 7000u);
    lock.Check(Chrome::InputKind::Other, 6900);
    EXPECT_EQ(opened, 0);
    lock.Check(Chrome::InputKind::Other, 7100);
    EXPECT_EQ(opened, 1);
}

// The callback plays the sign-off dialog. A check made while it runs must see `SignOffOpen` true
// and must not open a second one. Once it returns, the flag is false and the deadline is 7000 +
// 5000 = 12000, not one counted from the inner check at 100000.
TEST_F(AutoLockTest, AnOpenSignOffIsNotOpenedTwice)
{
    int opened = 0;
    Chrome::AutoLock* self = nullptr;
    Chrome::AutoLock lock([&] {
        ++opened;
        self->Check(Chrome::InputKind::Other, 100000); // expired again while the dialog runs
        EXPECT_TRUE(self->SignOffOpen());
    });
    // `self` is set only after construction, because the lambda needs the lock object itself; it
    // runs no earlier than the check at 7000.
    self = &lock;
    lock.Check(Chrome::InputKind::Other, 1000);
    lock.Check(Chrome::InputKind::Other, 7000);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(lock.SignOffOpen());
    EXPECT_EQ(lock.Deadline(), 12000u);
}

// The frame's own lock opens the sign-off through a message-box dialog: the check at 6001 is past
// the deadline of 6000 set at 1000.
TEST_F(AutoLockTest, FrameRunsTheSignOffDialogWhenIdle)
{
    CKOVAMain frame;
    frame.AutoLockState().Check(Chrome::InputKind::Other, 1000);
    frame.AutoLockState().Check(Chrome::InputKind::Other, 6001);
    const auto recorded = boxes.boxes();
    ASSERT_EQ(recorded.size(), 1u);
    // `dialog` separates a dialog box from a plain message box in the recorder.
    EXPECT_TRUE(recorded[0].dialog);
    EXPECT_EQ(recorded[0].text, "Sign Off");
}

// A library's handler of a command, counting its runs, for the length of a test.
struct CountingHandler {
    // Registers the counting lambda for `command` and fails the test if the registration is
    // refused.
    explicit CountingHandler(int command) : id(command) { EXPECT_TRUE(CAppCommands::SetCommandHandler(id, [this] { ++runs; })); }
    // Clears the handler with an empty function so a later test, or another `CountingHandler`, can
    // register the same id again.
    ~CountingHandler() { CAppCommands::SetCommandHandler(id, {}); }
    int id;
    int runs = 0;
};

// Switching key tables replaces the frame's actions. The menu toggles together with
// `gApp.m_bMenuShown`. Menu entries follow the user type, the handler registrations and the rights
// checks.
TEST_F(Chrome_, FrameSwitchesKeyTablesAndRunsMenuEntries)
{
    CKOVAMain frame;
    frame.SetAcceleratorTable(128);
    EXPECT_EQ(frame.AcceleratorActions().size(), 83u);
    // Table 128 gives 83 actions and table 143 gives 17. The frame then holds only the 17, so
    // switching tables removes the earlier table's actions.
    frame.SetAcceleratorTable(143);
    EXPECT_EQ(frame.AcceleratorActions().size(), 17u);
    EXPECT_EQ(frame.actions().size(), 17);

    EXPECT_EQ(frame.menuWidget(), nullptr);
    frame.ShowMainMenu(true);
    EXPECT_EQ(frame.menuWidget(), frame.MainMenuBar());
    EXPECT_EQ(gApp.m_bMenuShown, 1);
    frame.ShowMainMenu(false);
    EXPECT_EQ(frame.menuWidget(), nullptr);
    EXPECT_EQ(gApp.m_bMenuShown, 0);

    ASSERT_NE(frame.MenuAction(CommandId::DisableInquiry), nullptr);
    // A command reached only through keys has no menu action.
    EXPECT_EQ(frame.MenuAction(CommandId::NotAvailable), nullptr); // keys only
    frame.MenuAction(CommandId::DisableInquiry)->trigger();
    EXPECT_EQ(gApp.m_bDisablePrimary, 1);
    // `UpdateCommandUI` refreshes checked and enabled states; the trigger alone is not expected to
    // tick the entry.
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.MenuAction(CommandId::DisableInquiry)->isChecked());
    // With market 1 logged off, user/branch limits and logout are both disabled.
    EXPECT_FALSE(frame.MenuAction(CommandId::UserBranchLimits)->isEnabled());
    EXPECT_FALSE(frame.MenuAction(CommandId::Logout)->isEnabled());
    CountingHandler limits(CommandId::UserBranchLimits);
    // After market 1 logs on with user type 5 and the session table is loaded, the next refresh
    // enables both.
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_nUserType = 5;
    frame.SetAcceleratorTable(128);
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.MenuAction(CommandId::UserBranchLimits)->isEnabled());
    EXPECT_TRUE(frame.MenuAction(CommandId::Logout)->isEnabled());
    for (QAction* key : frame.AcceleratorActions())
        if (key->data().toInt() == CommandId::ResetPassword)
            EXPECT_FALSE(key->isEnabled()); // reset password: ZORA corporate manager only
    // A command whose owner registered no handler is a disabled entry, and its key does nothing.
    EXPECT_FALSE(frame.MenuAction(CommandId::SUOQL)->isEnabled());
    EXPECT_FALSE(frame.MenuAction(CommandId::OrderEntryDefault)->isEnabled());
    boxes.clear();
    // Without a handler, running the command shows no box at all.
    frame.OnCommand(CommandId::OrderEntryDefault);
    EXPECT_TRUE(boxes.texts().empty());
    int suoql = 0;
    // Registering the handler is enough for the next refresh to enable the entry.
    ASSERT_TRUE(CAppCommands::SetCommandHandler(CommandId::SUOQL, [&] { ++suoql; }));
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.MenuAction(CommandId::SUOQL)->isEnabled());
    frame.MenuAction(CommandId::SUOQL)->trigger();
    EXPECT_EQ(suoql, 1);
    // Restricted ZORA user: SUOQL is refused before its dialog.
    gApp.m_MarketSession[1].m_nUserType = 3;
    frame.OnCommand(CommandId::SUOQL);
    EXPECT_EQ(suoql, 1);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("This functionality is not available"));
    // Cleared by hand, since this handler is not a `CountingHandler`.
    CAppCommands::SetCommandHandler(CommandId::SUOQL, {});
}

// The frame's command keys work whenever the frame is the active window: with the keyboard in
// a child, with no child holding it, and after the child that held it has gone (a task window
// closed by its own key).
TEST_F(Chrome_, FrameKeysWorkWithAndWithoutAFocusedChild)
{
    // Shift+F12 is the session table's key for order status; `opened` counts how often the frame's
    // key reaches the handler.
    int opened = 0;
    CAppCommands::SetCommandHandler(CommandId::OrderStatus, [&] { ++opened; });
    CKOVAMain frame;
    frame.resize(800, 500);
    frame.SetAcceleratorTable(128);
    frame.show();
    frame.activateWindow();
    // Key clicks go to the active window, so the test waits until the frame really is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const auto press = [&] {
        QTest::keyClick(frame.windowHandle(), Qt::Key_F12, Qt::ShiftModifier);
        // The events are processed after each click so the handler has run before the count is
        // checked.
        QApplication::processEvents();
    };

    // The line edit plays the child that holds the keyboard; the frame owns it, and the test
    // deletes it later.
    auto* child = new QLineEdit(&frame);
    child->show();
    child->setFocus();
    QApplication::processEvents();
    press();
    EXPECT_EQ(opened, 1) << "with the keyboard in a child";

    delete child;
    QApplication::processEvents();
    press();
    // The message names the widget that holds focus after the child is deleted, to help find the
    // cause if the key is lost.
    EXPECT_EQ(opened, 2) << "after the focused child has gone; focus on "
                         << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QApplication::processEvents();
    press();
    EXPECT_EQ(opened, 3) << "with nothing focused";
    // Cleared by hand so later tests can register order status.
    CAppCommands::SetCommandHandler(CommandId::OrderStatus, {});
}

// The frame as a logged-on user sees it; KZ_FRAME_SHOT names a PNG file to keep the picture.
TEST_F(Chrome_, LoggedOnFrameShowsMenuToolbarAndUsers)
{
    // Logs market 0 on so the caption carries user details.
    SetUser(0, "ZENA DOR", "B1", 12, 0);
    CKOVAMain frame;
    frame.resize(1024, 600);
    // `CreateToolBar` returns 1 on success.
    ASSERT_EQ(frame.CreateToolBar(), 1);
    // Applies market 0's saved toolbar layout; this test's temporary storage has none saved.
    frame.ApplyLogonToolbar(0);
    frame.ShowMainMenu(true);
    frame.SetCaptionText();
    frame.show();
    EXPECT_TRUE(frame.windowTitle().startsWith("KOVAZORA - ZENA DOR [B1] CM-12 [DEALER] "));
    EXPECT_TRUE(frame.ToolBar()->isVisible());
    EXPECT_TRUE(frame.MainMenuBar()->isVisible());
    // `grab` captures the client area only; the window system's caption is not part of it.
    const QPixmap client = frame.grab();
    ASSERT_FALSE(client.isNull());
    const QString path = qEnvironmentVariable("KZ_FRAME_SHOT");
    // Without the variable the test ends here, after the visibility checks.
    if (path.isEmpty())
        return;
    // The window system draws the caption; the picture gets a plain one with the frame's text.
    QPixmap shot(client.width(), client.height() + 24);
    shot.fill(QColor(10, 36, 106));
    QPainter painter(&shot);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(8, 0, shot.width() - 16, 24), Qt::AlignVCenter | Qt::AlignLeft, frame.windowTitle());
    painter.drawPixmap(0, 24, client);
    painter.end();
    EXPECT_TRUE(shot.save(path, "PNG"));
}

// A plain right-click runs the button under the pointer. Shift+right-click, or a click outside
// every button, does nothing. Ctrl+right-click opens the look menu, whose second entry names the
// look it will switch to.
TEST_F(Chrome_, ToolbarRightClickRunsTheButtonOrOpensTheLookMenu)
{
    CountingHandler buy(CommandId::BuyOrder);
    CKOVAMain frame;
    frame.resize(1600, 400);
    ASSERT_EQ(frame.CreateToolBar(), 1);
    frame.ToolBar()->show();
    frame.show();
    // Events must be processed so the buttons have positions before their centres are mapped.
    QApplication::processEvents(); // lays the buttons out
    QAction* net = nullptr;
    for (QAction* a : frame.ToolBar()->actions())
        if (a->data().toInt() == CommandId::BuyOrder)
            net = a;
    ASSERT_NE(net, nullptr);
    QWidget* button = frame.ToolBar()->widgetForAction(net);
    ASSERT_NE(button, nullptr);
    // The click point is global, matching what `OnToolbarRightClick` receives.
    const QPoint centre = button->mapToGlobal(button->rect().center());

    frame.OnToolbarRightClick(centre, Qt::NoModifier); // runs like a left click
    EXPECT_EQ(buy.runs, 1);
    boxes.clear();
    // Neither of these runs the button or shows a box; `buy.runs` is checked still at 1 further
    // down.
    frame.OnToolbarRightClick(centre, Qt::ShiftModifier);
    frame.OnToolbarRightClick(QPoint(-500, -500), Qt::NoModifier); // outside every button
    EXPECT_TRUE(boxes.texts().empty());

    frame.OnToolbarRightClick(centre, Qt::ControlModifier);
    ASSERT_NE(frame.ToolbarLookMenu(), nullptr);
    auto texts = [&] {
        QStringList t;
        for (QAction* a : frame.ToolbarLookMenu()->actions())
            t << a->text();
        return t;
    };
    EXPECT_EQ(texts(), (QStringList{"Customize...", "3D Look"}));
    EXPECT_EQ(buy.runs, 1); // the button did not run
    // The toolbar starts flat, so "3D Look" is offered; choosing it makes the toolbar raised, and
    // the menu then offers "Flat Look".
    frame.ToolbarLookMenu()->actions()[1]->trigger();
    EXPECT_FALSE(frame.IsToolbarFlat());
    frame.OnToolbarRightClick(centre, Qt::ControlModifier);
    EXPECT_EQ(texts(), (QStringList{"Customize...", "Flat Look"}));
    // The popup is hidden so it does not stay open after the test.
    frame.ToolbarLookMenu()->hide();
}

// Shift+drag moves a button within the toolbar, and a button dropped off the toolbar is put back.
// The resulting order and hidden flags reach both the toolbar state and the user's saved settings.
TEST_F(Chrome_, ShiftDragMovesAButtonAndOneDraggedOffComesBack)
{
    CountingHandler buys(CommandId::BuyOrder);
    CKOVAMain frame;
    frame.resize(1600, 400);
    ASSERT_EQ(frame.CreateToolBar(), 1);
    QToolBar* bar = frame.ToolBar();
    bar->show();
    frame.show();
    QApplication::processEvents();
    // Lists the items in order, with 0 for a separator, so whole layouts can be compared.
    auto ids = [&] {
        QList<int> out;
        for (QAction* a : bar->actions())
            out << (a->isSeparator() ? 0 : a->data().toInt());
        return out;
    };
    // The widget for a command's button, or null if it has none.
    auto buttonOf = [&](int id) -> QWidget* {
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->data().toInt() == id)
                return bar->widgetForAction(a);
        return nullptr;
    };
    const QList<int> before = ids();
    QWidget* buy = buttonOf(CommandId::BuyOrder);
    ASSERT_NE(buy, nullptr);

    // Dropped below the toolbar: the button is deleted and put back at once, and nothing runs.
    QTest::mousePress(buy, Qt::LeftButton, Qt::ShiftModifier, buy->rect().center());
    // The release lands 300 pixels below the press, which is off the toolbar.
    QTest::mouseRelease(buy, Qt::LeftButton, Qt::ShiftModifier, buy->rect().center() + QPoint(0, 300));
    EXPECT_EQ(ids(), before);
    EXPECT_TRUE(frame.ToolbarDeletePending());
    EXPECT_EQ(buys.runs, 0);
    // While the deletion is pending, any later change puts the button back again.
    bar->removeAction(bar->actions()[before.indexOf(CommandId::BuyOrder)]);
    frame.OnToolbarChange();
    EXPECT_EQ(ids(), before);

    // Dropped on another button: it moves there, and the insert query ends the pending deletion.
    // (a button removed from the toolbar loses its widget: look the widgets up again)
    QApplication::processEvents();
    QWidget* sell = buttonOf(CommandId::SellOrder);
    QWidget* first = buttonOf(7001);
    ASSERT_NE(sell, nullptr);
    ASSERT_NE(first, nullptr);
    const QPoint onFirst = first->mapToGlobal(first->rect().center());
    QTest::mousePress(sell, Qt::LeftButton, Qt::ShiftModifier, sell->rect().center());
    // The release point is the centre of the 7001 button, mapped into the sell button's
    // coordinates because the release is sent to the sell button.
    QTest::mouseRelease(sell, Qt::LeftButton, Qt::ShiftModifier, sell->mapFromGlobal(onFirst));
    EXPECT_FALSE(frame.ToolbarDeletePending());
    // Sell takes index 0, and the count is unchanged, so the move removed nothing.
    EXPECT_EQ(ids().indexOf(CommandId::SellOrder), 0);
    EXPECT_EQ(ids().size(), before.size());

    // The log-off save sees the order and the hidden buttons.
    bar->actions()[1]->setVisible(false);
    const ToolbarState state = frame.CurrentToolbarState();
    ASSERT_EQ(state.buttons.size(), before.size());
    EXPECT_EQ(state.buttons[0].commandId, CommandId::SellOrder);
    EXPECT_TRUE(state.buttons[1].hidden);
    EXPECT_TRUE(state.docked);
    // ... and stores them for the user, to come back at the next logon.
    SetUser(0, "ZENA DOR", "B1", 12, 0);
    const FrameSettingsState settings = frame.FrameSettings();
    EXPECT_TRUE(settings.toolbarExists);
    // `SaveUserSettings` returns 1 on success.
    ASSERT_EQ(CAppRegistry(gApp).SaveUserSettings(0, 1, settings), 1);
    const ToolbarLayout saved = CAppRegistry(gApp).LoadToolbarLayout(0, static_cast<int>(before.size()));
    ASSERT_GE(saved.buttons.size(), 2);
    EXPECT_EQ(saved.buttons[0], CommandId::SellOrder);
    // The hidden item is stored as its negative id: the id that was first before the move, now at
    // index 1.
    EXPECT_EQ(saved.buttons[1], -before[0]); // hidden

    // A plain click still runs the button.
    QTest::mouseClick(buttonOf(CommandId::BuyOrder), Qt::LeftButton);
    EXPECT_EQ(buys.runs, 1);
}

// The frame goes back to the primary screen's top-left corner after a move. Print does nothing
// while no print view has registered a handler.
TEST_F(Chrome_, FrameCannotBeMovedAndPrintWaitsForItsView)
{
    CKOVAMain frame;
    frame.show();
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    frame.move(120, 80);
    QApplication::processEvents();
    // The frame is moved to (120, 80) and must end at the screen's top-left corner.
    EXPECT_EQ(frame.pos(), screen.topLeft());

    // Without the print view's handler the frame's print does nothing.
    frame.OnCommand(ID_FILE_PRINT);
    EXPECT_TRUE(boxes.texts().empty());
    // Print counts as disabled for as long as no handler is registered.
    EXPECT_FALSE(CAppCommands::IsCommandEnabled(ID_FILE_PRINT));
}

// The menu-bar command works only when a logon window exists and is hidden. The toolbar command
// toggles the toolbar. A display change shows one notice when the width differs from the stored
// one, and stores the new width.
TEST_F(Chrome_, FrameCommandsForMenuBarToolbarAndDisplay)
{
    CKOVAMain frame;
    ASSERT_EQ(frame.CreateToolBar(), 1);
    // Without a logon window nothing toggles the menu.
    frame.OnCommand(CommandId::MenuBar);
    EXPECT_EQ(frame.menuWidget(), nullptr);
    CMDIChild* logon = CAppFactory().CreateByType(WindowType::Logon, TRUE);
    ASSERT_NE(logon, nullptr);
    logon->show();
    frame.OnCommand(CommandId::MenuBar);
    EXPECT_EQ(frame.menuWidget(), nullptr); // the logon window is in front
    logon->hide();
    // With the logon window hidden the command shows the menu, and the next one hides it again.
    frame.OnCommand(CommandId::MenuBar);
    EXPECT_EQ(frame.menuWidget(), frame.MainMenuBar());
    frame.OnCommand(CommandId::MenuBar);
    EXPECT_EQ(frame.menuWidget(), nullptr);

    const bool before = frame.ToolBar()->isHidden();
    frame.OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_NE(frame.ToolBar()->isHidden(), before);

    gApp.m_nScreenWidth = 1024;
    // The same width as the stored 1024 shows nothing.
    frame.OnDisplayChange(1024);
    EXPECT_TRUE(boxes.texts().empty());
    frame.OnDisplayChange(1280);
    // The first 1280 stores the new width and shows the notice; the second matches it, so exactly
    // one notice is recorded.
    frame.OnDisplayChange(1280);
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"KovaZora has detected a resolution change! Settings will take "
                                                  "effect on reinvoking the application."});
    EXPECT_EQ(gApp.m_nScreenWidth, 1280);
}

// With the menu hidden while the session's keys are in force, the status line says how Ctrl+M
// brings it back; with the menu shown, or at the logon window (where Ctrl+M does nothing), it
// says nothing of it.
TEST_F(Chrome_, WhileTheMenuIsHiddenTheStatusLineSaysHowToBringItBack)
{
    // Uses the frame's status bar and the label named `MenuBarHint`; the hint text is
    // `CKOVAMain::kMenuHintText`.
    CKOVAMain frame;
    frame.show();
    CMDIChild* logon = CAppFactory().CreateByType(WindowType::Logon, TRUE);
    ASSERT_NE(logon, nullptr);
    logon->hide();
    const QString hint = QString::fromLatin1(CKOVAMain::kMenuHintText);
    // `menu` is whether the menu bar shows; `told` is whether the hint shows, and with it the
    // status bar.
    struct Step {
        const char* name;
        std::function<void()> act;
        bool menu;
        bool told;
    };
    // The fifth step returns to the logon table without touching the menu. The hint goes because
    // Ctrl+M does nothing there, even though the menu is still hidden.
    const Step steps[] = {
        {"a logon shows the user's menu", [&] { frame.SetAcceleratorTable(kAccelTableSession); frame.ShowMainMenu(true); }, true, false},
        {"Menu Bar hides it", [&] { frame.OnCommand(CommandId::MenuBar); }, false, true},
        {"Menu Bar shows it again", [&] { frame.OnCommand(CommandId::MenuBar); }, true, false},
        {"Menu Bar hides it once more", [&] { frame.OnCommand(CommandId::MenuBar); }, false, true},
        {"back at the logon window", [&] { frame.SetAcceleratorTable(kAccelTableLogon); }, false, false},
        {"a logon of a user without the menu", [&] { frame.SetAcceleratorTable(kAccelTableSession); frame.ShowMainMenu(false); }, false, true},
    };
    for (const Step& step : steps) {
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(frame.menuWidget() == frame.MainMenuBar(), step.menu) << step.name;
        EXPECT_EQ(frame.MenuHint(), step.told ? hint : QString()) << step.name;
        auto* bar = frame.findChild<QStatusBar*>();
        // The label is looked up each step, because the status bar may not exist before the first
        // hint.
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("MenuBarHint")) : nullptr;
        EXPECT_EQ(label && label->isVisible(), step.told) << step.name;
        // The status line takes room only while it has something to say.
        EXPECT_EQ(bar && bar->isVisible(), step.told) << step.name;
    }
    // A passing notice with the menu shown: the line comes for it and goes with it.
    frame.OnCommand(CommandId::MenuBar);
    ASSERT_EQ(frame.MenuHint(), QString());
    frame.ShowStatusText(QStringLiteral("a notice"));
    auto* bar = frame.findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // Clearing the message with nothing else to say hides the status bar again.
    bar->clearMessage();
    EXPECT_FALSE(bar->isVisible());
}

// A task view that claims copy and not-available itself and passes every other command to
// `CMDIChildView::OnCommand`, recording each id it sees.
class TakingView : public CMDIChildView {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back(static_cast<int>(wParam));
        // Returning TRUE tells the frame the view handled the command, so the frame does nothing
        // more with it.
        return wParam == ID_EDIT_COPY || wParam == CommandId::NotAvailable ? TRUE : CMDIChildView::OnCommand(wParam, lParam);
    }
    std::vector<int> seen;
};

// Factory registered for the activity-log inquiry window type, so the window created below gets a
// `TakingView`.
CMDIChildView* MakeTakingView() { return new TakingView; }

TEST_F(Chrome_, ActiveTaskWindowSeesCommandsFirst)
{
    // The frame is never shown; its commands reach task windows through the fixture's MDI area
    // `m_area`.
    CKOVAMain frame; // not created: its commands find the task windows through the MDI host
    // `ScopedViewClass` installs the factory for this window type while the test runs.
    ScopedViewClass cls(WindowType::ActivityLogInq, "TakingView", MakeTakingView);
    CMDIChild* child = CAppFactory().CreateByType(WindowType::ActivityLogInq, TRUE);
    ASSERT_NE(child, nullptr);
    child->show();
    // The child must be the active subwindow, since the frame offers commands to the active task
    // window first.
    m_area.setActiveSubWindow(child);
    ASSERT_EQ(m_area.activeSubWindow(), child);
    auto* view = dynamic_cast<TakingView*>(child->GetCurrentView());
    ASSERT_NE(view, nullptr);

    // The view returns TRUE, so the frame shows no "not available" box.
    frame.OnCommand(CommandId::NotAvailable); // the view takes it: no box
    frame.OnCommand(ID_EDIT_COPY); // copy goes to the view only
    // The view passes it on, and the application then sets `m_bTradeNotification` to 1.
    frame.OnCommand(CommandId::TradeNotification); // not the view's: the application's
    EXPECT_EQ(view->seen, (std::vector<int>{CommandId::NotAvailable, ID_EDIT_COPY, CommandId::TradeNotification}));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(gApp.m_bTradeNotification, 1);
}

// The frame's colour (kind 0) paints the MDI client area; the second frame colour (kind 101) is a
// block of its own that the message leaves as it is.
TEST_F(Chrome_, FrameColourPaintsTheClientArea)
{
    // Both colour records are exactly one `COLORREF` wide, which the `memcpy` below relies on.
    static_assert(ColourRecordBytes(ColourKind::Frame) == sizeof(COLORREF));
    static_assert(ColourRecordBytes(ColourKind::FramePicture) == sizeof(COLORREF));
    CKOVAMain frame;
    // The frame needs its endpoint before colour records can be applied to it.
    ASSERT_TRUE(frame.CreateEndpoint());
    auto* client = new QMdiArea;
    frame.setCentralWidget(client);
    EXPECT_EQ(frame.FrameColour(), KzRgb(0, 0, 0));
    EXPECT_EQ(frame.FramePictureColour(), KzRgb(0, 0, 0));
    // Frame colour and picture colour live in separate blocks; applying one record must not write
    // into the other.
    EXPECT_NE(frame.ColourBlock(), frame.FramePictureColourBlock());
    const COLORREF colour = kztest::DistinctColour(0), picture = kztest::DistinctColour(1);
    // Writes the picture colour straight into its block; applying the frame colour next must leave
    // it as it is.
    std::memcpy(frame.FramePictureColourBlock(), &picture, sizeof picture);
    kztest::ApplyColourRecord(frame, frame, colour);
    EXPECT_EQ(client->background().color(), kztest::AsQColor(colour));
    EXPECT_EQ(frame.FrameColour(), colour);
    EXPECT_EQ(frame.FramePictureColour(), picture);
    client->resize(200, 100);
    // The pixel at (100, 50) is the centre of the 200×100 client, so it shows the background
    // rather than an edge.
    EXPECT_EQ(QColor(client->grab().toImage().pixel(100, 50)), kztest::AsQColor(colour));
    // The window is destroyed before the frame object goes out of scope.
    frame.DestroyWindow();
}

} // namespace

} // namespace kzt_chrome_test
