// Day change, recovery after an unclean end, and the one-time clearing of market pictures.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kzt_initialisation_test {

namespace
{
ldb_order_info Order(double number)
{
    ldb_order_info r{};
    r.order_no = number;
    r.state = 1;
    r.marker = 1;
    return r;
}

MESSAGE_LINE_RECORD Message(uint32_t time, uint32_t seq)
{
    MESSAGE_LINE_RECORD m{};
    m.log_time = time;
    m.seq_low = seq;
    m.seq_high = 0;
    m.line_count = 1;
    m.stream = 1;
    SET_TEXT(m.lines[0], "line");
    return m;
}

int CountRows(kz::recordstore::Task* t, int type)
{
    int n = 0;
    for (int st = t->RecFirst(type); st == 0; st = t->RecNext())
        ++n;
    return n;
}
} // namespace

TEST_F(LdbTest, SameDayKeepsTheDayFilesAndNewDayEmptiesThem)
{
    auto* idv = db.GetDBSlot(0)->task;
    auto* com = db.GetDBSlot(-1)->task;
    ldb_market_info pic{};
    pic.token = 3;
    ASSERT_EQ(com->FillNew(ldb::LDB_MARKET_INFO, &pic), 0);
    ldb_order_info o = Order(1);
    ASSERT_EQ(db.AddOrdConOutLDB(&o, 0), 0);
    ldb_unconford_info unc{};
    unc.seq = -4;
    ASSERT_EQ(db.UpdateLDBUnconfOrder(unc, 0), 0);

    EXPECT_EQ(db.InitialiseFilesAndIdvDB(20240105, 20240105, 0), 0);
    EXPECT_EQ(CountRows(com, ldb::LDB_MARKET_INFO), 0); // no market logged on: common day tables go
    EXPECT_EQ(CountRows(idv, ldb::LDB_ORDER_TRADE), 1);

    batch1 = "20240106";
    EXPECT_EQ(db.InitialiseFilesAndIdvDB(20240105, 20240106, 0), 1);
    EXPECT_EQ(CountRows(idv, ldb::LDB_ORDER_TRADE), 0);
    EXPECT_EQ(CountRows(idv, ldb::LDB_UNCONF_ORDER), 1); // Batch1EndTime equals the new day
    USER_RECORD u{};
    ASSERT_EQ(idv->RecFirst(ldb::LDB_USER), 0);
    idv->RecRead(&u);
    EXPECT_EQ(u.status, 'Y');
    EXPECT_EQ(u.day_value, 20240106);
    EXPECT_EQ(u.in_use, 1);
    EXPECT_EQ(settings, (std::vector<std::string>{"0:SwitchOver Flag=False"}));

    batch1 = "1530";
    EXPECT_EQ(db.InitialiseFilesAndIdvDB(20240106, 20240107, 0), 1);
    EXPECT_EQ(CountRows(idv, ldb::LDB_UNCONF_ORDER), 0);
}

TEST_F(LdbTest, DayChangeWhoseLockIsRefusedDoesNotReportANewDay)
{
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        OpenIdv(0);
        db.LDBRecLock(ldb::LDB_WATCH_INFO, "r", 0);
        held = true;
        LdbWaitUntil([&] { return bool(done); }, "the test to let the lock holder go");
        db.CloseThreadDatabases();
    });
    LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
    ldb_order_info o = Order(1);
    ASSERT_EQ(db.AddOrdConOutLDB(&o, 0), 0);
    EXPECT_EQ(db.InitialiseFilesAndIdvDB(1, 2, 0), -3);
    done = true;
    holder.join();
    EXPECT_EQ(CountRows(db.GetDBSlot(0)->task, ldb::LDB_ORDER_TRADE), 1);
}

TEST_F(LdbTest, IntegrityCheckCreatesOrMarksTheUserRecord)
{
    auto idv = [&] { return db.GetDBSlot(0)->task; };
    EXPECT_EQ(db.CheckDatabaseIntegrity(0), 1);
    USER_RECORD u{};
    ASSERT_EQ(idv()->RecFirst(ldb::LDB_USER), 0);
    idv()->RecRead(&u);
    EXPECT_EQ(u.in_use, 1);

    // A clean end sets the flag back; the next check only marks the row again.
    ldb_order_info o = Order(9);
    ASSERT_EQ(db.AddOrdConOutLDB(&o, 0), 0);
    ASSERT_EQ(db.SetUserStatus(0, 0), 0);
    EXPECT_EQ(db.CheckDatabaseIntegrity(0), 1);
    EXPECT_EQ(CountRows(idv(), ldb::LDB_ORDER_TRADE), 1);
    EXPECT_EQ(CountRows(idv(), ldb::LDB_USER), 1);
}

