// Every command of the menu, the keys and the toolbar, through the real program logged on to
// both markets: each entry, key and button opens its window or dialog (or does what its command
// does), none answers "not available", and a restricted user meets the refusals its rights give.
#include "OrderWindowSteps.h"
#include "StoryWorld.h"

#include "InquiryService.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "inquiries/COSOrdersWindow.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "controls/CGridCtrl.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAMain.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/CMainFrameChrome.h"
#include "shell/resources/Accelerators.h"
#include "shell/resources/Menus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

namespace story::kzt_command_table_story {
namespace {

// How long a command may take to show what it opens.
constexpr int kShowMs = 8000;

const QString kRestricted = QStringLiteral("This functionality is not available since a user with restricted functionalities");

CKOVAMain* Frame() { return dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame); }

// What the screen shows, coarsely: the windows and dialogs up, where the task windows stand,
// the frame's bars, and the flags the silent commands toggle.
struct Screen {
    std::set<QWidget*> topLevels;
    std::vector<std::pair<QWidget*, QRect>> tasks;
    int visibleWidgets = 0;
    bool menu = false, toolbar = false, flat = false;
    int tradeNotification = 0, disablePrimary = 0;
    QWidget* focus = nullptr;
    std::size_t boxes = 0;

    static Screen Now(const ScriptedUser& user)
    {
        Screen s;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != Frame())
                s.topLevels.insert(w);
        if (CKOVAMain* frame = Frame()) {
            for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
                if (sub->isVisible())
                    s.tasks.emplace_back(sub, sub->geometry());
            s.menu = frame->menuWidget() != nullptr && frame->menuWidget()->isVisible();
            s.toolbar = frame->ToolBar() && frame->ToolBar()->isVisible();
            s.flat = frame->IsToolbarFlat();
        }
        for (QWidget* w : QApplication::allWidgets())
            s.visibleWidgets += w->isVisible() ? 1 : 0;
        s.tradeNotification = gApp.m_bTradeNotification;
        s.disablePrimary = gApp.m_bDisablePrimary;
        s.focus = QApplication::focusWidget();
        s.boxes = user.Boxes().size();
        return s;
    }
    bool operator==(const Screen& o) const
    {
        return topLevels == o.topLevels && tasks == o.tasks && visibleWidgets == o.visibleWidgets && menu == o.menu && toolbar == o.toolbar
               && flat == o.flat && tradeNotification == o.tradeNotification && disablePrimary == o.disablePrimary && focus == o.focus
               && boxes == o.boxes;
    }
};

QString ModalTitle()
{
    QWidget* w = QApplication::activeModalWidget();
    return w ? QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle()) : QString();
}

bool AnyModalUp()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w) && w->isModal())
            return true;
    return QApplication::activeModalWidget() != nullptr;
}

class CommandTableStory : public ::testing::Test {
protected:
    void Begin(int firstMarket)
    {
        m_pWorld = std::make_unique<StoryWorld>(testhost::DemoExchange::Options{}, firstMarket);
        ASSERT_EQ(m_pWorld->StartAnswering(), "");
        // Boxes are answered OK, dialogs closed with Esc, once read.
        m_pWorld->User().SetReadingMs(60);
    }
    void TearDown() override { m_pWorld.reset(); }

    StoryWorld& World() { return *m_pWorld; }

    // The boxes of the logon answered and the keyboard in the first market watch: what a person
    // waits for before typing. The self-trade question of a market opens before its logon is
    // recorded, so once each logged-on desk is ready and no box is up it has been answered.
    void ReadyForKeys()
    {
        ASSERT_TRUE(ScriptedUser::WaitUntil(
            [] {
                for (int market : {0, 1})
                    if (StoryWorld::LoggedOn(market) && !StoryWorld::DeskReady(market))
                        return false;
                return !AnyModalUp();
            },
            kStepMs))
            << ModalTitle().toStdString();
        Frame()->activateWindow();
        CMarketWatch* watch = StoryWorld::FirstMarketWatch();
        ASSERT_NE(watch, nullptr);
        watch->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // Keys go to the window with the keyboard: right after a logon or a closed dialog that
        // may still be the window that went away, until the frame is active again.
        ASSERT_TRUE(ScriptedUser::WaitUntil(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return QGuiApplication::focusWindow() == Frame()->windowHandle() && focus &&
                       (focus == watch || watch->isAncestorOf(focus));
            },
            kStepMs))
            << "the keyboard is with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }

