// Write groups: a stream's writes joining one storage transaction per group, what other
// connections see, what an abort inside a group takes back, a lock wait that must not hold the
// storage, and what a killed writer leaves behind.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include "localdb/LdbWriteGroup.h"
#include "platform/recordstore/LockManager.h"
#include "platform/recordstore/Task.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

namespace kzt_write_group_test {

using namespace kz::recordstore;

namespace writegroup
{
#pragma pack(push, 1)
struct Item
{
    int32_t id;
    int32_t value;
};
#pragma pack(pop)

constexpr int kItem = 10001;

const Schema& ItemSchema()
{
    static const Schema s = [] {
        Schema sc;
        sc.name = "items";
        RecordDef r;
        r.type = kItem;
        r.size = sizeof(Item);
        KeyDef k;
        k.field = 1001;
        k.keySize = 4;
        k.unique = true;
        k.parts = {{PartType::I32, 0, 0, 4}};
        r.keys = {k};
        sc.records = {r};
        sc.dataFiles = {{0, kItem}};
        sc.fileCount = 2;
        return sc;
    }();
    return s;
}

class WriteGroupStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kz_wg_XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/items.db";
        Task::SetLockWait(std::chrono::milliseconds(2000));
        ASSERT_EQ(writer.Open(path, &ItemSchema()), S_OKAY);
        ASSERT_EQ(reader.Open(path, &ItemSchema()), S_OKAY);
    }
    void TearDown() override
    {
        writer.Close();
        reader.Close();
        Task::SetLockWait(std::chrono::milliseconds(5000));
        std::filesystem::remove_all(dir);
    }

    // One transaction of the writer as a database operation makes it: begin, lock, insert, end.
    static int Insert(Task& t, int32_t id, bool abort = false)
    {
        if (t.TrBegin("txn") != S_OKAY || t.RecLock(kItem, 'w') != S_OKAY)
            return S_ERROR;
        const Item item{id, id * 10};
        const int st = t.FillNew(kItem, &item);
        if (st != S_OKAY || abort)
        {
            t.TrAbort();
            return st;
        }
        return t.TrEnd();
    }

    static std::set<int32_t> Ids(Task& t)
    {
        std::set<int32_t> ids;
        for (int st = t.RecFirst(kItem); st == S_OKAY; st = t.RecNext())
        {
            Item item{};
            if (t.RecRead(&item) == S_OKAY)
                ids.insert(item.id);
        }
        return ids;
    }

    std::string dir, path;
    Task writer, reader;
};

TEST_F(WriteGroupStore, OtherConnectionsSeeTheGroupsWritesWhenItCommits)
{
    ASSERT_EQ(writer.BeginGroup(), S_OKAY);
    for (int32_t id : {1, 2, 3})
        ASSERT_EQ(Insert(writer, id), S_OKAY);
    EXPECT_EQ(Ids(writer), (std::set<int32_t>{1, 2, 3})) << "the writer reads its own group";
    EXPECT_TRUE(Ids(reader).empty()) << "nothing is durable before the group commits";
    EXPECT_EQ(writer.GroupPending(), 3);

    ASSERT_EQ(writer.CommitGroup(), S_OKAY);
    EXPECT_EQ(Ids(reader), (std::set<int32_t>{1, 2, 3}));
    ASSERT_EQ(Insert(writer, 4), S_OKAY);
    ASSERT_EQ(writer.EndGroup(), S_OKAY);
    EXPECT_EQ(Ids(reader), (std::set<int32_t>{1, 2, 3, 4}));

    // After the group, every transaction commits on its own again.
    ASSERT_EQ(Insert(writer, 5), S_OKAY);
    EXPECT_EQ(Ids(reader).count(5), 1u);
}

TEST_F(WriteGroupStore, AnAbortInsideTheGroupTakesBackOnlyItsOwnWrites)
{
    ASSERT_EQ(writer.BeginGroup(), S_OKAY);
    ASSERT_EQ(Insert(writer, 1), S_OKAY);
    ASSERT_EQ(Insert(writer, 2, /*abort=*/true), S_OKAY);
    // A refused write (a duplicate key) inside the group leaves the group's other writes alone.
    EXPECT_EQ(Insert(writer, 1), S_DUPLICATE);
    ASSERT_EQ(Insert(writer, 3), S_OKAY);
    // A write made outside a transaction joins the group too.
    const Item loose{4, 40};
    ASSERT_EQ(writer.FillNew(kItem, &loose), S_OKAY);
    ASSERT_EQ(writer.EndGroup(), S_OKAY);
    EXPECT_EQ(Ids(reader), (std::set<int32_t>{1, 3, 4}));
    EXPECT_EQ(reader.IntegrityCheck(), "ok");
}

