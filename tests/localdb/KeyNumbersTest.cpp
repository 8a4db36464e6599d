// Key numbers of the individual database's interest-dividend and CM market records, and the
// files written while those keys had other numbers.
#include "LdbFixture.h"
#include "localdb/LdbSchemas.h"

#include <filesystem>

namespace kzt_key_numbers_test {

namespace
{
using kz::recordstore::Schema;
using kz::recordstore::Task;

// The individual schema as files were written before the two keys took their numbers.
Schema OldIndividualSchema()
{
    Schema s = ldb::IndividualSchema();
    for (auto& r : s.records)
    {
        if (r.type == ldb::LDB_INT_DIV || r.type == ldb::LDB_CM_MARKET_INFO)
        {
            r.keys.resize(1);
            r.keys[0].field = r.type == ldb::LDB_INT_DIV ? 3004 : 17003;
        }
    }
    return s;
}

class KeyNumbersTest : public LdbTest
{
protected:
    // Replaces the CM individual database with one written the old way, holding one row each.
    void WriteOldFile()
    {
        ASSERT_EQ(db.CloseDatabase(0), 0);
        const std::string path = folder + "/User101/User101.db";
        std::filesystem::remove(path);
        const Schema old = OldIndividualSchema();
        Task t;
        ASSERT_EQ(t.Open(path, &old), 0);
        const ldb_int_div_info div{41, 7, 8};
        ASSERT_EQ(t.FillNew(ldb::LDB_INT_DIV, &div), 0);
        ldb_cm_market_info cm{};
        cm.token = 42;
        cm.data[0] = 9;
        ASSERT_EQ(t.FillNew(ldb::LDB_CM_MARKET_INFO, &cm), 0);
        ASSERT_EQ(t.Close(), 0);
        ASSERT_EQ(OpenIdv(0), 0);
    }
};
} // namespace

TEST(KeyNumbers, TheRecordsAreFoundByTheirOwnKeyNumbers)
{
    const Schema& s = ldb::IndividualSchema();
    const kz::recordstore::KeyDef* key = nullptr;
    ASSERT_NE(s.recordOfKey(3003, &key), nullptr);
    EXPECT_EQ(s.recordOfKey(3003, &key)->type, ldb::LDB_INT_DIV);
    ASSERT_NE(s.recordOfKey(17008, &key), nullptr);
    EXPECT_EQ(s.recordOfKey(17008, &key)->type, ldb::LDB_CM_MARKET_INFO);
}

TEST_F(KeyNumbersTest, AFileWrittenWithTheOldNumbersIsReadAndWritten)
{
    WriteOldFile();
    ldb_int_div_info image{};
    ASSERT_EQ(db.GetDivIrate(41, &image, 0), 0);
    EXPECT_EQ(image.first_value, 7);
    EXPECT_EQ(image.second_value, 8);
    // A rewrite and a new row both go in.
    EXPECT_EQ(db.StoreInterestDividendInLDB(41, 70, 80, 0), 0);
    EXPECT_EQ(db.StoreInterestDividendInLDB(43, 1, 2, 0), 0);
    ASSERT_EQ(db.GetDivIrate(41, &image, 0), 0);
    EXPECT_EQ(image.second_value, 80);
    ASSERT_EQ(db.GetDivIrate(43, &image, 0), 0);
    EXPECT_EQ(image.first_value, 1);

    ldb_cm_market_info cm{};
    ASSERT_EQ(db.ReadCMMktInfoByToken(42, &cm, 0), 0);
    EXPECT_EQ(cm.data[0], 9);
    ldb_cm_market_info more{};
    more.token = 44;
    EXPECT_EQ(db.AddCMMktInfoRecord(&more, 0), 0);
    EXPECT_EQ(db.ReadCMMktInfoByToken(44, &cm, 0), 0);

    // The file reopens as it is now.
    ASSERT_EQ(db.CloseDatabase(0), 0);
    ASSERT_EQ(OpenIdv(0), 0);
    EXPECT_EQ(db.GetDivIrate(43, &image, 0), 0);
}

} // namespace kzt_key_numbers_test
