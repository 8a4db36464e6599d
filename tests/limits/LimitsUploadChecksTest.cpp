// The field checks of the three limits upload files.
#include "limits/LimitsUploadChecks.h"
#include "limits/LimitsWire.h"

#include <gtest/gtest.h>

namespace {

// Splits on every comma with no trimming and no quote handling. "a,,b" gives three fields with an
// empty middle one, a line without commas gives one field, and a trailing comma gives a trailing
// empty field, which the "AB12,7,15,10," case relies on.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        out.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// One input line and the code its check must return, where 0 means the line is accepted.
struct Case
{
    const char* line;
    int result;
};

TEST(LimitsUploadChecks, BranchLines)
{
    // Each case changes one field. The second field as 0, 1000 or 1.5 gives 16054. The third field
    // too large, negative or with three decimals gives 30020. A word in the fourth field gives
    // 30022. The member field (another member, lower case, longer, blank) gives 16041. Three
    // fields give 30022. Spaces, leading zeros and "unlimited" in any case are accepted.
    const Case cases[] = {
        {"AB12,12,Unlimited,25.5", 0},
        {" AB12 , 012 , unlimited , 0", 0},
        {"AB12,0,1,1", 16054},
        {"AB12,1000,1,1", 16054},
        {"AB12,1.5,1,1", 16054},
        {"AB12,12,10000000,1", 30020},
        {"AB12,12,-1,1", 30020},
        {"AB12,12,1.234,1", 30020},
        {"AB12,12,9999999.99,ten", 30022},
        {"AB13,12,1,1", 16041},
        {"ab12,12,1,1", 16041},
        {"AB12XY,12,1,1", 16041},
        {"   ", 16041},
        {"AB12,12,1", 30022},
    };
    for (const Case& c : cases) {
        LIMITS_UPLOAD_RECORD r;
        EXPECT_EQ(LimitsUploadChecks::CheckBranchLine(Split(c.line), "AB12", r), c.result) << c.line;
    }
    LIMITS_UPLOAD_RECORD r;
    // "Unlimited" is stored as -1 and a number is scaled by ten million, so 25.5 becomes
    // 255000000. The member id keeps its terminating zero inside the first five bytes.
    ASSERT_EQ(LimitsUploadChecks::CheckBranchLine(Split("AB12,12,Unlimited,25.5"), "AB12", r), 0);
    EXPECT_EQ(r.nBranchId, 12u);
    EXPECT_EQ(r.dBuyLimit, -1.0);
    EXPECT_EQ(r.dSellLimit, 255000000.0);
    EXPECT_EQ(std::string(r.szMemberId, 5), std::string("AB12\0", 5));
}

TEST(LimitsUploadChecks, UserLines)
{
    // A third field of 0, 100000 or a word gives 16001. A second field of 1000 gives 16054. A word
    // in the fourth field gives 30020. An empty fifth field gives 30022, and a member mismatch
    // gives 16041.
    const Case cases[] = {
        {"AB12,7,15,10,Unlimited", 0},
        {"AB12,7,0,10,10", 16001},
        {"AB12,7,100000,10,10", 16001},
        {"AB12,7,abc,10,10", 16001},
        {"AB12,1000,15,10,10", 16054},
        {"AB12,7,15,x,10", 30020},
        {"AB12,7,15,10,", 30022},
        {"XX,7,15,10,10", 16041},
    };
    for (const Case& c : cases) {
        LIMITS_UPLOAD_RECORD r;
        EXPECT_EQ(LimitsUploadChecks::CheckUserLine(Split(c.line), "AB12", r), c.result) << c.line;
    }
}

TEST(LimitsUploadChecks, OrderLines)
{
    // Quantity and value must both be "Unlimited" or both numbers: a mixed pair fails on whichever
    // is a number. A first field of 2 gives 16054. Seven fields give 33300. A ten-digit or
    // fractional quantity gives 30022, and an eight-digit value gives 30020. "+015" is accepted.
    const Case cases[] = {
        {"1,AB12,15,Unlimited,Unlimited", 0},
        {"1,AB12,15,500,12.5", 0},
        {"1,AB12,15,Unlimited,12.5", 30020},
        {"1,AB12,15,500,Unlimited", 30022},
        {"1,AB12,0,500,12.5", 16001},
        {"2,AB12,15,500,12.5", 16054},
        {"1,AB13,15,500,12.5", 16041},
        {"1,AB12,15,500,12.5,Success,x", 33300},
        {"1,AB12,15,1234567890,12.5", 30022},
        {"1,AB12,15,5.5,12.5", 30022},
        {"1,AB12,15,500,12345678", 30020},
        {"1,AB12,+015,500,1", 0},
    };
    for (const Case& c : cases) {
        ORDER_LIMITS_LINE l;
        EXPECT_EQ(LimitsUploadChecks::CheckOrderLine(Split(c.line), "AB12", l), c.result) << c.line;
    }
    ORDER_LIMITS_LINE l;
    // The value is scaled like the branch limits (12.5 becomes 125000000), while the quantity is
    // kept as written. "Unlimited" in either case becomes -1.
    ASSERT_EQ(LimitsUploadChecks::CheckOrderLine(Split("1,AB12,15,500,12.5"), "AB12", l), 0);
    EXPECT_EQ(l.nCode, 5721);
    EXPECT_EQ(l.dQuantity, 500.0);
    EXPECT_EQ(l.dValue, 125000000.0);
    ASSERT_EQ(LimitsUploadChecks::CheckOrderLine(Split("1,AB12,15,Unlimited,unlimited"), "AB12", l), 0);
    EXPECT_EQ(l.dQuantity, -1.0);
    EXPECT_EQ(l.dValue, -1.0);
}

} // namespace
