// The record store under the database classes: key order, positions, locks, transactions.
#include "platform/recordstore/LockManager.h"
#include "platform/recordstore/LogCopier.h"
#include "BoundedWait.h"
#include "platform/recordstore/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <algorithm>
#include <sstream>
#include <ostream>

#include <sqlite3.h>

namespace kzt_record_store_test {

using namespace kz::recordstore;

namespace
{
#pragma pack(push, 1)
struct Row
{
    int32_t group;
    char name[8];
    double price;
    int32_t serial; // tells duplicates apart; not a key part
};
struct GroupNameKey
{
    int32_t group;
    char name[8];
};
#pragma pack(pop)

const Schema& TestSchema()
{
    static const Schema s = [] {
        Schema sc;
        sc.name = "test";
        RecordDef r;
        r.type = 10001;
        r.size = sizeof(Row);
        KeyDef k1;
        k1.field = 1001;
        k1.keySize = sizeof(GroupNameKey);
        k1.parts = {{PartType::I32, 0, 0, 4}, {PartType::Text, 4, 4, 8}};
        KeyDef k2;
        k2.field = 1002;
        k2.keySize = 8;
        k2.parts = {{PartType::F64, 12, 0, 8}};
        r.keys = {k1, k2};
        sc.records = {r};
        sc.dataFiles = {{0, 10001}};
        sc.fileCount = 3;
        return sc;
    }();
    return s;
}

class RecordStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kz_rs_XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/t.db";
        Task::SetLockWait(std::chrono::milliseconds(150));
        task.SetErrorHandler([this](int st, const std::string& t) { errors.push_back(std::to_string(st) + " " + t); });
        ASSERT_EQ(task.Open(path, &TestSchema()), S_OKAY);
    }
    void TearDown() override
    {
        task.Close();
        std::filesystem::remove_all(dir);
    }

    void Add(int32_t group, const char* name, double price, int32_t serial)
    {
        Row r{};
        r.group = group;
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.price = price;
        r.serial = serial;
        ASSERT_EQ(task.FillNew(10001, &r), S_OKAY);
    }

    int32_t Serial()
    {
        Row r{};
        EXPECT_EQ(task.RecRead(&r), S_OKAY);
        return r.serial;
    }

    std::string dir, path;
    Task task;
    std::vector<std::string> errors;
};
} // namespace

TEST_F(RecordStoreTest, CompoundKeysWalkInOrderWithDuplicatesInInsertionOrder)
{
    Add(2, "B", 1.0, 1);
    Add(-5, "Z", 2.0, 2);
    Add(2, "AB", 3.0, 3);
    Add(2, "B", 4.0, 4); // duplicate of serial 1
    Add(2, "A", 5.0, 5);
    Add(10, "", 6.0, 6);

    std::vector<int32_t> forward;
    for (int st = task.KeyFirst(1001); st == S_OKAY; st = task.KeyNext(1001))
        forward.push_back(Serial());
    EXPECT_EQ(forward, (std::vector<int32_t>{2, 5, 3, 1, 4, 6}));

    std::vector<int32_t> backward;
    for (int st = task.KeyLast(1001); st == S_OKAY; st = task.KeyPrev(1001))
        backward.push_back(Serial());
    EXPECT_EQ(backward, (std::vector<int32_t>{6, 4, 1, 3, 5, 2}));
}

// The backward walk in one statement: the order of KeyLast and KeyPrev, a stop where the
// visitor says, and one snapshot: a row another task adds meanwhile is not met.
TEST_F(RecordStoreTest, BackwardWalkKeepsKeyOrderAndReadsOneSnapshot)
{
    Add(2, "B", 1.0, 1);
    Add(-5, "Z", 2.0, 2);
    Add(2, "AB", 3.0, 3);
    Add(2, "B", 4.0, 4);
    Add(2, "A", 5.0, 5);
    Add(10, "", 6.0, 6);
    ASSERT_EQ(task.KeyFirst(1001), S_OKAY); // the walk leaves this position alone

    Task other;
    ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
    Row r{};
    std::vector<int32_t> seen;
    const int st = task.KeyWalkBack(1001, &r, [&] {
        seen.push_back(r.serial);
        if (seen.size() == 1)
        {
            Row late{};
            late.group = 0;
            late.serial = 7;
            EXPECT_EQ(other.FillNew(10001, &late), S_OKAY);
        }
        return true;
    });
    EXPECT_EQ(st, S_NOTFOUND);
    EXPECT_EQ(seen, (std::vector<int32_t>{6, 4, 1, 3, 5, 2}));
    EXPECT_EQ(Serial(), 2);
    ASSERT_EQ(task.KeyNext(1001), S_OKAY);
    EXPECT_EQ(Serial(), 7); // the later row, after the walk

    seen.clear();
    EXPECT_EQ(task.KeyWalkBack(1001, &r, [&] {
        seen.push_back(r.serial);
        return seen.size() < 2;
    }),
              S_OKAY);
    EXPECT_EQ(seen, (std::vector<int32_t>{6, 4}));
    other.Close();
}

TEST_F(RecordStoreTest, FindsAtOrAfterStrictlyAfterAndAtOrBefore)
{
    Add(1, "A", 0, 1);
    Add(1, "C", 0, 2);
    Add(1, "C", 0, 3);
    Add(1, "E", 0, 4);

    struct Case
    {
        const char* name;
        int find; // expected KeyFind status
        int next; // serial after KeyNext, 0 for end
        int prev; // serial after KeyPrev from the find, 0 for none
    };
    const Case cases[] = {
        {"C", S_OKAY, 3, 1},     // equal: positioned on the first duplicate
        {"B", S_NOTFOUND, 2, 1}, // between keys: next is the greater, previous the smaller
        {"F", S_NOTFOUND, 0, 4}, // above the last key
        {"0", S_NOTFOUND, 1, 0}, // below the first key
    };
    for (const Case& c : cases)
    {
        GroupNameKey k{1, {}};
        std::strncpy(k.name, c.name, sizeof k.name - 1);
        EXPECT_EQ(task.KeyFind(1001, &k), c.find) << c.name;
        const int n = task.KeyNext(1001);
        EXPECT_EQ(n == S_OKAY ? Serial() : 0, c.next) << c.name;
        task.KeyFind(1001, &k);
        const int p = task.KeyPrev(1001);
        EXPECT_EQ(p == S_OKAY ? Serial() : 0, c.prev) << c.name;
    }
}

