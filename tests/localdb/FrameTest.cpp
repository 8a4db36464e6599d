// The database object: per-thread slots, transactions and record locks.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace kzt_frame_test {

namespace
{
ldb_order_info Order(double number, int16_t state, int16_t marker)
{
    ldb_order_info r{};
    r.order_no = number;
    r.state = state;
    r.marker = marker;
    r.side = 2;
    SET_TEXT(r.symbol, "ABC");
    SET_TEXT(r.series, "EQ");
    return r;
}
} // namespace

TEST_F(LdbTest, EachThreadUsesItsOwnConnections)
{
    DBSLOT* mine = db.GetDBSlot(0);
    ASSERT_NE(mine->task, nullptr);
    kz::recordstore::Task* workerTask = nullptr;
    int16_t beforeOpen = 0, afterOpen = -1;
    ldb_order_info row = Order(11, 1, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&row, 0), 0);
    std::thread worker([&] {
        const ldb_order_key key{11, 1, {}, 0, 0, {}};
        ldb_order_info out{};
        beforeOpen = db.ReadOrderTradeIndexB(&key, &out, 0); // nothing open in this thread yet
        OpenIdv(0);
        workerTask = db.GetDBSlot(0)->task;
        afterOpen = db.ReadOrderTradeIndexB(&key, &out, 0);
        db.CloseThreadDatabases();
    });
    worker.join();
    EXPECT_EQ(beforeOpen, -2);
    EXPECT_EQ(afterOpen, 0);
    EXPECT_NE(workerTask, nullptr);
    EXPECT_NE(workerTask, mine->task);
    EXPECT_EQ(db.GetDBSlot(0), mine); // the worker's slots were its own
    EXPECT_EQ(db.GetDBSlot(2), nullptr);
}

// A thread that uses two database objects in turn, one of them made again in the same place,
// always reaches the slots of the object it calls, and a thread whose databases were closed gets
// empty slots again.
TEST_F(LdbTest, AThreadReachesTheSlotsOfTheObjectItCalls)
{
    DBSLOT* mine = db.GetDBSlot(-1);
    ASSERT_NE(mine->task, nullptr);
    alignas(CRDMDB) unsigned char place[sizeof(CRDMDB)];
    for (int i = 0; i < 2; ++i)
    {
        CRDMDB* other = new (place) CRDMDB;
        DBSLOT* theirs = other->GetDBSlot(-1);
        EXPECT_NE(theirs, mine) << i;
        EXPECT_EQ(theirs->task, nullptr) << i << ": nothing opened through the other object";
        EXPECT_EQ(db.GetDBSlot(-1), mine) << i;
        EXPECT_EQ(other->GetDBSlot(-1), theirs) << i;
        other->~CRDMDB();
    }
    std::thread([&] {
        ASSERT_EQ(OpenCommon(), 0);
        EXPECT_NE(db.GetDBSlot(-1)->task, nullptr);
        db.CloseThreadDatabases();
        EXPECT_EQ(db.GetDBSlot(-1)->task, nullptr) << "closed: the thread's slots start empty";
        db.CloseThreadDatabases();
    }).join();
    EXPECT_EQ(db.GetDBSlot(-1), mine);
}

TEST_F(LdbTest, FirstTransactionIsNamedTxn1AndNamesNeverRepeatAcrossThreads)
{
    ASSERT_EQ(db.BeginTransaction(0), 0);
    EXPECT_EQ(db.GetDBSlot(0)->task->TransactionName(), "txn# 1");
    ASSERT_EQ(db.EndTransaction(0), 0);

    // Four threads open the file at once: each open writes (its tables, the write probe) and
    // waits for the others' writes. On a busy machine that wait can pass the fixture's short lock
    // wait, and a thread whose open failed reads no name at all: the names are counted only of
    // threads whose open succeeded, with a wait no busy machine reaches.
    kz::recordstore::Task::SetLockWait(std::chrono::seconds(30));
    std::mutex m;
    std::set<std::string> names;
    int begun = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            const int16_t opened = OpenIdv(1);
            EXPECT_EQ(opened, 0);
            for (int i = 0; opened == 0 && i < 50; ++i)
            {
                const int16_t rc = db.BeginTransaction(1);
                const std::string name = db.GetDBSlot(1)->task->TransactionName();
                db.EndTransaction(1);
                std::lock_guard lock(m);
                EXPECT_EQ(rc, 0);
                begun += rc == 0;
                names.insert(name);
            }
            db.CloseThreadDatabases();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(begun, 200);
    EXPECT_EQ(names.size(), 200u) << "no name repeats across the threads";
    for (const std::string& name : names)
    {
        const long n = std::strtol(name.c_str() + std::min<size_t>(name.size(), 5), nullptr, 10);
        EXPECT_TRUE(name.rfind("txn# ", 0) == 0 && n >= 2 && n <= 201) << name;
    }
    EXPECT_EQ(db.Wrapper().TransactionCount(), 201);
}

