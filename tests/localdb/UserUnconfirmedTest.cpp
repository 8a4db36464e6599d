// User record and password digest; unconfirmed orders and the order counter.
#include "LdbFixture.h"

namespace kzt_user_unconfirmed_test {

TEST_F(LdbTest, OrderCounterAndUnconfirmedRows)
{
    int32_t n = 5;
    EXPECT_EQ(db.GetUniqueSeqNo(&n, 0), -2);
    EXPECT_EQ(n, 5);
    std::vector<ldb_unconford_info> rows;
    EXPECT_EQ(db.GetAllUnconfirmedOrdersFromLDB(rows, 0), -2);

    ASSERT_EQ(db.StoreUniqueSeqNo(42, 0), 0);
    EXPECT_EQ(db.GetUniqueSeqNo(&n, 0), 0);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(db.GetAllUnconfirmedOrdersFromLDB(rows, 0), 0);
    EXPECT_TRUE(rows.empty());

    // Rows are stored as -7, -3 and 7, in that order.
    for (int32_t seq : {-7, -3, 7})
    {
        ldb_unconford_info r{};
        r.seq = seq;
        ASSERT_EQ(db.UpdateLDBUnconfOrder(r, 0), 0);
    }
    // The last generated number is expected to be -7, which is neither the largest nor the last
    // one stored.
    EXPECT_EQ(db.GetLastGeneratedSequenceNumber(&n, 0), 0);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(db.DeleteUnconformedOrder(7, 0), 0); // removes the row holding -7 only
    // A second delete of the same number finds no row and answers -2.
    EXPECT_EQ(db.DeleteUnconformedOrder(7, 0), -2);
    EXPECT_EQ(db.GetAllUnconfirmedOrdersFromLDB(rows, 0), 0);
    ASSERT_EQ(rows.size(), 2u);
    // The two remaining rows come back as -3, then 7.
    EXPECT_EQ(rows[0].seq, -3);
    EXPECT_EQ(rows[1].seq, 7);
}

TEST_F(LdbTest, PasswordIsKeptOnlyAsASaltedDigest)
{
    USER_RECORD image{};
    image.status = 'Q';
    // With no user record yet, GetUserInfo answers -2.
    EXPECT_EQ(db.GetUserInfo(&image, 1), -2);
    ASSERT_EQ(db.AddPWDToLDB("longer than eight", 1), 0);
    ASSERT_EQ(db.WriteUserRecord(77, 1), 0);
    EXPECT_EQ(db.GetUserInfo(&image, 1), 0);
    EXPECT_EQ(image.day_value, 77);
    EXPECT_EQ(image.status, 'Q'); // only the day value is copied

    // The stored row is read through the slot's task directly, so the raw password field can be
    // checked for the plain text.
    auto* t = db.GetDBSlot(1)->task;
    USER_RECORD row{};
    t->RecFirst(ldb::LDB_USER);
    t->RecRead(&row);
    EXPECT_EQ(std::string(row.password, sizeof row.password).find("longer"), std::string::npos);

    EXPECT_EQ(db.CheckPWDInLDB("longer than eight", 1), 0);
    EXPECT_EQ(db.CheckPWDInLDB("longer t", 1), 1); // no silent cut to 8 characters
    std::string stored;
    EXPECT_EQ(db.ReadPWDFromLDB(&stored, 1), 0);
    // rfind from position 0 tests for a prefix: the stored form must start with "md5:".
    EXPECT_EQ(stored.rfind("md5:", 0), 0u);
    EXPECT_EQ(stored.find("longer"), std::string::npos);
}

} // namespace kzt_user_unconfirmed_test