// What an aborted transaction of the group wrote goes back however it was written: a rewrite of a
// row read in the group, one of a row read before the group held the storage, an insert, and each
// followed by further writes (a new row, a rewrite of another row, a delete). The writes of the
// transactions around it stay.
TEST_F(WriteGroupStore, AnAbortTakesBackEveryWriteOfItsTransactionWhateverItsFirstWrite)
{
    struct Case
    {
        const char* name;
        bool readFirst; // the rewritten row is read inside the group (else before it)
        int first;      // 0 rewrite of id 1, 1 insert of id 9
        int then;       // 0 nothing, 1 insert of id 8, 2 rewrite of id 2, 3 delete of id 3
    };
    const Case cases[] = {
        {"rewrite alone", true, 0, 0},         {"rewrite, insert", true, 0, 1},
        {"rewrite, rewrite", true, 0, 2},      {"rewrite, delete", true, 0, 3},
        {"stale rewrite alone", false, 0, 0},  {"stale rewrite, rewrite", false, 0, 2},
        {"insert alone", true, 1, 0},          {"insert, rewrite", true, 1, 2},
        {"insert, delete", true, 1, 3},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(writer.Initialize(), S_OKAY) << c.name;
        for (int32_t id : {1, 2, 3})
            ASSERT_EQ(Insert(writer, id), S_OKAY) << c.name;
        const auto find = [this](int32_t id) { return writer.KeyFind(1001, &id); };
        ASSERT_EQ(writer.BeginGroup(), S_OKAY);
        ASSERT_EQ(Insert(writer, 5), S_OKAY) << c.name; // the group's write before
        if (!c.readFirst)
        {
            // Read while the group holds no storage transaction: another writer could have
            // changed the row before the group's next one begins.
            ASSERT_EQ(writer.CommitGroup(), S_OKAY);
            ASSERT_EQ(find(1), S_OKAY);
        }

        ASSERT_EQ(writer.TrBegin("aborted"), S_OKAY);
        ASSERT_EQ(writer.RecLock(kItem, 'w'), S_OKAY);
        if (c.first == 0)
        {
            if (c.readFirst)
                ASSERT_EQ(find(1), S_OKAY);
            const Item changed{1, 111};
            ASSERT_EQ(writer.RecWrite(&changed), S_OKAY) << c.name;
        }
        else
        {
            const Item added{9, 90};
            ASSERT_EQ(writer.FillNew(kItem, &added), S_OKAY) << c.name;
        }
        if (c.then == 1)
        {
            const Item added{8, 80};
            ASSERT_EQ(writer.FillNew(kItem, &added), S_OKAY) << c.name;
        }
        else if (c.then == 2)
        {
            ASSERT_EQ(find(2), S_OKAY);
            const Item changed{2, 222};
            ASSERT_EQ(writer.RecWrite(&changed), S_OKAY) << c.name;
        }
        else if (c.then == 3)
        {
            ASSERT_EQ(find(3), S_OKAY);
            ASSERT_EQ(writer.Delete(), S_OKAY) << c.name;
        }
        EXPECT_EQ(writer.CommitGroup(), S_TRACTIVE) << c.name << ": half a transaction is never committed";
        ASSERT_EQ(writer.TrAbort(), S_OKAY) << c.name;

        ASSERT_EQ(Insert(writer, 6), S_OKAY) << c.name; // the group's write after
        ASSERT_EQ(writer.EndGroup(), S_OKAY) << c.name;
        EXPECT_EQ(Ids(reader), (std::set<int32_t>{1, 2, 3, 5, 6})) << c.name;
        for (int32_t id : {1, 2, 3})
        {
            Item stored{};
            ASSERT_EQ(reader.KeyFind(1001, &id), S_OKAY) << c.name;
            ASSERT_EQ(reader.RecRead(&stored), S_OKAY) << c.name;
            EXPECT_EQ(stored.value, id * 10) << c.name << ", id " << id;
        }
        EXPECT_EQ(reader.IntegrityCheck(), "ok") << c.name;
    }
}

