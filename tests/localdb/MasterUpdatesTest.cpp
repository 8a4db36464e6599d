// Master-file upload updates of securities and participants, and the host's participant records.
#include "LdbFixture.h"
#include "BoundedWait.h"

#include <atomic>
#include <functional>
#include <thread>

namespace kzt_master_updates_test {

namespace
{
// The upload's log as the update operations see it.
class FakeLog : public CLogFile
{
public:
    // Appends rather than replaces, so Text() holds every line the update calls wrote since the
    // last Clear, and a test compares that whole string, newlines included.
    void WriteString(const std::string& text) override { text_ += text; }
    const std::string& Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    std::string text_;
};

// Sets only the capital-market fields these tests rely on, by position: token in 1, symbol in 2,
// series "EQ" in 3, regular lot "100" in 20, time in 51 and delete flag in 52. The update logs a
// line as "symbol series", so CmLine(101, "ALPHA", 500) yields "ALPHA EQ Added to LDB." and a
// stored lot of 100.
CMSecurityEntry CmLine(int32_t token, const char* symbol, uint32_t time, const char* deleteFlag = "N")
{
    CMSecurityEntry e;
    e.field[1] = std::to_string(token);
    e.field[2] = symbol;
    e.field[3] = "EQ";
    e.field[4] = "0";
    e.field[20] = "100"; // regular lot
    e.field[21] = "5"; // tick
    e.field[51] = std::to_string(time);
    e.field[52] = deleteFlag;
    return e;
}

// The lending-market line keeps the same data at other positions: the regular lot in field 16, the
// time in field 44 and the delete flag in field 45. The series is "SL".
ZoraSecurityEntry ZoraLine(int32_t token, const char* symbol, uint32_t time)
{
    ZoraSecurityEntry e;
    e.field[1] = std::to_string(token);
    e.field[2] = symbol;
    e.field[3] = "SL";
    e.field[4] = "0";
    e.field[16] = "10"; // regular lot
    e.field[44] = std::to_string(time);
    e.field[45] = "N";
    return e;
}

// Every participant value is text, the time included; a padded time such as " 1234" is stored as
// 1234, as the add cases show.
ParticipantEntry ParLine(const char* id, const char* name, const char* status, const char* deleteFlag,
                         const char* time)
{
    ParticipantEntry e;
    e.participant_id = id;
    e.participant_name = name;
    e.status = status;
    e.delete_flag = deleteFlag;
    e.last_update_time = time;
    return e;
}

// The participant key is 4 bytes of the market in host byte order, then the id's bytes with no
// terminator, cut at 16 by strnlen. The zero-initialised array leaves the rest 0, so ParKey(1,
// "P1") is the market bytes, 'P', '1' and 14 zero bytes; the update calls and StoredParticipant
// both use this layout.
struct ParKey
{
    unsigned char bytes[20] = {};
    ParKey(int32_t market, const char* id)
    {
        std::memcpy(bytes, &market, 4);
        std::memcpy(bytes + 4, id, strnlen(id, 16));
    }
};
} // namespace

class MasterUpdatesTest : public LdbTest
{
protected:
    // Another thread holds a write lock on a record type of the common database until released.
    class LockHolder
    {
    public:
        // The worker opens its own handle on the common database, begins a transaction and takes
        // the write lock. held_ becomes 1 if LDBRecLock returned 0 and 2 otherwise, leaving 0 to
        // mean "not tried yet". It keeps the lock until release_ is set, then aborts the
        // transaction to let the lock go and closes its databases.
        LockHolder(MasterUpdatesTest& t, int recordType) : test_(t)
        {
            thread_ = std::thread([this, recordType] {
                test_.OpenCommon();
                test_.db.BeginTransaction(-1);
                held_ = test_.db.LDBRecLock(recordType, "w", -1) == 0 ? 1 : 2;
                LdbWaitUntil([&] { return bool(release_); }, "the test to let the lock holder go");
                test_.db.AbortTransaction(-1);
                test_.db.CloseThreadDatabases();
            });
            // Blocks until the worker has tried the lock, so every call the test makes after
            // construction meets a held lock instead of racing the thread.
            LdbWaitUntil([&] { return held_ != 0; }, "the lock holder to take its lock");
            EXPECT_EQ(held_, 1);
        }
        // Releasing and joining here ties the lock's lifetime to the holder object; a test that
        // must read after the lock is gone ends the holder's scope first.
        ~LockHolder()
        {
            release_ = true;
            thread_.join();
        }

