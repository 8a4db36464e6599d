// The market watch handler keeps each security's statuses between broadcasts: a status written
// to the security records by any of the ways the terminal writes them reaches the next row
// update, and nothing is read again while nothing was written.
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "localdb/LdbSecurityChanges.h"
#include "localdb/ldb_master_entry.h"
#include "localdb/ldb_records_master.h"

#include "../localdb/BoundedWait.h"
#include "../localdb/LdbFixture.h"
#include "MarketWatchFixture.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace kztest;
using testhost::MarketWatchFeed;
using testhost::WatchRecord;

namespace {

constexpr int32_t kToken = 11;

ldb_security_info Security(int16_t normalStatus)
{
    ldb_security_info r{};
    r.token = kToken;
    std::strcpy(r.instrument_name, "EQUITY");
    std::strcpy(r.symbol, "ALPHA");
    std::strcpy(r.series, "EQ");
    std::strcpy(r.option_type, "XX");
    r.expiry_date = -1;
    r.strike_price = -1;
    for (auto& m : r.market) {
        m.status = 2;
        m.eligibility = '1';
    }
    r.market[0].status = normalStatus;
    return r;
}

class NoLog : public CLogFile {
public:
    void WriteString(const std::string&) override {}
};

class SecurityStatusChangesTest : public LdbTest {
protected:
    void SetUp() override
    {
        LdbTest::SetUp();
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        m_handler.SetWatchLister([this] { return std::vector<HWND>{m_pane.GetSafeHwnd()}; });
        m_handler.SetCoalescing(false);
        m_handler.Register(Registration(kToken, 1, 1, m_pane.GetSafeHwnd()));
    }
    void TearDown() override
    {
        PumpAll();
        SetKovaPlusDB(m_old);
        LdbTest::TearDown();
    }
    // The normal market's status that the next row update of the security carries (from any
    // thread that has the database open).
    int Shown()
    {
        WatchRecord r;
        r.token = kToken;
        const auto message = MarketWatchFeed::WatchUpdate(0, {r});
        CMwUpdateBlock::Content content;
        if (!m_handler.Decode(0, message.data(), message.size(), content) || content.results.size() != 1)
            return -1;
        return content.results[0].status;
    }

    CKovaPlusDB* m_old = nullptr;
    WatchRecorder m_pane;
    CMktWatchThrdHndlr m_handler;
};

} // namespace