// The one-seek find lands where a find and a step from a missing value land, and leaves the
// position where they leave it: the steps after it meet the same records. The look-up of a value
// answers without moving anything.
TEST_F(RecordStoreTest, FindOrNextAgreesWithFindThenNextAndLookUpMovesNothing)
{
    Add(1, "A", 0, 1);
    Add(1, "C", 0, 2);
    Add(1, "C", 0, 3);
    Add(1, "E", 0, 4);

    const auto walk = [this](bool oneSeek, const char* name) {
        GroupNameKey k{1, {}};
        std::strncpy(k.name, name, sizeof k.name - 1);
        int st = oneSeek ? task.KeyFindOrNext(1001, &k) : task.KeyFind(1001, &k);
        if (!oneSeek && st == S_NOTFOUND)
            st = task.KeyNext(1001);
        std::vector<int32_t> seen{st == S_OKAY ? Serial() : -st};
        seen.push_back(task.KeyNext(1001) == S_OKAY ? Serial() : 0);
        seen.push_back(task.KeyPrev(1001) == S_OKAY ? Serial() : 0);
        seen.push_back(task.KeyPrev(1001) == S_OKAY ? Serial() : 0);
        return seen;
    };
    for (const char* name : {"0", "A", "B", "C", "D", "E", "F"})
    {
        const std::vector<int32_t> expected = walk(false, name);
        EXPECT_EQ(walk(true, name), expected) << name;
    }
    GroupNameKey c{1, "C"};
    ASSERT_EQ(task.KeyFindOrNext(1001, &c), S_OKAY);
    EXPECT_EQ(Serial(), 2);

    GroupNameKey a{1, "A"}, b{1, "B"};
    EXPECT_EQ(task.KeyExists(1001, &a), S_OKAY);
    EXPECT_EQ(task.KeyExists(1001, &b), S_NOTFOUND);
    EXPECT_EQ(Serial(), 2) << "the current record stays";
    ASSERT_EQ(task.KeyNext(1001), S_OKAY);
    EXPECT_EQ(Serial(), 3) << "the key's position stays";
    EXPECT_EQ(task.KeyExists(4242, &a), S_BADARG);
}

// A look-up's answer is kept, but never past a change: another connection's commit, this task's
// own write, or a write of this task taken back.
TEST_F(RecordStoreTest, LookUpAnswersFollowEveryChange)
{
    Task other;
    ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
    GroupNameKey a{1, "A"};
    EXPECT_EQ(task.KeyExists(1001, &a), S_NOTFOUND);
    Row r{};
    r.group = 1;
    std::strncpy(r.name, "A", sizeof r.name - 1);
    ASSERT_EQ(other.FillNew(10001, &r), S_OKAY);
    EXPECT_EQ(task.KeyExists(1001, &a), S_OKAY) << "another connection's commit";
    ASSERT_EQ(other.KeyFind(1001, &a), S_OKAY);
    ASSERT_EQ(other.Delete(), S_OKAY);
    EXPECT_EQ(task.KeyExists(1001, &a), S_NOTFOUND) << "another connection's delete";

    ASSERT_EQ(task.BeginGroup(), S_OKAY);
    ASSERT_EQ(task.TrBegin("t"), S_OKAY);
    EXPECT_EQ(task.KeyExists(1001, &a), S_NOTFOUND);
    ASSERT_EQ(task.FillNew(10001, &r), S_OKAY);
    EXPECT_EQ(task.KeyExists(1001, &a), S_OKAY) << "its own insert";
    ASSERT_EQ(task.TrAbort(), S_OKAY);
    EXPECT_EQ(task.KeyExists(1001, &a), S_NOTFOUND) << "its own insert taken back";
    ASSERT_EQ(task.EndGroup(), S_OKAY);
    other.Close();
}

// A kept find answers as a fresh one would after every kind of change: a rewrite by this task
// (with and without a key change), an insert nearer the value, another connection's commit, and
// a transaction of a group taken back.
TEST_F(RecordStoreTest, KeptFindsAnswerAsAFreshFindAfterEveryChange)
{
    Add(1, "B", 1.0, 1);
    Add(1, "D", 2.0, 2);
    Task other;
    ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
    const auto both = [this](const char* name) {
        GroupNameKey k{1, {}};
        std::strncpy(k.name, name, sizeof k.name - 1);
        Row kept{}, fresh{};
        const int a = task.KeyFindOrNextKept(1001, &k);
        if (a == S_OKAY)
            EXPECT_EQ(task.RecRead(&kept), S_OKAY);
        const int afterKept = task.KeyNext(1001) == S_OKAY ? Serial() : 0;
        const int b = task.KeyFindOrNext(1001, &k);
        if (b == S_OKAY)
            EXPECT_EQ(task.RecRead(&fresh), S_OKAY);
        const int afterFresh = task.KeyNext(1001) == S_OKAY ? Serial() : 0;
        EXPECT_EQ(a, b) << name;
        EXPECT_EQ(std::memcmp(&kept, &fresh, sizeof kept), 0) << name;
        EXPECT_EQ(afterKept, afterFresh) << name;
        return kept;
    };
    // Packed fields are copied out, never bound to a reference.
    const auto price = [&](const char* name) -> double { return both(name).price; };
    const auto serial = [&](const char* name) -> int32_t { return both(name).serial; };
    const auto rewrite = [this](const char* at, const char* name, double price) {
        GroupNameKey k{1, {}};
        std::strncpy(k.name, at, sizeof k.name - 1);
        ASSERT_EQ(task.KeyFind(1001, &k), S_OKAY);
        Row r{};
        ASSERT_EQ(task.RecRead(&r), S_OKAY);
        std::memset(r.name, 0, sizeof r.name);
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.price = price;
        ASSERT_EQ(task.RecWrite(&r), S_OKAY);
    };
    both("A");
    both("C");
    rewrite("B", "B", 5.0); // no key changes: the kept image follows
    EXPECT_EQ(price("A"), 5.0);
    rewrite("D", "D", 7.0);
    EXPECT_EQ(price("C"), 7.0);
    rewrite("D", "E", 8.0); // a key changes
    EXPECT_EQ(serial("C"), 2);
    Add(1, "C", 9.0, 3); // nearer to "C" than what the find kept
    EXPECT_EQ(serial("C"), 3);

    GroupNameKey b{1, "B"};
    ASSERT_EQ(other.KeyFind(1001, &b), S_OKAY);
    Row r{};
    ASSERT_EQ(other.RecRead(&r), S_OKAY);
    r.price = 11.0;
    ASSERT_EQ(other.RecWrite(&r), S_OKAY);
    EXPECT_EQ(price("A"), 11.0) << "another connection's commit";

    ASSERT_EQ(task.BeginGroup(), S_OKAY);
    ASSERT_EQ(task.TrBegin("t"), S_OKAY);
    rewrite("B", "B", 12.0);
    EXPECT_EQ(price("A"), 12.0);
    ASSERT_EQ(task.TrAbort(), S_OKAY);
    EXPECT_EQ(price("A"), 11.0) << "the rewrite taken back";
    ASSERT_EQ(task.EndGroup(), S_OKAY);
    other.Close();
}

// Kept answers for many more values than a handful, two values to each row (an odd name's find
// lands on the next even one): each answer, kept or fresh, is the row's current image, also after
// every row has been rewritten.
TEST_F(RecordStoreTest, KeptAnswersHoldForManyValuesSharingRows)
{
    const int rows = 600;
    const auto key = [](int n) {
        GroupNameKey k{7, {}};
        std::snprintf(k.name, sizeof k.name, "K%04d", n);
        return k;
    };
    ASSERT_EQ(task.BeginGroup(), S_OKAY);
    for (int i = 0; i < rows; ++i)
        Add(7, key(2 * i).name, double(i), i);
    ASSERT_EQ(task.EndGroup(), S_OKAY);
    const auto check = [&](double priceBase, const char* when) {
        // The second pass is answered from what the first one kept.
        for (int pass = 0; pass < 2; ++pass)
            for (int n = 0; n <= 2 * (rows - 1); ++n) {
                const GroupNameKey k = key(n);
                ASSERT_EQ(task.KeyFindOrNextKept(1001, &k), S_OKAY) << when << " " << n;
                Row r{};
                ASSERT_EQ(task.RecRead(&r), S_OKAY);
                const int row = (n + 1) / 2;
                // Packed fields are copied out, never bound to a reference.
                const int32_t serial = r.serial;
                const double price = r.price;
                ASSERT_EQ(serial, row) << when << " " << n;
                ASSERT_EQ(price, priceBase + row) << when << " " << n;
                ASSERT_EQ(task.KeyExists(1001, &k), n % 2 ? S_NOTFOUND : S_OKAY) << when << " " << n;
            }
    };
    check(0, "stored");
    for (int i = 0; i < rows; ++i) {
        const GroupNameKey k = key(2 * i);
        ASSERT_EQ(task.KeyFind(1001, &k), S_OKAY);
        Row r{};
        ASSERT_EQ(task.RecRead(&r), S_OKAY);
        r.price = 1000.0 + i;
        ASSERT_EQ(task.RecWrite(&r), S_OKAY);
    }
    check(1000, "rewritten");
    const GroupNameKey past = key(2 * rows);
    EXPECT_EQ(task.KeyFindOrNextKept(1001, &past), S_NOTFOUND);
    EXPECT_EQ(task.KeyExists(1001, &past), S_NOTFOUND);
}

