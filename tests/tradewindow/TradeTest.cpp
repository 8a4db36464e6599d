/*
 * Drives CTradeZORA against TradeFixture's scripted database and recording poster. It loads a
 * trade from the database or asks the host for it, checks a modification or cancellation, posts
 * it, and takes the host's replies. Errors are read back through GetErrorText as a message code
 * and a field index, -1 for both when there is none. Replies are built by hand, with the code at
 * bytes 8-9 and the length at 36-37, so HandleReply is fed without any host.
 */
#include "TradeFixture.h"

#include "core/ByteWriter.h"

#include <cstring>
#include <string>

using namespace kztest;

namespace {

// Returns 0 for a message too short to hold the code at bytes 8 and 9.
int PostedCode(const std::vector<u8>& m)
{
    i16 code = 0;
    if (m.size() >= 10)
        std::memcpy(&code, m.data() + 8, 2);
    return code;
}

// Builds a zeroed reply of `size` bytes with `code` at offset 8 and `size` itself as the length at
// offset 36, so size must be at least 38 and fit an i16.
std::vector<u8> Reply(i16 code, std::size_t size)
{
    std::vector<u8> m(size, 0);
    std::memcpy(m.data() + 8, &code, 2);
    const i16 length = static_cast<i16>(size);
    std::memcpy(m.data() + 36, &length, 2);
    return m;
}

} // namespace