TEST_F(WriteGroupStore, GroupIsNotBegunInsideATransactionNorTwice)
{
    ASSERT_EQ(writer.TrBegin("txn"), S_OKAY);
    EXPECT_EQ(writer.BeginGroup(), S_TRACTIVE);
    ASSERT_EQ(writer.TrEnd(), S_OKAY);
    ASSERT_EQ(writer.BeginGroup(), S_OKAY);
    EXPECT_EQ(writer.BeginGroup(), S_TRACTIVE);
    // Half a transaction is never committed by the group's boundary.
    ASSERT_EQ(writer.TrBegin("txn"), S_OKAY);
    const Item item{7, 70};
    ASSERT_EQ(writer.FillNew(kItem, &item), S_OKAY);
    EXPECT_EQ(writer.CommitGroup(), S_TRACTIVE);
    EXPECT_TRUE(Ids(reader).empty());
    ASSERT_EQ(writer.TrEnd(), S_OKAY);
    ASSERT_EQ(writer.CommitGroup(), S_OKAY);
    EXPECT_EQ(Ids(reader), (std::set<int32_t>{7}));
}

// Another thread holds the record type and waits for the storage, which the group holds: the
// group must let go of the storage before it waits for the lock, or both wait until refused.
TEST_F(WriteGroupStore, GroupCommitsBeforeWaitingForALockAnotherWriterHolds)
{
    Task t; // opened before the group holds the storage: an open writes the tables
    ASSERT_EQ(t.Open(path, &ItemSchema()), S_OKAY);
    ASSERT_EQ(writer.BeginGroup(), S_OKAY);
    ASSERT_EQ(Insert(writer, 1), S_OKAY); // the group now holds the storage

    std::atomic<bool> locked{false}, gone{false};
    std::atomic<int> otherInsert{-100}, otherEnd{-100};
    std::thread other([&] {
        t.TrBegin("other");
        if (t.RecLock(kItem, 'w') == S_OKAY) {
            locked = true;
            const Item item{2, 20};
            otherInsert = t.FillNew(kItem, &item); // waits for the group's storage
            otherEnd = t.TrEnd();
        }
        t.Close();
        gone = true;
    });
    LdbWaitUntil([&] { return locked || gone; }, "the other writer to take its lock or give up");
    std::atomic<int>& waiters =
        LockManager::Instance().StorageWaiters(LockManager::Instance().Database(std::filesystem::weakly_canonical(path).string()));
    LdbWaitUntil([&] { return waiters.load() > 0 || gone; }, "the other writer to wait for the storage");

    const int mine = Insert(writer, 3);
    other.join();
    EXPECT_EQ(otherInsert.load(), S_OKAY);
    EXPECT_EQ(otherEnd.load(), S_OKAY);
    EXPECT_EQ(mine, S_OKAY);
    ASSERT_EQ(writer.EndGroup(), S_OKAY);
    EXPECT_EQ(Ids(reader), (std::set<int32_t>{1, 2, 3}));
}

