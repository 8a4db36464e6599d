#include "session/CUtility.h"
#include "session/CAppSession.h"

#include <gtest/gtest.h>

namespace kzt_utility_test {

namespace {

// The families meet in one object: the operations are reached through CUtility itself.
TEST(Utility, FamiliesAreReachedThroughTheOneObject)
{
    CUtility util;
    unsigned char field[2] = {0x3A, 0x98};
    util.SwapBytes(field, 2);
    EXPECT_EQ(field[0], 0x98);
    EXPECT_EQ(util.GetInvitationCredit(0), 0);
    char date[16] = {};
    util.FormatHostDate(631152000u, date);
    EXPECT_STREQ(date, "01JAN2000");
}

} // namespace

namespace {

TEST(Utility, SessionHoldsTheUtilityObject)
{
    gApp.m_Utility.SetInvitationCredit(1, 3);
    EXPECT_EQ(gApp.m_Utility.GetInvitationCredit(1), 3);
    gApp.m_Utility.SetInvitationCredit(1, 0);
}

} // namespace

} // namespace kzt_utility_test