    // Back to the desk as it was: modal boxes answered, what the command opened closed, the
    // keyboard in the first market watch.
    void Settle(const Screen& before)
    {
        // The scripted user answers every box and closes every dialog; one that stays is shut.
        if (!ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, kStepMs)) {
            m_Stuck << ModalTitle();
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
            ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, kStepMs);
        }
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != Frame() && !before.topLevels.count(w))
                w->close();
            // A window keeps its dialogs and shows the same one again (the offline filter):
            // the scripted user reads it anew each time.
            if (!w->isVisible())
                w->setProperty("kzStoryAnswering", QVariant());
        }
        if (CKOVAMain* frame = Frame())
            for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
                const bool wasUp = std::any_of(before.tasks.begin(), before.tasks.end(), [&](const auto& t) { return t.first == sub; });
                auto* child = dynamic_cast<CMDIChild*>(sub);
                if (sub->isVisible() && !wasUp && child && child->GetCurrentView())
                    child->GetCurrentView()->CloseTask();
            }
        QApplication::processEvents();
        if (CMarketWatch* watch = StoryWorld::FirstMarketWatch()) {
            Frame()->activateWindow();
            watch->setFocus(Qt::OtherFocusReason);
            // On a security's row, not typing one: the keys are commands, not text.
            if (CGridCtrl* grid = watch->GetGrid()) {
                if (grid->IsEditingRow())
                    World().User().Press(Qt::Key_Escape);
                for (int row = 0; row < grid->GetRowCount(); ++row)
                    if (watch->GetRowToken(row) != 0) {
                        grid->SetCurrentRow(row, 1);
                        break;
                    }
                grid->setFocus(Qt::OtherFocusReason);
            }
        }
        QApplication::processEvents();
    }

    // Runs one way of reaching a command and says what went wrong, or nothing.
    QString Try(const char* way, int id, const std::function<void()>& act, bool expectChange)
    {
        ScriptedUser& user = World().User();
        const Screen before = Screen::Now(user);
        if (qEnvironmentVariableIsSet("KZ_STORY_TRACE"))
            fprintf(stderr, "TRACE start %d %s\n", id, way);
        act();
        // A command that is to change nothing has had its chance once what it posted has run.
        const bool changed = expectChange ? ScriptedUser::WaitUntil([&] { return !(Screen::Now(user) == before); }, kShowMs)
                                          : (ScriptedUser::RunPosted(), !(Screen::Now(user) == before));
        const int stuck = int(m_Stuck.size());
        QString fault;
        // KZ_STORY_TRACE: each step, where the keyboard was and the boxes it met, on stderr.
        if (qEnvironmentVariableIsSet("KZ_STORY_TRACE")) {
            QMdiSubWindow* active = Frame()->MdiArea()->activeSubWindow();
            fprintf(stderr, "TRACE %d %s changed=%d active=%s focus=%s\n", id, way, int(changed),
                    active && dynamic_cast<CMDIChild*>(active) && dynamic_cast<CMDIChild*>(active)->GetCurrentView()
                        ? dynamic_cast<CMDIChild*>(active)->GetCurrentView()->metaObject()->className() : "-",
                    QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-");
            for (std::size_t i = before.boxes; i < user.Boxes().size(); ++i)
                fprintf(stderr, "TRACE   box \"%s\"\n", qPrintable(user.Boxes()[i].text));
        }
        for (std::size_t i = before.boxes; i < user.Boxes().size(); ++i)
            if (user.Boxes()[i].text.endsWith(QStringLiteral(" not available!")) && id != CommandId::NotAvailable)
                fault += QStringLiteral(" answered \"%1\";").arg(user.Boxes()[i].text);
        if (expectChange && !changed)
            fault += QStringLiteral(" nothing opened or changed;");
        Settle(before);
        if (int(m_Stuck.size()) > stuck)
            fault += QStringLiteral(" a modal window stayed open: %1;").arg(m_Stuck.back());
        if (fault.isEmpty())
            return {};
        const CAppCommands::Command* c = CAppCommands::FindCommand(id);
        return QStringLiteral("%1 (%2) by %3:%4").arg(QLatin1String(c ? c->name : "?")).arg(id).arg(QLatin1String(way)).arg(fault);
    }

    std::unique_ptr<StoryWorld> m_pWorld;
    QStringList m_Stuck;
};

QAction* MenuActionOf(int id) { return Frame()->MenuAction(id); }

