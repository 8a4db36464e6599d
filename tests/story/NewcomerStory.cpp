// A newcomer's first trade, from exactly what scripts/run.sh gives a user: the demo exchange as
// kz_testhost starts it (streaming prices, house orders that trade), the databases laid out on
// the demo drive, the settings of the demo's connection profiles, and nothing else. The newcomer
// logs on to both markets, puts a capital-market and a lending security into the market watch,
// sees both rows' prices move, enters a lending order with F1 that trades in part, and finds it
// in the message window, the outstanding orders, the order status, the net position and the
// online backup files.
#include "LendingOrderSteps.h"
#include "MarketWatchSteps.h"
#include "OrderWindowSteps.h"
#include "OutstandingOrdersSteps.h"
#include "StoryWorld.h"

#include "backup/COnlineBackUp.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "inquiries/COSOrdersWindow.h"
#include "limits/CNetPositionPage.h"
#include "localdb/CKovaPlusDB.h"
#include "marketwatch/CMarketWatch.h"
#include "msgwindows/CMessageWindow.h"
#include "orderentry/COrderWindow.h"
#include "orderstatus/COrderStatusWin.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace story::kzt_newcomer_story {
namespace {

// The cells of a market watch row that move with the broadcasts.
QString Prices(CMarketWatch* watch, int row)
{
    QStringList cells;
    for (int c : {mw::col::BuyPrice, mw::col::SellPrice, mw::col::LTP, mw::col::TrdQty})
        cells << watch->GetGrid()->GetCellText(row, c);
    return cells.join(QLatin1Char(' '));
}

// The dealer's own lending orders and trades as the individual database holds them.
std::vector<ldb_order_info> StoredOrdersAndTrades()
{
    std::vector<ldb_order_info> out;
    LdbList<ldb_order_info> all;
    if (gApp.m_pDB)
        gApp.m_pDB->GetOrderTradeInfo(all, 1);
    for (const auto& r : all)
        if (r && (r->marker == 1 || r->marker == 2))
            out.push_back(*r);
    return out;
}

const ldb_order_info* Find(const std::vector<ldb_order_info>& records, int marker)
{
    for (const ldb_order_info& r : records)
        if (r.marker == marker && std::string(r.symbol) == "ZDEMO00001")
            return &r;
    return nullptr;
}

// The lines every message window holds, newest first: the two rows on the screen and those
// the window scrolls back to.
QStringList AllMessageRows()
{
    QStringList rows;
    for (int i = 0; i < 8; ++i)
        if (auto* w = StoryWorld::TaskWindow<IMessageWindow>(CMessageWindow::kWindowType, i)) {
            MESSAGE_WINDOW_RING& ring = w->GetRing();
            const int count = std::clamp<int>(ring.m_nLineCount, 0, MESSAGE_WINDOW_RING::kLines);
            for (int n = 0; n < count; ++n) {
                int market = -1;
                const char* line = ring.Newest(n, &market);
                rows << QString::fromLatin1(line, int(strnlen(line, MESSAGE_WINDOW_RING::kChars)));
            }
        }
    return rows;
}

QString ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Every file of that name under the folder.
QStringList FilesNamed(const QString& folder, const QString& name)
{
    QStringList out;
    QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

TEST(NewcomerStory, FirstTradeOnAFreshInstallationFromLogonToTheBackupFiles)
{
    // Both markets: the capital market first, then Shift+L and the lending market; the boxes a
    // newcomer meets answered as README.md's walk-through says.
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer, {answer::kNotInClientMasterNo}), "");
    // The lending market's first logon kept the capital market's securities.
    ldb_security_info equity{};
    ASSERT_TRUE(StoryWorld::StoredSecurity(1, &equity));
    EXPECT_STREQ(equity.instrument_name, "EQUITY");
    ldb_security_info lending{};
    ASSERT_TRUE(StoryWorld::StoredSecurity(150001, &lending));
    EXPECT_STREQ(lending.instrument_name, "ZORINS");