// A writer of another thread waits for the storage that a long group holds: the
// group lets it in at the end of its next transaction, committing what it holds, instead of
// keeping it waiting until the group's end; and the group goes on afterwards.
TEST_F(WriteGroupStore, GroupLetsAWriterWaitingForTheStorageInAtItsNextTransactionsEnd)
{
    Task t;
    ASSERT_EQ(t.Open(path, &ItemSchema()), S_OKAY);
    std::atomic<int>& waiters =
        LockManager::Instance().StorageWaiters(LockManager::Instance().Database(std::filesystem::weakly_canonical(path).string()));
    ASSERT_EQ(writer.BeginGroup(), S_OKAY);
    ASSERT_EQ(Insert(writer, 1), S_OKAY); // the group now holds the storage
    std::this_thread::sleep_for(Task::kGroupYieldAfter);

    // It takes no record-type lock, as a writer of another record type would not meet the
    // group's: only the storage stands between them.
    std::atomic<int> otherInsert{-100};
    std::thread other([&] {
        const Item item{2, 20};
        int st = t.TrBegin("other");
        if (st == S_OKAY)
            st = t.FillNew(kItem, &item);
        if (st == S_OKAY)
            st = t.TrEnd();
        else
            t.TrAbort();
        otherInsert = st;
    });
    LdbWaitUntil([&] { return waiters.load() > 0 || otherInsert.load() != -100; }, "the other writer to wait for the storage");

    ASSERT_EQ(Insert(writer, 3), S_OKAY); // its end lets the other in
    const std::set<int32_t> seen = Ids(reader);
    EXPECT_TRUE(seen.count(1) && seen.count(3)) << "the group committed what it held";
    other.join(); // well inside the lock wait: the group was not ended for it
    EXPECT_EQ(otherInsert.load(), S_OKAY);

    ASSERT_EQ(Insert(writer, 4), S_OKAY);
    EXPECT_TRUE(writer.InGroup());
    ASSERT_EQ(writer.EndGroup(), S_OKAY);
    EXPECT_EQ(Ids(reader), (std::set<int32_t>{1, 2, 3, 4}));
    t.Close();
}

TEST_F(WriteGroupStore, ClosingBetweenTransactionsKeepsTheGroupsWrites)
{
    ASSERT_EQ(writer.BeginGroup(), S_OKAY);
    ASSERT_EQ(Insert(writer, 1), S_OKAY);
    ASSERT_EQ(writer.Close(), S_OKAY);
    EXPECT_EQ(Ids(reader), (std::set<int32_t>{1}));
}

// A writer killed in the middle of a group: the file opens, passes its check and holds every
// group committed before, and nothing of the one cut off.
TEST_F(WriteGroupStore, KilledWriterLosesOnlyTheGroupItWasWriting)
{
    writer.Close();
    reader.Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        Task t;
        if (t.Open(path, &ItemSchema()) != S_OKAY || t.BeginGroup() != S_OKAY)
            _exit(2);
        for (int32_t id = 1; id <= 250; ++id)
        {
            if (Insert(t, id) != S_OKAY)
                _exit(3);
            if (id % 100 == 0 && t.CommitGroup() != S_OKAY)
                _exit(4);
        }
        raise(SIGKILL); // half-way through the third group, between and inside nothing else
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);

    Task after;
    ASSERT_EQ(after.Open(path, &ItemSchema()), S_OKAY);
    EXPECT_EQ(after.IntegrityCheck(), "ok");
    const std::set<int32_t> ids = Ids(after);
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(*ids.rbegin(), 200);
}

} // namespace writegroup

// ---- The group of the database interface, as the streams' callers use it ---------------------

namespace writegroup
{

class WriteGroupDb : public LdbTest
{
protected:
    // The database as another thread sees it: its own connection.
    void SetUp() override
    {
        LdbTest::SetUp();
        ASSERT_EQ(other.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(),
                                     -1),
                  0);
    }
    void TearDown() override
    {
        other.CloseThreadDatabases();
        LdbTest::TearDown();
    }

    int16_t AddSecurity(int32_t token)
    {
        ldb_security_info r{};
        r.token = token;
        std::snprintf(r.symbol, sizeof r.symbol, "S%d", token);
        std::strcpy(r.series, "EQ");
        r.update_time = 1000 + uint32_t(token);
        return db.UpdtSecInLDB(r, 0);
    }
    bool OtherSees(int32_t token)
    {
        ldb_security_info out{};
        return other.GetSecurityInfo(token, &out) == 0;
    }

    CRDMDB other;
};

TEST_F(WriteGroupDb, CommitsAtTheCountAtTheTimeAndAtTheEnd)
{
    {
        LdbWriteGroup group(db, {-1}, 3, std::chrono::hours(1));
        ASSERT_TRUE(group.Active());
        for (int32_t token : {11, 12}) {
            ASSERT_EQ(AddSecurity(token), 0);
            group.MessageDone();
        }
        EXPECT_FALSE(OtherSees(11));
        ASSERT_EQ(AddSecurity(13), 0);
        group.MessageDone();
        EXPECT_TRUE(OtherSees(13)) << "the third message reaches the count";
        ASSERT_EQ(AddSecurity(14), 0);
        group.MessageDone();
        EXPECT_FALSE(OtherSees(14));
    }
    EXPECT_TRUE(OtherSees(14)) << "the end of the group commits what it holds";
    {
        LdbWriteGroup group(db, {-1}, 1000, std::chrono::milliseconds(0));
        ASSERT_EQ(AddSecurity(15), 0);
        group.MessageDone();
        EXPECT_TRUE(OtherSees(15)) << "the time is up at once";
        ASSERT_EQ(AddSecurity(16), 0);
        EXPECT_FALSE(OtherSees(16));
        EXPECT_EQ(group.Commit(), 0);
        EXPECT_TRUE(OtherSees(16)) << "a natural boundary";
    }
}