QAction* ToolbarActionOf(int id)
{
    if (QToolBar* bar = Frame()->ToolBar())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->data().toInt() == id)
                return a;
    return nullptr;
}

// Commands the sweep leaves out, each for its reason.
bool LeftOut(int id)
{
    switch (id) {
    case CommandId::Logout:                 // ends the program (its own stories)
    case CommandId::BackToLogon:            // refused on the status bar with both markets on (Story)
    case CommandId::Help:                   // hands the help file to the desktop's viewer
    case CommandId::FocusOutstandingOrders: // needs the outstanding orders showing: its own story
        return true;
    default:
        return false;
    }
}

// Commands that may rightly change nothing on this desk: a ticker whose place the user locked
// stays as it is.
bool MayChangeNothing(int id) { return id == CommandId::CMTicker || id == CommandId::ZORATicker; }

TEST_F(CommandTableStory, EveryMenuEntryKeyAndButtonOpensItsWindowAndNoneIsNotAvailable)
{
    Begin(1);
    // The lending market's corporate manager, whom every guarded entry admits, then a dealer
    // of the capital market.
    ASSERT_EQ(World().LogOnToBothDesks(kLendingManager, kCMDealer), "");
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !StoryWorld::BannerShown(kCMDealer.market); }, kStepMs)) << World().Screen();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(StoryWorld::LoggedOn(0) && StoryWorld::LoggedOn(1));
    CKOVAMain* frame = Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetAcceleratorTable(), kAccelTableSession);
    // The assembled program registered every handler exactly once.
    EXPECT_TRUE(CAppCommands::RefusedRegistrations().empty()) << World().AppLog().toStdString();
    // A security in the first market watch, typed as a person types it: the commands on a row
    // (descriptor, order entry) have one to act on.
    ReadyForKeys();
    if (HasFatalFailure())
        return;
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    World().User().Press(Qt::Key_F4);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
    // Instrument, symbol, series: with both markets on, the instrument names the market.
    if (!watch->Editor(mw::col::Instrument)->hasFocus())
        watch->Editor(mw::col::Instrument)->setFocus();
    watch->Editor(mw::col::Instrument)->selectAll();
    World().User().Type(QStringLiteral("EQUITY"));
    World().User().Press(Qt::Key_Tab);
    World().User().Type(QStringLiteral("DEMO00001"));
    World().User().Press(Qt::Key_Tab);
    World().User().Type(QStringLiteral("EQ"));
    World().User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetRowToken(0) == 1u; }, kStepMs)) << World().User().Transcript().toStdString();
    Settle(Screen::Now(World().User()));

    QStringList faults;
    int reached = 0;
    for (const CAppCommands::Command& c : CAppCommands::Commands()) {
        if (c.served != CAppCommands::Served::Application || LeftOut(c.id))
            continue;
        const bool served = c.handler || c.owner;
        const bool changes = served && !MayChangeNothing(c.id);
        // Every command that something serves has its handler in the assembled program.
        if (served && !CAppCommands::HasCommandHandler(c.id)) {
            faults << QStringLiteral("%1 (%2): no handler registered").arg(QLatin1String(c.name)).arg(c.id);
            continue;
        }
        // Focus on the desk: the active window is the market watch, which lets these through.
        if (QAction* entry = MenuActionOf(c.id)) {
            frame->UpdateCommandUI();
            if (!entry->isEnabled()) {
                faults << QStringLiteral("%1 (%2): menu entry disabled").arg(QLatin1String(c.name)).arg(c.id);
            } else {
                ++reached;
                if (QString f = Try("menu", c.id, [entry] { entry->trigger(); }, changes); !f.isEmpty())
                    faults << f;
            }
        }
        for (const AccelEntry& key : AcceleratorTable(kAccelTableSession)) {
            if (key.id != c.id)
                continue;
            ++reached;
            const auto k = Qt::Key(key.key & ~Qt::KeyboardModifierMask);
            const auto mods = Qt::KeyboardModifiers(key.key & Qt::KeyboardModifierMask);
            if (QString f = Try("key", c.id, [&, k, mods] { World().User().Press(k, mods); }, changes); !f.isEmpty())
                faults << f + QStringLiteral(" [%1]").arg(QKeySequence(key.key).toString());
        }
        // A button hidden after the logon (no user button) is out of reach until the user
        // customises the toolbar; hidden, it is also disabled.
        if (QAction* button = ToolbarActionOf(c.id); button && button->isVisible()) {
            frame->UpdateCommandUI();
            if (button->isEnabled() != served) {
                faults << QStringLiteral("%1 (%2): toolbar button %3").arg(QLatin1String(c.name)).arg(c.id).arg(served ? "disabled" : "enabled without a handler");
            } else if (served) {
                ++reached;
                QWidget* widget = frame->ToolBar()->widgetForAction(button);
                if (QString f = Try("toolbar", c.id, [&] { QTest::mouseClick(widget, Qt::LeftButton); }, changes);
                    !f.isEmpty())
                    faults << f;
            }
        }
    }
    EXPECT_GT(reached, 100);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\n" << World().User().Transcript().toStdString();
    EXPECT_TRUE(StoryWorld::LoggedOn(0) && StoryWorld::LoggedOn(1));
}