// A rewrite of the record just read writes only the keys that changed: whatever changed, the row
// is found by every key it now holds and no longer by one it left.
TEST_F(RecordStoreTest, RewrittenRowIsFoundByEveryKeyItNowHolds)
{
    struct Case
    {
        const char* what;
        const char* name; // the name after the rewrite (written over "M", 8 bytes)
        double price;
        char pastEnd; // written after the name's end
    };
    const Case cases[] = {
        {"nothing changes", "M", 1.0, 0},
        {"the price key", "M", 2.5, 0},
        {"the name key", "N", 1.0, 0},
        {"both keys", "P", -4.0, 0},
        {"bytes after the name's end only", "M", 1.0, 'z'},
    };
    int32_t serial = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(task.Initialize(), S_OKAY);
        Add(3, "M", 1.0, ++serial);
        GroupNameKey old{3, "M"};
        ASSERT_EQ(task.KeyFind(1001, &old), S_OKAY);
        Row r{};
        ASSERT_EQ(task.RecRead(&r), S_OKAY);
        std::memset(r.name, 0, sizeof r.name);
        std::strncpy(r.name, c.name, sizeof r.name - 1);
        r.name[6] = c.pastEnd;
        r.price = c.price;
        ASSERT_EQ(task.RecWrite(&r), S_OKAY);

        GroupNameKey now{3, {}};
        std::strncpy(now.name, c.name, sizeof now.name - 1);
        ASSERT_EQ(task.KeyFind(1001, &now), S_OKAY);
        EXPECT_EQ(Serial(), serial);
        const double price = c.price;
        ASSERT_EQ(task.KeyFind(1002, &price), S_OKAY);
        EXPECT_EQ(Serial(), serial);
        if (std::strcmp(c.name, "M") != 0)
            EXPECT_EQ(task.KeyFind(1001, &old), S_NOTFOUND);
        if (c.price != 1.0)
        {
            const double was = 1.0;
            EXPECT_EQ(task.KeyFind(1002, &was), S_NOTFOUND);
        }
    }
}

TEST_F(RecordStoreTest, NumbersOrderBySignAndMagnitude)
{
    const double prices[] = {0.5, -2.25, 1e9, -0.0, -1e9, 3.0};
    for (int i = 0; i < 6; ++i)
        Add(0, "X", prices[i], i);
    std::vector<double> seen;
    for (int st = task.KeyFirst(1002); st == S_OKAY; st = task.KeyNext(1002))
    {
        Row r{};
        task.RecRead(&r);
        const double price = r.price;
        seen.push_back(price);
    }
    EXPECT_EQ(seen, (std::vector<double>{-1e9, -2.25, -0.0, 0.5, 3.0, 1e9}));
}

TEST_F(RecordStoreTest, KeyPositionAndCurrentRecordSurviveOtherCalls)
{
    Add(1, "A", 9.0, 1);
    Add(1, "B", 8.0, 2);
    Add(1, "C", 7.0, 3);
    GroupNameKey k{1, "A"};
    ASSERT_EQ(task.KeyFind(1001, &k), S_OKAY);
    EXPECT_EQ(Serial(), 1);
    EXPECT_EQ(Serial(), 1); // reading again keeps the same record current
    // Navigating another key moves the current record but not this key's position.
    ASSERT_EQ(task.KeyFirst(1002), S_OKAY);
    EXPECT_EQ(Serial(), 3);
    ASSERT_EQ(task.KeyNext(1001), S_OKAY);
    EXPECT_EQ(Serial(), 2);
    // A rewrite of the current record changes its keys in place.
    Row r{};
    task.RecRead(&r);
    std::strcpy(r.name, "Z");
    ASSERT_EQ(task.RecWrite(&r), S_OKAY);
    ASSERT_EQ(task.KeyLast(1001), S_OKAY);
    EXPECT_EQ(Serial(), 2);
}

TEST_F(RecordStoreTest, FileOrderIsInsertionOrder)
{
    Add(3, "C", 0, 1);
    Add(1, "A", 0, 2);
    Add(2, "B", 0, 3);
    std::vector<int32_t> seen;
    for (int st = task.RecFirst(10001); st == S_OKAY; st = task.RecNext())
        seen.push_back(Serial());
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
}

// A copier made slow as on a busy disk: every connection opened while a SlowCopies lives (the
// copier opens one for each copy; the tests' own tasks were opened before) waits `delay` in each
// sync of its database file, in the middle of its copy-back, holding it.
class SlowCopies
{
public:
    explicit SlowCopies(std::chrono::milliseconds delay)
    {
        s_delay = delay;
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = *s_real;
        s_vfs.zName = "kz_slow_copies";
        s_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        s_vfs.xOpen = &Open;
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~SlowCopies()
    {
        LogCopier::Instance().Flush();
        sqlite3_vfs_unregister(&s_vfs);
    }
    // Syncs begun in the copier's copies so far.
    static int SyncsBegun() { return s_syncs.load(); }

private:
    struct File
    {
        sqlite3_file base;
        bool mainDb;
        sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->Real(); }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* file = reinterpret_cast<File*>(f);
        file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        const int rc = s_real->xOpen(s_real, name, file->Real(), flags, outFlags);
        file->base.pMethods = file->Real()->pMethods ? &kMethods : nullptr;
        return rc;
    }
    static int Sync(sqlite3_file* f, int flags)
    {
        if (reinterpret_cast<File*>(f)->mainDb)
        {
            ++s_syncs;
            std::this_thread::sleep_for(s_delay);
        }
        return R(f)->pMethods->xSync(R(f), flags);
    }
    static inline const sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), b, n, o); },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return R(f)->pMethods->xWrite(R(f), b, n, o); },
        [](sqlite3_file* f, sqlite3_int64 n) { return R(f)->pMethods->xTruncate(R(f), n); },
        &Sync,
        [](sqlite3_file* f, sqlite3_int64* n) { return R(f)->pMethods->xFileSize(R(f), n); },
        [](sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); },
        [](sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); },
        [](sqlite3_file* f, int* r) { return R(f)->pMethods->xCheckReservedLock(R(f), r); },
        [](sqlite3_file* f, int op, void* a) { return R(f)->pMethods->xFileControl(R(f), op, a); },
        [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); },
        [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); },
        [](sqlite3_file* f, int i, int n, int e, void volatile** p) { return R(f)->pMethods->xShmMap(R(f), i, n, e, p); },
        [](sqlite3_file* f, int o, int n, int fl) { return R(f)->pMethods->xShmLock(R(f), o, n, fl); },
        [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); },
        [](sqlite3_file* f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return R(f)->pMethods->xFetch(R(f), o, n, p); },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) { return R(f)->pMethods->xUnfetch(R(f), o, p); },
    };
    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline std::chrono::milliseconds s_delay{0};
    static inline std::atomic<int> s_syncs{0};
};