TEST_F(LdbTest, LockOperationsRefuseAnUnknownDatabase)
{
    EXPECT_EQ(db.LDBRecLock(ldb::LDB_ORDER_TRADE, "r", 2), -44);
    EXPECT_EQ(db.LDBRecFree(ldb::LDB_ORDER_TRADE, -2), -44);
    EXPECT_EQ(db.LDBRecLock(ldb::LDB_ORDER_TRADE, "r", 0), 0);
    EXPECT_EQ(db.LDBRecFree(ldb::LDB_ORDER_TRADE, 0), 0);
}

TEST_F(LdbTest, WriteWhoseLockIsRefusedIsAbortedAndLogged)
{
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        OpenIdv(0);
        EXPECT_EQ(db.LDBRecLock(ldb::LDB_ORDER_TRADE, "x", 0), 0);
        held = true;
        LdbWaitUntil([&] { return bool(done); }, "the test to let the lock holder go");
        db.LDBRecFree(ldb::LDB_ORDER_TRADE, 0);
        db.CloseThreadDatabases();
    });
    LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
    ldb_order_info row = Order(5, 1, 1);
    EXPECT_EQ(db.AddOrdConOutLDB(&row, 0), -4);
    EXPECT_TRUE(Logged("refused"));
    EXPECT_FALSE(db.GetDBSlot(0)->task->InTransaction());
    done = true;
    holder.join();
    const ldb_order_key key{5, 1, {}, 0, 0, {}};
    ldb_order_info out{};
    EXPECT_EQ(db.ReadOrderTradeIndexB(&key, &out, 0), -2);
    EXPECT_EQ(db.AddOrdConOutLDB(&row, 0), 0);
    EXPECT_EQ(db.ReadOrderTradeIndexB(&key, &out, 0), 0);
}

TEST_F(LdbTest, CallerHeldTransactionSpansSeveralOperations)
{
    ldb_order_info first = Order(7, 1, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&first, 0), 0);
    // The order-and-trade helper's pattern: demote the current row and add the new state.
    ASSERT_EQ(db.BeginTransaction(0), 0);
    ASSERT_EQ(db.LDBRecLock(ldb::LDB_ORDER_TRADE, "w", 0), 0);
    const ldb_order_key key{7, 1, {}, 0, 0, {}};
    ldb_order_info cur{};
    ASSERT_EQ(db.ReadOrderTradeIndexB(&key, &cur, 0, 0), 0);
    cur.marker = 0;
    ASSERT_EQ(db.RewriteOrdTrdLDB_Ptr_sIndexB(&key, &cur, 0, 0), 0);
    ldb_order_info next = Order(7, 2, 1);
    ASSERT_EQ(db.AddOrdConOutLDB(&next, 0, 0), 0);
    ASSERT_EQ(db.EndTransaction(0), 0);
    ldb_order_info out{};
    ASSERT_EQ(db.ReadOrderTradeIndexB(&key, &out, 0), 0);
    EXPECT_EQ(out.state, 2);
}

TEST_F(LdbTest, CopyDataStaysInsideTheMessageAndTheNameField)
{
    std::vector<unsigned char> msg(40 + 72, 'A'); // name without terminator, 72 bytes of 'A'
    const uint32_t logTime = 1234;
    std::memcpy(msg.data() + 2, &logTime, 4);
    ldb_index_info rec{};
    db.CopyData(&rec, msg.data(), msg.size(), 0);
    EXPECT_EQ(rec.update_time, 1234u);
    EXPECT_EQ(rec.index_name[21], 0);
    ldb_index_info untouched{};
    db.CopyData(&untouched, msg.data(), msg.size(), 1); // entry 1 is not in the message
    EXPECT_EQ(untouched.update_time, 0u);
}

} // namespace kzt_frame_test
