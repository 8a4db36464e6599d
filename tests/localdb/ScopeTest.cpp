// The write scope, the read lock and the key cursor every operation is built on: what a path
// that does not commit leaves behind, what a refused lock leaves held, and the order a walk
// visits the rows in.
#include "MarketDataTestUtil.h"

namespace kzt_scope_test {

namespace
{
// The record type that every test here stores and locks, keyed by token.
constexpr int RT = ldb::LDB_INDEX_INFO;

// Index record with the given token and name "I" plus the token, so token 5 gives "I5".
ldb_index_info Index(int32_t token)
{
    ldb_index_info r{};
    r.token = token;
    SET_TEXT(r.index_name, ("I" + std::to_string(token)).c_str());
    return r;
}

// Whether a writer of another thread gets the record type's write lock now.
bool OtherThreadCanWrite(CRDMDB& db, const std::string& folder, int recordType)
{
    int16_t r = -1;
    // The thread opens its own connection to the common database on the same object, tries the
    // write lock, then aborts and closes its databases, so it leaves nothing held.
    std::thread t([&] {
        db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm2", folder.c_str(), -1);
        db.BeginTransaction(-1);
        r = db.LDBRecLock(recordType, "w", -1);
        db.AbortTransaction(-1);
        db.CloseThreadDatabases();
    });
    // Joined before r is read, so the thread's answer is in place.
    t.join();
    return r == 0;
}
} // namespace

class LdbScopeTest : public LdbTest
{
protected:
    DBSLOT* Com() { return db.GetDBSlot(-1); }

    void Store(std::initializer_list<int32_t> tokens)
    {
        // One scope holds every insert, so all the rows are committed together.
        LdbWriteScope tx(app, Com(), RT);
        ASSERT_TRUE(tx);
        for (int32_t t : tokens)
        {
            const ldb_index_info r = Index(t);
            ASSERT_EQ(app.FillNew(RT, 0, &r, Com()), 0);
        }
        ASSERT_EQ(tx.Commit(), 0);
    }

    std::vector<int32_t> Stored()
    {
        std::vector<int32_t> tokens;
        ldb_index_info row{};
        // Walks in file order, which is insertion order (see FileOrderCursorKeepsInsertionOrder).
        for (auto walk = LdbCursor::InFileOrder(app, Com(), RT, &row); walk; walk.Step())
            tokens.push_back(row.token);
        return tokens;
    }

