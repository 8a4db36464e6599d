// Security statuses and ticker selections from the host, the host's security records, and the
// instrument records by name.
#include "LdbFixture.h"
#include "BoundedWait.h"
#include "localdb/LdbWriteGroup.h"

#include <atomic>
#include <thread>

namespace kzt_master_updates_status_test {

namespace
{
// Builds a security whose four statuses are 7 and whose eligibilities are 'a' to 'd', so any
// status change or eligibility overwrite is visible.
ldb_security_info Sec(int32_t token, const char* symbol = "SYM")
{
    ldb_security_info r{};
    r.token = token;
    SET_TEXT(r.instrument_name, "EQUITY");
    SET_TEXT(r.symbol, symbol);
    SET_TEXT(r.series, "EQ");
    SET_TEXT(r.option_type, "XX");
    r.expiry_date = -1;
    r.strike_price = -1;
    for (int i = 0; i < 4; ++i)
    {
        r.market[i].status = 7;
        r.market[i].eligibility = static_cast<char>('a' + i);
    }
    r.regular_lot = 100;
    r.tick_size = 5;
    r.ticker_selection = 3;
    return r;
}

struct Statuses
{
    // The four market statuses, compared as a whole by the defaulted ==.
    int16_t s[4];
    bool operator==(const Statuses&) const = default;
};

// The spread-contract check the host's security update asks for, recorded.
class SpreadSpy : public CRDMDB
{
public:
    int16_t CheckForSpdMstrUpdate(ldb_security_info first, ldb_security_info second, int32_t deleteFlag) override
    {
        // Records the second record's token and the delete flag and returns 0, so tests can count
        // the checks an update asks for.
        calls.push_back({second.token, deleteFlag});
        (void)first;
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> calls;
};
} // namespace

class MasterStatusTest : public LdbTest
{
protected:
    // Takes a write lock on one record type inside a transaction on its own thread. The
    // constructor waits until the lock is tried and expects it granted; the destructor aborts that
    // transaction and closes the thread's databases.
    class LockHolder
    {
    public:
        LockHolder(MasterStatusTest& t, int recordType) : test_(t)
        {
            thread_ = std::thread([this, recordType] {
                test_.OpenCommon();
                test_.db.BeginTransaction(-1);
                // 1 when the lock is granted, 2 when it is refused; 0 means not yet tried, which
                // the constructor waits on.
                held_ = test_.db.LDBRecLock(recordType, "w", -1) == 0 ? 1 : 2;
                LdbWaitUntil([&] { return bool(release_); }, "the test to let the lock holder go");
                test_.db.AbortTransaction(-1);
                test_.db.CloseThreadDatabases();
            });
            LdbWaitUntil([&] { return held_ != 0; }, "the lock holder to take its lock");
            EXPECT_EQ(held_, 1);
        }
        ~LockHolder()
        {
            release_ = true;
            thread_.join();
        }

    private:
        MasterStatusTest& test_;
        std::thread thread_;
        std::atomic<int> held_{0};
        std::atomic<bool> release_{false};
    };

    // Stores a record through the record store directly, bypassing the CRDMDB update paths, so a
    // seeded security keeps ticker_selection 3 where UpdtSecInLDB would make it 15. The lock is
    // freed only after TrEnd.
    void Insert(int recordType, const void* record)
    {
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(recordType, 'w'), 0);
        ASSERT_EQ(t->FillNew(recordType, record), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        t->RecFree(recordType);
    }

    void Seed(std::initializer_list<int32_t> tokens)
    {
        for (int32_t t : tokens)
        {
            ldb_security_info r = Sec(t);
            Insert(ldb::LDB_SECURITY, &r);
        }
    }

    // Uses EXPECT rather than ASSERT because it returns a value; a failed read names the token and
    // returns a zeroed record.
    ldb_security_info Read(int32_t token)
    {
        ldb_security_info r{};
        EXPECT_EQ(db.GetSecurityInfo(token, &r), 0) << token;
        return r;
    }

    Statuses StatusesOf(int32_t token)
    {
        const ldb_security_info r = Read(token);
        return {{r.market[0].status, r.market[1].status, r.market[2].status, r.market[3].status}};
    }