    // A capital-market row and a lending row; both follow the demo's broadcasts.
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(TypeEquityRow(world, watch, kStepMs));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return RowOf(watch, 1) >= 0; }, kStepMs))
        << DescribeRow(watch, 0) << "\n" << world.User().Transcript().toStdString();
    // F4 edits the row with the cursor: the lending security goes into the next row.
    watch->setFocus();
    world.User().Press(Qt::Key_Down);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() == 1; }, kStepMs))
        << "current row " << watch->GetGrid()->GetCurrentRow();
    ASSERT_GE(EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001")), 0) << DescribeRow(watch, 1) << "\n" << world.Screen();
    for (uint32_t token : {1u, 150001u}) {
        const int row = RowOf(watch, token);
        auto priced = [&] {
            const QString ltp = watch->GetGrid()->GetCellText(row, mw::col::LTP);
            return !ltp.isEmpty() && ltp != QStringLiteral("0.00");
        };
        ASSERT_TRUE(ScriptedUser::WaitUntil(priced, kStepMs))
            << "token " << token << " row " << row << ": " << DescribeRow(watch, row) << " | " << Prices(watch, row).toStdString()
            << "\nrow 0: " << DescribeRow(watch, 0) << " | " << Prices(watch, 0).toStdString() << "\nrow 1: " << DescribeRow(watch, 1)
            << " | " << Prices(watch, 1).toStdString() << "\nediting " << watch->GetGrid()->IsEditingRow() << " rows "
            << watch->GetGrid()->GetRowCount();
        const QString first = Prices(watch, row);
        EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return Prices(watch, row) != first; }, kStepMs))
            << "token " << token << " stayed at " << first.toStdString();
    }

    // F1 on the lending row: buy 50 at 100.50 against the house's 30 offered at 100.50.
    // The cursor goes to the lending row with the arrow keys, as a person moves it.
    ASSERT_TRUE(ArrowTo(world, watch, RowOf(watch, 150001))) << "current row " << watch->GetGrid()->GetCurrentRow();
    COrderWindow* w = nullptr;
    TypeLendingOrderWithF1(world, watch, QStringLiteral("50"), QStringLiteral("100.50"), kStepMs, &w);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(w->Edit(COrderWindow::fSymbol)->text(), QStringLiteral("ZDEMO00001"));

    // The exchange received the order byte-exact, confirmed it and traded 30 of it; 20 rest.
    const auto sent = OrderRequestsBetween(world.Exchange(), 2000, 2000).front();
    EXPECT_EQ(sent.symbol, "ZDEMO00001");
    EXPECT_EQ(sent.series, "SL");
    EXPECT_EQ(sent.volume, 50);
    EXPECT_EQ(sent.price, 10050);
    EXPECT_EQ(sent.account, "CLIENT1");
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] {
            const auto records = StoredOrdersAndTrades();
            const ldb_order_info* order = Find(records, 1);
            return order && order->qty_remaining == 20 && Find(records, 2);
        },
        kStepMs))
        << "stored: " << StoredOrdersAndTrades().size() << " records\n" << world.User().Transcript().toStdString();
    const auto records = StoredOrdersAndTrades();
    const ldb_order_info order = *Find(records, 1);
    const ldb_order_info trade = *Find(records, 2);
    EXPECT_EQ(trade.trade_qty, 30);
    EXPECT_EQ(trade.trade_price, 10050);
    EXPECT_STREQ(order.instrument_name, "ZORINS");
    const QString orderNo = QString::number(qint64(order.order_no));

    // The message window shows the confirmation and the trade.
    auto tradeLine = [&] {
        for (const QString& row : AllMessageRows())
            if (row.contains(QStringLiteral("TRD")) && row.contains(orderNo))
                return true;
        return false;
    };
    EXPECT_TRUE(ScriptedUser::WaitUntil(tradeLine, kStepMs))
        << "order " << orderNo.toStdString() << "\n" << AllMessageRows().join(QLatin1Char('\n')).toStdString();
    auto confirmationLine = [&] {
        // A message takes two lines: the order, then its client and what happened to it.
        const QStringList rows = AllMessageRows();
        for (int n = 0; n + 1 < rows.size(); ++n)
            if (rows[n].contains(QStringLiteral("CONFIRMED")) && rows[n + 1].contains(QStringLiteral("ORDER ") + orderNo))
                return true;
        return false;
    };
    EXPECT_TRUE(ScriptedUser::WaitUntil(confirmationLine, kStepMs))
        << AllMessageRows().join(QLatin1Char('\n')).toStdString();
    if (w->isVisible())
        world.User().Press(Qt::Key_Escape);

    // F3: the outstanding orders show the 20 that rest.
    COSOrdersWindow* orders = ShowTheRowsOutstandingOrders(world);
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return orders->Page().BuyCount >= 1; }, kStepMs))
        << "status: " << orders->StatusText().toStdString() << "\n" << world.User().Transcript().toStdString();
    EXPECT_EQ(orders->Page().BuyRows[0].OrderNo, order.order_no);
    EXPECT_EQ(orders->TotalText(1), QStringLiteral("Total Buy 20"));
    world.User().Press(Qt::Key_Escape);

    // Shift+F12: the order status of the order number typed.
    COrderStatusWin* status = world.OpenByKey<COrderStatusWin>(WindowType::OrderStatusWin, Qt::Key_F12, Qt::ShiftModifier);
    ASSERT_NE(status, nullptr) << world.Screen();
    ASSERT_TRUE(AskOrderStatus(world, status, orderNo))
        << "message line: " << status->MessageLine().toStdString() << "\n" << world.User().Transcript().toStdString();
    auto cell = [&](int grid, int row, int column) {
        const QTableWidgetItem* item = status->GridAt(grid)->item(row, column);
        return item ? item->text() : QString();
    };
    EXPECT_EQ(cell(COrderStatusWin::OrderGrid, 0, 0), orderNo);
    EXPECT_EQ(cell(COrderStatusWin::OrderGrid, 0, 4), QStringLiteral("50"));
    EXPECT_FALSE(cell(COrderStatusWin::TradesGrid, 0, 0).isEmpty()) << "the trade of 30 is not shown";
    world.User().Press(Qt::Key_Escape);

    // Alt+F6: the net position holds the 30 bought.
    QStringList positions;
    world.User().AddDialogHandler(QStringLiteral("Net Position"), [&](QDialog* sheet) {
        auto* page = sheet->findChild<CNetPosPageCM*>();
        if (page)
            ScriptedUser::WaitUntil([&] { return !page->Rows().isEmpty(); }, kStepMs);
        positions = page ? page->Rows() : QStringList{QStringLiteral("no page")};
        sheet->reject();
    });
    watch->setFocus();
    world.User().Press(Qt::Key_F6, Qt::AltModifier);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !positions.isEmpty(); }, kStepMs))
        << world.Screen();
    EXPECT_TRUE(positions.join(QLatin1Char('\n')).contains(QStringLiteral("ZDEMO00001")))
        << positions.join(QLatin1Char('\n')).toStdString();

    // Alt+F7: the online backup with All Borrow writes the order and the trade.
    COnlineBackUp* backup = OpenOnlineBackup(world);
    ASSERT_NE(backup, nullptr) << world.Screen();
    ASSERT_TRUE(BackUpAllBorrow(backup));
    QStringList orderFiles, tradeFiles;
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [&] {
            orderFiles = FilesNamed(world.Folder(), QStringLiteral("ORDERZORA.TXT"));
            tradeFiles = FilesNamed(world.Folder(), QStringLiteral("TRADEZORA.TXT"));
            return !orderFiles.isEmpty() && !tradeFiles.isEmpty();
        },
        kStepMs))
        << world.User().Transcript().toStdString();
    EXPECT_TRUE(ReadFile(orderFiles.front()).contains(orderNo)) << ReadFile(orderFiles.front()).toStdString();
    EXPECT_TRUE(ReadFile(tradeFiles.front()).contains(orderNo)) << ReadFile(tradeFiles.front()).toStdString();
    // The latest entry date-time of the confirmed order and of its trade is the confirmation's
    // (the order line: state time, then the program's own columns, remarks, entry time and
    // counter party; the trade line ends with it).
    auto lineWith = [&](const QString& file) {
        for (const QString& line : ReadFile(file).split(QLatin1Char('\n')))
            if (line.contains(orderNo))
                return line.split(QLatin1Char(','));
        return QStringList();
    };
    const QStringList orderCells = lineWith(orderFiles.front());
    const QStringList tradeCells = lineWith(tradeFiles.front());
    ASSERT_GE(orderCells.size(), 5);
    ASSERT_GE(tradeCells.size(), 2);
    const QString entered = orderCells[orderCells.size() - 2].trimmed();
    EXPECT_NE(orderCells[orderCells.size() - 5].trimmed(), QStringLiteral("Nil")) << orderCells.join(',').toStdString();
    EXPECT_EQ(orderCells[orderCells.size() - 5].trimmed(), entered) << orderCells.join(',').toStdString();
    EXPECT_EQ(tradeCells[tradeCells.size() - 2].trimmed(), entered) << tradeCells.join(',').toStdString();

    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
    if (const QByteArray dir = qgetenv("KZ_STORY_SCREENSHOT_DIR"); !dir.isEmpty())
        if (auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame))
            frame->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/first-trade.png"));
}

} // namespace story::kzt_newcomer_story