// The four commands that once answered "... not available!" open their own dialogs by name.
TEST_F(CommandTableStory, SUOQLOrderEntryDefaultAndOnlineFilterOpenTheirDialogs)
{
    Begin(1);
    ASSERT_EQ(World().LogOnToDesk(kLendingManager), "");
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* dialog;
    };
    const Case cases[] = {
        {Qt::Key_Q, Qt::AltModifier, "Symbol-wise User Order Quantity Limit Setup"},
        {Qt::Key_E, Qt::ControlModifier, "Order Entry Default"},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "Online Filter 1"},
    };
    for (const Case& c : cases) {
        ReadyForKeys();
        if (HasFatalFailure())
            return;
        const std::size_t before = World().User().Boxes().size();
        World().User().Press(c.key, c.modifiers);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return World().User().CountBoxes(QLatin1String(c.dialog)) > 0; }, kShowMs))
            << c.dialog << "\nSUOQL enabled " << CAppCommands::IsCommandEnabled(CommandId::SUOQL) << ", lending market logged on "
            << gApp.m_MarketSession[1].m_bLoggedOn << ", keyboard with "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
            << ", modal '" << ModalTitle().toStdString() << "'\n"
            << World().User().Transcript().toStdString();
        ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, kStepMs);
        for (std::size_t i = before; i < World().User().Boxes().size(); ++i)
            EXPECT_FALSE(World().User().Boxes()[i].text.contains(QStringLiteral("not available"))) << World().User().Boxes()[i].text.toStdString();
    }
}

// Ctrl+Tab moves the keyboard from the market watch to the outstanding orders window showing its
// orders, and back.
TEST_F(CommandTableStory, CtrlTabMovesBetweenTheMarketWatchAndTheOutstandingOrders)
{
    Begin(1);
    ASSERT_EQ(World().LogOnToDesk(kLendingManager), "");
    ldb_security_info security{};
    // The demo's first lending security, under the instrument the installation laid out.
    ASSERT_TRUE(StoryWorld::StoredSecurity(150001, &security));
    World().Exchange().Inquiries().AddOrder(uint32_t(security.token), {9101, 1, 1, 10100, 30, 1, 2001, 1, "CLIENT1", ""});

    auto orders = [] { return StoryWorld::TaskWindow<COSOrdersWindow>(WindowType::OutstandingOrdersInq); };
    // Before the window shows orders the key changes nothing, and says nothing.
    ReadyForKeys();
    if (HasFatalFailure())
        return;
    World().User().Press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::RunPosted());
    // A box still to come would be counted at the end, after every step below.
    EXPECT_EQ(World().User().CountBoxes(QStringLiteral("not available")), 0) << World().User().Transcript().toStdString();

    World().User().Press(Qt::Key_F3);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return orders() && orders()->isVisible(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
    COSOrdersWindow* w = orders();
    TypeField(World().User(), w, COSOrdersWindow::FInstrument, QStringLiteral("ZORINS"));
    TypeField(World().User(), w, COSOrdersWindow::FSymbol, QString::fromLatin1(security.symbol));
    TypeField(World().User(), w, COSOrdersWindow::FSeries, QString::fromLatin1(security.series));
    TypeField(World().User(), w, COSOrdersWindow::FSettlement, QStringLiteral("25DEC2027"));
    TypeField(World().User(), w, COSOrdersWindow::FDealer, QStringLiteral("2001"));
    World().User().Press(Qt::Key_Return);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return w->IsShowingOrders(); }, kStepMs)) << w->StatusText().toStdString();

    auto inOrders = [w] { return QApplication::focusWidget() && (QApplication::focusWidget() == w || w->isAncestorOf(QApplication::focusWidget())); };
    auto inWatch = [] {
        CMarketWatch* watch = StoryWorld::FirstMarketWatch();
        QWidget* f = QApplication::focusWidget();
        return f && watch && watch->GetParentFrame() && watch->GetParentFrame()->isAncestorOf(f);
    };
    StoryWorld::FirstMarketWatch()->setFocus();
    ASSERT_TRUE(ScriptedUser::WaitUntil(inWatch, kShowMs));
    World().User().Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(ScriptedUser::WaitUntil(inOrders, kShowMs)) << StoryWorld::DescribeScreen().toStdString();
    World().User().Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(ScriptedUser::WaitUntil(inWatch, kShowMs)) << StoryWorld::DescribeScreen().toStdString();
    EXPECT_EQ(World().User().CountBoxes(QStringLiteral("not available")), 0) << World().User().Transcript().toStdString();
}

