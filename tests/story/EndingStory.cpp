// The program ends while the trader's work is in its databases. The desktop session ends
// (SIGTERM) while the lending desk holds an order and its trade: the program logs the market off
// and ends as its Exit ends it, without asking anything; every order and trade it had stored is in
// the dealer's database and no write-ahead log or log index is left beside any database. A
// clean Exit leaves none either (it used to leave an empty common log and its index), and the
// terminal window the program was started from closing (SIGHUP) ends it as Exit does.
#include "LendingOrderSteps.h"
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "localdb/ldb_records.h"
#include "logon/CLogon.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <sqlite3.h>

namespace story::kzt_ending_story {
namespace {

// Every database file under the story's data folder with the logs beside it: "name-wal" and
// "name-shm" for each one found.
QStringList LogsBesideDatabases(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder + QStringLiteral("/data"), {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString db = it.next();
        for (const char* side : {"-wal", "-shm"})
            if (QFile::exists(db + QLatin1String(side)))
                out << db + QLatin1String(side);
    }
    return out;
}

int DatabaseCount(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder + QStringLiteral("/data"), {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

std::string Describe(const ldb_order_info& r)
{
    return "marker " + std::to_string(r.marker) + " state " + std::to_string(r.state) + " order " +
           std::to_string(static_cast<long long>(r.order_no)) + " trade " + std::to_string(r.trade_no) + " qty " +
           std::to_string(r.qty_remaining) + "/" + std::to_string(r.total_qty);
}

// The current orders and trades of the lending market as the program reads them.
std::set<std::string> OrdersAndTradesInTheProgram()
{
    std::set<std::string> out;
    LdbList<ldb_order_info> all;
    if (gApp.m_pDB)
        gApp.m_pDB->GetOrderTradeInfo(all, 1);
    for (const auto& r : all)
        if (r && (r->marker == 1 || r->marker == 2))
            out.insert(Describe(*r));
    return out;
}

// The current orders and trades in the file itself, read as immutable once the program is gone.
std::set<std::string> OrdersAndTradesInTheFile(const QString& file)
{
    std::set<std::string> out;
    sqlite3* raw = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(file) + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT img FROM r" + std::to_string(ldb::LDB_ORDER_TRADE);
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                ldb_order_info r{};
                std::memcpy(&r, sqlite3_column_blob(s, 0),
                            std::min<std::size_t>(sizeof r, std::size_t(sqlite3_column_bytes(s, 0))));
                if (r.marker == 1 || r.marker == 2)
                    out.insert(Describe(r));
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return out;
}

QString DealerDatabase(const QString& folder)
{
    QDirIterator it(folder + QStringLiteral("/data"), {QStringLiteral("User2001.db")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The program's event loop until it ends, as its entry point runs it; false when it was still
// running after a minute.
bool RunUntilTheProgramEnds(int* rc)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    guard.start(60000);
    *rc = QApplication::exec();
    guard.stop();
    return !timedOut;
}

} // namespace

TEST(EndingStory, SigtermWhileLoggedOnLogsOffKeepsEveryOrderAndTradeAndLeavesNoLog)
{
    StoryWorld world(testhost::DemoExchange::AsRunShStarts(), kLendingDealer.market);
    ASSERT_EQ(world.StartAtDesk(kLendingDealer, {answer::kAlertQuantityYes, answer::kNotInClientMasterNo}), "");
    gApp.m_nOrderDefaultsOption[1] = 0;
    COrderWindow* w = nullptr;
    EnterTheFirstTrade(world, &w);
    if (HasFatalFailure())
        return;
    // Borrow 50 against the house's 30: the order and its trade are stored.
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] {
            int orders = 0, trades = 0;
            for (const std::string& r : OrdersAndTradesInTheProgram())
                (r.rfind("marker 1", 0) == 0 ? orders : trades) += 1;
            return orders > 0 && trades > 0;
        },
        kStepMs))
        << world.User().Transcript().toStdString();
    const std::set<std::string> stored = OrdersAndTradesInTheProgram();
    const QString dealer = DealerDatabase(world.Folder());
    ASSERT_FALSE(dealer.isEmpty());
    ASSERT_FALSE(LogsBesideDatabases(world.Folder()).isEmpty()) << "the session's logs are there while it runs";

    ASSERT_EQ(::raise(SIGTERM), 0);
    int rc = -1;
    EXPECT_TRUE(RunUntilTheProgramEnds(&rc)) << StoryWorld::DescribeScreen().toStdString();
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(StoryWorld::LoggedOn(1)) << "the market is logged off";
    EXPECT_TRUE(world.AppLog().contains(QStringLiteral("Signal 15 (SIGTERM): the program logs off and ends.")))
        << world.AppLog().toStdString();
    EXPECT_GE(DatabaseCount(world.Folder()), 2);
    EXPECT_EQ(LogsBesideDatabases(world.Folder()).join(u',').toStdString(), "") << "the logs are folded back into the databases";
    EXPECT_EQ(OrdersAndTradesInTheFile(dealer), stored);
    EXPECT_TRUE(world.User().Unexpected().empty()) << world.User().Transcript().toStdString();
}

// The terminal window it was started from closes (SIGHUP) while the logon window waits: the
// program ends as its Exit ends it.
TEST(EndingStory, SighupAtTheLogonWindowEndsTheProgramAsExitDoes)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_TRUE(world.Start()) << world.Error().toStdString();
    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs)) << world.Screen();
    ASSERT_EQ(::raise(SIGHUP), 0);
    int rc = -1;
    EXPECT_TRUE(RunUntilTheProgramEnds(&rc)) << StoryWorld::DescribeScreen().toStdString();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(world.AppLog().contains(QStringLiteral("Signal 1 (SIGHUP): the program logs off and ends.")))
        << world.AppLog().toStdString();
    EXPECT_EQ(LogsBesideDatabases(world.Folder()).join(u',').toStdString(), "");
}

TEST(EndingStory, ACleanExitLeavesNoLogBesideAnyDatabase)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAnswering({{QStringLiteral("Do You Want To Save the Settings"), QStringLiteral("No")}}), "");
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "");
    world.User().AddDialogHandler(QString(), [](QDialog*) {});
    ASSERT_TRUE(LogOffThroughTheSignOffBar(kStepMs)) << world.Screen();

    CLogon* logon = StoryWorld::LogonWindow();
    ASSERT_NE(logon, nullptr);
    QTimer::singleShot(0, logon, [logon] { logon->Button(CLogon::kExit)->click(); });
    int rc = -1;
    EXPECT_TRUE(RunUntilTheProgramEnds(&rc)) << StoryWorld::DescribeScreen().toStdString();
    EXPECT_EQ(rc, 0);
    EXPECT_GE(DatabaseCount(world.Folder()), 2);
    EXPECT_EQ(LogsBesideDatabases(world.Folder()).join(u',').toStdString(), "");
}

} // namespace story::kzt_ending_story