// A stream connection hands the copy-back of its log to the copier's thread, and a writer that
// never pauses still keeps its log bounded: a log copied back by another connection can only
// start again from its beginning after a copy made between two of the writer's own commits, and
// a copier slow in its sync (a busy disk) holds the copy-back meanwhile: the writer then waits
// for it rather than let the log grow.
TEST_F(RecordStoreTest, StreamLogIsCopiedBackElsewhereAndStaysBoundedUnderSteadyWrites)
{
    for (const int syncDelayMs : {0, 100})
    {
        SCOPED_TRACE("copier's sync delayed " + std::to_string(syncDelayMs) + " ms");
        Task::SetLockWait(std::chrono::seconds(30)); // no wait for the copier gives up, however busy the machine
        std::optional<SlowCopies> slow;
        if (syncDelayMs > 0)
            slow.emplace(std::chrono::milliseconds(syncDelayMs));
        constexpr int kPages = 64;
        ASSERT_EQ(task.SetStreamStorage(4096, kPages), S_OKAY);
        const auto copiesBefore = LogCopier::Instance().WholeCopies();
        const int syncsBefore = SlowCopies::SyncsBegun();
        int32_t serial = 0;
        std::uintmax_t largestLog = 0;
        for (int txn = 0; txn < 1000; ++txn)
        {
            ASSERT_EQ(task.TrBegin("txn# log"), S_OKAY);
            for (int i = 0; i < 50; ++i)
                Add(txn, ("r" + std::to_string(i)).c_str(), i, ++serial);
            ASSERT_EQ(task.TrEnd(), S_OKAY);
            largestLog = std::max(largestLog, std::filesystem::file_size(path + "-wal"));
        }
        LogCopier::Instance().Flush();
        EXPECT_GT(LogCopier::Instance().WholeCopies(), copiesBefore);
        if (syncDelayMs > 0)
            EXPECT_GT(SlowCopies::SyncsBegun(), syncsBefore);
        // The cap and what the commit that crosses it adds: 50 rows here write a leaf page of the
        // price key each and the table's and the other key's last pages, 50 to 60 pages (the
        // first commit after the log starts again up to about 130). Unbounded, these writes leave
        // about 59,000 pages in the log; with the copier's sync slowed, several thousand. Each
        // page of the log is 4 KiB and a 24-byte header, after the log's own 32.
        const std::uintmax_t frames = (largestLog - 32) / (4096 + 24);
        EXPECT_LE(frames, std::uintmax_t(Task::kLogCapTimes * kPages + 128)) << largestLog;
        slow.reset();

        Task other;
        ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
        int rows = 0;
        for (int st = other.RecFirst(10001); st == S_OKAY; st = other.RecNext())
            ++rows;
        EXPECT_EQ(rows, serial);
        other.Close();
        ASSERT_EQ(task.InitFile(0), S_OKAY);
    }
    EXPECT_TRUE(errors.empty());
}

// A closed connection leaves the log copied back and empty, or gone, on the disk: when another
// connection of the file stays open, and when the copier copies it while the last one closes.
TEST_F(RecordStoreTest, AClosedStreamConnectionLeavesNoLogBehind)
{
    enum class Meanwhile { AnotherConnectionOpen, CopierCopying };
    for (const Meanwhile meanwhile : {Meanwhile::AnotherConnectionOpen, Meanwhile::CopierCopying})
    {
        SCOPED_TRACE(meanwhile == Meanwhile::AnotherConnectionOpen ? "another connection open" : "copier copying");
        Task::SetLockWait(std::chrono::seconds(30));
        if (!task.IsOpen())
            ASSERT_EQ(task.Open(path, &TestSchema()), S_OKAY);
        Task other;
        if (meanwhile == Meanwhile::AnotherConnectionOpen)
            ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
        // Long enough that nothing is copied back while writing.
        ASSERT_EQ(task.SetStreamStorage(4096, 100000), S_OKAY);
        ASSERT_EQ(task.InitFile(0), S_OKAY);
        int32_t serial = 0;
        for (int txn = 0; txn < 100; ++txn)
        {
            ASSERT_EQ(task.TrBegin("txn# log"), S_OKAY);
            for (int i = 0; i < 50; ++i)
                Add(txn, ("r" + std::to_string(i)).c_str(), i, ++serial);
            ASSERT_EQ(task.TrEnd(), S_OKAY);
        }
        ASSERT_GT(std::filesystem::file_size(path + "-wal"), 100u * 1024);
        std::optional<SlowCopies> slow;
        if (meanwhile == Meanwhile::CopierCopying)
        {
            slow.emplace(std::chrono::milliseconds(300));
            const int syncs = SlowCopies::SyncsBegun();
            LogCopier::Instance().Request(path);
            ASSERT_TRUE(LdbWaitUntil([&] { return SlowCopies::SyncsBegun() > syncs; }, "the copier's sync"));
        }
        ASSERT_EQ(task.Close(), S_OKAY);
        if (meanwhile == Meanwhile::AnotherConnectionOpen)
        {
            ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
            EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
            int rows = 0;
            for (int st = other.RecFirst(10001); st == S_OKAY; st = other.RecNext())
                ++rows;
            EXPECT_EQ(rows, serial);
            other.Close();
        }
        slow.reset(); // waits for the copier's copy and its close
        EXPECT_FALSE(std::filesystem::exists(path + "-wal") && std::filesystem::file_size(path + "-wal") > 0)
            << std::filesystem::file_size(path + "-wal");
        Task check;
        ASSERT_EQ(check.Open(path, &TestSchema()), S_OKAY);
        int rows = 0;
        for (int st = check.RecFirst(10001); st == S_OKAY; st = check.RecNext())
            ++rows;
        EXPECT_EQ(rows, serial);
    }
    EXPECT_TRUE(errors.empty());
}