    private:
        MasterUpdatesTest& test_;
        std::thread thread_;
        // Atomic because the worker writes it while the constructor's wait reads it on another
        // thread; release_ is the same in the other direction.
        std::atomic<int> held_{0};
        std::atomic<bool> release_{false};
    };

    void Insert(int recordType, const void* record)
    {
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(recordType, 'w'), 0);
        ASSERT_EQ(t->FillNew(recordType, record), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        t->RecFree(recordType);
    }

    // Counts as found only when GetSecurityInfo returns 0; out is filled even when nothing is
    // found, and then gets the zeroed record.
    bool Stored(int32_t token, ldb_security_info* out = nullptr)
    {
        ldb_security_info r{};
        const bool found = db.GetSecurityInfo(token, &r) == 0;
        if (out)
            *out = r;
        return found;
    }

    // Looks the record up by a ParKey built the same way the tests pass it to the updates. The &&
    // skips the read after a failed find, and out gets a zeroed record when nothing is found.
    bool StoredParticipant(int32_t market, const char* id, ldb_participant_info* out)
    {
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ParKey key(market, id);
        ldb_participant_info r{};
        const bool found = t->KeyFind(3006, key.bytes) == 0 && t->RecRead(&r) == 0;
        if (out)
            *out = r;
        return found;
    }

    // Adds a capital-market line through the upload path.
    void AddCm(int32_t token, const char* symbol, uint32_t time)
    {
        CMSecurityEntry e = CmLine(token, symbol, time);
        ASSERT_EQ(db.UpdateSecurityData(token, &e, -2, &log_), 0);
        log_.Clear();
    }

    // Always uses market 1, delete flag "N" and look-up -2, so the participant is added. The
    // name's blanks are dropped on add, so "OLD NAME" is stored as "OLDNAME".
    void AddParticipant(const char* id, const char* name, const char* status, const char* time)
    {
        ParKey key(1, id);
        ParticipantEntry e = ParLine(id, name, status, "N", time);
        ASSERT_EQ(db.UpdateParticipantData(key.bytes, &e, -2, &log_), 0);
        log_.Clear();
    }

