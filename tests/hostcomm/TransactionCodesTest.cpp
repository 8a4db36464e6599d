/*
 * Checks the transaction code table and its lookups. The whole table must hold 284 entries in
 * strictly rising code order, each name beginning with "TC_". Sample codes must be found by number
 * and by name, with their direction and market. Unused numbers and names must not be found. The
 * direction-and-market test must pass only the right combinations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "hostcomm/TransactionCodes.h"

namespace kzt_transaction_codes_test {

namespace {

// With codes in strictly rising order, no code appears twice; the set catches names that appear
// twice.
TEST(TransactionCodes, TableIsCompleteSortedAndUnique)
{
    const auto all = AllTransactionCodes();
    EXPECT_EQ(all.size(), 284u);
    std::set<std::string> names;
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_GE(all[i].code, 1000);
        EXPECT_LE(all[i].code, 18724);
        EXPECT_EQ(std::strncmp(all[i].name, "TC_", 3), 0) << all[i].name;
        EXPECT_TRUE(names.insert(all[i].name).second) << all[i].name;
        if (i > 0) {
            EXPECT_LT(all[i - 1].code, all[i].code);
        }
    }
}

struct CodeCase
{
    int16_t code;
    const char* name;
    TcDirection direction;
    TcMarket market;
};

class CodeLookupTest : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(CodeLookupTest, ByCodeAndByName)
{
    const CodeCase c = GetParam();
    const TransactionCodeInfo* e = FindTransactionCode(c.code);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, c.name);
    EXPECT_EQ(e->direction, c.direction);
    EXPECT_EQ(e->market, c.market);
    // Looking up by name must return the same table entry as looking up by code, not merely an
    // equal one.
    EXPECT_EQ(FindTransactionCodeByName(c.name), e);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeLookupTest,
    ::testing::Values(CodeCase{1000, "TC_MARKET_INQUIRY_REQUEST", TcDirection::Request, TcMarket::Both},
                      CodeCase{1010, "TC_MBO_INQUIRY_REQUEST", TcDirection::Request, TcMarket::CM},
                      CodeCase{1040, "TC_OUTSTANDING_ORDERS_REQUEST", TcDirection::Request, TcMarket::ZORA},
                      CodeCase{1833, "TC_REPORT_1833", TcDirection::Broadcast, TcMarket::ZORA},
                      CodeCase{2301, "TC_SIGN_ON_RESPONSE", TcDirection::Response, TcMarket::Both},
                      CodeCase{5483, "TC_UNLOCK_USER_APPROVED", TcDirection::Response, TcMarket::ZORA},
                      CodeCase{6585, "TC_LOGON_FLAGS", TcDirection::Response, TcMarket::Both},
                      CodeCase{7208, "TC_BCAST_ONLY_MBP", TcDirection::Broadcast, TcMarket::Both},
                      CodeCase{15000, "TC_INVITATION", TcDirection::Response, TcMarket::Both},
                      CodeCase{18130, "TC_LOGON_18130", TcDirection::Response, TcMarket::CM},
                      CodeCase{18724, "TC_MESSAGE_18724", TcDirection::Response, TcMarket::Both}));

TEST(TransactionCodes, CodesNotInUseAreNotFound)
{
    // 0, 999, 18725 and -1 fall outside the table's range, while 1002 and 7001 sit inside it
    // between codes that are in use.
    for (int16_t code : {int16_t(0), int16_t(999), int16_t(1002), int16_t(7001), int16_t(18725), int16_t(-1)})
        EXPECT_EQ(FindTransactionCode(code), nullptr) << code;
    EXPECT_EQ(FindTransactionCodeByName("TC_NOTHING"), nullptr);
    // A null name yields null rather than a failed lookup.
    EXPECT_EQ(FindTransactionCodeByName(nullptr), nullptr);
}

TEST(TransactionCodes, DirectionAndMarketGate)
{
    // The third argument picks a market by number. The CM-only code passes for 0 and fails for 1.
    // The code for both markets, TC_INVITATION, passes for 1 and fails for 2, and it also fails
    // when asked for the wrong direction.
    EXPECT_TRUE(IsTransactionCodeFor(TC_MBO_INQUIRY_REQUEST, TcDirection::Request, 0));
    EXPECT_FALSE(IsTransactionCodeFor(TC_MBO_INQUIRY_REQUEST, TcDirection::Request, 1));
    EXPECT_TRUE(IsTransactionCodeFor(TC_RESET_PASSWORD_REQUEST, TcDirection::Request, 1));
    EXPECT_FALSE(IsTransactionCodeFor(TC_RESET_PASSWORD_REQUEST, TcDirection::Request, 0));
    EXPECT_TRUE(IsTransactionCodeFor(TC_INVITATION, TcDirection::Response, 1));
    EXPECT_FALSE(IsTransactionCodeFor(TC_INVITATION, TcDirection::Broadcast, 1));
    EXPECT_FALSE(IsTransactionCodeFor(TC_INVITATION, TcDirection::Response, 2));
}

} // namespace

} // namespace kzt_transaction_codes_test
