// Every window and dialog of the command table, opened through the real program after a logon to
// both markets and the demo's first trade, at a 1280x1024 and a 1600x1000 screen: each shows its
// whole text (labels, buttons, edit fields, combo boxes, grid headings and cells), no literal "&"
// and no control off its window's edge (FitCheck.h says how each is measured).
//
// The offenders are printed one a line. KZ_FIT_STRICT=1 makes any offender fail the story;
// KZ_STORY_SCREENSHOT_DIR=<folder> saves a picture of every window it opened there (the gallery
// in docs/windows/ is made so).
#include "FitCheck.h"
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "StoryWorld.h"

#include "core/CommandIds.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAMain.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/resources/Accelerators.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace story::kzt_fit_story {
namespace {

// How long a command may take to show what it opens, and what it shows to fill in.
constexpr int kShowMs = 2500;
constexpr int kFillMs = 700;
// Every offender fails the story; KZ_FIT_STRICT=0 only lists them (the gallery script does).
constexpr bool kStrictByDefault = true;

CKOVAMain* Frame() { return dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame); }

bool AnyModalUp()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w) && w->isModal())
            return true;
    return QApplication::activeModalWidget() != nullptr;
}

// The windows up: top-level ones besides the frame, and the frame's MDI children.
std::set<QWidget*> WindowsUp()
{
    std::set<QWidget*> up;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != Frame() && !w->inherits("QMenu") && !w->inherits("QTipLabel"))
            up.insert(w);
    if (CKOVAMain* frame = Frame())
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            if (sub->isVisible())
                up.insert(sub);
    return up;
}

QString WindowName(QWidget* w)
{
    QWidget* inner = w;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->widget()) {
        inner = sub->widget();
        if (auto* child = dynamic_cast<CMDIChild*>(sub); child && child->GetCurrentView())
            inner = child->GetCurrentView();
    }
    QString title = w->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(w))
        title = box->text().left(40);
    return QStringLiteral("%1 [%2]").arg(title.trimmed(), QLatin1String(inner->metaObject()->className()));
}

// A file name of letters, digits and dashes.
QString Slug(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.isEmpty() && !out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("window") : out;
}

// Commands the sweep leaves out, each for its reason.
bool LeftOut(int id)
{
    switch (id) {
    case CommandId::Logout:                 // ends the session
    case CommandId::BackToLogon:            // the logon window is checked at each logon
    case CommandId::Help:                   // hands the help file to the desktop's viewer
    case CommandId::FocusOutstandingOrders: // moves the keyboard, opens nothing
        return true;
    default:
        return false;
    }
}

class FitStory : public ::testing::Test {
protected:
    void TearDown() override { m_pWorld.reset(); }

    StoryWorld& World() { return *m_pWorld; }

    // Looks at a window while it is up: its faults and, when asked for, its picture.
    void Look(QWidget* window, const QString& command)
    {
        if (!window || !window->isVisible() || m_Looked.count(window))
            return;
        m_Looked.insert(window);
        const QString name = (command.isEmpty() ? QString() : command + QStringLiteral(": ")) + WindowName(window);
        m_Checker.Check(window, name);
        ++m_nWindows;
        if (m_strShots.isEmpty() || qobject_cast<QMessageBox*>(window))
            return;
        QImage picture = window->grab().toImage();
        // Large windows are scaled down to 1000 pixels across; strips stay as they are, to be read.
        if (picture.width() > 1000 && picture.height() > 200)
            picture = picture.scaledToWidth(1000, Qt::SmoothTransformation);
        QString file = Slug(command.isEmpty() ? window->windowTitle() : command);
        for (int n = 2; m_Shots.count(file); ++n)
            file = Slug(command) + QLatin1Char('-') + QString::number(n);
        m_Shots.insert(file);
        picture.save(QDir(m_strShots).filePath(file + QStringLiteral(".png")));
    }