TEST_F(LdbTest, InitialiseFilesClearsMarketPicturesOnlyOnce)
{
    auto* com = db.GetDBSlot(-1)->task;
    ldb_market_info pic{};
    pic.token = 1;
    com->FillNew(ldb::LDB_MARKET_INFO, &pic);
    db.InitialiseFiles(0);
    EXPECT_EQ(CountRows(com, ldb::LDB_MARKET_INFO), 0);
    com->FillNew(ldb::LDB_MARKET_INFO, &pic);
    db.InitialiseFiles(0);
    EXPECT_EQ(CountRows(com, ldb::LDB_MARKET_INFO), 1);
}

TEST_F(LdbTest, InitialiseDBEmptiesWhatTheHostSendsAgainButKeepsTheInstrumentMaster)
{
    auto* com = db.GetDBSlot(-1)->task;
    ASSERT_EQ(db.UpdtInstrLDB(1, 7, "EQUITY", "Equity shares", 0), 0);
    ASSERT_EQ(db.UpdtInstrLDB(51, 8, "ZORINS", "Securities lending", 0), 0);
    ldb_security_info sec{};
    sec.token = 150001;
    SET_TEXT(sec.symbol, "ZDEMO00001");
    ASSERT_EQ(db.UpdtSecInLDB(sec, 0), 0);
    ldb_market_info pic{};
    pic.token = 150001;
    ASSERT_EQ(com->FillNew(ldb::LDB_MARKET_INFO, &pic), 0);

    db.InitialiseDB(1, 1);
    EXPECT_EQ(CountRows(com, ldb::LDB_SECURITY), 0);
    EXPECT_EQ(CountRows(com, ldb::LDB_MARKET_INFO), 0);
    // Nothing from the host would bring the instruments back: they stay, whole and findable.
    ldb_instrument_info zora{};
    ASSERT_EQ(db.GetInstrumentInfo(int16_t(51), &zora), 0);
    EXPECT_STREQ(zora.instrument_name, "ZORINS");
    EXPECT_STREQ(zora.description, "Securities lending");
    EXPECT_EQ(zora.update_time, 8u);
    ldb_instrument_info equity{};
    ASSERT_EQ(db.GetInstrumentInfo("EQUITY", &equity), 0);
    EXPECT_EQ(equity.instrument_id, 1);
    EXPECT_EQ(CountRows(com, ldb::LDB_INSTRUMENT), 2);
}

TEST_F(LdbTest, InitialiseIndexDBResetsValuesButKeepsNameAndTime)
{
    ldb_index_info rec{};
    rec.token = 26000;
    rec.update_time = 50;
    rec.current_index = 123;
    SET_TEXT(rec.index_name, "IDX ONE");
    ASSERT_EQ(db.InitialiseIndexDB(rec), 0);
    rec.update_time = 60;
    ASSERT_EQ(db.InitialiseIndexDB(rec), 0);
    auto* com = db.GetDBSlot(-1)->task;
    EXPECT_EQ(CountRows(com, ldb::LDB_INDEX_INFO), 1);
    ldb_index_info out{};
    com->RecFirst(ldb::LDB_INDEX_INFO);
    com->RecRead(&out);
    EXPECT_EQ(out.update_time, 60u);
    EXPECT_EQ(out.current_index, 0);
    EXPECT_STREQ(out.index_name, "IDX ONE");
}