// A copy asked for a database that is closed and removed before the copier gets to it does
// nothing: it must not bring the file back.
TEST_F(RecordStoreTest, CopyAskedForARemovedDatabaseLeavesNoFileBehind)
{
    task.Close();
    for (const char* end : {"", "-wal", "-shm"})
        std::filesystem::remove(path + end);
    LogCopier::Instance().Request(path);
    LogCopier::Instance().Flush();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(RecordStoreTest, AbortDropsAndEndKeepsChanges)
{
    ASSERT_EQ(task.TrBegin("txn# 1"), S_OKAY);
    Add(1, "A", 0, 1);
    ASSERT_EQ(task.TrAbort(), S_OKAY);
    EXPECT_EQ(task.RecFirst(10001), S_NOTFOUND);

    ASSERT_EQ(task.TrBegin("txn# 2"), S_OKAY);
    Add(1, "A", 0, 2);
    ASSERT_EQ(task.TrEnd(), S_OKAY);
    Task other;
    ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
    ASSERT_EQ(other.RecFirst(10001), S_OKAY);
    Row r{};
    other.RecRead(&r);
    EXPECT_EQ(r.serial, 2);
}

TEST_F(RecordStoreTest, InitFileEmptiesDataFilesOnly)
{
    Add(1, "A", 0, 1);
    EXPECT_EQ(task.InitFile(1), S_OKAY); // a key file: nothing to do alone
    EXPECT_EQ(task.RecFirst(10001), S_OKAY);
    EXPECT_EQ(task.InitFile(0), S_OKAY);
    EXPECT_EQ(task.RecFirst(10001), S_NOTFOUND);
    EXPECT_EQ(task.InitFile(99), S_BADARG);
}

TEST_F(RecordStoreTest, LockHeldByAnotherThreadIsRefusedWithinTheBoundAndLogged)
{
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        Task t;
        EXPECT_EQ(t.Open(path, &TestSchema()), S_OKAY);
        EXPECT_EQ(t.RecLock(10001, 'x'), S_OKAY);
        held = true;
        LdbWaitUntil([&] { return bool(done); }, "the test to let the lock holder go");
        t.RecFree(10001);
    });
    LdbWaitUntil([&] { return bool(held); }, "the lock holder to take its lock");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(task.RecLock(10001, 'r'), S_UNAVAIL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("refused"), std::string::npos);
    done = true;
    holder.join();
    EXPECT_EQ(task.RecLock(10001, 'w'), S_OKAY);
}

TEST_F(RecordStoreTest, ReadersShareWritersExclude)
{
    Task other;
    ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
    ASSERT_EQ(task.RecLock(10001, 'r'), S_OKAY);
    EXPECT_EQ(other.RecLock(10001, 'r'), S_OKAY);
    EXPECT_EQ(other.RecLock(10001, 'w'), S_UNAVAIL); // another reader holds it
    task.RecFree(10001);
    EXPECT_EQ(other.RecLock(10001, 'w'), S_OKAY); // upgrade once it is the only reader
    EXPECT_EQ(task.RecLock(10001, 'r'), S_UNAVAIL);
    other.Close(); // closing a task gives its locks back
    EXPECT_EQ(task.RecLock(10001, 'r'), S_OKAY);
    EXPECT_EQ(task.RecLock(10001, 'q'), S_BADARG);
}

TEST_F(RecordStoreTest, KeyAddedLaterIsFilledForStoredRows)
{
    Add(1, "A", 2.5, 1);
    task.Close();
    Schema grown = TestSchema();
    KeyDef serial;
    serial.field = 1003;
    serial.keySize = 4;
    serial.parts = {{PartType::I32, 20, 0, 4}};
    grown.records[0].keys.push_back(serial);
    ASSERT_EQ(task.Open(path, &grown), S_OKAY);
    const int32_t one = 1;
    EXPECT_EQ(task.KeyFind(1003, &one), S_OKAY);
    // The statements the task kept for the first schema went with it: a row added and rewritten
    // now writes the new key's column too.
    Add(2, "B", 3.5, 7);
    const int32_t seven = 7;
    ASSERT_EQ(task.KeyFind(1003, &seven), S_OKAY);
    Row r{};
    ASSERT_EQ(task.RecRead(&r), S_OKAY);
    r.serial = 8;
    ASSERT_EQ(task.RecWrite(&r), S_OKAY);
    const int32_t eight = 8;
    EXPECT_EQ(task.KeyFind(1003, &eight), S_OKAY);
    EXPECT_EQ(task.KeyFind(1003, &seven), S_NOTFOUND);
    task.Close();
}

TEST_F(RecordStoreTest, KeyWhosePartsChangedIsEncodedAgainOnOpen)
{
    // Key 1002 first orders by price; then it becomes (serial, price).
    Add(1, "A", 1.0, 3);
    Add(1, "B", 2.0, 1);
    Add(1, "C", 3.0, 2);
    task.Close();
    Schema changed = TestSchema();
    changed.records[0].keys[1].keySize = 12;
    changed.records[0].keys[1].parts = {{PartType::I32, 20, 0, 4}, {PartType::F64, 12, 4, 8}};
    ASSERT_EQ(task.Open(path, &changed), S_OKAY);
    std::vector<int32_t> serials;
    for (int st = task.KeyFirst(1002); st == S_OKAY; st = task.KeyNext(1002))
        serials.push_back(Serial());
    EXPECT_EQ(serials, (std::vector<int32_t>{1, 2, 3}));
    const unsigned char two[12] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 64}; // serial 2, price 3.0
    EXPECT_EQ(task.KeyFind(1002, two), S_OKAY);
    EXPECT_EQ(Serial(), 2);
    task.Close();

    // Back to the first parts: the file follows again.
    ASSERT_EQ(task.Open(path, &TestSchema()), S_OKAY);
    serials.clear();
    for (int st = task.KeyFirst(1002); st == S_OKAY; st = task.KeyNext(1002))
        serials.push_back(Serial());
    EXPECT_EQ(serials, (std::vector<int32_t>{3, 1, 2}));
}

namespace
{
// What a rewrite leaves: the row is found through each key by the values of the image written,
// and through no other.
struct RewriteCase
{
    const char* what;
    int32_t group;
    const char* name;
    double price;
    bool otherWriterFirst; // another connection changes both keys between the read and the rewrite
};

class RecordStoreRewriteTest : public RecordStoreTest, public ::testing::WithParamInterface<RewriteCase>
{
};

int FindSerial(Task& t, int field, const void* value)
{
    if (t.KeyFind(field, value) != S_OKAY)
        return -1;
    Row r{};
    t.RecRead(&r);
    return r.serial;
}
} // namespace