    // True when each market's eligibility is still Sec's 'a' + i, meaning a status write left it
    // alone.
    bool EligibilityKept(int32_t token)
    {
        const ldb_security_info r = Read(token);
        for (int i = 0; i < 4; ++i)
            if (r.market[i].eligibility != 'a' + i)
                return false;
        return true;
    }

    void AddInstrument(int16_t id, const char* name)
    {
        ldb_instrument_info r{};
        r.instrument_id = id;
        r.update_time = 10u + id;
        SET_TEXT(r.instrument_name, name);
        SET_TEXT(r.description, "DESCRIPTION");
        Insert(ldb::LDB_INSTRUMENT, &r);
    }
};

// 7 is Sec's seeded status. kOpen and kClosed are what a range update writes for market status
// word 0 and for any other word.
constexpr Statuses kUntouched{{7, 7, 7, 7}};
constexpr Statuses kOpen{{1, 2, 2, 2}};
constexpr Statuses kClosed{{2, 2, 2, 2}};

// ---- Token ranges at logon ------------------------------------------------------------------

TEST_F(MasterStatusTest, RangeStatusFollowsTheMarketStatusWord)
{
    // Word 0 opens (1, 2, 2, 2); words 1, 2 and 9 all close (2, 2, 2, 2).
    for (auto [word, want] : {std::pair{int16_t{0}, kOpen}, {int16_t{1}, kClosed}, {int16_t{2}, kClosed},
                              {int16_t{9}, kClosed}})
    {
        Seed({5});
        EXPECT_EQ(db.UpdateSecStatus(word, 0, 0, 26000), 0) << word;
        EXPECT_EQ(StatusesOf(5), want) << word;
        EXPECT_TRUE(EligibilityKept(5));
        // Deletes token 5 so the next round seeds it afresh with statuses 7.
        ASSERT_EQ(db.UpdtSecInLDB(Sec(5), 1), 0);
    }
}

TEST_F(MasterStatusTest, RangeStopsBeforeItsEndTokenAndStartsAtTheFirstStored)
{
    Seed({5, 100, 26000, 27000, 32000, 32001, 750001, 999999});
    // The capital market's three ranges; the end tokens themselves keep their statuses.
    EXPECT_EQ(db.UpdateSecStatus(0, 0, 0, 26000), 0);
    EXPECT_EQ(db.UpdateSecStatus(0, 0, 27000, 32000), 0);
    EXPECT_EQ(db.UpdateSecStatus(0, 0, 750001, 999999), 0);
    // Each range excludes its end token, so 26000, 32000 and 999999 stay 7; 32001 lies between two
    // ranges.
    for (auto [token, want] : {std::pair{5, kOpen}, {100, kOpen}, {26000, kUntouched}, {27000, kOpen},
                               {32000, kUntouched}, {32001, kUntouched}, {750001, kOpen}, {999999, kUntouched}})
        EXPECT_EQ(StatusesOf(token), want) << token;
    // A start above every stored token changes nothing and fails.
    EXPECT_EQ(db.UpdateSecStatus(1, 0, 1000000, -1), -2);
    EXPECT_EQ(StatusesOf(999999), kUntouched);
    // No end: every token from the start on.
    EXPECT_EQ(db.UpdateSecStatus(1, 0, 32001, -1), 0);
    EXPECT_EQ(StatusesOf(32001), kClosed);
    EXPECT_EQ(StatusesOf(999999), kClosed);
}

TEST_F(MasterStatusTest, LendingMarketRangeLeavesTheCapitalMarketsUpperTokens)
{
    Seed({100, 150001, 200000, 800000, 1000001});
    // Market 1 with word 1 closes 150001, 200000 and 1000001. It skips 800000, although 800000
    // lies between start and end, and 100 is below the start.
    EXPECT_EQ(db.UpdateSecStatus(1, 1, 150001, 2147483647), 0);
    for (auto [token, want] :
         {std::pair{100, kUntouched}, {150001, kClosed}, {200000, kClosed}, {800000, kUntouched}, {1000001, kClosed}})
        EXPECT_EQ(StatusesOf(token), want) << token;
}

TEST_F(MasterStatusTest, RangeWithTheLockRefusedFailsAndChangesNothing)
{
    Seed({5});
    {
        LockHolder hold(*this, ldb::LDB_SECURITY);
        // The refused lock gives -2 here, not -3, and no transaction is left open.
        EXPECT_EQ(db.UpdateSecStatus(0, 0, 0, 26000), -2);
        EXPECT_FALSE(db.GetDBSlot(-1)->task->InTransaction());
    }
    EXPECT_EQ(StatusesOf(5), kUntouched);
}

// ---- Single securities and status lists --------------------------------------------------------

TEST_F(MasterStatusTest, SingleSecurityStatusCopiesTheFirstThreeOnly)
{
    Seed({5});
    ldb_security_info r{};
    r.market[0].status = 1;
    r.market[1].status = 2;
    r.market[2].status = 3;
    r.market[3].status = 4;
    // Only the first three statuses are copied; the fourth stays 7.
    EXPECT_EQ(db.UpdateSecStatusLDB(5, r), 0);
    EXPECT_EQ(StatusesOf(5), (Statuses{{1, 2, 3, 7}}));
    EXPECT_TRUE(EligibilityKept(5));
    // An absent token gives -2.
    EXPECT_EQ(db.UpdateSecStatusLDB(6, r), -2);
}

TEST_F(MasterStatusTest, StatusListWritesStoredTokensAndSkipsTheOthers)
{
    Seed({5, 6});
    std::vector<SecurityStatusEntry> none;
    // An empty list succeeds.
    EXPECT_EQ(db.WriteSecurityStatus(&none), 0);
    std::vector<SecurityStatusEntry> list{{5, {1, 2, 3, 4}}, {77, {1, 1, 1, 1}}, {6, {4, 3, 2, 1}}};
    // All four statuses are written. Token 77 is skipped and is not created.
    EXPECT_EQ(db.WriteSecurityStatus(&list), 0);
    EXPECT_EQ(StatusesOf(5), (Statuses{{1, 2, 3, 4}}));
    EXPECT_EQ(StatusesOf(6), (Statuses{{4, 3, 2, 1}}));
    EXPECT_TRUE(EligibilityKept(5));
    ldb_security_info r{};
    EXPECT_NE(db.GetSecurityInfo(77, &r), 0);
}

TEST_F(MasterStatusTest, StatusListIsOneChange)
{
    Seed({5, 6});
    std::vector<SecurityStatusEntry> list{{5, {1, 1, 1, 1}}, {6, {1, 1, 1, 1}}};
    // One write in the list fails and token 5 still has its seeded statuses, so nothing of the
    // list is kept.
    kz::recordstore::Task::FailWriteAfter(2);
    EXPECT_NE(db.WriteSecurityStatus(&list), 0);
    kz::recordstore::Task::FailWriteAfter(0);
    EXPECT_EQ(StatusesOf(5), kUntouched);
    {
        LockHolder hold(*this, ldb::LDB_SECURITY);
        // A refused lock gives -3 and token 6 is left as seeded.
        EXPECT_EQ(db.WriteSecurityStatus(&list), -3);
    }
    EXPECT_EQ(StatusesOf(6), kUntouched);
}

// The logon's status lists: the first three statuses of each listed security, one transaction
// for the list; an entry that cannot be applied leaves the others applied, and a security that
// already holds the list's statuses is not rewritten (so a write failing on the list's first
// write falls on the entry that changes).
TEST_F(MasterStatusTest, LogonStatusListAppliesEachEntryAndRewritesOnlyChanges)
{
    Seed({5, 6, 8});
    const std::vector<SecurityStatusEntry> list{{5, {1, 2, 3, 4}}, {77, {1, 1, 1, 1}}, {6, {4, 3, 2, 1}}};
    EXPECT_EQ(db.UpdateSecStatusList(list), -2); // 77 is not held
    // Tokens 5 and 6 take their first three statuses; the fourth stays 7.
    EXPECT_EQ(StatusesOf(5), (Statuses{{1, 2, 3, 7}}));
    EXPECT_EQ(StatusesOf(6), (Statuses{{4, 3, 2, 7}}));
    EXPECT_EQ(StatusesOf(8), kUntouched);
    EXPECT_TRUE(EligibilityKept(5));
    EXPECT_EQ(db.UpdateSecStatusList({}), 0);

    // Tokens 5 and 6 already hold these first three statuses, so only 8 is rewritten and the first
    // write falls on it.
    const std::vector<SecurityStatusEntry> again{{5, {1, 2, 3, 0}}, {8, {2, 2, 2, 2}}, {6, {4, 3, 2, 0}}};
    kz::recordstore::Task::FailWriteAfter(1);
    EXPECT_EQ(db.UpdateSecStatusList(again), -2);
    kz::recordstore::Task::FailWriteAfter(0);
    EXPECT_EQ(StatusesOf(8), kUntouched);
    // Retried without the failure, every entry applies, and the fourth status (0) is still not
    // copied.
    EXPECT_EQ(db.UpdateSecStatusList(again), 0);
    EXPECT_EQ(StatusesOf(5), (Statuses{{1, 2, 3, 7}}));
    EXPECT_EQ(StatusesOf(8), (Statuses{{2, 2, 2, 7}}));
    {
        LockHolder hold(*this, ldb::LDB_SECURITY);
        // A refused lock gives -3.
        EXPECT_EQ(db.UpdateSecStatusList(list), -3);
    }
}

TEST_F(MasterStatusTest, TickerSelectionOfOneSecurity)
{
    Seed({5});
    // The selector's item: the token and the ticker mask.
    uint16_t mask = 9;
    // The image is six bytes: a 4-byte token followed by a 2-byte mask, both in host byte order.
    unsigned char image[6];
    const uint32_t token = 5;
    std::memcpy(image, &token, 4);
    std::memcpy(image + 4, &mask, 2);
    EXPECT_EQ(db.WriteSecInfo(5, nullptr, image), 0);
    EXPECT_EQ(Read(5).ticker_selection, 9);
    // The first argument picks the record: 6 is absent and gives 1, although the image names 5.
    EXPECT_EQ(db.WriteSecInfo(6, nullptr, image), 1);
    {
        LockHolder hold(*this, ldb::LDB_SECURITY);
        mask = 1;
        std::memcpy(image + 4, &mask, 2);
        // A refused lock gives -3 and the mask stays 9.
        EXPECT_EQ(db.WriteSecInfo(5, nullptr, image), -3);
    }
    EXPECT_EQ(Read(5).ticker_selection, 9);
}

// ---- The host's security records -------------------------------------------------------------

TEST_F(MasterStatusTest, HostSecurityAddReplaceAndDelete)
{
    ldb_security_info r = Sec(5);
    r.ticker_selection = 2;
    EXPECT_EQ(db.UpdtSecInLDB(r, 0), 0);
    EXPECT_EQ(Read(5).ticker_selection, 15); // a new security shows on every ticker

    r.ticker_selection = 2;
    r.regular_lot = 50;
    EXPECT_EQ(db.UpdtSecInLDB(r, 0), 0);
    EXPECT_EQ(Read(5).ticker_selection, 2); // a replacement stores the host's record whole
    EXPECT_EQ(Read(5).regular_lot, 50);

    // Deleting a token that is not stored writes nothing and fails.
    EXPECT_EQ(db.UpdtSecInLDB(Sec(6), 1), -2);
    ldb_security_info out{};
    EXPECT_NE(db.GetSecurityInfo(6, &out), 0);

    // The delete mark of the host's record deletes as the flag does.
    ldb_security_info marked = Sec(5);
    marked.contract_qualifier = 1;
    EXPECT_EQ(db.UpdtSecInLDB(marked, 0), 0);
    EXPECT_NE(db.GetSecurityInfo(5, &out), 0);
}

TEST_F(MasterStatusTest, HostSecurityTextsEndInsideTheirFields)
{
    ldb_security_info r = Sec(5);
    // Each text fills its whole field with no terminator; once stored, they end at 10, 2 and 12
    // characters.
    std::memset(r.symbol, 'S', sizeof r.symbol);
    std::memset(r.series, 'E', sizeof r.series);
    std::memset(r.isin, 'I', sizeof r.isin);
    EXPECT_EQ(db.UpdtSecInLDB(r, 0), 0);
    const ldb_security_info stored = Read(5);
    EXPECT_EQ(strnlen(stored.symbol, sizeof stored.symbol), 10u);
    EXPECT_EQ(strnlen(stored.series, sizeof stored.series), 2u);
    EXPECT_EQ(strnlen(stored.isin, sizeof stored.isin), 12u);
}

TEST_F(MasterStatusTest, SpreadCheckRunsOnlyForChangesThatTouchSpreads)
{
    SpreadSpy spy;
    // The spy opens its own database in the fixture's folder, so UpdtSecInLDB calls the spy's
    // overridden check.
    ASSERT_EQ(spy.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1),
              0);
    struct Case
    {
        const char* what;
        char eligibility;
        int32_t value2, lot, tick;
        int16_t deleteFlag;
        // check: whether replacing the stored record with these values should call the spread
        // check once, with token 5 and the case's delete flag.
        bool check;
    } cases[] = {
        {"same", '1', 0, 100, 5, 0, false},        {"normal market not eligible", '0', 0, 100, 5, 0, true},
        {"word before the lot", '1', 3, 100, 5, 0, true}, {"lot", '1', 0, 200, 5, 0, true},
        {"tick", '1', 0, 100, 10, 0, true},        {"deleted", '1', 0, 100, 5, 1, true},
    };
    for (const Case& c : cases)
    {
        ldb_security_info base = Sec(5);
        base.market[0].eligibility = '1';
        // Each case starts by adding a fresh record with market 0 eligible ('1'); any calls from
        // that add are cleared.
        ASSERT_EQ(spy.UpdtSecInLDB(base, 0), 0);
        spy.calls.clear();
        ldb_security_info r = base;
        r.market[0].eligibility = c.eligibility;
        r.value2 = c.value2;
        r.regular_lot = c.lot;
        r.tick_size = c.tick;
        EXPECT_EQ(spy.UpdtSecInLDB(r, c.deleteFlag), 0) << c.what;
        if (c.check)
        {
            ASSERT_EQ(spy.calls.size(), 1u) << c.what;
            EXPECT_EQ(spy.calls[0], (std::pair<int32_t, int32_t>{5, c.deleteFlag})) << c.what;
        }
        else
            EXPECT_TRUE(spy.calls.empty()) << c.what;
        // The deleted case leaves nothing to remove. The other cases delete token 5 so the next
        // case adds it anew.
        if (c.deleteFlag)
            continue;
        ASSERT_EQ(spy.UpdtSecInLDB(r, 1), 0);
    }
    // Neither a new security nor a delete of an absent one asks for the check.
    spy.calls.clear();
    // Deleting an absent token fails with -2 without a check, and adding a new security with
    // market 0 not eligible asks for none either.
    EXPECT_EQ(spy.UpdtSecInLDB(Sec(8), 1), -2);
    ldb_security_info fresh = Sec(8);
    fresh.market[0].eligibility = '0';
    EXPECT_EQ(spy.UpdtSecInLDB(fresh, 0), 0);
    EXPECT_TRUE(spy.calls.empty());
    spy.CloseThreadDatabases();
}

TEST_F(MasterStatusTest, HostSecurityWithTheLockRefusedWritesNothing)
{
    {
        LockHolder hold(*this, ldb::LDB_SECURITY);
        // A refused lock gives -3 and no record is stored.
        EXPECT_EQ(db.UpdtSecInLDB(Sec(5), 0), -3);
    }
    ldb_security_info out{};
    EXPECT_NE(db.GetSecurityInfo(5, &out), 0);
}

// Inside a write group (the logon's update) the host's record is written without a transaction
// of its own: the same records result, a failed write takes back only itself, a refused lock
// writes nothing, and the group's commit keeps the rest.
TEST_F(MasterStatusTest, HostSecurityInsideAWriteGroupStoresAsAlone)
{
    {
        LdbWriteGroup group(db, {-1});
        ldb_security_info r = Sec(5);
        r.ticker_selection = 2;
        EXPECT_EQ(db.UpdtSecInLDB(r, 0), 0);
        // Inside the group the same rules hold: a new security shows on every ticker (15), and a
        // replacement keeps the host's 2.
        EXPECT_EQ(Read(5).ticker_selection, 15);
        r.regular_lot = 50;
        EXPECT_EQ(db.UpdtSecInLDB(r, 0), 0);
        EXPECT_EQ(Read(5).ticker_selection, 2);
        EXPECT_EQ(db.UpdtSecInLDB(Sec(6), 1), -2);
        EXPECT_EQ(db.UpdtSecInLDB(Sec(7), 0), 0);
        EXPECT_EQ(db.UpdtSecInLDB(Sec(7), 1), 0);
        kz::recordstore::Task::FailWriteAfter(1);
        EXPECT_EQ(db.UpdtSecInLDB(Sec(8), 0), -2);
        kz::recordstore::Task::FailWriteAfter(0);
        group.Commit(); // the holder's thread opens the database: it may write then
        {
            LockHolder hold(*this, ldb::LDB_SECURITY);
            EXPECT_EQ(db.UpdtSecInLDB(Sec(9), 0), -3);
        }
        // After the holder has gone, a write in the group succeeds again and is kept when the
        // group closes.
        EXPECT_EQ(db.UpdtSecInLDB(Sec(10), 0), 0);
    }
    EXPECT_EQ(Read(5).regular_lot, 50);
    EXPECT_EQ(Read(10).token, 10);
    ldb_security_info out{};
    // Token 6 was never stored, 7 was deleted, 8's write failed and 9's lock was refused.
    for (int32_t gone : {6, 7, 8, 9})
        EXPECT_NE(db.GetSecurityInfo(gone, &out), 0) << gone;
}

// ---- Instruments -------------------------------------------------------------------------------

TEST_F(MasterStatusTest, InstrumentNameMustMatchExactly)
{
    AddInstrument(1, "EQUITY");
    AddInstrument(51, "SLBINS");
    struct Case
    {
        const char name[8];
        int16_t result;
        int16_t id;
    } cases[] = {{"EQUITY", 0, 1}, {"SLBINS", 0, 51}, {"EQUIT", 1, 0}, {"equity", 1, 0}, {"EQUITY%", 1, 0}};
    for (const Case& c : cases)
    {
        ldb_instrument_info out{};
        EXPECT_EQ(db.ValidateInstrument(c.name, &out), c.result) << c.name;
        EXPECT_EQ(out.instrument_id, c.id) << c.name;
        if (c.result == 0)
        {
            EXPECT_STREQ(out.instrument_name, c.name);
            EXPECT_STREQ(out.description, "DESCRIPTION");
        }
    }
    // Eight characters without a terminator: only the first seven are the name.
    const char unterminated[8] = {'E', 'Q', 'U', 'I', 'T', 'Y', 'X', 'Z'};
    ldb_instrument_info out{};
    // Read as "EQUITYX", the name matches no stored instrument.
    EXPECT_EQ(db.ValidateInstrument(unterminated, &out), 1);
    // The holder keeps the instrument lock until the test ends, and the validate made under it
    // gives -2.
    LockHolder hold(*this, ldb::LDB_INSTRUMENT);
    EXPECT_EQ(db.ValidateInstrument("EQUITY", &out), -2);
}

TEST_F(MasterStatusTest, InstrumentWriterAddsRewritesAndDeletes)
{
    EXPECT_EQ(db.UpdtInstrLDB(7, 100, "FUTSTK", "STOCK FUTURES", 0), 0);
    ldb_instrument_info out{};
    ASSERT_EQ(db.GetInstrumentInfo(int16_t{7}, &out), 0);
    EXPECT_STREQ(out.instrument_name, "FUTSTK");
    // update_time is taken from the second argument.
    EXPECT_EQ(out.update_time, 100u);
    EXPECT_EQ(db.UpdtInstrLDB(7, 200, "OPTSTK", "A DESCRIPTION LONGER THAN ITS FIELD", 0), 0);
    ASSERT_EQ(db.GetInstrumentInfo(int16_t{7}, &out), 0);
    EXPECT_STREQ(out.instrument_name, "OPTSTK");
    // The 35-character description is cut to 25 characters inside its field.
    EXPECT_EQ(strnlen(out.description, sizeof out.description), 25u);
    // Delete flag 1 needs no name or description; deleting the same instrument again gives -2.
    EXPECT_EQ(db.UpdtInstrLDB(7, 0, nullptr, nullptr, 1), 0);
    EXPECT_NE(db.GetInstrumentInfo(int16_t{7}, &out), 0);
    EXPECT_EQ(db.UpdtInstrLDB(7, 0, nullptr, nullptr, 1), -2);
}

} // namespace kzt_master_updates_status_test
