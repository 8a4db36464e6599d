// Every window and dialog of the command table, opened through the real program after a logon to
// both markets and a morning's orders, at a 1280x1024 and a 1600x1000 screen: each shows its whole
// text (labels, buttons, edit fields, combo boxes, tab captions, grid headings and cells), no
// literal "&" and no control off its window's edge (FitCheck.h says how each is measured). The
// windows that show a page of rows (outstanding orders, previous trades, activity log, auctions,
// order status, the report reprint list) are looked at with a full page of the demo's data, made
// as a dealer makes it: the README's first trade, three lendings that trade against the house's
// buy and eight orders that rest. The market movement dialog is looked at with the day's list
// of the lending row's contract. A second story logs on as the managers of both markets and
// looks at the windows only a manager has. Every tab of a sheet is looked at.
//
// The offenders are printed one a line. KZ_FIT_STRICT=0 only lists them;
// KZ_STORY_SCREENSHOT_DIR=<folder> saves a picture of every window it opened there (the gallery
// in docs/windows/ is made so).
#include "FitCheck.h"
#include "LendingOrderSteps.h"
#include "LendingTickerSteps.h"
#include "MarketWatchSteps.h"
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "core/CommandIds.h"
#include "depth/CAucInqDetails.h"
#include "depth/CAucInquiry.h"
#include "inquiries/CActivityLogInq.h"
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/CPreviousTradesInq.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/CLogon.h"
#include "marketwatch/CMarketWatch.h"
#include "orderentry/COrderWindow.h"
#include "orderstatus/COrderStatusWin.h"
#include "reports/CReportReprintDialog.h"
#include "securities/CMarketMovement.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAMain.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/resources/Accelerators.h"
#include "tickers/CZORATicker.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace story::kzt_fit_story {
namespace {

// How long a command may take to show what it opens, and what it shows to fill in.
constexpr int kShowMs = 2500;
constexpr int kFillMs = 5000;

CKOVAMain* Frame() { return dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame); }

// The window a widget is drawn in: its MDI child, else its top-level window.
QWidget* WindowOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(p))
            return p;
        if (p->isWindow())
            return p;
    }
    return nullptr;
}

// Numbers every paint and every change of a window's layout (a layout asked again, a control
// resized) and keeps each window's last of each, so that a window is looked at once it has drawn
// what it holds as it is laid out, not a moment after it opened.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    // The number of the latest paint of any window.
    long long Serial() const { return m_nSerial; }
    // The number of the window's latest paint; 0 before its first.
    long long LastPaint(QWidget* window) const { return Find(m_Last, window); }
    // The number of the window's latest change of layout.
    long long LastChange(QWidget* window) const { return Find(m_Changed, window); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Paint || type == QEvent::LayoutRequest || type == QEvent::Resize) && target->isWidgetType())
            if (QWidget* window = WindowOf(static_cast<QWidget*>(target)))
                (type == QEvent::Paint ? m_Last : m_Changed)[window] = ++m_nSerial;
        return false;
    }

private:
    static long long Find(const std::map<QWidget*, long long>& serials, QWidget* window)
    {
        const auto it = serials.find(window);
        return it == serials.end() ? 0 : it->second;
    }

    long long m_nSerial = 0;
    std::map<QWidget*, long long> m_Last, m_Changed;
};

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

// The view a window shows: an MDI child's current view, else the window itself.
QWidget* Inner(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->widget()) {
        if (auto* child = dynamic_cast<CMDIChild*>(sub); child && child->GetCurrentView())
            return child->GetCurrentView();
        return sub->widget();
    }
    return w;
}

// Windows that show a page of rows: every row of the page must be in view, filled or not.
bool ShowsAPage(QWidget* w)
{
    QWidget* inner = Inner(w);
    return dynamic_cast<CActivityLogInq*>(inner) || dynamic_cast<CPreviousTradesInq*>(inner) ||
           dynamic_cast<COSOrdersWindow*>(inner) || dynamic_cast<CAucInquiry*>(inner) || dynamic_cast<CAucInqDetails*>(inner) ||
           dynamic_cast<COrderStatusWin*>(inner) || qobject_cast<CReportReprintDialog*>(inner);
}