TEST_F(TradeFixture, AFreshTradeHasNoError)
{
    std::string text = "x";
    int field = 0;
    // -1 stands for no error, and the text is cleared even though it held "x".
    EXPECT_EQ(trade.GetErrorText(text, &field), -1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(field, -1);
}

TEST_F(TradeFixture, TradeNumberZeroAsksNeitherDatabaseNorHost)
{
    ORDER_RECORD r{};
    // Zero is refused before any look-up: tradeReads stays 0 and nothing is posted.
    EXPECT_EQ(trade.LoadTrade(0, &r), 0);
    std::string text;
    int field = 0;
    EXPECT_EQ(trade.GetErrorText(text, &field), 65051);
    EXPECT_EQ(text, "Invalid trade number.");
    EXPECT_EQ(field, 93);
    EXPECT_EQ(db.tradeReads, 0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(TradeFixture, AStoredTradeFillsTheRecord)
{
    const ORDER_RECORD r = Loaded(1);
    EXPECT_EQ(+r.nSide, 1);
    EXPECT_STREQ(r.szInstrument, "EQUITY");
    EXPECT_STREQ(r.szSymbol, "IDZO");
    EXPECT_STREQ(r.szSeries, "SL");
    EXPECT_STREQ(r.szQuantity, "100");
    EXPECT_STREQ(r.szPrice, "12.50");
    EXPECT_STREQ(r.szFirstBrokerId, "BRK01");
    EXPECT_STREQ(r.szSecondBrokerId, "BRK02");
    EXPECT_STREQ(r.szFirstParticipant, "P1");
    EXPECT_STREQ(r.szSecondParticipant, ""); // not the member's leg
    EXPECT_STREQ(r.szUserId, "4711");
    EXPECT_EQ(+r.lTradeRef, 900u);
    // The loaded record is kept byte for byte as the original that later checks compare against.
    EXPECT_EQ(std::memcmp(&r, &trade.OrigRecord(), sizeof r), 0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(TradeFixture, ALendTradeAndATradeOnBothLegs)
{
    // On a lend trade the roles swap: the counter party becomes first broker, the member second,
    // and only the lend participant shows.
    db.trade.side = 2;
    ORDER_RECORD lend = Loaded(1);
    EXPECT_EQ(+lend.nSide, 2);
    EXPECT_STREQ(lend.szFirstBrokerId, "BRK02");
    EXPECT_STREQ(lend.szSecondBrokerId, "BRK01");
    EXPECT_STREQ(lend.szFirstParticipant, "");
    EXPECT_STREQ(lend.szSecondParticipant, "PL");

    // Status 3 from the database marks both legs as the member's, so both brokers read BRK01 and
    // both participants show, with nSide 3.
    db.bothLegs = true;
    CTradeZORA other;
    ORDER_RECORD both{};
    ASSERT_EQ(other.LoadTrade(900, &both), 1);
    EXPECT_EQ(+both.nSide, 3);
    EXPECT_STREQ(both.szFirstBrokerId, "BRK01");
    EXPECT_STREQ(both.szSecondBrokerId, "BRK01");
    EXPECT_STREQ(both.szFirstParticipant, "P1");
    EXPECT_STREQ(both.szSecondParticipant, "PL");
}

TEST_F(TradeFixture, ACancelledTradeIsRefused)
{
    // The test names state 13 a cancelled trade; the load fails with 61770 on field 91.
    db.trade.state = 13;
    ORDER_RECORD r{};
    EXPECT_EQ(trade.LoadTrade(900, &r), 0);
    std::string text;
    int field = 0;
    EXPECT_EQ(trade.GetErrorText(text, &field), 61770);
    EXPECT_EQ(field, 91);
}

// Where the trade comes from when the database does not hold it (or may not be trusted).
TEST_F(TradeFixture, TradesNotInTheDatabase)
{
    // Each case sets whether the database serves a trade and with which number, the user type, and
    // the post outcome. It also gives the expected error and field, and whether a 52-byte request
    // with code 1700 is posted.
    struct Case {
        const char* name;
        bool stored;
        u32 storedNumber;
        i16 userType;
        int postResult;
        int error;
        int field;
        bool requested;
    };
    // A dealer (type 0) gets no host request for a missing trade, while type 3 asks the host, and
    // a failed post turns 61686 into 61722 on field 90. A stored trade with another number (950),
    // or a one-leg trade for types 4 and 5, is not taken, and the host is asked.
    const Case cases[] = {
        {"dealer, not stored", false, 900, 0, 1, 65051, 89, false},
        {"inquiry user, not stored", false, 900, 3, 1, 61686, 69, true},
        {"inquiry user, post fails", false, 900, 3, 0, 61722, 90, true},
        {"next trade given by the database", true, 950, 0, 1, 61686, 69, true},
        {"branch manager, one leg", true, 900, 5, 1, 61686, 69, true},
        {"corporate manager, one leg", true, 900, 4, 1, 61686, 69, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        db.hasTrade = c.stored;
        db.trade.trade_no = static_cast<int32_t>(c.storedNumber);
        gApp.m_MarketSession[1].m_nUserType = c.userType;
        postResult = c.postResult;
        // A fresh trade object per case, and posted was cleared above, so each case starts from
        // nothing.
        CTradeZORA t;
        ORDER_RECORD r{};
        EXPECT_EQ(t.LoadTrade(900, &r), 0);
        std::string text;
        int field = 0;
        EXPECT_EQ(t.GetErrorText(text, &field), c.error);
        EXPECT_EQ(field, c.field);
        ASSERT_EQ(posted.size(), c.requested ? 1u : 0u);
        if (c.requested) {
            EXPECT_EQ(PostedCode(posted[0]), 1700);
            EXPECT_EQ(posted[0].size(), 52u);
        }
    }
}

// Types 4 and 5 take a trade on both legs from the database without posting.
TEST_F(TradeFixture, AManagerLoadsATradeOnBothLegsFromTheDatabase)
{
    db.bothLegs = true;
    gApp.m_MarketSession[1].m_nUserType = 4;
    Loaded(1);
    EXPECT_TRUE(posted.empty());
}

// Modification checks: the quantity (down only, whole lots) or the participant of an own leg.
TEST_F(TradeFixture, ModificationChecks)
{
    struct Case {
        const char* quantity;
        const char* borrowParticipant;
        int result;
        int error;
        int field;
    };
    // An unchanged quantity and participant give 61768 on field 84, with trailing blanks included.
    // Changing both gives 61769 on 85, and 110 raises the quantity (61771). 0 and 15 are not whole
    // lots of 10 (10040), and an empty or non-digit quantity gives 10038. The member's own id
    // passes as participant, PX is not found (10007) and P9 with status 'S' is refused (10008).
    const Case cases[] = {
        {"100", "", 0, 61768, 84},
        {"100", "P1", 0, 61768, 84},
        {"100", "P1  ", 0, 61768, 84},   // trailing blanks are no change
        {"50", "P2", 0, 61769, 85},
        {"110", "", 0, 61771, 97},
        {"0", "", 0, 10040, 94},
        {"15", "", 0, 10040, 94},
        {"", "", 0, 10038, 8},
        {"5a", "", 0, 10038, 8},
        {"50", "", 1, -1, -1},
        {"100", "P2", 1, -1, -1},
        {"100", "PX", 0, 10007, 80},
        {"100", "P9", 0, 10008, 82},
        {"100", "BRK01", 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " / " + c.borrowParticipant);
        CTradeZORA t;
        ORDER_RECORD r{};
        r.nMode = 1;
        ASSERT_EQ(t.LoadTrade(900, &r), 1);
        // Only quantity and borrow participant are overwritten; everything else stays as loaded.
        Put(r.szQuantity, c.quantity);
        Put(r.szFirstParticipant, c.borrowParticipant);
        EXPECT_EQ(t.Validate(r), c.result);
        std::string text;
        int field = 0;
        EXPECT_EQ(t.GetErrorText(text, &field), c.error);
        EXPECT_EQ(field, c.field);
    }
}

TEST_F(TradeFixture, AQuantityFillingItsWholeFieldIsRefused)
{
    ORDER_RECORD r = Loaded(1);
    std::memcpy(r.szQuantity, "1234567890", sizeof r.szQuantity); // no terminator left
    // A quantity with no terminator is refused as not a number (10038 on field 8).
    EXPECT_EQ(trade.Validate(r), 0);
    std::string text;
    int field = 0;
    EXPECT_EQ(trade.GetErrorText(text, &field), 10038);
    EXPECT_EQ(field, 8);
}

TEST_F(TradeFixture, OwnMemberIdNeedsNoLookUpAndAnUnknownSecurityIsRefused)
{
    ORDER_RECORD r = Loaded(1);
    Put(r.szFirstParticipant, "BRK01");
    // The member's own id passes with no participant read at all.
    EXPECT_EQ(trade.Validate(r), 1);
    EXPECT_EQ(db.participantReads, 0);
    // The security key is built with strike and qualifier -1 and option type "XX".
    EXPECT_EQ(+db.lastSecurityKey.strike_price, -1);
    EXPECT_EQ(+db.lastSecurityKey.contract_qualifier, -1);
    EXPECT_STREQ(db.lastSecurityKey.option_type, "XX");

    db.hasSecurity = false;
    // An unknown security gives 10025 on field 2.
    EXPECT_EQ(trade.Validate(r), 0);
    std::string text;
    int field = 0;
    EXPECT_EQ(trade.GetErrorText(text, &field), 10025);
    EXPECT_EQ(field, 2);
}

TEST_F(TradeFixture, AQuantityAboveTheIssuedCapitalAndASecurityWithoutLot)
{
    // An amount of 40 is below the asked 50, so the check gives 10041 on field 96.
    db.security.amount = 40;
    ORDER_RECORD r = Loaded(1);
    Put(r.szQuantity, "50");
    EXPECT_EQ(trade.Validate(r), 0);
    std::string text;
    int field = 0;
    EXPECT_EQ(trade.GetErrorText(text, &field), 10041);
    EXPECT_EQ(field, 96);

    // No regular lot: single units, not a division by zero.
    db.security.amount = 1.0e6;
    db.security.regular_lot = 0;
    Put(r.szQuantity, "7");
    EXPECT_EQ(trade.Validate(r), 1);
}

TEST_F(TradeFixture, LendParticipantChecksOnTheLendLeg)
{
    db.trade.side = 2;
    ORDER_RECORD r = Loaded(1);
    // On a lend trade the second participant is checked instead. An unknown one gives field 81,
    // and changing it together with the quantity gives 61769 on field 86, where the borrow leg
    // uses fields 80 and 85.
    Put(r.szSecondParticipant, "PX");
    EXPECT_EQ(trade.Validate(r), 0);
    std::string text;
    int field = 0;
    EXPECT_EQ(trade.GetErrorText(text, &field), 10007);
    EXPECT_EQ(field, 81);
    Put(r.szSecondParticipant, "P2");
    Put(r.szQuantity, "50");
    EXPECT_EQ(trade.Validate(r), 0);
    EXPECT_EQ(trade.GetErrorText(text, &field), 61769);
    EXPECT_EQ(field, 86);
}

TEST_F(TradeFixture, SendingGoesThroughTheHelperOnlyAfterAPassedCheck)
{
    ORDER_RECORD r = Loaded(1);
    EXPECT_EQ(trade.Validate(r), 0); // nothing changed
    // SendTrade posts nothing while the last Validate failed.
    EXPECT_EQ(trade.SendTrade(), 0);
    EXPECT_TRUE(posted.empty());

    Put(r.szQuantity, "50");
    ASSERT_EQ(trade.Validate(r), 1);
    EXPECT_EQ(trade.SendTrade(), 1);
    ASSERT_EQ(posted.size(), 1u);
    // 5445 requests a modification; 5440 below requests a cancellation.
    EXPECT_EQ(PostedCode(posted[0]), 5445);

    r.nMode = 2;
    ASSERT_EQ(trade.Validate(r), 1);
    postResult = 0;
    // The request is still recorded, and only the return value reports the failure.
    EXPECT_EQ(trade.SendTrade(), 0); // the failure reaches the caller
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(PostedCode(posted[1]), 5440);
}

TEST_F(TradeFixture, DetailsFromTheHostAreTakenOnlyForTheTradeAsked)
{
    db.hasTrade = false;
    gApp.m_MarketSession[1].m_nUserType = 3;
    ORDER_RECORD r{};
    r.nMode = 1;
    // The load only sends the request, so it returns 0 until a reply comes.
    ASSERT_EQ(trade.LoadTrade(900, &r), 0);

    auto reply = Reply(1701, kTradeMsgSize);
    hostmsg::ByteWriter w(reply.data(), reply.size());
    // Bytes 54, 58 and 62 carry the trade number, quantity and price.
    w.U32(54, 899).U32(58, 100).U32(62, 1250);
    ORDER_RECORD got{};
    got.nMode = 1;
    int code = 0;
    std::string text;
    // A reply for 899 while 900 was asked is dropped: result 0, no text, and the original record
    // stays unset.
    EXPECT_EQ(trade.HandleReply(OTHostMessage{reply.data(), reply.size()}, &got, &code, text), 0);
    EXPECT_EQ(code, 1701);
    EXPECT_EQ(text, "");
    EXPECT_EQ(+trade.OrigRecord().lTradeRef, 0u);

    w.U32(54, 900);
    ORDER_RECORD mine{};
    mine.nMode = 1;
    // The same reply carrying 900 is taken as the original record.
    EXPECT_EQ(trade.HandleReply(OTHostMessage{reply.data(), reply.size()}, &mine, &code, text), 1);
    EXPECT_EQ(+trade.OrigRecord().lTradeRef, 900u);
    EXPECT_STREQ(trade.OrigRecord().szQuantity, "100");
}

TEST_F(TradeFixture, AnAcknowledgmentGivesItsLine)
{
    // An acknowledgment needs no earlier load; its line is built from the trade number at offset
    // 54 and replaces the old text.
    auto reply = Reply(5446, kTradeMsgSize);
    hostmsg::ByteWriter(reply.data(), reply.size()).U32(54, 900);
    ORDER_RECORD r{};
    int code = 0;
    std::string text = "old";
    EXPECT_EQ(trade.HandleReply(OTHostMessage{reply.data(), reply.size()}, &r, &code, text), 1);
    EXPECT_EQ(code, 5446);
    EXPECT_EQ(text, "Trade Number  900  requested.");
}