    FakeLog log_;
};

// ---- Securities ---------------------------------------------------------------------------

TEST_F(MasterUpdatesTest, DeleteLineForAnAbsentSecurityWritesNothing)
{
    CMSecurityEntry e = CmLine(101, "ALPHA", 500, "Y");
    // Both -1 and -2 mean absent here, as the add tests show. With the delete flag "Y", neither
    // path adds, writes, logs or adds to boxes.
    for (int16_t lookup : {-1, -2})
        EXPECT_EQ(db.UpdateSecurityData(101, &e, lookup, &log_), 0);
    EXPECT_FALSE(Stored(101));
    EXPECT_EQ(log_.Text(), "");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MasterUpdatesTest, NewCapitalMarketLineIsAddedAndLogged)
{
    CMSecurityEntry e = CmLine(101, "ALPHA", 500);
    // -1 adds just like -2. The log line is built from the symbol and series fields, giving "ALPHA
    // EQ".
    EXPECT_EQ(db.UpdateSecurityData(101, &e, -1, &log_), 0);
    EXPECT_EQ(log_.Text(), "ALPHA EQ Added to LDB.\n");
    ldb_security_info r{};
    ASSERT_TRUE(Stored(101, &r));
    EXPECT_STREQ(r.instrument_name, "EQUITY");
    EXPECT_EQ(r.update_time, 500u);
    EXPECT_EQ(r.regular_lot, 100);
    EXPECT_EQ(r.ticker_selection, 15);
}

TEST_F(MasterUpdatesTest, RewriteOnlyWhenTheLineIsNewerAndKeepsWhatTheFileDoesNotCarry)
{
    AddCm(101, "ALPHA", 500);
    // A field the capital-market file does not carry, set since the upload.
    ldb_security_info stored{};
    ASSERT_TRUE(Stored(101, &stored));
    // recall_allowed is not set from a capital-market line, so setting it by a direct rewrite
    // shows whether a later file rewrite keeps it.
    stored.recall_allowed = '1';
    ASSERT_EQ(db.UpdtSecInLDB(stored, 0), 0);

    // The line's time must be strictly newer than the stored one. 500 equals the stored 500 and
    // 499 is older, so the lot stays 100; only 501 rewrites, giving lot 400 and time 501. The
    // first two cases leave the stored time at 500, so the last one compares 501 against 500.
    struct Case
    {
        uint32_t time;
        const char* lot;
        int32_t wantLot;
        uint32_t wantTime;
        const char* wantLog;
    } cases[] = {
        {500, "200", 100, 500, ""}, // same time: unchanged, nothing logged
        {499, "300", 100, 500, ""}, // older: unchanged
        {501, "400", 400, 501, "ALPHA EQ Updated in LDB.\n"},
    };
    for (const Case& c : cases)
    {
        log_.Clear();
        CMSecurityEntry e = CmLine(101, "ALPHA", c.time);
        e.field[20] = c.lot;
        // Look-up result 0 means found, which takes the compare-and-rewrite path.
        EXPECT_EQ(db.UpdateSecurityData(101, &e, 0, &log_), 0) << c.time;
        ldb_security_info r{};
        ASSERT_TRUE(Stored(101, &r));
        EXPECT_EQ(r.regular_lot, c.wantLot) << c.time;
        EXPECT_EQ(r.update_time, c.wantTime) << c.time;
        EXPECT_EQ(log_.Text(), c.wantLog) << c.time;
        EXPECT_EQ(r.recall_allowed, '1') << c.time;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MasterUpdatesTest, DeleteLineRemovesTheSecurity)
{
    AddCm(101, "ALPHA", 500);
    AddCm(102, "BETA", 500);
    // A delete line is not compared by time: 400 is older than the stored 500, yet the record
    // still goes while token 102 stays.
    CMSecurityEntry e = CmLine(101, "ALPHA", 400, "Y");
    EXPECT_EQ(db.UpdateSecurityData(101, &e, 0, &log_), 0);
    EXPECT_EQ(log_.Text(), "ALPHA EQ Deleted from LDB.\n");
    EXPECT_FALSE(Stored(101));
    EXPECT_TRUE(Stored(102));
}

TEST_F(MasterUpdatesTest, SecurityGoneAfterTheLookUpIsReportedNotWritten)
{
    // Deleted meanwhile: the delete logs an empty name and fails with the find's status.
    CMSecurityEntry del = CmLine(101, "ALPHA", 500, "Y");
    // With result 0 and nothing stored, the delete returns -2 and logs empty symbol and series,
    // hence the two leading blanks, but adds nothing to boxes.
    EXPECT_EQ(db.UpdateSecurityData(101, &del, 0, &log_), -2);
    EXPECT_EQ(log_.Text(), "  Deleted from LDB.\n");
    EXPECT_TRUE(boxes.empty());

    // An update line finds nothing to read: message, log line with the line's own names.
    log_.Clear();
    CMSecurityEntry upd = CmLine(101, "ALPHA", 500);
    // The update path fails on the read instead. It logs the line's own names, adds one entry to
    // boxes and writes nothing.
    EXPECT_EQ(db.UpdateSecurityData(101, &upd, 0, &log_), -2);
    EXPECT_EQ(log_.Text(), "\nError in Reading from LDB. Program Aborted.Record ALPHA EQ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error in record Security from database");
    EXPECT_FALSE(Stored(101));
}

TEST_F(MasterUpdatesTest, FailedAddIsReportedWithTheRecordsNames)
{
    AddCm(101, "ALPHA", 500);
    // The look-up said absent but the token is taken: the insert fails, nothing changes.
    CMSecurityEntry e = CmLine(101, "OTHER", 900);
    // -2 on a token that is already stored sends the line down the add path, where the store
    // refuses the duplicate. The log names the line, OTHER EQ, and the stored record keeps ALPHA.
    EXPECT_EQ(db.UpdateSecurityData(101, &e, -2, &log_), -6); // the store's refused unique key
    EXPECT_EQ(log_.Text(), "\nError in Adding Record. Program Aborted.\n \nLast Record Read was OTHER EQ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error in Adding Record in  Database");
    ldb_security_info r{};
    ASSERT_TRUE(Stored(101, &r));
    EXPECT_STREQ(r.symbol, "ALPHA");
}

TEST_F(MasterUpdatesTest, FailedRewriteLeavesTheRecordAndIsReported)
{
    AddCm(101, "ALPHA", 500);
    // The store fails the next write. Resetting to 0 right after the call, which EXPECT does not
    // skip, keeps later writes and teardown working. The unchanged lot 100 and time 500 show the
    // failed rewrite left the record as it was.
    kz::recordstore::Task::FailWriteAfter(1);
    CMSecurityEntry e = CmLine(101, "ALPHA", 600);
    e.field[20] = "700";
    EXPECT_EQ(db.UpdateSecurityData(101, &e, 0, &log_), 1); // the store's fault, negated
    kz::recordstore::Task::FailWriteAfter(0);
    EXPECT_EQ(log_.Text(), "\nError in Rewriting Record. Program Aborted.Record ALPHA EQ");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Error in Updating Database");
    ldb_security_info r{};
    ASSERT_TRUE(Stored(101, &r));
    EXPECT_EQ(r.regular_lot, 100);
    EXPECT_EQ(r.update_time, 500u);
}

TEST_F(MasterUpdatesTest, RefusedLocksStopTheUploadAndWriteNothing)
{
    AddCm(101, "ALPHA", 500);
    // While another thread holds the security write lock, update and delete lines return -3
    // without logging. An add also returns -3 but logs "Error in Adding Record"; the last check
    // shows the refused add left no transaction open.
    LockHolder hold(*this, ldb::LDB_SECURITY);
    // A refused read lock of the update and delete paths.
    CMSecurityEntry upd = CmLine(101, "ALPHA", 600);
    EXPECT_EQ(db.UpdateSecurityData(101, &upd, 0, &log_), -3);
    CMSecurityEntry del = CmLine(101, "ALPHA", 600, "Y");
    EXPECT_EQ(db.UpdateSecurityData(101, &del, 0, &log_), -3);
    EXPECT_EQ(log_.Text(), "");
    // A refused write lock of an add is a failed add, never counted as done.
    CMSecurityEntry add = CmLine(102, "BETA", 600);
    EXPECT_EQ(db.UpdateSecurityData(102, &add, -2, &log_), -3);
    EXPECT_NE(log_.Text().find("Error in Adding Record"), std::string::npos);
    EXPECT_FALSE(db.GetDBSlot(-1)->task->InTransaction());
}

TEST_F(MasterUpdatesTest, OtherLookUpResultsAndNullLogsAreHarmless)
{
    CMSecurityEntry e = CmLine(101, "ALPHA", 500);
    // Any other look-up result, here -3, neither adds nor rewrites and still returns 0.
    EXPECT_EQ(db.UpdateSecurityData(101, &e, -3, &log_), 0);
    EXPECT_FALSE(Stored(101));
    // A null log does not stop the add: the record is stored and 0 is returned. A null line
    // returns -2.
    EXPECT_EQ(db.UpdateSecurityData(101, &e, -2, nullptr), 0);
    EXPECT_TRUE(Stored(101));
    EXPECT_EQ(db.UpdateSecurityData(101, nullptr, -2, &log_), -2);
}

TEST_F(MasterUpdatesTest, LendingMarketLinesNeverDeleteAndKeepUnsetFlags)
{
    // The lending update adds the line despite delete flag "Y" in field 45. Field 48 sets
    // recall_allowed, '1' here, and field 49 sets repay_allowed; maturity_date is stored equal to
    // expiry_date.
    ZoraSecurityEntry e = ZoraLine(150010, "LEND", 500);
    e.field[45] = "Y"; // the lending-market file's delete flag is not honoured
    e.field[48] = "1";
    e.field[49] = "0";
    EXPECT_EQ(db.UpdateZORASecurityData(150010, &e, -2, &log_), 0);
    EXPECT_EQ(log_.Text(), "LEND SL Added to LDB.\n");
    ldb_security_info r{};
    ASSERT_TRUE(Stored(150010, &r));
    EXPECT_EQ(r.maturity_date, r.expiry_date);
    EXPECT_EQ(r.recall_allowed, '1');

    log_.Clear();
    ZoraSecurityEntry later = ZoraLine(150010, "LEND", 600);
    later.field[45] = "Y";
    later.field[48] = "X"; // not a flag: the stored value stays
    later.field[49] = "1";
    later.field[16] = "20";
    // Time 600 is newer than the stored 500, so the line rewrites. Lot 20 from field 16 and
    // repay_allowed '1' from field 49 are taken, while "X" in field 48 leaves recall_allowed at
    // '1'.
    EXPECT_EQ(db.UpdateZORASecurityData(150010, &later, 0, &log_), 0);
    EXPECT_EQ(log_.Text(), "LEND SL Updated in LDB.\n");
    ASSERT_TRUE(Stored(150010, &r));
    EXPECT_EQ(r.regular_lot, 20);
    EXPECT_EQ(r.recall_allowed, '1');
    EXPECT_EQ(r.repay_allowed, '1');
}

// ---- Participants from the master file -------------------------------------------------------

TEST_F(MasterUpdatesTest, ParticipantDeleteLineForAnAbsentParticipantWritesNothing)
{
    ParKey key(1, "P1");
    ParticipantEntry e = ParLine("P1", "NAME", "A", "Y", "100");
    // As with securities, a delete line for an absent participant returns 0 and writes and logs
    // nothing.
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &e, -2, &log_), 0);
    EXPECT_FALSE(StoredParticipant(1, "P1", nullptr));
    EXPECT_EQ(log_.Text(), "");
}