TEST_P(RecordStoreRewriteTest, RewriteLeavesEveryKeyFindingTheImageWritten)
{
    const RewriteCase& c = GetParam();
    Add(1, "A", 1.5, 7);
    Add(3, "C", 9.5, 8);
    const GroupNameKey oldKey{1, "A"};
    ASSERT_EQ(task.KeyFind(1001, &oldKey), S_OKAY);
    Row r{};
    ASSERT_EQ(task.RecRead(&r), S_OKAY);
    if (c.otherWriterFirst) {
        Task other;
        ASSERT_EQ(other.Open(path, &TestSchema()), S_OKAY);
        ASSERT_EQ(other.KeyFind(1001, &oldKey), S_OKAY);
        Row moved = r;
        moved.group = 2;
        std::strcpy(moved.name, "B");
        moved.price = 4.5;
        ASSERT_EQ(other.RecWrite(&moved), S_OKAY);
    }
    r.group = c.group;
    std::memset(r.name, 0, sizeof r.name);
    std::strcpy(r.name, c.name);
    r.price = c.price;
    r.serial = 70;
    ASSERT_EQ(task.RecWrite(&r), S_OKAY) << c.what;

    Task reader;
    ASSERT_EQ(reader.Open(path, &TestSchema()), S_OKAY);
    const GroupNameKey written{c.group, {}};
    GroupNameKey w = written;
    std::strcpy(w.name, c.name);
    EXPECT_EQ(FindSerial(reader, 1001, &w), 70) << c.what;
    EXPECT_EQ(FindSerial(reader, 1002, &c.price), 70) << c.what;
    // The keys the row held before (its own, or the other writer's) find nothing of it.
    for (const GroupNameKey& stale : {oldKey, GroupNameKey{2, "B"}})
        if (stale.group != c.group || std::strcmp(stale.name, c.name) != 0)
            EXPECT_EQ(FindSerial(reader, 1001, &stale), -1) << c.what;
    for (double stale : {1.5, 4.5})
        if (stale != c.price)
            EXPECT_EQ(FindSerial(reader, 1002, &stale), -1) << c.what;
    // Walks in key order still see both rows once each.
    int rows = 0;
    for (int st = reader.KeyFirst(1002); st == S_OKAY; st = reader.KeyNext(1002))
        ++rows;
    EXPECT_EQ(rows, 2) << c.what;
    EXPECT_EQ(reader.IntegrityCheck(), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, RecordStoreRewriteTest,
    ::testing::Values(RewriteCase{"no key changed", 1, "A", 1.5, false},
                      RewriteCase{"one key changed", 1, "A", 6.5, false},
                      RewriteCase{"every key changed", 5, "E", 7.5, false},
                      RewriteCase{"keys changed by another writer since the read", 1, "A", 1.5, true},
                      RewriteCase{"one key changed, the others changed by another writer", 1, "A", 6.5, true}));

TEST_F(RecordStoreTest, RewriteOntoAUniqueKeyAnotherRowHoldsIsRefused)
{
    // A unique key on the second record type of a schema of its own.
    static const Schema unique = [] {
        Schema sc = TestSchema();
        sc.records[0].keys[1].unique = true;
        return sc;
    }();
    task.Close();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(task.Open(path, &unique), S_OKAY);
    Add(1, "A", 1.5, 1);
    Add(2, "B", 2.5, 2);
    const double taken = 2.5;
    const GroupNameKey first{1, "A"};
    ASSERT_EQ(task.KeyFind(1001, &first), S_OKAY);
    Row r{};
    ASSERT_EQ(task.RecRead(&r), S_OKAY);
    r.price = taken;
    EXPECT_EQ(task.RecWrite(&r), S_DUPLICATE);
    const double own = 1.5;
    EXPECT_EQ(FindSerial(task, 1002, &own), 1);
}


namespace
{
// Writing behind (the broadcast stores' connection): the same script of group steps run on a
// connection that writes at once and on one that keeps its rewrites until the commit must leave
// every read, on the same connection and on others, as it leaves them on the first.
//   g BeginGroup  c CommitGroup  E EndGroup  t TrBegin  e TrEnd  a TrAbort
//   kB=5  kept find of name B, its serial (no key) set to 5 and written
//   fB=5  the same after a find through the storage
//   pB=9  B's price (a key) set to 9     rB>D  B renamed D (a key)     nD  a new row D
//   s  this connection's rows through the storage     o  another connection's rows
//   x  this connection closed and opened again
struct BehindCase
{
    const char* what;
    const char* script;
    bool keeps; // the write-behind connection must have kept rewrites at some step
};

void PrintTo(const BehindCase& c, std::ostream* os) { *os << c.what; }

class WriteBehindTest : public ::testing::TestWithParam<BehindCase>
{
protected:
    struct Store
    {
        std::string path;
        bool behind = false;
        Task task;
        std::vector<std::string> log;
        std::vector<std::string> errors;
        size_t mostKept = 0;

        void Open()
        {
            task.SetErrorHandler([this](int st, const std::string& t) { errors.push_back(std::to_string(st) + " " + t); });
            ASSERT_EQ(task.Open(path, &TestSchema()), S_OKAY);
            if (behind)
                ASSERT_EQ(task.SetStreamStorage(4096, 1000), S_OKAY);
        }
    };

    void SetUp() override
    {
        char tmpl[] = "/tmp/kz_wb_XXXXXX";
        dir = mkdtemp(tmpl);
        stores[0].path = dir + "/now.db";
        stores[1].path = dir + "/behind.db";
        stores[1].behind = true;
        for (Store& st : stores)
        {
            st.Open();
            int serial = 1;
            for (const char* name : {"A", "B", "C"})
            {
                Row r{};
                r.group = 1;
                std::strcpy(r.name, name);
                r.price = serial;
                r.serial = serial++;
                ASSERT_EQ(st.task.FillNew(10001, &r), S_OKAY);
            }
        }
    }
    void TearDown() override
    {
        for (Store& st : stores)
            st.task.Close();
        Task::FailWriteAfter(0);
        std::filesystem::remove_all(dir);
    }

    // Every row in key order: "name price serial".
    static std::string Rows(Task& t)
    {
        std::string out;
        Row r{};
        const GroupNameKey from{0, {}};
        t.KeyWalk(1001, &from, Task::WalkFrom::AtOrAfter, &r, [&] {
            out += std::string(r.name, strnlen(r.name, sizeof r.name)) + " " + std::to_string(int(r.price)) + " " +
                   std::to_string(r.serial) + "; ";
            return true;
        });
        return out;
    }

    static int Find(Task& t, const std::string& name, bool kept, Row& r)
    {
        GroupNameKey k{1, {}};
        std::strncpy(k.name, name.c_str(), sizeof k.name - 1);
        const int st = kept ? t.KeyFindOrNextKept(1001, &k) : t.KeyFind(1001, &k);
        return st == S_OKAY ? t.RecRead(&r) : st;
    }

    // One step on one store; what it answered goes to the store's log.
    void Step(Store& st, const std::string& step)
    {
        Task& t = st.task;
        Row r{};
        int status = S_OKAY;
        const char op = step[0];
        const std::string name = step.substr(1, 1);
        switch (op)
        {
        case 'g': status = t.BeginGroup(); break;
        case 'c': status = t.CommitGroup(); break;
        case 'E': status = t.EndGroup(); break;
        case 't': status = t.TrBegin("m"); break;
        case 'e': status = t.TrEnd(); break;
        case 'a': status = t.TrAbort(); break;
        case 'k':
        case 'f':
        case 'p':
        case 'r':
            status = Find(t, name, op == 'k', r);
            if (status != S_OKAY)
                break;
            if (op == 'r')
            {
                std::memset(r.name, 0, sizeof r.name);
                r.name[0] = step[3];
            }
            else if (op == 'p')
                r.price = std::stoi(step.substr(3));
            else
                r.serial = std::stoi(step.substr(3));
            status = t.RecWrite(&r);
            break;
        case 'n':
            r.group = 1;
            r.name[0] = name[0];
            r.price = 50;
            r.serial = 50;
            status = t.FillNew(10001, &r);
            break;
        case 's': st.log.push_back(step + ": " + Rows(t)); break;
        case 'o':
        {
            Task other;
            EXPECT_EQ(other.Open(st.path, &TestSchema()), S_OKAY);
            st.log.push_back(step + ": " + Rows(other));
            other.Close();
            break;
        }
        case 'x':
            t.Close();
            st.Open();
            break;
        default: FAIL() << "unknown step " << step;
        }
        st.log.push_back(step + " -> " + std::to_string(status));
        st.mostKept = std::max(st.mostKept, t.PendingRewrites());
    }

    void Run(const std::string& script)
    {
        std::istringstream in(script);
        for (std::string step; in >> step;)
            for (Store& st : stores)
                Step(st, step);
    }

    std::string dir;
    Store stores[2];
};
} // namespace

TEST_P(WriteBehindTest, ReadsAsImmediateWritesOnEveryConnection)
{
    const BehindCase& c = GetParam();
    Run(c.script);
    // The end of the script, then everything as a fresh connection finds it.
    Run("s o x o");
    EXPECT_EQ(stores[1].log, stores[0].log);
    EXPECT_EQ(stores[0].mostKept, 0u) << "a connection not set up for streams writes at once";
    if (c.keeps)
        EXPECT_GT(stores[1].mostKept, 0u);
    EXPECT_EQ(stores[1].task.PendingRewrites(), 0u);
    EXPECT_EQ(stores[1].task.IntegrityCheck(), "ok");
    EXPECT_EQ(stores[1].errors, stores[0].errors);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, WriteBehindTest,
    ::testing::Values(
        BehindCase{"one row rewritten many times, inside and outside transactions",
                   "g kB=10 kB=11 t kB=12 e t kB=13 kC=20 e s c o t kB=14 e E o", true},
        BehindCase{"rewrites after finds through the storage and after kept finds",
                   "g t fB=10 e t fB=11 e t kB=12 e t fB=13 kB=14 e c o E", true},
        BehindCase{"a key changed between rewrites of the same row",
                   "g t kB=10 e t pB=9 e t kB=11 e t kB=12 rB>D e t kD=13 e s c o E o", true},
        BehindCase{"a message aborted after rewrites (its own and earlier ones)",
                   "g t kB=10 e t kB=11 kC=21 a s t kB=12 e t kA=5 fC=22 a t kB=13 s kB=14 a s c o E o", true},
        BehindCase{"reads through the storage in the middle of a message",
                   "g t kB=10 s kB=11 e t kC=5 s kC=6 e s E o", true},
        BehindCase{"a new row rewritten, then taken back with its message",
                   "g t nD kD=5 a s t nD kD=6 kD=7 e s t kD=8 nE a s E o", true},
        BehindCase{"the group ended at each queue's end", "g t kB=10 e E o g t kB=11 e t kB=12 e E o", true},
        BehindCase{"closed between messages and in the middle of one",
                   "g t kB=10 e t kC=11 e x o g t kB=12 e c t kB=13 x o g t kA=7 e E", true},
        BehindCase{"writes without a group", "t kB=10 e kB=11 t kB=12 a s o", false}));

// A kept rewrite that the storage refuses when it is written: the refusal is logged, that row
// keeps what it held, and every other message of the group is committed, as when the write is
// refused at once.
TEST_F(WriteBehindTest, RewriteRefusedAtTheCommitLosesOnlyItself)
{
    for (Store& st : stores)
    {
        st.task.Close();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(st.path.c_str(), &raw), SQLITE_OK);
        const std::string sql = "CREATE TRIGGER refuse BEFORE UPDATE ON " + TableName(10001) +
                                " WHEN OLD.id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        st.Open();
    }
    Run("g t kA=10 e t kB=11 e t kC=12 e t kA=13 e c");
    EXPECT_TRUE(stores[0].errors.empty()) << "refused at once: the write's own answer says so";
    ASSERT_EQ(stores[1].errors.size(), 1u);
    EXPECT_NE(stores[1].errors[0].find("refused"), std::string::npos) << stores[1].errors[0];
    for (Store& st : stores)
    {
        Task other;
        ASSERT_EQ(other.Open(st.path, &TestSchema()), S_OKAY);
        EXPECT_EQ(Rows(other), "A 1 13; B 2 2; C 3 12; ") << st.path;
        // What the connection answers next is what the storage holds.
        Row r{};
        ASSERT_EQ(Find(st.task, "B", true, r), S_OKAY);
        EXPECT_EQ(r.serial, 2) << st.path;
        st.task.EndGroup();
    }
}