TEST_F(WriteGroupDb, DatabaseNotOpenInTheThreadIsLeftOut)
{
    ASSERT_EQ(db.CloseDatabase(1), 0);
    LdbWriteGroup group(db, {-1, 1});
    EXPECT_TRUE(group.Active());
    LdbWriteGroup none(db, {1});
    EXPECT_FALSE(none.Active());
    none.MessageDone(); // harmless
    EXPECT_EQ(none.Commit(), 0);
}

TEST_F(WriteGroupDb, FailedWriteInsideTheGroupIsReportedAndTakesBackOnlyItself)
{
    LdbWriteGroup group(db, {-1});
    ASSERT_EQ(AddSecurity(21), 0);
    Task::FailWriteAfter(1);
    EXPECT_NE(AddSecurity(22), 0) << "the operation answers its failure as without a group";
    ASSERT_EQ(AddSecurity(23), 0);
    EXPECT_EQ(group.End(), 0);
    EXPECT_TRUE(OtherSees(21));
    EXPECT_FALSE(OtherSees(22));
    EXPECT_TRUE(OtherSees(23));
}


// The broadcast stores of one thread share one group of the common database: whichever store
// carries a block out, it counts towards the store limit; another thread has a group of its own.
TEST_F(WriteGroupDb, TheStoresOfAThreadShareOneGroupWithTheStoreLimit)
{
    CKovaPlusDB* previous = GetKovaPlusDB();
    SetKovaPlusDB(&db);
    LdbBlockStreamGroup& inquiry = LdbBlockStreamGroup::ForThread(-1);
    LdbBlockStreamGroup& index = LdbBlockStreamGroup::ForThread(-1);
    EXPECT_EQ(&inquiry, &index);
    EXPECT_NE(&inquiry, &LdbBlockStreamGroup::ForThread(0));
    LdbBlockStreamGroup* elsewhere = nullptr;
    std::thread([&] { elsewhere = &LdbBlockStreamGroup::ForThread(-1); }).join();
    EXPECT_NE(elsewhere, &inquiry);

    int32_t token = 100;
    // Two stores in turn, with more waiting after each block: one group counts the blocks of both.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) {
        LdbBlockStreamGroup& store = i % 2 ? index : inquiry;
        store.Begin();
        ASSERT_EQ(AddSecurity(++token), 0);
        store.Done(true);
    }
    ASSERT_TRUE(inquiry.Open());
    if (std::chrono::steady_clock::now() - start < LdbBlockStreamGroup::kStoreTime) { // not committed by its time
        EXPECT_EQ(inquiry.Pending(), 6);
        EXPECT_FALSE(OtherSees(101));
    }
    // However slow the machine, the store limit commits before a group holds more than it.
    for (int i = 0; i < LdbBlockStreamGroup::kStoreMessages; ++i) {
        LdbBlockStreamGroup& store = i % 2 ? index : inquiry;
        store.Begin();
        ASSERT_EQ(AddSecurity(++token), 0);
        store.Done(true);
        ASSERT_LT(inquiry.Pending(), LdbBlockStreamGroup::kStoreMessages);
    }
    EXPECT_TRUE(OtherSees(101));
    inquiry.Begin();
    ASSERT_EQ(AddSecurity(++token), 0);
    inquiry.Done(true);
    EXPECT_TRUE(index.Open());
    index.End();
    EXPECT_FALSE(inquiry.Open());
    EXPECT_TRUE(OtherSees(token)) << "the end commits what the group holds";
    SetKovaPlusDB(previous);
}

} // namespace writegroup

} // namespace kzt_write_group_test
