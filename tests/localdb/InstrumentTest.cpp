// Instrument records: look-ups, the two lists, the newest update time.
#include "LdbFixture.h"

namespace kzt_instrument_test {

class InstrTest : public LdbTest
{
protected:
    // Add seeds a row straight through the common task in its own transaction. It locks before
    // filling and frees the lock only after the transaction ends.
    void Add(int16_t id, const char* name, uint32_t time)
    {
        ldb_instrument_info r{};
        r.instrument_id = id;
        r.update_time = time;
        SET_TEXT(r.instrument_name, name);
        SET_TEXT(r.description, "D");
        kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
        ASSERT_EQ(t->TrBegin("seed"), 0);
        ASSERT_EQ(t->RecLock(ldb::LDB_INSTRUMENT, 'w'), 0);
        ASSERT_EQ(t->FillNew(ldb::LDB_INSTRUMENT, &r), 0);
        ASSERT_EQ(t->TrEnd(), 0);
        t->RecFree(ldb::LDB_INSTRUMENT);
    }
};

TEST_F(InstrTest, EmptyTableShowsItsMessageOnlyFromTheFullList)
{
    LdbList<ldb_instrument_info> all;
    EXPECT_EQ(db.GetAllInstruments(all), -2);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(boxes, (std::vector<std::string>{"No instruments in LDB"}));
    // On an empty table the existence check gives -2 and the newest update time is 0.
    EXPECT_EQ(db.InstrumentExists(), -2);
    EXPECT_EQ(db.GetInstrUpdateTime(), 0u);
    LdbList<ldb_instrument_info> names;
    db.ReadMultipleInstrument(names);
    EXPECT_TRUE(names.empty());
    // The name list adds no box of its own, so the one message comes from the full list.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(InstrTest, DuplicateNamesListOnceWithTheFirstId)
{
    Add(51, "ZORINS", 100);
    Add(1, "EQUITY", 300);
    Add(52, "ZORINS", 2147483647u);
    LdbList<ldb_instrument_info> all;
    db.GetAllInstruments(all);
    ASSERT_EQ(all.size(), 3u);
    LdbList<ldb_instrument_info> names;
    db.ReadMultipleInstrument(names);
    // ZORINS lists once, so there are two names in name order. The entry kept carries id 51, the
    // one added first.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0]->instrument_name, "EQUITY");
    EXPECT_STREQ(names[1]->instrument_name, "ZORINS");
    EXPECT_EQ(names[1]->instrument_id, 51);
    ldb_instrument_info r{};
    EXPECT_EQ(db.GetInstrumentInfo("ZORINS", &r), 0);
    EXPECT_EQ(r.instrument_id, 51);
    EXPECT_EQ(db.GetInstrumentInfo(int16_t(52), &r), 0);
    EXPECT_STREQ(r.description, "D");
    // The id is preset so that the failed look-up can be seen to leave the record untouched.
    r.instrument_id = 9;
    EXPECT_EQ(db.GetInstrumentInfo(int16_t(7), &r), -2);
    EXPECT_EQ(r.instrument_id, 9);
    EXPECT_EQ(db.InstrumentExists(), 0);
    // A time of 2147483647 or more is never the answer.
    EXPECT_EQ(db.GetInstrUpdateTime(), 300u);
}

TEST_F(InstrTest, YearFiguresKeepTheirSpareAndCmMarketRecordsAreOnePerToken)
{
    // The fields are token, spare, year high and year low. The second update carries a spare of 0,
    // yet the stored spare stays 99.
    ldb_year_high_low_info y{7, 99, 500, 100};
    ASSERT_EQ(db.UpdateYearHighLowData(7, &y), 0);
    ldb_year_high_low_info change{7, 0, 600, 90};
    ASSERT_EQ(db.UpdateYearHighLowData(7, &change), 0);
    kz::recordstore::Task* t = db.GetDBSlot(-1)->task;
    ASSERT_EQ(t->KeyFind(7004, &y.token), 0);
    ldb_year_high_low_info stored{};
    ASSERT_EQ(t->RecRead(&stored), 0);
    EXPECT_EQ(stored.spare, 99);
    ldb_year_high_low_info out{};
    EXPECT_EQ(db.YearHighLowExistingInLDB(7, &out), 0);
    EXPECT_EQ(out.year_high, 600);
    EXPECT_EQ(out.year_low, 90);
    EXPECT_EQ(db.YearHighLowExistingInLDB(8, &out), -2);

    ldb_cm_market_info a{};
    a.token = 5;
    a.data[0] = 1;
    EXPECT_EQ(db.AddCMMktInfoRecord(&a, 0), 0);
    ldb_cm_market_info b = a;
    b.data[0] = 2;
    // A second record for the same token is refused, and the read below still finds the first
    // one's data.
    EXPECT_NE(db.AddCMMktInfoRecord(&b, 0), 0);
    ldb_cm_market_info read{};
    const int32_t token = 5;
    EXPECT_EQ(db.ReadCMMktInfoByToken(&token, &read, 0), 0);
    EXPECT_EQ(read.data[0], 1);
    const int32_t absent = 6;
    // Presetting the data shows that a failed read leaves the output as it was.
    read.data[0] = 9;
    EXPECT_NE(db.ReadCMMktInfoByToken(&absent, &read, 0), 0);
    EXPECT_EQ(read.data[0], 9);
    EXPECT_NE(db.ReadCMMktInfoByToken(5, &read, 1), 0); // the other market's database has none
}

} // namespace kzt_instrument_test