namespace
{
// The schema above with a second record type of the same shape and keys of its own.
const Schema& TwoTableSchema()
{
    static const Schema s = [] {
        Schema sc = TestSchema();
        RecordDef other = sc.records[0];
        other.type = 10002;
        for (KeyDef& k : other.keys)
            k.field += 1000;
        sc.records.push_back(other);
        sc.dataFiles[1] = 10002;
        return sc;
    }();
    return s;
}
} // namespace

// The index store reads its own table at every index value: the market pictures kept for the
// commit stay kept (a statement reads one table), a read of their own table still finds them as
// rewritten, and the commit writes them.
TEST(WriteBehindTables, AReadOfAnotherTableLeavesTheKeptRewritesOfThisOneKept)
{
    char tmpl[] = "/tmp/kz_wbt_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    {
        Task t;
        ASSERT_EQ(t.Open(dir + "/two.db", &TwoTableSchema()), S_OKAY);
        ASSERT_EQ(t.SetStreamStorage(4096, 1000), S_OKAY);
        Row r{};
        r.group = 1;
        std::strcpy(r.name, "A");
        r.price = 1;
        ASSERT_EQ(t.FillNew(10001, &r), S_OKAY);
        ASSERT_EQ(t.FillNew(10002, &r), S_OKAY);

        ASSERT_EQ(t.BeginGroup(), S_OKAY);
        const GroupNameKey key{1, {'A'}};
        ASSERT_EQ(t.TrBegin("m"), S_OKAY);
        ASSERT_EQ(t.KeyFindOrNextKept(1001, &key), S_OKAY);
        ASSERT_EQ(t.RecRead(&r), S_OKAY);
        r.serial = 7;
        ASSERT_EQ(t.RecWrite(&r), S_OKAY);
        ASSERT_EQ(t.TrEnd(), S_OKAY);
        ASSERT_EQ(t.PendingRewrites(), 1u);

        Row other{};
        ASSERT_EQ(t.KeyFind(2001, &key), S_OKAY);
        ASSERT_EQ(t.RecRead(&other), S_OKAY);
        ASSERT_EQ(t.RecFirst(10002), S_OKAY);
        EXPECT_EQ(t.PendingRewrites(), 1u) << "another table's reads wrote the kept row";

        Row own{};
        ASSERT_EQ(t.KeyFind(1001, &key), S_OKAY);
        ASSERT_EQ(t.RecRead(&own), S_OKAY);
        EXPECT_EQ(own.serial, 7);
        EXPECT_EQ(t.PendingRewrites(), 0u);
        ASSERT_EQ(t.EndGroup(), S_OKAY);
        t.Close();
    }
    Task fresh;
    ASSERT_EQ(fresh.Open(dir + "/two.db", &TwoTableSchema()), S_OKAY);
    const GroupNameKey key{1, {'A'}};
    Row r{};
    ASSERT_EQ(fresh.KeyFind(1001, &key), S_OKAY);
    ASSERT_EQ(fresh.RecRead(&r), S_OKAY);
    EXPECT_EQ(r.serial, 7);
    fresh.Close();
    std::filesystem::remove_all(dir);
}
} // namespace kzt_record_store_test

