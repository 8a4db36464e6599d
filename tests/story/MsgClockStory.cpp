// After the README's first trade (both markets, a lending order with F1 that trades 30 of 50):
// the message window scrolls back with the wheel and the scroll bar to the order's REQUESTED
// line while the order window, open above it, leaves its newest lines in sight; the full message
// window shows the order's REQUESTED, CONFIRMED and TRD lines; F10 brings back a message window
// that left the frame; and every time the windows show is the title bar's clock, on a machine
// whose own zone is three hours behind UTC.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "OutstandingOrdersSteps.h"
#include "StoryWorld.h"

#include "backup/COnlineBackUp.h"
#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "inquiries/COSOrdersWindow.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "msgwindows/CFullMessageWindow.h"
#include "msgwindows/CMessageWindow.h"
#include "orderentry/COrderWindow.h"
#include "orderstatus/COrderStatusWin.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

namespace story::kzt_msgclock_story {
namespace {

CMessageWindow* FirstMessageWindow()
{
    return StoryWorld::TaskWindow<CMessageWindow>(CMessageWindow::kWindowType);
}

// The order number of the dealer's lending order once its trade is stored, 0 before.
double TradedOrderNumber()
{
    LdbList<ldb_order_info> all;
    if (gApp.m_pDB)
        gApp.m_pDB->GetOrderTradeInfo(all, 1);
    double order = 0;
    bool traded = false;
    for (const auto& r : all) {
        if (r && r->marker == 1 && std::string(r->symbol) == "ZDEMO00001")
            order = r->order_no;
        if (r && r->marker == 2)
            traded = true;
    }
    return traded ? order : 0;
}

// The world started at both desks and the README's first trade (EnterTheFirstTrade). Returns the order's number as text; the order window stays open.
QString FirstTrade(StoryWorld& world, COrderWindow** window)
{
    const std::string desks = world.StartAtBothDesks(kCMDealer, kLendingDealer, {answer::kNotInClientMasterNo});
    EXPECT_EQ(desks, "");
    if (!desks.empty())
        return {};
    EnterTheFirstTrade(world, window);
    if (::testing::Test::HasFatalFailure())
        return {};
    EXPECT_TRUE(ScriptedUser::WaitUntil([] { return TradedOrderNumber() != 0; }, kStepMs));
    return QString::number(qint64(TradedOrderNumber()));
}

QTableWidget* LinesOf(QWidget* window, const char* name)
{
    return window ? window->findChild<QTableWidget*>(QString::fromLatin1(name)) : nullptr;
}

// The texts of the list's rows wholly in sight.
QStringList RowsInSight(QTableWidget* list)
{
    QStringList out;
    for (int r = std::max(0, list->rowAt(0)); r < list->rowCount(); ++r) {
        const QRect rect = list->visualRect(list->model()->index(r, 0));
        if (rect.bottom() >= list->viewport()->height())
            break;
        if (rect.top() >= 0 && list->item(r, 0))
            out << list->item(r, 0)->text();
    }
    return out;
}

bool InSight(QTableWidget* list, const QString& a, const QString& b)
{
    for (const QString& row : RowsInSight(list))
        if (row.contains(a) && row.contains(b))
            return true;
    return false;
}

void WheelUp(QTableWidget* list)
{
    const QPointF at(list->viewport()->rect().center());
    QWheelEvent e(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &e);
}

QRect ScreenRect(QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The title bar's clock, "HH:MM:SS" (its text ends in it).
QString TitleBarTime()
{
    const auto* frame = dynamic_cast<const QWidget*>(gApp.m_pMainFrame);
    const QString title = frame ? frame->windowTitle() : QString();
    return title.size() >= 8 ? title.right(8) : QString();
}

QString TitleBarMinute()
{
    return TitleBarTime().left(5);
}

// Seconds since midnight of the first HH:MM[:SS] a text shows; -1 when it shows none.
int SecondOfDayIn(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\b(\\d\\d):(\\d\\d)(?::(\\d\\d))?\\b")).match(text);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

// The title bar ticks once a second from the session's clock and a host line carries the host's
// own stamp, so two readings of the one clock may differ by a few seconds (more under a loaded
// test machine); a second clock differs by the zones' hours.
bool SameClock(int shown, int title)
{
    if (shown < 0 || title < 0)
        return false;
    const int apart = std::abs(shown - title);
    return std::min(apart, 86400 - apart) <= 120;
}

// The machine's zone for the test: three hours behind UTC.
class MachineZone {
public:
    explicit MachineZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_hadZone = true;
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~MachineZone()
    {
        if (m_hadZone)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_old;
};

} // namespace

TEST(MsgHistoryStory, AfterTheFirstTradeTheMessageWindowScrollsBackToTheOrdersRequestedLine)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    COrderWindow* order = nullptr;
    const QString orderNo = FirstTrade(world, &order);
    ASSERT_FALSE(orderNo.isEmpty() || orderNo == QStringLiteral("0")) << world.User().Transcript().toStdString();
    CMessageWindow* messages = FirstMessageWindow();
    ASSERT_NE(messages, nullptr);
    QTableWidget* list = LinesOf(messages, "MessageLines");
    ASSERT_NE(list, nullptr);
    const QString ord = QStringLiteral("ORD ") + orderNo;
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return InSight(list, ord, QStringLiteral("TRD")); }, kStepMs))
        << "in sight: " << RowsInSight(list).join(QLatin1Char('\n')).toStdString();