TEST_F(MasterUpdatesTest, NewParticipantIsBuiltFromTheLine)
{
    // Each case adds through look-up -1 with status "S". The status is stored as 'S' only with
    // delete flag "N", and as 0 with a blank or empty flag. The id loses trailing blanks and is
    // cut to 12 characters; the name loses every blank and is cut to 25. The log line names the
    // stored id.
    struct Case
    {
        const char* id;
        const char* name;
        const char* deleteFlag;
        const char* storedId;
        const char* storedName;
        char status;
    } cases[] = {
        {"P1", "BIG  BROKER LTD", " ", "P1", "BIGBROKERLTD", 0}, // blank delete flag: status 0
        {"P2  ", "SMALL ONE", "N", "P2", "SMALLONE", 'S'}, // trailing blanks of the id dropped
        {"P3", "", "", "P3", "", 0}, // a delete flag the line did not reach reads as a blank
        {"ABCDEFGHIJKLM", "N123456789012345678901234567890", "N", "ABCDEFGHIJKL", "N123456789012345678901234",
         'S'}, // cut to the record's widths
    };
    for (const Case& c : cases)
    {
        log_.Clear();
        ParKey key(1, c.id);
        ParticipantEntry e = ParLine(c.id, c.name, "S", c.deleteFlag, " 1234");
        EXPECT_EQ(db.UpdateParticipantData(key.bytes, &e, -1, &log_), 0) << c.id;
        EXPECT_EQ(log_.Text(), std::string(c.storedId) + " Added to LDB.\n");
        ldb_participant_info r{};
        ASSERT_TRUE(StoredParticipant(1, c.storedId, &r)) << c.id;
        EXPECT_STREQ(r.name, c.storedName);
        EXPECT_EQ(r.status, c.status) << c.id;
        EXPECT_EQ(r.update_time, 1234u);
        EXPECT_EQ(r.market, 1);
        EXPECT_EQ(r.spare, 0);
    }
}