TEST_F(SecurityStatusChangesTest, AStatusWrittenAnyWayReachesTheNextRowUpdate)
{
    NoLog log;
    const SecurityStatusEntry closed{uint32_t(kToken), {2, 2, 2, 2}};
    const struct Case {
        const char* way;
        std::function<void()> write; // the normal market's status 1 becomes 2
    } cases[] = {
        {"the security record rewritten", [&] { EXPECT_EQ(db.UpdtSecInLDB(Security(2), 0), 0); }},
        {"a book's status in the caller's transaction",
         [&] {
             db.BeginTransaction(-1);
             EXPECT_EQ(db.UpdateSecurityInfo(kToken, 1, 2), 0);
             db.EndTransaction(-1);
         }},
        {"every status of the market", [&] { db.MakeAllLDBSecStat(2, 0); }},
        {"a range of tokens closed", [&] { EXPECT_EQ(db.UpdateSecStatus(1, 0, 0, -1), 0); }},
        {"one security's statuses", [&] { EXPECT_EQ(db.UpdateSecStatusLDB(kToken, Security(2)), 0); }},
        {"a list of statuses", [&] { EXPECT_EQ(db.UpdateSecStatusList({closed}), 0); }},
        {"the statuses of a list written whole",
         [&] {
             const std::vector<SecurityStatusEntry> list{closed};
             EXPECT_EQ(db.WriteSecurityStatus(&list), 0);
         }},
        {"a master line of an upload",
         [&] {
             CMSecurityEntry e;
             e.field[1] = std::to_string(kToken);
             e.field[2] = "ALPHA";
             e.field[3] = "EQ";
             e.field[4] = "0";
             e.field[8] = "2";
             e.field[9] = "1";
             e.field[20] = "100";
             e.field[21] = "5";
             e.field[51] = "500";
             e.field[52] = "N";
             EXPECT_EQ(db.UpdateSecurityData(kToken, &e, 0, &log), 0);
         }},
        {"another thread's write",
         [&] {
             std::thread other([&] {
                 ASSERT_EQ(OpenCommon(), 0);
                 EXPECT_EQ(db.UpdtSecInLDB(Security(2), 0), 0);
                 db.CloseThreadDatabases();
             });
             other.join();
         }},
        // A logon's update writes inside a group that is committed later: an update handled
        // before the commit shows the status the records hold then, and must not keep it.
        {"a write group committed after a row update",
         [&] {
             // The reader is another thread with the database open before, as the handler's is.
             std::atomic<int> stage{0};
             int seen = 0;
             std::thread reader([&] {
                 EXPECT_EQ(OpenCommon(), 0);
                 stage = 1;
                 if (LdbWaitUntil([&] { return stage == 2; }, "the group's write"))
                     seen = Shown();
                 stage = 3;
                 // Open until the commit is seen: its closing would tell of a change by itself.
                 LdbWaitUntil([&] { return stage == 4; }, "the commit to be seen");
                 db.CloseThreadDatabases();
             });
             LdbWaitUntil([&] { return stage == 1; }, "the reader to open the database");
             EXPECT_EQ(db.BeginWriteGroup(-1), 0);
             EXPECT_EQ(db.UpdtSecInLDB(Security(2), 0), 0);
             stage = 2;
             LdbWaitUntil([&] { return stage == 3; }, "the reader's row update");
             EXPECT_EQ(seen, 1);
             EXPECT_EQ(db.CommitWriteGroup(-1), 0);
             EXPECT_EQ(db.EndWriteGroup(-1), 0);
             EXPECT_EQ(Shown(), 2);
             stage = 4;
             reader.join();
         }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(db.UpdtSecInLDB(Security(1), 0), 0) << c.way;
        ASSERT_EQ(Shown(), 1) << c.way;
        ASSERT_EQ(Shown(), 1) << c.way; // kept, not read again
        c.write();
        EXPECT_EQ(Shown(), 2) << c.way;
    }
}

TEST_F(SecurityStatusChangesTest, AnotherDatabaseOpenedShowsItsOwnStatuses)
{
    // A second common database whose record says closed, then the first again.
    ASSERT_EQ(db.UpdtSecInLDB(Security(1), 0), 0);
    const std::string other = folder + "/other";
    std::filesystem::create_directories(other);
    const auto openCommonIn = [&](const std::string& where) {
        ASSERT_EQ(db.CloseDatabase(-1), 0);
        ASSERT_EQ(db.OpenDatabase(where.c_str(), where.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", where.c_str(), -1), 0);
    };
    openCommonIn(other);
    ASSERT_EQ(db.UpdtSecInLDB(Security(2), 0), 0);
    openCommonIn(folder);
    ASSERT_EQ(Shown(), 1);
    openCommonIn(other);
    EXPECT_EQ(Shown(), 2);
}

// The fixture's records of the market watch tests, counting the reads of security records.
class CountingDb : public MarketWatchDb {
public:
    int reads = 0;
    int16_t GetSecurityInfo(int32_t token, ldb_security_info* out) override
    {
        ++reads;
        return MarketWatchDb::GetSecurityInfo(token, out);
    }
};

TEST(SecurityStatusReadsTest, EachSecurityIsReadOnceUntilTheRecordsChangeOrAnotherDatabaseIsAsked)
{
    CKovaPlusDB* old = GetKovaPlusDB();
    CountingDb first, second;
    first.Add(11, "EQUITY", "ALPHA", "EQ");
    first.Add(12, "EQUITY", "BETA", "EQ");
    second.Add(11, "EQUITY", "ALPHA", "EQ");
    WatchRecorder pane;
    CMktWatchThrdHndlr handler;
    handler.SetWatchLister([&] { return std::vector<HWND>{pane.GetSafeHwnd()}; });
    for (int type : {1, 2})
        for (int32_t token : {11, 12, 13})
            handler.Register(Registration(token, type, 1, pane.GetSafeHwnd()));
    WatchRecord a, b, unknown;
    a.token = 11;
    b.token = 12;
    unknown.token = 13;
    const auto message = MarketWatchFeed::WatchUpdate(0, {a, b, unknown});
    const auto handle = [&] { return handler.HandleMessage(0, message.data(), message.size()); };

    SetKovaPlusDB(&first);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(handle(), 1);
    // Two securities of two market types each, once; the unknown one at every message (it may come).
    EXPECT_EQ(first.reads, 2 + 3 * 2);
    ldb::NoteSecurityRecordsReplaced();
    handle();
    EXPECT_EQ(first.reads, 2 + 4 * 2 + 2);
    SetKovaPlusDB(&second);
    handle();
    EXPECT_EQ(second.reads, 1 + 2 * 2);
    SetKovaPlusDB(old);
    PumpAll();
}