// A writer killed in the middle of its writes leaves a database that opens in its last
// committed state; the integrity check then empties the day's files by design.
TEST_F(LdbTest, DatabaseOpensAfterWriterKilledMidWritesAndCheckEmptiesTheDay)
{
    ASSERT_EQ(db.AddPWDToLDB("secret", 0), 0);
    ASSERT_EQ(db.SetUserStatus(1, 0), 0);
    ldb_unconford_info unc{};
    unc.seq = -1;
    ASSERT_EQ(db.UpdateLDBUnconfOrder(unc, 0), 0);
    db.CloseThreadDatabases();

    // The writer says when its database is open, so that the test's own open never races it.
    int opened[2];
    ASSERT_EQ(pipe(opened), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(opened[0]);
        CRDMDB writer;
        if (writer.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User101", "s", "w", folder.c_str(), 0) != 0)
            _exit(2);
        const char ready = 1;
        if (write(opened[1], &ready, 1) != 1)
            _exit(3);
        close(opened[1]);
        for (uint32_t i = 1;; ++i)
        {
            ldb_order_info o = Order(i);
            writer.AddOrdConOutLDB(&o, 0);
            MESSAGE_LINE_RECORD m = Message(i, i);
            writer.BeginTransaction(0);
            writer.LDBRecLock(ldb::LDB_MESSAGE_LINE, "w", 0);
            writer.AddMessageToLDB(&m, 0, 0);
            writer.AddMessageToLDB(&m, 0, 0);
            writer.EndTransaction(0);
        }
    }
    close(opened[1]);
    // Whatever ends the test, the writer does not outlive it: left alone it writes until the disk
    // is full and holds the test run open.
    struct WriterGuard {
        pid_t pid;
        ~WriterGuard()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } guard{child};
    pollfd ready{opened[0], POLLIN, 0};
    const bool writerOpened = poll(&ready, 1, 60000) == 1 && (ready.revents & POLLIN);
    char byte = 0;
    const bool readOk = writerOpened && read(opened[0], &byte, 1) == 1;
    close(opened[0]);
    ASSERT_TRUE(readOk) << "the writer could not open its database";
    // Let the writer get well into its work, then kill it without warning. While it commits, our
    // own open can find the database busy for a moment (on a loaded machine): try again.
    int openResult = OpenIdv(0);
    for (int i = 0; i < 3000 && openResult != 0; ++i) {
        db.CloseThreadDatabases();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        openResult = OpenIdv(0);
    }
    ASSERT_EQ(openResult, 0);
    auto* idv = db.GetDBSlot(0)->task;
    // Up to 30 s: a loaded machine may give the writer little time, and the loop ends at 50 rows.
    for (int i = 0; i < 3000 && CountRows(idv, ldb::LDB_ORDER_TRADE) < 50; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    guard.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status));
    db.CloseThreadDatabases();

    ASSERT_EQ(OpenIdv(0), 0);
    ASSERT_EQ(OpenCommon(), 0);
    idv = db.GetDBSlot(0)->task;
    EXPECT_EQ(idv->IntegrityCheck(), "ok");
    EXPECT_GT(CountRows(idv, ldb::LDB_ORDER_TRADE), 0);
    EXPECT_EQ(CountRows(idv, ldb::LDB_MESSAGE_LINE) % 2, 0); // both lines of a transaction or neither

    EXPECT_EQ(db.CheckDatabaseIntegrity(0), 1);
    idv = db.GetDBSlot(0)->task;
    EXPECT_EQ(CountRows(idv, ldb::LDB_ORDER_TRADE), 0);
    EXPECT_EQ(CountRows(idv, ldb::LDB_MESSAGE_LINE), 0);
    EXPECT_EQ(CountRows(idv, ldb::LDB_UNCONF_ORDER), 1);
    USER_RECORD u{};
    ASSERT_EQ(idv->RecFirst(ldb::LDB_USER), 0);
    idv->RecRead(&u);
    EXPECT_EQ(u.in_use, 1);
    EXPECT_EQ(u.day_value, 0);
    EXPECT_EQ(CountRows(idv, ldb::LDB_USER), 1);
    EXPECT_EQ(db.CheckPWDInLDB("secret", 0), 0); // the password digest survives
}

TEST_F(LdbTest, IntegrityCheckReportsAnIndividualDatabaseThatWillNotOpen)
{
    auto env = GetLdbEnvironment();
    env.openIndividualDb = [](int) { return 0; };
    SetLdbEnvironment(env);
    EXPECT_EQ(db.CheckDatabaseIntegrity(0), 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error while opening  Individual database"}));
}

} // namespace kzt_initialisation_test