TEST_F(MasterUpdatesTest, ParticipantUpdateOnlyWhenNewerKeepsTheNamesBlanks)
{
    AddParticipant("P1", "OLD NAME", "A", "100");
    ParKey key(1, "P1");
    ParticipantEntry same = ParLine("P1", "SAME TIME", "S", "N", "100");
    // Time 100 equals the stored 100, so nothing changes or is logged, and the name stays
    // "OLDNAME" as the add stored it.
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &same, 0, &log_), 0);
    EXPECT_EQ(log_.Text(), "");
    ldb_participant_info r{};
    ASSERT_TRUE(StoredParticipant(1, "P1", &r));
    EXPECT_STREQ(r.name, "OLDNAME");

    ParticipantEntry newer = ParLine("P1", "NEW  NAME", "S", " ", "101");
    // Time 101 is newer. Unlike the add, the rewrite keeps the name's blanks ("NEW  NAME") and
    // stores status 'S' although the delete flag is blank.
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &newer, 0, &log_), 0);
    EXPECT_EQ(log_.Text(), "P1 Updated in LDB.\n");
    ASSERT_TRUE(StoredParticipant(1, "P1", &r));
    EXPECT_STREQ(r.name, "NEW  NAME");
    EXPECT_EQ(r.status, 'S');
    EXPECT_EQ(r.update_time, 101u);
    EXPECT_EQ(r.market, 1);
}

