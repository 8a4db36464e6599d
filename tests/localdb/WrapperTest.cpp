// The gateway's seldom-used steps: each on a task of its own over the test's folder, next to the
// database classes' own tasks.
#include "LdbFixture.h"

#include "localdb/CRDMAppDatabase.h"
#include "localdb/ldb_records.h"

#include <thread>

namespace kzt_wrapper_test {

namespace
{
constexpr int kParticipantKey = 3006; // a key of the participant record type

class WrapperTest : public LdbTest
{
protected:
    // Each test gets a task of its own in slot, next to the fixture's database.
    void SetUp() override
    {
        LdbTest::SetUp();
        ASSERT_EQ(app.OpenTask(&slot), 0);
    }
    void TearDown() override
    {
        // The task is closed before the fixture's own teardown runs.
        app.CloseTask(&slot);
        LdbTest::TearDown();
    }
    // Whether a task of another thread gets the record type's write lock now.
    bool OtherTaskCanLock(int recordType)
    {
        int16_t r = -1;
        // The lock attempt runs on another thread with its own CRDMAppDatabase and slot, so it
        // comes from a different task. r is captured by reference and read only after join.
        std::thread t([&] {
            CRDMAppDatabase other;
            DBSLOT s;
            other.OpenTask(&s);
            other.Open(folder.c_str(), "ComKovaZoraDB", "s", &s);
            r = other.RecLock(recordType, 0, "w", &s);
            other.CloseAll(&s);
        });
        t.join();
        return r == 0;
    }

