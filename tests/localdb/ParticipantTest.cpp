// Participants: look-up by market and id, the latest update time of each market.
#include "LdbFixture.h"

namespace kzt_participant_test {

class ParTest : public LdbTest
{
protected:
    // Seeds one record in a transaction of its own on slot -1's task: it begins, write-locks the
    // participant table, fills, ends, and frees the lock so later look-ups are not blocked. A
    // failed ASSERT leaves only Add, not the test.
    void Add(int32_t market, const char* id, uint32_t time, char status = ' ')
    {
        ldb_participant_info r{};
        SET_TEXT(r.id, id);
        r.market = market;
        r.update_time = time;
        r.status = status;
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(ldb::LDB_PARTICIPANT, 'w'), 0);
        ASSERT_EQ(t->FillNew(ldb::LDB_PARTICIPANT, &r), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        t->RecFree(ldb::LDB_PARTICIPANT);
    }
};

TEST_F(ParTest, EachMarketSeesOnlyItsOwnLatestTime)
{
    // An empty table answers zero for a market.
    EXPECT_EQ(db.GetParUpdateTime(0), 0u);
    Add(0, "P1", 500);
    Add(0, "P2", 700);
    // No lending-market participant yet: never the capital market's time.
    EXPECT_EQ(db.GetParUpdateTime(1), 0u);
    EXPECT_EQ(db.GetParUpdateTime(0), 700u);
    Add(1, "P1", 300);
    EXPECT_EQ(db.GetParUpdateTime(1), 300u);
    EXPECT_EQ(db.GetParUpdateTime(0), 700u);
}

TEST_F(ParTest, LookUpWritesOnlyTheStatus)
{
    Add(1, "P9", 10, 'S');
    // The look-up key is 20 bytes: the market's four bytes in host order, then the id from byte 4,
    // with zeros after it.
    unsigned char key[20] = {};
    const int32_t market = 1;
    std::memcpy(key, &market, 4);
    std::memcpy(key + 4, "P9", 2);
    ldb_participant_info out{};
    // A name set beforehand shows that the look-up leaves every field but the status alone.
    SET_TEXT(out.name, "KEEP");
    EXPECT_EQ(db.GetParticpantInfo(key, &out), 0);
    EXPECT_EQ(out.status, 'S');
    EXPECT_STREQ(out.name, "KEEP");
    const int32_t other = 0;
    std::memcpy(key, &other, 4);
    // The same id under market 0 is not found.
    EXPECT_NE(db.GetParticpantInfo(key, &out), 0);
}

TEST_F(ParTest, AReadFaultIsSaidAndNeverAnsweredAsFoundOrAbsent)
{
    Add(1, "P9", 10, 'S');
    unsigned char key[20] = {};
    const int32_t market = 1;
    std::memcpy(key, &market, 4);
    std::memcpy(key + 4, "P9", 2);
    ldb_participant_info out{};
    std::memcpy(key + 4, "PX", 2);
    EXPECT_EQ(db.GetParticpantInfo(key, &out), -2); // absent: an answer, no box
    EXPECT_TRUE(boxes.empty());
    // With the table gone, the read fails inside the storage rather than finding no row.
    DropTableBehindTheDatabase(folder + "/ComKovaZoraDB/ComKovaZoraDB.db", ldb::LDB_PARTICIPANT);
    std::memcpy(key + 4, "P9", 2);
    const int16_t r = db.GetParticpantInfo(key, &out);
    EXPECT_NE(r, 0);
    EXPECT_NE(r, -1);
    EXPECT_NE(r, -2); // the upload stops on it instead of adding the participant again
    // The fault is reported once, as a message box with this text.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error in reading Participant record in database"}));
}

} // namespace kzt_participant_test