TEST_F(MasterUpdatesTest, ParticipantDeleteAndItsFailures)
{
    AddParticipant("P1", "ONE", "A", "100");
    AddParticipant("P2", "TWO", "A", "100");
    ParKey key(1, "P1");
    ParticipantEntry del = ParLine("P1", "ONE", "A", "Y", "50");
    // Time 50 is older than the stored 100 and the delete still happens; P2 is untouched.
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &del, 0, &log_), 0);
    EXPECT_EQ(log_.Text(), "P1 Deleted from LDB.\n");
    EXPECT_FALSE(StoredParticipant(1, "P1", nullptr));
    EXPECT_TRUE(StoredParticipant(1, "P2", nullptr));

    // Gone since the look-up: the delete fails without a log line.
    log_.Clear();
    // Unlike the security delete, a participant delete that finds nothing returns -2 and writes no
    // log line.
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &del, 0, &log_), -2);
    EXPECT_EQ(log_.Text(), "");
    // An update of a participant gone since the look-up: message and log.
    ParticipantEntry upd = ParLine("P1", "ONE", "A", "N", "500");
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &upd, 0, &log_), -2);
    EXPECT_EQ(log_.Text(), "\nError in Reading from LDB. Program Aborted.Record P1");
    ASSERT_FALSE(boxes.empty());
    // The participant update path reports a failed read with its own box text, different from the
    // security path's.
    EXPECT_EQ(boxes.back(), "Error in Reading Database");

    // The other market's participant of the same id is a different record.
    ParKey other(0, "P2");
    ParticipantEntry del2 = ParLine("P2", "TWO", "A", "Y", "50");
    EXPECT_EQ(db.UpdateParticipantData(other.bytes, &del2, 0, &log_), -2);
    EXPECT_TRUE(StoredParticipant(1, "P2", nullptr));
}

