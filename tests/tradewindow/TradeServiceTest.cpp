// The test host's trade answers, fed with the requests the trade object really posts.
#include "TradeFixture.h"
#include "TradeService.h"

#include "core/ByteReader.h"

#include <cstring>

using namespace kztest;

namespace {

// Wraps a posted message as the test host receives it on market 1. The message code is the 16-bit
// value at bytes 8 and 9, so the message must hold at least 10 bytes.
testhost::ReceivedRequest Received(const std::vector<u8>& message)
{
    testhost::ReceivedRequest r;
    r.market = 1;
    r.message = message;
    std::memcpy(&r.code, message.data() + 8, 2);
    return r;
}

class TradeServiceFixture : public TradeFixture {
protected:
    TradeServiceFixture()
    {
        // With no stored trade and user type 3, LoadTrade has to ask the host, which holds its
        // demo trade under number 900.
        db.hasTrade = false;
        gApp.m_MarketSession[1].m_nUserType = 3;
        testhost::TradeService::Trade t = testhost::TradeService::DemoTrade();
        t.number = 900;
        service.AddTrade(t);
    }
    // Asks the host for trade `number` and hands its answer to the trade object.
    int LoadFromHost(u32 number, ORDER_RECORD& r, std::string& text)
    {
        // Mode 1 loads for a modification.
        r.nMode = 1;
        EXPECT_EQ(trade.LoadTrade(number, &r), 0);
        EXPECT_EQ(posted.size(), 1u);
        if (posted.empty())
            return -1;
        const auto replies = service.OnDetails(Received(posted.back()));
        EXPECT_EQ(replies.size(), 1u);
        if (replies.empty())
            return -1;
        int code = 0;
        const int result = trade.HandleReply(OTHostMessage{replies[0].data(), replies[0].size()}, &r, &code, text);
        EXPECT_EQ(code, 1701);
        return result;
    }
    testhost::TradeService service;
};

} // namespace

TEST_F(TradeServiceFixture, DetailsFromTheHostThenAModificationAcknowledged)
{
    ORDER_RECORD r{};
    std::string text;
    ASSERT_EQ(LoadFromHost(900, r, text), 1);
    EXPECT_STREQ(r.szSymbol, "IDZO");
    EXPECT_STREQ(r.szQuantity, "100");
    EXPECT_STREQ(r.szFirstBrokerId, "BRK01");
    // The trade is on the borrow leg only, so the lend participant stays empty.
    EXPECT_STREQ(r.szSecondParticipant, "");

    r.nSide = 1;
    std::strcpy(r.szQuantity, "40");
    // 40 is a whole number of lots of 10 and below the loaded 100, so the check passes.
    ASSERT_EQ(trade.Validate(r), 1);
    ASSERT_EQ(trade.SendTrade(), 1);
    ASSERT_EQ(posted.size(), 2u);
    const auto acks = service.OnTradeRequest(Received(posted[1]));
    ASSERT_EQ(acks.size(), 1u);
    // The request carries the trade as loaded and the new quantity.
    hostmsg::ByteReader req(posted[1].data(), posted[1].size());
    // Offsets 54 and 58 hold the trade number and the loaded quantity, and offset 68 holds the new
    // quantity.
    EXPECT_EQ(req.U32(54), 900u);
    EXPECT_EQ(req.U32(58), 100u);
    EXPECT_EQ(req.I32(68), 40);
    int code = 0;
    ORDER_RECORD none{};
    EXPECT_EQ(trade.HandleReply(OTHostMessage{acks[0].data(), acks[0].size()}, &none, &code, text), 1);
    // 5446 acknowledges a modification; 5441 in the cancellation test acknowledges a cancellation.
    EXPECT_EQ(code, 5446);
    EXPECT_EQ(text, "Trade Number  900  requested.");
}

TEST_F(TradeServiceFixture, AnUnknownTradeGivesTheHostsText)
{
    ORDER_RECORD r{};
    std::string text;
    // For an unknown number HandleReply returns 0 and passes the host's text through to the
    // caller.
    EXPECT_EQ(LoadFromHost(901, r, text), 0);
    EXPECT_NE(text.find("Trade does not exist."), std::string::npos);
}

TEST_F(TradeServiceFixture, ACancellationIsAcknowledgedWith5441)
{
    ORDER_RECORD r{};
    std::string text;
    ASSERT_EQ(LoadFromHost(900, r, text), 1);
    // Mode 2 is a cancellation, which passes Validate with nothing changed.
    r.nMode = 2;
    ASSERT_EQ(trade.Validate(r), 1);
    ASSERT_EQ(trade.SendTrade(), 1);
    const auto acks = service.OnTradeRequest(Received(posted.back()));
    ASSERT_EQ(acks.size(), 1u);
    int code = 0;
    EXPECT_EQ(trade.HandleReply(OTHostMessage{acks[0].data(), acks[0].size()}, &r, &code, text), 1);
    EXPECT_EQ(code, 5441);
}