    CRDMAppDatabase app;
    DBSLOT slot;
};
} // namespace

TEST_F(WrapperTest, IOpenOpensATaskOnceAndCloseKeepsTheTask)
{
    EXPECT_EQ(app.IOpen(folder.c_str(), "ComKovaZoraDB", "s", &slot), 0);
    EXPECT_EQ(app.IOpen(folder.c_str(), "ComKovaZoraDB", "s", &slot), 1) << "one database per task";
    // Close shuts the database but keeps slot.task, so the same task can take IOpen again.
    EXPECT_EQ(app.Close(&slot), 0);
    ASSERT_NE(slot.task, nullptr);
    EXPECT_FALSE(slot.task->IsOpen());
    EXPECT_EQ(app.IOpen(folder.c_str(), "ComKovaZoraDB", "s", &slot), 0);
}

TEST_F(WrapperTest, CloseAllEndsTheTask)
{
    ASSERT_EQ(app.Open(folder.c_str(), "ComKovaZoraDB", "s", &slot), 0);
    EXPECT_EQ(app.CloseAll(&slot), 0);
    EXPECT_EQ(slot.task, nullptr);
    // The first CloseAll nulls slot.task, so a second one finds no task and answers 1.
    EXPECT_EQ(app.CloseAll(&slot), 1);
}

TEST_F(WrapperTest, DbfPathIsWhereADatabaseWithoutFolderIsFound)
{
    const std::string other = folder + "/elsewhere";
    std::filesystem::create_directories(other);
    // DbfPath sets the folder that Open uses when it is given none. A database lands in
    // <folder>/<name>/<name>.db, for example other/User303/User303.db.
    EXPECT_EQ(app.DbfPath(other.c_str(), &slot), 0);
    ASSERT_EQ(app.Open(nullptr, "User303", "s", &slot), 0);
    EXPECT_TRUE(std::filesystem::exists(other + "/User303/User303.db"));
    app.Close(&slot);
    EXPECT_EQ(app.DbfPath("", &slot), 0); // back to the server's folder
    ASSERT_EQ(app.Open(nullptr, "User404", "s", &slot), 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/User404/User404.db"));
}

TEST_F(WrapperTest, DbNumNamesTheTasksDatabase)
{
    // DbNum answers 0 only for the exact name of the task's open database. Another name or a
    // prefix such as "ComKovaZora" gives -1.
    EXPECT_EQ(app.DbNum("ComKovaZoraDB", &slot), -1) << "nothing open";
    ASSERT_EQ(app.Open(folder.c_str(), "ComKovaZoraDB", "s", &slot), 0);
    EXPECT_EQ(app.DbNum("ComKovaZoraDB", &slot), 0);
    EXPECT_EQ(app.DbNum("User101", &slot), -1);
    EXPECT_EQ(app.DbNum("ComKovaZora", &slot), -1);
}

TEST_F(WrapperTest, SettingsTheStoreKeepsItselfAreAcceptedWhenValid)
{
    // Every call runs while the array is being built, in the listed order, before the loop checks
    // anything. Each result carries its label for the failure message. The slot none has no task,
    // so calls on it answer 1.
    struct Case { const char* what; int16_t result; int16_t expected; };
    DBSLOT none;
    const Case cases[] = {
        {"DbdPath", app.DbdPath("/dictionaries", &slot), 0},
        {"DbdPath without task", app.DbdPath("/dictionaries", &none), 1},
        {"DbTaf", app.DbTaf("/tmp/kovazora.taf", &slot), 0},
        {"DbTaf without task", app.DbTaf("/tmp/kovazora.taf", &none), 1},
        {"DbUserId", app.DbUserId("DEALER01", &slot), 0},
        {"DbUserId empty", app.DbUserId("", &slot), 1},
        {"DbUserId sixteen", app.DbUserId("ABCDEFGHIJKLMNOP", &slot), 1},
        {"SetFiles", app.SetFiles(32, &slot), 0},
        {"SetFiles 0", app.SetFiles(0, &slot), 1},
        {"SetPages", app.SetPages(64, 32, &slot), 0},
        {"SetPages no key pages", app.SetPages(64, 0, &slot), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(WrapperTest, SetDbTakesOnlyTheTasksOwnDatabase)
{
    // SetDb accepts only number 0, the task's single database, and answers 1 while nothing is
    // open.
    EXPECT_EQ(app.SetDb(0, &slot), 1) << "nothing open";
    ASSERT_EQ(app.Open(folder.c_str(), "ComKovaZoraDB", "s", &slot), 0);
    EXPECT_EQ(app.SetDb(0, &slot), 0);
    EXPECT_EQ(app.SetDb(1, &slot), 1);
}

TEST_F(WrapperTest, KeyLockHoldsTheKeysRecordTypeUntilKeyFree)
{
    ASSERT_EQ(app.Open(folder.c_str(), "ComKovaZoraDB", "s", &slot), 0);
    // KeyLock is taken inside a transaction. The lock on the participant key blocks that record
    // type for another task until KeyFree releases it. An unknown key answers 1 to both calls.
    ASSERT_EQ(app.TrBegin(&slot), 0);
    ASSERT_EQ(app.KeyLock(0, kParticipantKey, "w", &slot), 0);
    EXPECT_FALSE(OtherTaskCanLock(ldb::LDB_PARTICIPANT));
    EXPECT_EQ(app.KeyFree(0, kParticipantKey, &slot), 0);
    EXPECT_TRUE(OtherTaskCanLock(ldb::LDB_PARTICIPANT));
    EXPECT_EQ(app.KeyLock(0, 99999, "w", &slot), 1) << "no such key";
    EXPECT_EQ(app.KeyFree(0, 99999, &slot), 1);
    app.TrAbort(&slot);
}

TEST_F(WrapperTest, KeyPrevStepsBackAndKeyFreeAllAnswersZero)
{
    ASSERT_EQ(app.Open(folder.c_str(), "ComKovaZoraDB", "s", &slot), 0);
    // KeyFreeAll answers 0 both with no locks held and on a slot without a task.
    EXPECT_EQ(app.KeyFreeAll(&slot), 0);
    DBSLOT none;
    EXPECT_EQ(app.KeyFreeAll(&none), 0);
    ASSERT_EQ(app.TrBegin(&slot), 0);
    for (const char* id : {"P1", "P2"})
    {
        ldb_participant_info p{};
        p.market = 1;
        std::strncpy(p.id, id, sizeof p.id - 1);
        ASSERT_EQ(app.FillNew(ldb::LDB_PARTICIPANT, 0, &p, &slot), 0);
    }
    ASSERT_EQ(app.TrEnd(&slot), 0);
    // After P1 and P2 are committed, KeyLast places the task on P2 and KeyPrev steps back to P1. A
    // further KeyPrev, before the first key, answers 1.
    ASSERT_EQ(app.KeyLast(0, kParticipantKey, &slot), 0);
    EXPECT_EQ(app.KeyPrev(0, kParticipantKey, &slot), 0);
    ldb_participant_info read{};
    ASSERT_EQ(app.RecRead(ldb::LDB_PARTICIPANT, 0, &read, &slot), 0);
    EXPECT_STREQ(read.id, "P1");
    EXPECT_EQ(app.KeyPrev(0, kParticipantKey, &slot), 1) << "before the first";
}

} // namespace kzt_wrapper_test