namespace kzt_record_store_test {

// The bytes a key column holds are what files already written hold: every part type's encoding,
// a part past the value's end, a long text and parts put together, as hex.
TEST(KeyEncoding, EveryPartTypeEncodesToTheBytesStoredFilesHold)
{
    struct Case
    {
        const char* what;
        std::vector<KeyPart> parts;
        std::vector<unsigned char> value;
        std::string hex;
    };
    const auto le = [](uint64_t v, int bytes) {
        std::vector<unsigned char> out;
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return out;
    };
    const auto f64 = [&](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return le(bits, 8);
    };
    std::vector<unsigned char> longText(300, 0);
    longText[0] = 'A';
    std::string longHex = "41" + std::string(299 * 2, '0');
    std::vector<unsigned char> joined = le(7, 4);
    for (unsigned char c : {'Q', '\0', 'x', 'y'})
        joined.push_back(c);
    for (unsigned char c : le(uint16_t(-1), 2))
        joined.push_back(c);
    const std::vector<Case> cases = {
        {"I16 negative", {{PartType::I16, 0, 0, 2}}, le(uint16_t(-2), 2), "7ffe"},
        {"I16 positive", {{PartType::I16, 0, 0, 2}}, le(5, 2), "8005"},
        {"U16", {{PartType::U16, 0, 0, 2}}, le(0x1234, 2), "1234"},
        {"I32 negative", {{PartType::I32, 0, 0, 4}}, le(uint32_t(-1), 4), "7fffffff"},
        {"I32 positive", {{PartType::I32, 0, 0, 4}}, le(258, 4), "80000102"},
        {"U32", {{PartType::U32, 0, 0, 4}}, le(0x01020304, 4), "01020304"},
        {"I64 negative", {{PartType::I64, 0, 0, 8}}, le(uint64_t(-3), 8), "7ffffffffffffffd"},
        {"F64 positive", {{PartType::F64, 0, 0, 8}}, f64(1.5), "bff8000000000000"},
        {"F64 negative", {{PartType::F64, 0, 0, 8}}, f64(-1.5), "4007ffffffffffff"},
        {"F64 minus zero", {{PartType::F64, 0, 0, 8}}, f64(-0.0), "8000000000000000"},
        {"text ends at its terminator", {{PartType::Text, 0, 0, 6}}, {'A', 'B', 0, 'x', 'y', 'z'}, "414200000000"},
        {"bytes as they are", {{PartType::Bytes, 0, 0, 3}}, {1, 0, 2}, "010002"},
        {"a part past the value reads zeros", {{PartType::I32, 0, 8, 4}}, le(9, 4), "80000000"},
        {"a text longer than the encoder's buffer", {{PartType::Text, 0, 0, 300}}, longText, longHex},
        {"parts put together",
         {{PartType::I32, 0, 0, 4}, {PartType::Text, 0, 4, 4}, {PartType::I16, 0, 8, 2}},
         joined,
         "8000000751000000" "7fff"},
    };
    for (const Case& c : cases)
    {
        KeyDef key;
        key.field = 1;
        key.parts = c.parts;
        key.keySize = static_cast<uint16_t>(c.value.size());
        std::string hex;
        char two[3];
        for (unsigned char b : EncodeKeyFromValue(key, c.value.data(), c.value.size()))
        {
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        EXPECT_EQ(hex, c.hex) << c.what;
        std::string appended = "ab";
        AppendKeyFromValue(appended, key, c.value.data(), c.value.size());
        EXPECT_EQ(appended.substr(2), EncodeKeyFromValue(key, c.value.data(), c.value.size())) << c.what;
    }
}

// Hundreds of rows of two tables rewritten in messages that end, abort or read one table through
// the storage in between, on a connection that writes at once and on one that keeps its
// rewrites until the commit: after every commit another connection finds both as the same.
TEST(WriteBehindMany, HundredsOfRowsOfTwoTablesEndAsImmediateWrites)
{
    char tmpl[] = "/tmp/kz_wbm_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    constexpr int kRows = 300;
    struct Side
    {
        std::string path;
        Task task;
        size_t mostKept = 0;
    };
    Side sides[2];
    sides[0].path = dir + "/now.db";
    sides[1].path = dir + "/behind.db";
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(sides[i].task.Open(sides[i].path, &TwoTableSchema()), S_OKAY);
        if (i == 1)
            ASSERT_EQ(sides[i].task.SetStreamStorage(4096, 1000), S_OKAY);
        for (int type : {10001, 10002})
            for (int n = 0; n < kRows; ++n)
            {
                Row r{};
                r.group = n;
                std::snprintf(r.name, sizeof r.name, "R%d", n);
                r.price = n;
                r.serial = 0;
                ASSERT_EQ(sides[i].task.FillNew(type, &r), S_OKAY);
            }
    }
    const auto rows = [](const std::string& path) {
        Task t;
        EXPECT_EQ(t.Open(path, &TwoTableSchema()), S_OKAY);
        std::string out;
        for (int type : {10001, 10002})
            for (int st = t.RecFirst(type); st == S_OKAY; st = t.RecNext())
            {
                Row r{};
                t.RecRead(&r);
                out += std::to_string(type) + ":" + std::to_string(r.group) + "=" + std::to_string(r.serial) + " ";
            }
        t.Close();
        return out;
    };
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (Side& s : sides)
    {
        ASSERT_EQ(s.task.BeginGroup(), S_OKAY);
        // Every row found once: a find through the storage writes out its table's kept rows.
        for (int type : {10001, 10002})
            for (int n = 0; n < kRows; ++n)
            {
                GroupNameKey k{n, {}};
                std::snprintf(k.name, sizeof k.name, "R%d", n);
                ASSERT_EQ(s.task.KeyFindOrNextKept(type == 10001 ? 1001 : 2001, &k), S_OKAY);
            }
    }
    for (int step = 0; step < 3000; ++step)
    {
        const uint32_t what = next(1000);
        const int type = next(2) ? 10002 : 10001;
        const int row = int(next(kRows));
        const int serial = int(next(1000000));
        // An abort forgets the kept finds, and the next find through the storage writes out its
        // table's kept rows: both rare, as in a stream.
        const bool abort = what < 3;
        const bool readOne = what >= 3 && what < 6;
        const bool commit = what >= 6 && what < 9;
        const int writes = 1 + int(next(3));
        std::vector<std::pair<int, int>> targets;
        for (int w = 0; w < writes; ++w)
            targets.emplace_back(type, (row + w * 37) % kRows);
        for (Side& s : sides)
        {
            Task& t = s.task;
            if (commit)
            {
                ASSERT_EQ(t.CommitGroup(), S_OKAY);
                continue;
            }
            ASSERT_EQ(t.TrBegin("m"), S_OKAY);
            for (const auto& [ty, n] : targets)
            {
                Row r{};
                GroupNameKey k{n, {}};
                std::snprintf(k.name, sizeof k.name, "R%d", n);
                ASSERT_EQ(t.KeyFindOrNextKept(ty == 10001 ? 1001 : 2001, &k), S_OKAY);
                ASSERT_EQ(t.RecRead(&r), S_OKAY);
                ASSERT_EQ(r.group, n);
                r.serial = serial;
                ASSERT_EQ(t.RecWrite(&r), S_OKAY);
            }
            if (readOne)
            {
                // Through the storage: the kept rows of that table are written first.
                Row r{};
                ASSERT_EQ(t.RecFirst(type), S_OKAY);
                ASSERT_EQ(t.RecRead(&r), S_OKAY);
            }
            ASSERT_EQ(abort ? t.TrAbort() : t.TrEnd(), S_OKAY);
            s.mostKept = std::max(s.mostKept, t.PendingRewrites());
        }
        if (commit)
            ASSERT_EQ(rows(sides[1].path), rows(sides[0].path)) << "after step " << step;
    }
    for (Side& s : sides)
        ASSERT_EQ(s.task.EndGroup(), S_OKAY);
    EXPECT_EQ(rows(sides[1].path), rows(sides[0].path));
    EXPECT_EQ(sides[0].mostKept, 0u);
    EXPECT_GT(sides[1].mostKept, 100u) << "many rows of both tables were kept together";
    EXPECT_EQ(sides[1].task.IntegrityCheck(), "ok");
    for (Side& s : sides)
        s.task.Close();
    std::filesystem::remove_all(dir);
}

} // namespace kzt_record_store_test