// The lending orders of the dealer's morning, as stored in the dealer's database.
int StoredLending(int marker)
{
    LdbList<ldb_order_info> all;
    if (gApp.m_pDB)
        gApp.m_pDB->GetOrderTradeInfo(all, 1);
    return int(std::count_if(all.begin(), all.end(), [marker](const auto& r) { return r && r->marker == marker; }));
}

// The commands only a manager has.
bool ManagersCommand(int id)
{
    return id == CommandId::UserBranchLimits || id == CommandId::ResetUserId || id == CommandId::ResetPassword ||
           id == CommandId::UnlockUser;
}

class FitStory : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_pWorld.reset();
        m_pPaints.reset();
    }

    StoryWorld& World() { return *m_pWorld; }

    // Looks at a window while it is up: its faults and, when asked for, its picture; each tab of
    // a sheet in turn.
    void Look(QWidget* window, const QString& command)
    {
        if (!window || !window->isVisible() || m_Looked.count(window))
            return;
        m_Looked.insert(window);
        const QString name = (command.isEmpty() ? QString() : command + QStringLiteral(": ")) + WindowName(window);
        LookOnce(window, name, command.isEmpty() ? window->windowTitle() : command);
        for (QTabWidget* sheet : window->findChildren<QTabWidget*>()) {
            if (!sheet->isVisible())
                continue;
            const int was = sheet->currentIndex();
            for (int i = 0; i < sheet->count(); ++i) {
                if (i == was || !sheet->isTabEnabled(i))
                    continue;
                // The person clicks the tab and reads it once it has drawn what it asked for.
                const std::size_t asked = HostRequests();
                const long long since = m_pPaints->Serial();
                QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(i).center());
                if (!ScriptedUser::WaitUntil([&] { return sheet->currentIndex() == i; }, kShowMs))
                    continue;
                WaitUntilDrawn({window}, asked, since);
                const QString tab = sheet->tabText(i);
                LookOnce(window, name + QStringLiteral(" / ") + tab,
                         (command.isEmpty() ? window->windowTitle() : command) + QLatin1Char(' ') + tab);
            }
            if (sheet->currentIndex() != was && was >= 0)
                QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(was).center());
        }
    }

    void LookOnce(QWidget* window, const QString& name, const QString& picture)
    {
        m_Checker.Check(window, name, ShowsAPage(window));
        ++m_nWindows;
        if (m_strShots.isEmpty() || qobject_cast<QMessageBox*>(window))
            return;
        QImage image = window->grab().toImage();
        // Large windows are scaled down to 1000 pixels across; strips stay as they are, to be read.
        if (image.width() > 1000 && image.height() > 200)
            image = image.scaledToWidth(1000, Qt::SmoothTransformation);
        const QString slug = Slug(picture);
        QString file = slug;
        for (int n = 2; m_Shots.count(file); ++n)
            file = slug + QLatin1Char('-') + QString::number(n);
        m_Shots.insert(file);
        image.save(QDir(m_strShots).filePath(file + QStringLiteral(".png")));
    }

    // Looks at a window that shows a page once the page is full: what the demo's data fills.
    // `full` says when; a page the demo never fills is said, and the window is looked at as it is.
    void LookAtThePage(QWidget* window, const QString& command, const char* what, const std::function<bool()>& full)
    {
        const long long since = m_pPaints->Serial();
        const bool filled = ScriptedUser::WaitUntil(full, kStepMs);
        EXPECT_TRUE(filled) << "the demo gave no full page of " << what << "\n" << World().Screen();
        // The page's rows drawn as they are laid out.
        WaitUntilDrawn({window}, HostRequests(), since);
        m_Looked.erase(window);
        Look(window, command + QStringLiteral(" page"));
    }

    // A window that shows a page: its page filled with the morning's data, as a person asks for
    // it; anything else is looked at as it opened.
    void LookWithAFullPage(QWidget* window, const QString& command)
    {
        QWidget* inner = Inner(window);
        if (auto* orders = dynamic_cast<COSOrdersWindow*>(inner)) {
            if (!orders->IsShowingOrders()) {
                Look(window, command);
                World().User().Press(Qt::Key_Return);
            }
            LookAtThePage(window, command, "outstanding orders", [orders] {
                return orders->IsShowingOrders() && orders->Page().BuyCount == 4 && orders->Page().SellCount == 4;
            });
        } else if (auto* trades = dynamic_cast<CPreviousTradesInq*>(inner)) {
            if (!trades->IsShowingTrades()) {
                Look(window, command);
                World().User().Press(Qt::Key_Return);
            }
            LookAtThePage(window, command, "previous trades", [trades] {
                return trades->IsShowingTrades() && !trades->CellText(CPreviousTradesInq::TradesGrid, 3, 5).trimmed().isEmpty();
            });
        } else if (auto* log = dynamic_cast<CActivityLogInq*>(inner)) {
            if (!log->IsShowingResult()) {
                Look(window, command);
                World().User().Press(Qt::Key_Return);
            }
            LookAtThePage(window, command, "activity", [log] {
                return log->IsShowingResult() && !log->ResultCell(CActivityLogInq::kResultRows - 1, 1).trimmed().isEmpty();
            });
        } else if (auto* auctions = dynamic_cast<CAucInquiry*>(inner)) {
            // Every auction of every security: the criteria emptied, Enter.
            Look(window, command);
            for (int field : {int(CComInquiryWnd::FSymbol), int(CComInquiryWnd::FSeries)})
                TypeField(World().User(), auctions, field, QString());
            World().User().Press(Qt::Key_Return);
            LookAtThePage(window, command, "auctions", [auctions] { return auctions->IsListShown() && auctions->RowCount() == 5u; });
            // Enter on the list: the details window takes the page.
            auctions->Grid()->setFocus(Qt::OtherFocusReason);
            const long long since = m_pPaints->Serial();
            World().User().Press(Qt::Key_Return);
            auto details = [] { return StoryWorld::ShownWindow<CAucInqDetails>(WindowType::AucInqDetails); };
            const bool shown = ScriptedUser::WaitUntil([&] { return details() && details()->RowCount() == 5u; }, kStepMs);
            EXPECT_TRUE(shown) << "the auction details never showed a page\n" << World().Screen();
            if (shown && details()->GetParentFrame()) {
                WaitUntilDrawn({details()->GetParentFrame()}, HostRequests(), since);
                Look(details()->GetParentFrame(), command + QStringLiteral(" details"));
            }
        } else if (auto* ticker = dynamic_cast<CZORATicker*>(inner)) {
            // A shown ticker takes only the trades that come after it is shown: it is read once
            // the demo's lending trades fill its strip.
            const long long since = m_pPaints->Serial();
            EXPECT_TRUE(ScriptedUser::WaitUntil([ticker] { return ShowsLendingTrades(*ticker); }, kStepMs))
                << "the lending ticker showed no trades of the demo: " << ViewOf(*ticker).lendingTrades << " in view, others ["
                << ViewOf(*ticker).others.join(QStringLiteral(", ")).toStdString() << "]";
            WaitUntilDrawn({window}, HostRequests(), since);
            m_Looked.erase(window);
            Look(window, command);
        } else if (auto* status = dynamic_cast<COrderStatusWin*>(inner)) {
            // The first trade's order: its one trade fills one of the page's rows (the morning's
            // first lending cancelled its rest); the rest of the page must still be in view.
            Look(window, command);
            const long long since = m_pPaints->Serial();
            const bool shown = AskOrderStatus(World(), status, QString::number(qint64(m_dFirstOrder)));
            EXPECT_TRUE(shown) << "message line: " << status->MessageLine().toStdString();
            if (shown) {
                WaitUntilDrawn({window}, HostRequests(), since);
                m_Looked.erase(window);
                Look(window, command + QStringLiteral(" order"));
            }
        } else {
            Look(window, command);
        }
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
        const std::size_t asked = HostRequests();
        const long long painted = m_pPaints->Serial();
        act();
        // A modal dialog was looked at while it was up; anything else shows within a moment and
        // is looked at once it has drawn what it asked the exchange for.
        if (m_nWindows == looked && ScriptedUser::WaitUntil([&] { return WindowsUp() != before; }, kShowMs)) {
            std::vector<QWidget*> opened;
            for (QWidget* w : WindowsUp())
                if (!before.count(w))
                    opened.push_back(w);
            WaitUntilDrawn(opened, asked, painted);
        }
        for (QWidget* w : WindowsUp())
            if (!before.count(w))
                LookWithAFullPage(w, name);
        m_strCommand.clear();
        Settle(before);
    }

    // The requests the exchange has received from the terminal on both markets.
    std::size_t HostRequests() { return World().Exchange().Host().Received(0).size() + World().Exchange().Host().Received(1).size(); }

    // Waits until each of `windows` has drawn itself since paint `since` and since its layout last
    // changed, and, when the terminal asked the exchange something since it had sent `asked`
    // requests, once more after the last request reached the exchange (which answers at once):
    // what came back is drawn by then. A window that draws nothing new is looked at as it is when
    // kFillMs has gone by.
    bool WaitUntilDrawn(const std::vector<QWidget*>& windows, std::size_t asked, long long since)
    {
        std::size_t seen = asked;
        long long mark = since;
        std::vector<QPointer<QWidget>> alive(windows.begin(), windows.end());
        return ScriptedUser::WaitUntil(
            [&] {
                // A layout asked for is done before the window's last paint is weighed.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                if (const std::size_t now = HostRequests(); now != seen) {
                    seen = now;
                    mark = m_pPaints->Serial();
                }
                return std::all_of(alive.begin(), alive.end(),
                                   [&](const QPointer<QWidget>& w) {
                                       return !w || !w->isVisible() || m_pPaints->LastPaint(w) > std::max(mark, m_pPaints->LastChange(w));
                                   });
            },
            kFillMs);
    }

    // Why the story cannot run on this screen; empty when the screen is `screen`.
    static std::string OtherScreen(const QSize& screen)
    {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary)
            return "no screen";
        if (primary->geometry().size() == screen)
            return {};
        return "the screen is " + std::to_string(primary->geometry().width()) + "x" + std::to_string(primary->geometry().height()) +
               "; this story runs on its own (ctest, or --gtest_filter naming it, or KZ_STORY_SCREEN)";
    }

    // The world started with the boxes a dealer meets answered; empty when it started.
    std::string Start()
    {
        m_strShots = QString::fromLocal8Bit(qgetenv("KZ_STORY_SCREENSHOT_DIR"));
        if (!m_strShots.isEmpty())
            QDir().mkpath(m_strShots);
        m_pPaints = std::make_unique<PaintWatch>();
        m_pWorld = std::make_unique<StoryWorld>(testhost::DemoExchange::AsRunShStarts(), 0);
        const std::string failed = World().StartAnswering({answer::kNotInClientMasterNo, answer::kAlertQuantityYes});
        World().User().SetReadingMs(400);
        World().User().SetBeforeAnswer([this](QWidget* w) { Look(w, m_strCommand); });
        // The market movement dialog opens on the watch's contract: a person presses Search and
        // reads the day's list before leaving with Exit.
        World().User().AddDialogHandler(QStringLiteral("Market Movement"), [this](QDialog* dialog) {
            QPointer<QDialog> alive(dialog);
            if (auto* movement = dynamic_cast<CMarketMovement*>(dialog); movement && movement->SearchButton()->isEnabled()) {
                QTest::mouseClick(movement->SearchButton(), Qt::LeftButton);
                const bool answered = ScriptedUser::WaitUntil(
                    [&] { return !alive || (!movement->IsBusy() && (movement->List()->rowCount() > 0 || !movement->StatusText().trimmed().isEmpty())); },
                    kStepMs);
                if (!alive)
                    return;
                EXPECT_TRUE(answered && movement->List()->rowCount() > 0)
                    << "the market movement of the watch's contract showed no list: \"" << movement->StatusText().toStdString() << "\"";
                m_Looked.erase(dialog);
                Look(dialog, m_strCommand + QStringLiteral(" list"));
            }
            if (alive)
                dialog->reject();
        });
        return failed;
    }

    // A lending order of the morning on the watch's current row, its window closed once sent.
    void Order(Qt::Key side, const char* quantity, const char* price)
    {
        COrderWindow* w = nullptr;
        TypeLendingOrder(World(), StoryWorld::FirstMarketWatch(), side, QString::fromLatin1(quantity), QString::fromLatin1(price),
                         kStepMs, &w);
        if (HasFatalFailure() || !w)
            return;
        World().User().Press(Qt::Key_Escape);
        ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !w->isVisible(); }, kStepMs)) << World().Screen();
    }

    // The dealer's morning after the first trade on ZDEMO00001 (30 traded at 100.50, a borrowing
    // of 20 resting at 100.50, where it keeps the house's lend away): three lendings of 5 at
    // 100.00. The first meets the dealer's own borrowing first, which the self-trade prevention
    // the logon kept ("Cancel Passive Order") cancels, and trades with the house's buy of 30 at
    // 100.00, as the other two do: with the first trade a page of four trades. Then four
    // borrowings at 99.50 and four lendings at 101.00, below the house's buy and above its lend
    // (which comes back at 100.50 in time and trades only with borrowings above that): they cross
    // nothing and rest, four orders a side, a page of outstanding orders. The activity log holds
    // them all.
    void FillTheDay()
    {
        for (int i = 0; i < 3 && !HasFatalFailure(); ++i)
            Order(Qt::Key_F2, "5", "100.00");
        for (int i = 0; i < 4 && !HasFatalFailure(); ++i)
            Order(Qt::Key_F1, "1", "99.50");
        for (int i = 0; i < 4 && !HasFatalFailure(); ++i)
            Order(Qt::Key_F2, "1", "101.00");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoredLending(1) >= 12 && StoredLending(2) >= 4; }, kStepMs))
            << StoredLending(1) << " orders and " << StoredLending(2) << " trades stored\n" << World().Screen();
    }

    void Run(const QSize& screen)
    {
        if (const std::string other = OtherScreen(screen); !other.empty())
            GTEST_SKIP() << other;
        ASSERT_EQ(Start(), "");

        // The logon window of each market as a person first sees it, then both markets.
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs)) << StoryWorld::DescribeScreen().toStdString();
        Look(StoryWorld::LogonWindow(), QStringLiteral("Logon CM"));
        m_Looked.clear();
        ASSERT_EQ(World().LogOnToBothDesks(kCMDealer, kLendingDealer, kStepMs,
                                           [this] {
                                               // The logon window as it is drawn for the second market.
                                               const long long since = m_pPaints->Serial();
                                               ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs))
                                                   << StoryWorld::DescribeScreen().toStdString();
                                               WaitUntilDrawn({StoryWorld::LogonWindow()}, HostRequests(), since);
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
            [this] {
                LdbList<ldb_order_info> all;
                if (gApp.m_pDB)
                    gApp.m_pDB->GetOrderTradeInfo(all, 1);
                for (const auto& r : all)
                    if (r && r->marker == 1 && r->qty_remaining == 20)
                        m_dFirstOrder = r->order_no;
                return m_dFirstOrder != 0 && std::any_of(all.begin(), all.end(), [](const auto& r) { return r && r->marker == 2; });
            },
            kStepMs))
            << World().User().Transcript().toStdString();
        if (QWidget* sub = order ? WindowOf(order) : nullptr) {
            // The order window as it stands once the order is done, drawn.
            const long long since = m_pPaints->Serial();
            EXPECT_TRUE(ScriptedUser::WaitUntil([order] { return order->OrderState() == COrderWindow::Complete; }, kStepMs))
                << "order window state " << order->OrderState();
            WaitUntilDrawn({sub}, HostRequests(), since);
            Look(sub, QStringLiteral("First trade"));
        }
        if (order && order->isVisible())
            World().User().Press(Qt::Key_Escape);
        Settle(WindowsUp());
        FillTheDay();
        if (HasFatalFailure())
            return;
        Settle(WindowsUp());
        // The desk itself: the frame's standing windows (market watch, tickers, messages).
        for (QWidget* w : WindowsUp())
            Look(w, QStringLiteral("Desk ") + QString::fromLatin1(Inner(w)->metaObject()->className()).mid(1));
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
        Report(screen);
    }

    // The managers of both markets: the capital market's signs on for its dealer 1004, the
    // logon window asking which dealer; the lending market's corporate manager 2005, whose desk
    // has the limits sheet, the user resets and the unlock.
    void RunAsManagers(const QSize& screen)
    {
        if (const std::string other = OtherScreen(screen); !other.empty())
            GTEST_SKIP() << other;
        ASSERT_EQ(Start(), "");
        ASSERT_TRUE(World().TypeLogon({"1003", "DEMO1", "Mgr@1234", 0})) << World().Screen();
        ASSERT_TRUE(ScriptedUser::WaitUntil(
            [] {
                CLogon* logon = StoryWorld::LogonWindow();
                CGEdit* dealer = logon ? logon->Edit(CLogon::kDealerId) : nullptr;
                return dealer && dealer->isVisible() && dealer->isEnabled() && dealer->hasFocus();
            },
            kStepMs))
            << World().Screen();
        Look(StoryWorld::LogonWindow(), QStringLiteral("Logon CM manager"));
        m_Looked.clear();
        World().User().Type(QStringLiteral("1004"));
        World().User().Press(Qt::Key_Return);
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(0); }, kStepMs)) << World().Screen();
        World().BackToLogon();
        ASSERT_EQ(World().LogOnToDesk(kLendingManager), "");
        ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::DeskReady(0) && !AnyModalUp(); }, kStepMs)) << World().Screen();
        Settle(WindowsUp());

        int opened = 0;
        for (const CAppCommands::Command& c : CAppCommands::Commands()) {
            if (!ManagersCommand(c.id))
                continue;
            const int before = m_nWindows;
            Open(c);
            opened += m_nWindows > before ? 1 : 0;
        }
        EXPECT_EQ(opened, 4) << "a manager's command opened nothing";
        Report(screen);
    }

    void Report(const QSize& screen)
    {
        const QStringList& faults = m_Checker.Faults();
        std::fprintf(stderr, "FIT %dx%d: %d windows looked at, %d offenders\n", screen.width(), screen.height(), m_nWindows, int(faults.size()));
        for (const QString& f : faults)
            std::fprintf(stderr, "FIT %s\n", qPrintable(f));
        if (qgetenv("KZ_FIT_STRICT") != "0") {
            EXPECT_TRUE(faults.isEmpty()) << faults.size() << " controls do not show their whole text (the lines above)";
        }
    }

    std::unique_ptr<PaintWatch> m_pPaints;
    std::unique_ptr<StoryWorld> m_pWorld;
    fit::Checker m_Checker;
    std::set<QWidget*> m_Looked;
    std::set<QString> m_Shots;
    QString m_strShots;
    QString m_strCommand;
    int m_nWindows = 0;
    double m_dFirstOrder = 0;
};

TEST_F(FitStory, EveryWindowShowsItsWholeTextAt1024x768) { Run(QSize(1024, 768)); }

TEST_F(FitStory, EveryWindowShowsItsWholeTextAt1280x1024) { Run(QSize(1280, 1024)); }

TEST_F(FitStory, EveryWindowShowsItsWholeTextAt1600x1000) { Run(QSize(1600, 1000)); }

TEST_F(FitStory, TheManagersWindowsShowTheirWholeTextAt1024x768) { RunAsManagers(QSize(1024, 768)); }

TEST_F(FitStory, TheManagersWindowsShowTheirWholeTextAt1280x1024) { RunAsManagers(QSize(1280, 1024)); }

TEST_F(FitStory, TheManagersWindowsShowTheirWholeTextAt1600x1000) { RunAsManagers(QSize(1600, 1000)); }

} // namespace
} // namespace story::kzt_fit_story