    // Back to the desk: what the command opened closed, the keyboard on the lending row.
    void Settle(const std::set<QWidget*>& before)
    {
        if (!ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, 20000)) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
            ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, 5000);
        }
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != Frame() && !before.count(w) && !w->inherits("QMdiSubWindow"))
                w->close();
            if (!w->isVisible())
                w->setProperty("kzStoryAnswering", QVariant());
        }
        if (CKOVAMain* frame = Frame())
            for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
                auto* child = dynamic_cast<CMDIChild*>(sub);
                if (sub->isVisible() && !before.count(sub) && child && child->GetCurrentView())
                    child->GetCurrentView()->CloseTask();
            }
        QApplication::processEvents();
        m_Looked.clear();
        CMarketWatch* watch = StoryWorld::FirstMarketWatch();
        if (!watch)
            return;
        Frame()->activateWindow();
        watch->setFocus(Qt::OtherFocusReason);
        if (CGridCtrl* grid = watch->GetGrid()) {
            if (grid->IsEditingRow())
                World().User().Press(Qt::Key_Escape);
            for (int row = 0; row < grid->GetRowCount(); ++row)
                if (watch->GetRowToken(row) == 150001u)
                    grid->SetCurrentRow(row, 1);
            grid->setFocus(Qt::OtherFocusReason);
        }
        QApplication::processEvents();
    }

    // The command by its menu entry, else its first key, else its button; what it opens is
    // looked at once it has filled in.
    void Open(const CAppCommands::Command& c)
    {
        CKOVAMain* frame = Frame();
        const QString name = QString::fromLatin1(c.name);
        std::function<void()> act;
        frame->UpdateCommandUI();
        if (QAction* entry = frame->MenuAction(c.id); entry && entry->isEnabled()) {
            act = [entry] { entry->trigger(); };
        } else {
            for (const AccelEntry& key : AcceleratorTable(kAccelTableSession))
                if (key.id == c.id) {
                    const auto k = Qt::Key(key.key & ~Qt::KeyboardModifierMask);
                    const auto mods = Qt::KeyboardModifiers(key.key & Qt::KeyboardModifierMask);
                    act = [this, k, mods] { World().User().Press(k, mods); };
                    break;
                }
        }
        if (!act && frame->ToolBar())
            for (QAction* a : frame->ToolBar()->actions())
                if (!a->isSeparator() && a->data().toInt() == c.id && a->isVisible() && a->isEnabled()) {
                    act = [a] { a->trigger(); };
                    break;
                }
        if (!act)
            return;
        const std::set<QWidget*> before = WindowsUp();
        m_strCommand = name;
        const int looked = m_nWindows;
        act();
        // A modal dialog was looked at while it was up; anything else shows within a moment.
        if (m_nWindows == looked && ScriptedUser::WaitUntil([&] { return WindowsUp() != before; }, kShowMs))
            QTest::qWait(kFillMs);
        for (QWidget* w : WindowsUp())
            if (!before.count(w))
                Look(w, name);
        m_strCommand.clear();
        Settle(before);
    }

    void Run(const QSize& screen)
    {
        const QScreen* primary = QGuiApplication::primaryScreen();
        ASSERT_NE(primary, nullptr);
        if (primary->geometry().size() != screen)
            GTEST_SKIP() << "the screen is " << primary->geometry().width() << "x" << primary->geometry().height()
                         << "; this story runs on its own (ctest, or --gtest_filter naming it, or KZ_STORY_SCREEN)";
        m_strShots = QString::fromLocal8Bit(qgetenv("KZ_STORY_SCREENSHOT_DIR"));
        if (!m_strShots.isEmpty())
            QDir().mkpath(m_strShots);

        m_pWorld = std::make_unique<StoryWorld>(testhost::DemoExchange::AsRunShStarts(), 0);
        ASSERT_EQ(World().StartAnswering({answer::kNotInClientMasterNo}), "");
        World().User().SetReadingMs(400);
        World().User().SetBeforeAnswer([this](QWidget* w) { Look(w, m_strCommand); });

        // The logon window of each market as a person first sees it, then both markets.
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
        Look(StoryWorld::LogonWindow(), QStringLiteral("Logon CM"));
        m_Looked.clear();
        ASSERT_EQ(World().LogOnToBothDesks(kCMDealer, kLendingDealer, kStepMs,
                                           [this] {
                                               QTest::qWait(300);
                                               Look(StoryWorld::LogonWindow(), QStringLiteral("Logon ZORA"));
                                               m_Looked.clear();
                                           }),
                  "");
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !AnyModalUp(); }, kStepMs)) << World().Screen();

        // The demo's first trade: a lending row, F1, borrow 50 at 100.50 for CLIENT1.
        Frame()->activateWindow();
        COrderWindow* order = nullptr;
        EnterTheFirstTrade(World(), &order);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ScriptedUser::WaitUntil(
            [] {
                LdbList<ldb_order_info> all;
                if (gApp.m_pDB)
                    gApp.m_pDB->GetOrderTradeInfo(all, 1);
                return std::any_of(all.begin(), all.end(), [](const auto& r) { return r && r->marker == 2; });
            },
            kStepMs))
            << World().User().Transcript().toStdString();
        QTest::qWait(kFillMs);
        if (QWidget* sub = order ? order->parentWidget() : nullptr) {
            while (sub && !qobject_cast<QMdiSubWindow*>(sub) && !sub->isWindow())
                sub = sub->parentWidget();
            Look(sub, QStringLiteral("First trade"));
        }
        if (order && order->isVisible())
            World().User().Press(Qt::Key_Escape);
        Settle(WindowsUp());
        // The desk itself: the frame's standing windows (market watch, tickers, messages).
        for (QWidget* w : WindowsUp()) {
            QWidget* inner = w;
            if (auto* child = dynamic_cast<CMDIChild*>(w); child && child->GetCurrentView())
                inner = child->GetCurrentView();
            Look(w, QStringLiteral("Desk ") + QString::fromLatin1(inner->metaObject()->className()).mid(1));
        }
        if (!m_strShots.isEmpty())
            Frame()->grab().save(QDir(m_strShots).filePath(QStringLiteral("frame.png")));
        Settle(WindowsUp());

        for (const CAppCommands::Command& c : CAppCommands::Commands()) {
            if (c.served != CAppCommands::Served::Application || LeftOut(c.id) || !(c.handler || c.owner))
                continue;
            Open(c);
        }
        EXPECT_GT(m_nWindows, 40);
        EXPECT_TRUE(StoryWorld::LoggedOn(0) && StoryWorld::LoggedOn(1));

        const QStringList& faults = m_Checker.Faults();
        std::fprintf(stderr, "FIT %dx%d: %d windows looked at, %d offenders\n", screen.width(), screen.height(), m_nWindows, int(faults.size()));
        for (const QString& f : faults)
            std::fprintf(stderr, "FIT %s\n", qPrintable(f));
        const QByteArray strict = qgetenv("KZ_FIT_STRICT");
        if (strict.isEmpty() ? kStrictByDefault : strict != "0")
        {
            EXPECT_TRUE(faults.isEmpty()) << faults.size() << " controls do not show their whole text (the lines above)";
        }
    }

    std::unique_ptr<StoryWorld> m_pWorld;
    fit::Checker m_Checker;
    std::set<QWidget*> m_Looked;
    std::set<QString> m_Shots;
    QString m_strShots;
    QString m_strCommand;
    int m_nWindows = 0;
};

TEST_F(FitStory, EveryWindowShowsItsWholeTextAt1280x1024) { Run(QSize(1280, 1024)); }

TEST_F(FitStory, EveryWindowShowsItsWholeTextAt1600x1000) { Run(QSize(1600, 1000)); }

} // namespace
} // namespace story::kzt_fit_story