// A user with restricted functions of the lending market: the commands its rights deny show the
// refusal and open nothing; SUOQL and Online Backup refuse it too.
TEST_F(CommandTableStory, ARestrictedUserMeetsTheRefusalsOfItsRights)
{
    Begin(1);
    testhost::TestUser restricted;
    restricted.market = 1;
    restricted.userId = 2101;
    restricted.memberId = "DEMO1";
    restricted.password = "Demo@123";
    restricted.name = "DEMO INQUIRY ZORA";
    restricted.userType = 3;
    World().Exchange().Users().Add(restricted);
    ASSERT_EQ(World().LogOnToDesk({"2101", "DEMO1", "Demo@123", 1}), "");
    ASSERT_EQ(gApp.m_MarketSession[1].m_nUserType, 3);
    ReadyForKeys();
    if (HasFatalFailure())
        return;

    struct Case {
        int id;
        const char* name;
    };
    const Case refused[] = {
        {CommandId::BuyOrder, "Buy"},           {CommandId::SellOrder, "Sell"},
        {CommandId::OrderModification, "Modify"}, {CommandId::OrderCancellation, "Cancel"},
        {CommandId::TradeCancellation, "Trade cancellation"}, {CommandId::OrderStatus, "Order status"},
        {CommandId::OutstandingOrders, "Outstanding orders"}, {CommandId::PreviousTrades, "Previous trades"},
        {CommandId::ActivityLog, "Activity log"}, {CommandId::OfflineOrderEntry, "Offline order entry"},
        {CommandId::NetPosition, "Net position"}, {CommandId::OrderLimits, "Order limits"},
        {CommandId::OnlineBackup, "Online backup"}, {CommandId::SUOQL, "SUOQL"},
    };
    CKOVAMain* frame = Frame();
    // Each step is measured against the desk before the first: what one command opened late is
    // still found at a later step, or at the end.
    const Screen start = Screen::Now(World().User());
    std::size_t refusalsSoFar = 0;
    auto nothingOpened = [&](const char* name) {
        // Nothing opened: the only new boxes are the refusals.
        EXPECT_EQ(World().User().Boxes().size(), start.boxes + refusalsSoFar) << name << "\n" << World().User().Transcript().toStdString();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w != frame && !start.topLevels.count(w)) << name << " opened " << w->metaObject()->className();
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            EXPECT_FALSE(sub->isVisible() && std::none_of(start.tasks.begin(), start.tasks.end(), [&](const auto& t) { return t.first == sub; }))
                << name << " opened " << sub->windowTitle().toStdString();
    };
    for (const Case& c : refused) {
        QAction* entry = MenuActionOf(c.id);
        ASSERT_NE(entry, nullptr) << c.name;
        frame->UpdateCommandUI();
        ASSERT_TRUE(entry->isEnabled()) << c.name;
        const int refusals = World().User().CountBoxes(kRestricted);
        entry->trigger();
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return World().User().CountBoxes(kRestricted) == refusals + 1; }, kShowMs))
            << c.name << "\n" << World().User().Transcript().toStdString();
        ++refusalsSoFar;
        ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, kStepMs);
        ASSERT_TRUE(ScriptedUser::RunPosted());
        nothingOpened(c.name);
    }
    // What the last command might still open comes before a refusal asked for after it.
    const int refusals = World().User().CountBoxes(kRestricted);
    MenuActionOf(refused[0].id)->trigger();
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return World().User().CountBoxes(kRestricted) == refusals + 1; }, kShowMs));
    ++refusalsSoFar;
    ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, kStepMs);
    nothingOpened(refused[std::size(refused) - 1].name);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::ActivityLogInq), 0);
}

} // namespace
} // namespace story::kzt_command_table_story