TEST_F(MasterUpdatesTest, ParticipantLockRefusalsAreReported)
{
    AddParticipant("P1", "ONE", "A", "100");
    // With the participant write lock held elsewhere, delete, update and add all return -3. The
    // delete and the add each add their own text to boxes.
    LockHolder hold(*this, ldb::LDB_PARTICIPANT);
    ParKey key(1, "P1");
    ParticipantEntry del = ParLine("P1", "ONE", "A", "Y", "50");
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &del, 0, &log_), -3);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Error in locking participant record for deletion");
    ParticipantEntry upd = ParLine("P1", "ONE", "A", "N", "500");
    EXPECT_EQ(db.UpdateParticipantData(key.bytes, &upd, 0, &log_), -3);
    ParKey key2(1, "P2");
    ParticipantEntry add = ParLine("P2", "TWO", "A", "N", "500");
    EXPECT_EQ(db.UpdateParticipantData(key2.bytes, &add, -2, &log_), -3);
    EXPECT_EQ(boxes.back(), "Error in Adding Record in  Database");
}

// ---- Participants from the host ---------------------------------------------------------------

TEST_F(MasterUpdatesTest, HostParticipantReplacesWithoutComparingTimes)
{
    AddParticipant("P1", "ONE", "A", "900");
    ParKey key(1, "P1");
    ldb_participant_info rec{};
    SET_TEXT(rec.id, "P1");
    SET_TEXT(rec.name, "HOST NAME");
    rec.status = 'S';
    rec.update_time = 5; // older than the stored one: still replaces it
    rec.market = 1;
    // With 0, UpdateParLDB writes the host record whether or not it is newer, so time 5 replaces
    // the stored 900.
    EXPECT_EQ(db.UpdateParLDB(key.bytes, &rec, 0), 0);
    ldb_participant_info r{};
    ASSERT_TRUE(StoredParticipant(1, "P1", &r));
    EXPECT_STREQ(r.name, "HOST NAME");
    EXPECT_EQ(r.update_time, 5u);

    // Absent: added; absent with the delete flag: a failure that writes nothing.
    ParKey key2(1, "P2");
    SET_TEXT(rec.id, "P2");
    // With 1, the call deletes: for an absent key it returns -2 and writes nothing. The same key
    // with 0 is then added.
    EXPECT_EQ(db.UpdateParLDB(key2.bytes, &rec, 1), -2);
    EXPECT_FALSE(StoredParticipant(1, "P2", nullptr));
    EXPECT_EQ(db.UpdateParLDB(key2.bytes, &rec, 0), 0);
    EXPECT_TRUE(StoredParticipant(1, "P2", nullptr));
    // The key, not rec.id (which now reads "P2"), picks the record to delete, so P1 goes.
    EXPECT_EQ(db.UpdateParLDB(key.bytes, &rec, 1), 0);
    EXPECT_FALSE(StoredParticipant(1, "P1", nullptr));
}

TEST_F(MasterUpdatesTest, HostParticipantTextsEndInsideTheirFields)
{
    ldb_participant_info rec{};
    // id and name are filled to their full size with no terminator. The stored id comes back with
    // 12 characters and the name with 25, each ending inside its field, the same widths the
    // master-file add cuts to.
    std::memset(rec.id, 'A', sizeof rec.id);
    std::memset(rec.name, 'N', sizeof rec.name);
    rec.market = 1;
    ParKey key(1, "AAAAAAAAAAAA");
    EXPECT_EQ(db.UpdateParLDB(key.bytes, &rec, 0), 0);
    ldb_participant_info r{};
    ASSERT_TRUE(StoredParticipant(1, "AAAAAAAAAAAA", &r));
    EXPECT_EQ(strnlen(r.id, sizeof r.id), 12u);
    EXPECT_EQ(strnlen(r.name, sizeof r.name), 25u);
}

