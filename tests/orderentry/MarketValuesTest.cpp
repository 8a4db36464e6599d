// The order values an order is checked against come from the session as the logon left it: the
// debarred-clients flag and, for a market order, the last traded price the local database holds.
#include "orderentry/COrderMarketValues.h"

#include "shell/FrameLogonDb.h"
#include "session/CAppSession.h"
#include "session/CMarketSession.h"

#include <gtest/gtest.h>

namespace kztest {
namespace {

class PricedDb : public NotFoundDB {
public:
    int16_t GetMarketInfo(int32_t token, ldb_market_info* out) override
    {
        if (token != 150001)
            return -2;
        *out = {};
        out->token = token;
        out->last_traded_price = lastTraded;
        return 0;
    }
    int32_t lastTraded = 10050;
};

class MarketValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
    }
    void TearDown() override
    {
        SetKovaPlusDB(m_old);
        gApp.m_bDebarredClientsPresent = 0;
    }
    PricedDb db;
    CKovaPlusDB* m_old = nullptr;
};

TEST_F(MarketValuesTest, TheDebarredFlagFollowsTheLogon)
{
    gApp.m_bDebarredClientsPresent = 0;
    EXPECT_FALSE(COrderMarketValues::FromSession(gApp.m_MarketSession[1]).bDebarredClientsExist);
    gApp.m_bDebarredClientsPresent = 1;
    EXPECT_TRUE(COrderMarketValues::FromSession(gApp.m_MarketSession[1]).bDebarredClientsExist);
}

// The market's AON/MF switch comes from the session as the system information left it; a session
// that holds none (0 after a reset) leaves the switch open, as before any logon.
TEST_F(MarketValuesTest, TheAonMfSwitchFollowsTheSystemInformation)
{
    CMarketSession& s = gApp.m_MarketSession[1];
    const char saved = s.m_chInfoCode;
    const struct {
        char session;
        char values;
    } cases[] = {{'0', '0'}, {'1', '1'}, {'2', '2'}, {'3', '3'}, {0, '3'} /* after a log-off */, {'7', '3'}};
    for (const auto& c : cases) {
        s.m_chInfoCode = c.session;
        EXPECT_EQ(COrderMarketValues::FromSession(s).cAonMfAllowed, c.values) << int(c.session);
    }
    s.m_chInfoCode = saved;
}

TEST_F(MarketValuesTest, AMarketOrderIsJudgedAtTheLastTradedPriceOfItsSecurity)
{
    const COrderMarketValues v = COrderMarketValues::FromSession(gApp.m_MarketSession[1]);
    ASSERT_TRUE(v.referencePrice);
    i32 price = 0;
    EXPECT_TRUE(v.referencePrice(150001, price));
    EXPECT_EQ(price, 10050);
    EXPECT_FALSE(v.referencePrice(150002, price)) << "a security without market information";
    db.lastTraded = 0;
    EXPECT_FALSE(v.referencePrice(150001, price)) << "no trade yet: no price to judge at";
}

} // namespace
} // namespace kztest