    // The order window, still open, lies above the message window: the trade's lines stay in sight.
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(order->isVisible());
    const QRect orderRect = ScreenRect(order->GetParentFrame() ? static_cast<QWidget*>(order->GetParentFrame()) : order);
    const QRect messageRect = ScreenRect(messages->GetParentFrame() ? static_cast<QWidget*>(messages->GetParentFrame()) : messages);
    EXPECT_FALSE(orderRect.intersects(messageRect)) << "order window " << orderRect.top() << ".." << orderRect.bottom()
                                                    << ", message window " << messageRect.top() << ".." << messageRect.bottom();

    // The wheel goes back to the order's REQUESTED line (the line after the order's own line).
    const QString requested = QStringLiteral("REQUESTED");
    const QString client = QStringLiteral("CLI CLIENT1");
    for (int i = 0; i < 60 && !InSight(list, requested, client); ++i)
        WheelUp(list);
    EXPECT_TRUE(InSight(list, requested, client)) << "in sight: " << RowsInSight(list).join(QLatin1Char('\n')).toStdString();

    // So does the scroll bar's arrow, from the newest line.
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(InSight(list, ord, QStringLiteral("TRD")));
    for (int i = 0; i < 60 && !InSight(list, requested, client); ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_TRUE(InSight(list, requested, client)) << "in sight: " << RowsInSight(list).join(QLatin1Char('\n')).toStdString();
    // And the capital market's lines of the first logon are still there, at the top.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_TRUE(RowsInSight(list).join(QLatin1Char('\n')).contains(QStringLiteral("Demo host")))
        << RowsInSight(list).join(QLatin1Char('\n')).toStdString();

    world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !order->isVisible(); }, kStepMs));

    // Ctrl+F10: the full message window shows the lending market's REQUESTED, CONFIRMED and TRD
    // lines of the order.
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F10, Qt::ControlModifier);
    auto* full = StoryWorld::TaskWindow<CFullMessageWindow>(CFullMessageWindow::kWindowType);
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return full->isVisible() && !full->GetRowText(0).isEmpty(); }, kStepMs));
    const QStringList page = full->PageLines();
    const QString shown = page.join(QLatin1Char('\n'));
    EXPECT_EQ(full->GetMarket(), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("PART0001 REQUESTED"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("PART0001 CONFIRMED"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(ord) && shown.contains(QStringLiteral("TRD"))) << shown.toStdString();
    for (const QString& line : page)
        EXPECT_FALSE(line.isEmpty()) << "a blank row within the page:\n" << shown.toStdString();
    QTableWidget* fullList = LinesOf(full, "FullMessageList");
    ASSERT_NE(fullList, nullptr);
    EXPECT_EQ(RowsInSight(fullList).mid(0, page.size()), page) << "the page's lines are all in sight";
    world.User().Press(Qt::Key_F10, Qt::ControlModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !full->isVisible(); }, kStepMs));

    // A message window that left the frame comes back with F10, at the bottom, its lines in sight.
    CMDIChild* strip = messages->GetParentFrame();
    ASSERT_NE(strip, nullptr);
    bar->setValue(bar->maximum());
    strip->hide();
    StoryWorld::FirstMarketWatch()->setFocus();
    world.User().Press(Qt::Key_F10);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return strip->isVisible(); }, kStepMs)) << "F10 did not bring it back";
    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return InSight(list, ord, QStringLiteral("TRD")); }, kStepMs))
        << "in sight: " << RowsInSight(list).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RowsInSight(list).size(), 2) << "the strip's two lines";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