TEST_F(MasterUpdatesTest, HostParticipantWithTheLockRefusedFails)
{
    ldb_participant_info rec{};
    SET_TEXT(rec.id, "P1");
    rec.market = 1;
    ParKey key(1, "P1");
    {
        // The host path reports a refused lock as -2, not the -3 of the master-file paths, and
        // leaves no transaction open. The check after the block, once the lock is gone, shows
        // nothing was stored.
        LockHolder hold(*this, ldb::LDB_PARTICIPANT);
        EXPECT_EQ(db.UpdateParLDB(key.bytes, &rec, 0), -2);
        EXPECT_FALSE(db.GetDBSlot(-1)->task->InTransaction());
    }
    EXPECT_FALSE(StoredParticipant(1, "P1", nullptr));
}

TEST_F(MasterUpdatesTest, FailedWritesOfEachStepAreReportedAndLeaveTheStoredRecords)
{
    AddCm(101, "ALPHA", 500);
    AddParticipant("P1", "ONE", "A", "100");
    // Each case makes the store fail its next write and expects result 1, one entry in boxes and
    // the step's own log text. The cases share the seeded records and run in order, so the
    // participant delete still finds P1 because the failed rewrite before it changed nothing.
    struct Case
    {
        const char* what;
        std::function<int16_t()> run;
        const char* box;
        const char* log;
    } cases[] = {
        {"security delete",
         [&] {
             CMSecurityEntry e = CmLine(101, "ALPHA", 500, "Y");
             return db.UpdateSecurityData(101, &e, 0, &log_);
         },
         "Error in deleting security record in Database", "\nError in Deleting Record. Program Aborted. ALPHA EQ"},
        {"participant add",
         [&] {
             ParKey key(1, "P2");
             ParticipantEntry e = ParLine("P2", "TWO", "A", "N", "100");
             return db.UpdateParticipantData(key.bytes, &e, -2, &log_);
         },
         "Error in Adding Record in  Database", "\nError in Adding Record. Program Aborted.\n \nLast Record Read was P2"},
        {"participant rewrite",
         [&] {
             ParKey key(1, "P1");
             ParticipantEntry e = ParLine("P1", "NEW", "S", "N", "200");
             return db.UpdateParticipantData(key.bytes, &e, 0, &log_);
         },
         "Error in Updating Participant Record", "\nError in Rewriting Record. Program Aborted.Record P1"},
        {"participant delete",
         [&] {
             ParKey key(1, "P1");
             ParticipantEntry e = ParLine("P1", "ONE", "A", "Y", "200");
             return db.UpdateParticipantData(key.bytes, &e, 0, &log_);
         },
         "Error in deleting participant record", "\nError in Deleting Record. Program Aborted. P1"},
    };
    for (const Case& c : cases)
    {
        log_.Clear();
        // Cleared so that each case's count of 1 covers only its own message.
        boxes.clear();
        kz::recordstore::Task::FailWriteAfter(1);
        EXPECT_EQ(c.run(), 1) << c.what;
        kz::recordstore::Task::FailWriteAfter(0);
        EXPECT_EQ(log_.Text(), c.log) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0], c.box) << c.what;
    }
    // After all four failures, the seeded security and participant are unchanged and P2 was never
    // added.
    EXPECT_TRUE(Stored(101));
    ldb_participant_info r{};
    ASSERT_TRUE(StoredParticipant(1, "P1", &r));
    EXPECT_STREQ(r.name, "ONE");
    EXPECT_FALSE(StoredParticipant(1, "P2", nullptr));
}

} // namespace kzt_master_updates_test