    CRDMAppDatabase app;
};

TEST_F(LdbScopeTest, AScopeLeftWithoutCommitKeepsNothingAndFreesItsLock)
{
    {
        LdbWriteScope tx(app, Com(), RT);
        ASSERT_TRUE(tx);
        const ldb_index_info r = Index(5);
        ASSERT_EQ(app.FillNew(RT, 0, &r, Com()), 0);
        EXPECT_TRUE(Com()->task->InTransaction());
    }
    // Leaving the scope ended the transaction and kept no row; the lock is free for another
    // thread.
    EXPECT_FALSE(Com()->task->InTransaction());
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(OtherThreadCanWrite(db, folder, RT));
}

TEST_F(LdbScopeTest, CommitKeepsTheRowsAndTheDestructorThenDoesNothing)
{
    {
        LdbWriteScope tx(app, Com(), RT);
        const ldb_index_info r = Index(5);
        ASSERT_EQ(app.FillNew(RT, 0, &r, Com()), 0);
        EXPECT_EQ(tx.Commit(), 0);
        // A second transaction of the same task after the commit is not ended by the scope.
        ASSERT_EQ(app.TrBegin(Com()), 0);
    }
    EXPECT_TRUE(Com()->task->InTransaction());
    app.TrAbort(Com());
    EXPECT_EQ(Stored(), std::vector<int32_t>{5});
}

TEST_F(LdbScopeTest, ARefusedLockAbandonsTheTransactionAndGivesBackTheLocksTakenBeforeIt)
{
    // Another connection holds the broadcast-map lock, so the scope's second lock request is
    // refused.
    MarketDataLockHolder other(db, [this] { return OpenCommon(); }, ldb::LDB_BCASTMAP);
    ASSERT_TRUE(other.Locked());
    LdbWriteScope tx(app, Com(), {{RT, "w"}, {ldb::LDB_BCASTMAP, "r"}});
    EXPECT_FALSE(tx);
    EXPECT_NE(tx.LockStatus(), 0);
    // The transaction is gone and the first lock, on RT, has been given back to other threads.
    EXPECT_FALSE(Com()->task->InTransaction());
    EXPECT_TRUE(OtherThreadCanWrite(db, folder, RT));
    EXPECT_EQ(tx.Commit(), 0); // nothing left to end
}

TEST_F(LdbScopeTest, InsideTheCallersTransactionNothingIsBegunLockedOrEnded)
{
    ASSERT_EQ(app.TrBegin(Com()), 0);
    {
        // With the fourth argument false the scope joins the caller's transaction and neither
        // locks, commits nor ends it.
        LdbWriteScope tx(app, Com(), RT, false);
        EXPECT_TRUE(tx);
        const ldb_index_info r = Index(7);
        ASSERT_EQ(app.FillNew(RT, 0, &r, Com()), 0);
    }
    EXPECT_TRUE(Com()->task->InTransaction());
    ASSERT_EQ(app.TrEnd(Com()), 0);
    EXPECT_EQ(Stored(), std::vector<int32_t>{7});
}

TEST_F(LdbScopeTest, OnlyIfBegunLeavesARunningTransactionAlone)
{
    ASSERT_EQ(app.TrBegin(Com()), 0);
    {
        // With the fifth argument true and a transaction already running, the scope does not begin
        // one and tests false.
        LdbWriteScope tx(app, Com(), RT, true, true);
        EXPECT_FALSE(tx.Begun());
        EXPECT_FALSE(tx);
    }
    EXPECT_TRUE(Com()->task->InTransaction());
    app.TrAbort(Com());
}

TEST_F(LdbScopeTest, AllLocksEveryRecordTypeOfTheDatabase)
{
    {
        LdbWriteScope tx(app, Com(), LdbWriteScope::All::Common);
        ASSERT_TRUE(tx);
        // Every record type is locked, the security type among them, until the scope ends.
        EXPECT_FALSE(OtherThreadCanWrite(db, folder, ldb::LDB_SECURITY));
    }
    EXPECT_TRUE(OtherThreadCanWrite(db, folder, ldb::LDB_SECURITY));
}

TEST_F(LdbScopeTest, AReadLockIsHeldUntilFreedOrLeft)
{
    {
        LdbReadLock lock(app, Com(), RT);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(OtherThreadCanWrite(db, folder, RT));
        // Free gives the lock back at once; calling it a second time does nothing.
        lock.Free();
        EXPECT_TRUE(OtherThreadCanWrite(db, folder, RT));
        lock.Free(); // once only
    }
    {
        LdbReadLock lock(app, Com(), RT);
        ASSERT_TRUE(lock);
    }
    EXPECT_TRUE(OtherThreadCanWrite(db, folder, RT));
    {
        MarketDataLockHolder other(db, [this] { return OpenCommon(); }, RT);
        LdbReadLock refused(app, Com(), RT);
        EXPECT_FALSE(refused);
        // With false no lock is asked for, so the reader tests true even while another connection
        // holds the type.
        LdbReadLock notAsked(app, Com(), RT, false);
        EXPECT_TRUE(notAsked);
    }
    EXPECT_TRUE(OtherThreadCanWrite(db, folder, RT));
}

TEST_F(LdbScopeTest, LockedReadRunsTheBodyOnlyUnderTheLock)
{
    int runs = 0;
    // Under the lock the body's answer, 4, is returned. When the lock is refused, the given -3 is
    // returned and the body is not run, so runs stays 1.
    EXPECT_EQ(LdbLockedRead(app, Com(), RT, -3, [&]() -> int16_t { return ++runs, 4; }), 4);
    MarketDataLockHolder other(db, [this] { return OpenCommon(); }, RT);
    EXPECT_EQ(LdbLockedRead(app, Com(), RT, -3, [&]() -> int16_t { return ++runs, 4; }), -3);
    EXPECT_EQ(runs, 1);
}

TEST_F(LdbScopeTest, CursorVisitsTheKeyFromEachStart)
{
    Store({30, 10, 20, 40});
    struct Case
    {
        LdbFrom from;
        int32_t key;
        std::vector<int32_t> visited;
    };
    // The rows stored are 10, 20, 30 and 40. An Equal search for a key that is not there, such as
    // 25, visits nothing. AtOrBefore 25 starts at 20 and walks down, and Last, AtOrBefore and
    // Before visit in descending order.
    const Case cases[] = {
        {LdbFrom::First, 0, {10, 20, 30, 40}},
        {LdbFrom::Last, 0, {40, 30, 20, 10}},
        {LdbFrom::Equal, 20, {20, 30, 40}},
        {LdbFrom::Equal, 25, {}},
        {LdbFrom::AtOrAfter, 25, {30, 40}},
        {LdbFrom::AtOrAfter, 20, {20, 30, 40}},
        {LdbFrom::After, 20, {30, 40}},
        {LdbFrom::After, 40, {}},
        {LdbFrom::AtOrBefore, 25, {20, 10}},
        {LdbFrom::AtOrBefore, 20, {20, 10}},
        {LdbFrom::Before, 20, {10}},
        {LdbFrom::Before, 10, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("from " + std::to_string(int(c.from)) + " key " + std::to_string(c.key));
        std::vector<int32_t> seen;
        ldb_index_info row{};
        int16_t last = 0;
        LdbCursor walk(app, Com(), ldb::KEY_INDEX_TOKEN, c.from, &c.key, &row);
        for (; walk; walk.Step())
            seen.push_back(row.token);
        // After the last row the cursor's status is nonzero.
        last = walk.Status();
        EXPECT_EQ(seen, c.visited);
        EXPECT_NE(last, 0);
    }
}

TEST_F(LdbScopeTest, FileOrderCursorKeepsInsertionOrder)
{
    Store({30, 10, 20});
    // File order is insertion order, not key order.
    EXPECT_EQ(Stored(), (std::vector<int32_t>{30, 10, 20}));
}

TEST_F(LdbScopeTest, KeyReadTakesOneEntryEachWay)
{
    Store({30, 10, 20});
    ldb_index_info row{};
    const int32_t key = 20;
    // Next and Prev take no key and step from the current entry: from 20, Next gives 30; Prev
    // twice gives 20 and then 10; a further Prev fails, since nothing lies before the first key.
    ASSERT_EQ(LdbKeyRead(app, Com(), ldb::KEY_INDEX_TOKEN, LdbFrom::Equal, &key, &row), 0);
    ASSERT_EQ(LdbKeyRead(app, Com(), ldb::KEY_INDEX_TOKEN, LdbFrom::Next, nullptr, &row), 0);
    EXPECT_EQ(row.token, 30);
    ASSERT_EQ(LdbKeyRead(app, Com(), ldb::KEY_INDEX_TOKEN, LdbFrom::Prev, nullptr, &row), 0);
    ASSERT_EQ(LdbKeyRead(app, Com(), ldb::KEY_INDEX_TOKEN, LdbFrom::Prev, nullptr, &row), 0);
    EXPECT_EQ(row.token, 10);
    EXPECT_NE(LdbKeyRead(app, Com(), ldb::KEY_INDEX_TOKEN, LdbFrom::Prev, nullptr, &row), 0);
}

} // namespace kzt_scope_test