TEST(ClockStory, EveryShownTimeIsTheTitleBarsClockOnAMachineInAnotherZone)
{
    const MachineZone zone("BRT3");
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    COrderWindow* order = nullptr;
    const QString orderNo = FirstTrade(world, &order);
    ASSERT_FALSE(orderNo.isEmpty() || orderNo == QStringLiteral("0")) << world.User().Transcript().toStdString();
    if (order && order->isVisible())
        world.User().Press(Qt::Key_Escape);
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return !TitleBarMinute().isEmpty(); }, kStepMs));

    // Each text is read between two looks at the title bar.
    struct Shown {
        QString where;
        QString text;
        QString before;
        QString after;
    };
    std::vector<Shown> shown;
    auto look = [&](const QString& where, const std::function<QString()>& read) {
        Shown s{where, QString(), TitleBarTime(), QString()};
        s.text = read();
        s.after = TitleBarTime();
        shown.push_back(s);
    };

    // The message window's newest line: the trade.
    look(QStringLiteral("message line"), [] {
        const QStringList lines = FirstMessageWindow() ? FirstMessageWindow()->GetShownLines() : QStringList();
        for (const QString& line : lines)
            if (line.contains(QStringLiteral("TRD :")))
                return line;
        return QString();
    });

    // F3: the outstanding orders "as of".
    COSOrdersWindow* orders = ShowTheRowsOutstandingOrders(world);
    ASSERT_NE(orders, nullptr);
    look(QStringLiteral("outstanding orders"), [&] { return orders->TitleText(); });
    world.User().Press(Qt::Key_Escape);

    // Shift+F12: the order status "as of".
    COrderStatusWin* status = world.OpenByKey<COrderStatusWin>(WindowType::OrderStatusWin, Qt::Key_F12, Qt::ShiftModifier);
    ASSERT_NE(status, nullptr) << world.Screen();
    ASSERT_TRUE(AskOrderStatus(world, status, orderNo)) << status->MessageLine().toStdString();
    look(QStringLiteral("order status"), [&] { return status->GetStatic(2) ? status->GetStatic(2)->text() : QString(); });
    world.User().Press(Qt::Key_Escape);

    // Alt+F7: the online backup's "Last Backup taken at".
    COnlineBackUp* backup = OpenOnlineBackup(world);
    ASSERT_NE(backup, nullptr) << world.Screen();
    ASSERT_TRUE(BackUpAllBorrow(backup));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return backup->StatusText().startsWith(QStringLiteral("Last Backup taken at")); }, kStepMs))
        << backup->StatusText().toStdString();
    look(QStringLiteral("online backup"), [&] { return backup->StatusText(); });

    std::time_t now = std::time(nullptr);
    std::tm machine{};
    localtime_r(&now, &machine);
    char machineText[8];
    std::snprintf(machineText, sizeof machineText, "%02d:%02d", machine.tm_hour, machine.tm_min);
    for (const Shown& s : shown) {
        const int at = SecondOfDayIn(s.text);
        EXPECT_TRUE(SameClock(at, SecondOfDayIn(s.before)) || SameClock(at, SecondOfDayIn(s.after)))
            << s.where.toStdString() << " shows '" << s.text.toStdString() << "', the title bar " << s.before.toStdString()
            << " (the machine's own clock " << machineText << ")";
    }
    EXPECT_NE(QString::fromLatin1(machineText), TitleBarMinute()) << "the machine's zone is not the exchange's";
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_msgclock_story
