/*
 * Feeds hand-built host replies to HandleWindowReply and checks its result, the code and text it
 * reports, and the ORDER_RECORD fields it fills; the record's nMode and nOrderKind decide how a
 * reply is read. Reply lays out the common header, and PutError adds the host's error text. A
 * second fixture routes every host request through a recording poster and gives market session 1
 * an identity. It then checks what the installed helper posts and returns while posting succeeds
 * or fails.
 */
#include "OrderRequestFixture.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "ordertrade/COTHostHelperZORA.h"
#include "ordertrade/OrderTradeHooks.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"

#include <vector>

using kztest::SetText;

namespace {

// Zero-filled reply of the given size, with the code at offset 8, the error code at 10 and the
// size itself at 36.
std::vector<u8> Reply(i16 code, std::size_t size, i16 error = 0)
{
    std::vector<u8> m(size, 0);
    std::memcpy(m.data() + 8, &code, 2);
    std::memcpy(m.data() + 10, &error, 2);
    const i16 length = static_cast<i16>(size);
    std::memcpy(m.data() + 36, &length, 2);
    return m;
}

// Blanks the 128 bytes from offset 50 and puts the text at their start.
void PutError(std::vector<u8>& m, const char* text)
{
    std::memset(m.data() + 50, ' ', 128);
    std::memcpy(m.data() + 50, text, std::strlen(text));
}

OTHostMessage View(const std::vector<u8>& m)
{
    return OTHostMessage{m.data(), m.size()};
}

class WindowReplyFixture : public ::testing::Test {
protected:
    // Defaults that each test changes as needed: mode 5, side 1, order kind 1.
    WindowReplyFixture()
    {
        rec.nMode = 5;
        rec.nSide = 1;
        rec.nOrderKind = 1;
    }
    int Handle(const std::vector<u8>& m) { return helper.HandleWindowReply(View(m), &rec, &code, text); }

    COTHostHelperZORA helper;
    ORDER_RECORD rec{};
    int code = 0;
    std::string text;
};

} // namespace

TEST_F(WindowReplyFixture, OrderAcknowledgmentShowsTheNumber)
{
    // A nonzero order number succeeds with "Order Number  1234567 "; zero fails with the
    // invalid-number text.
    auto m = Reply(2001, kOrderMsgSize);
    hostmsg::ByteWriter(m.data(), m.size()).F64(72, 1234567.0);
    EXPECT_EQ(Handle(m), 1);
    EXPECT_EQ(code, 2001);
    EXPECT_EQ(text, "Order Number  1234567 ");
    hostmsg::ByteWriter(m.data(), m.size()).F64(72, 0.0);
    EXPECT_EQ(Handle(m), 0);
    EXPECT_EQ(text, "Invalid order number received from host.");
}

TEST_F(WindowReplyFixture, AcknowledgmentsWithAnErrorCodeAreFailuresWithTheHostsText)
{
    // Each code fails once the error field is set, and the text stops at its first period, so
    // "…range. Try again" becomes "…range.".
    for (i16 c : {2001, 2071, 5441, 2061}) {
        auto m = Reply(c, kOrderMsgSize, 16388);
        PutError(m, "Order price is out of the day's range. Try again");
        EXPECT_EQ(Handle(m), 0) << c;
        EXPECT_EQ(text, "Order price is out of the day's range.") << c;
    }
}

TEST_F(WindowReplyFixture, ShortRepliesAreRefused)
{
    for (auto [c, size] : {std::pair<i16, std::size_t>{2001, 100}, {1711, 211}, {1701, 111}, {1731, 56},
                           {1741, 60}, {5441, 50}}) {
        // Code 1701 is read in mode 1 and the others in mode 3. Each size is below what its code
        // needs, and each refusal sets some text.
        rec.nMode = c == 1701 ? 1 : 3;
        const auto m = Reply(c, size);
        text.clear();
        EXPECT_EQ(Handle(m), 0) << c;
        EXPECT_FALSE(text.empty()) << c;
    }
}

TEST_F(WindowReplyFixture, UnknownCode)
{
    EXPECT_EQ(Handle(Reply(4242, 60)), 0);
    EXPECT_EQ(text, "Invalid Trans Code 4242 received from Host. Contact Support");
    // Code 5581, with the same empty body, returns 1.
    EXPECT_EQ(Handle(Reply(5581, 60)), 1);
}

// The counts at offsets 54 and 56 are added. 3 + 4 gives "7 orders" and keeps the quick cancel
// pending. 0 + 0 reports none and clears it. -5 + 2 is negative, is reported as an invalid code,
// and also clears it.
TEST_F(WindowReplyFixture, QuickCancelCount)
{
    struct {
        i16 a, b;
        int result;
        const char* text;
        bool pending;
    } cases[] = {{3, 4, 1, "7 orders available to cancel.", true},
                 {0, 0, 0, "You have NO ORDERS TO CANCEL for this request.", false},
                 {-5, 2, 0, "Invalid Trans Code 1731 received from Host. Contact Support", false}};
    for (const auto& c : cases) {
        // Set before every case so that its clearing can be seen.
        g_bQuickCancelPending = 1;
        auto m = Reply(1731, 86);
        hostmsg::ByteWriter(m.data(), m.size()).I16(54, c.a).I16(56, c.b);
        EXPECT_EQ(Handle(m), c.result) << c.a;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(g_bQuickCancelPending != 0, c.pending) << c.a;
    }
    g_bQuickCancelPending = 0;
}

// Order kind 7 reads an auction reply: number 321 at 38, settlement 5 at 54, 90 at 56 shown as
// "01:30", 45 at 58 as "00:45" and 12345 at 60 as "123.45". Side 1 makes the participant 'C'.
TEST_F(WindowReplyFixture, AuctionReplyCompletesTheOrder)
{
    rec.nOrderKind = 7;
    auto m = Reply(1741, 64);
    hostmsg::ByteWriter w(m.data(), m.size());
    w.I16(38, 321).U16(40, 1).U16(54, 5).U16(56, 90).U16(58, 45).I32(60, 12345);
    std::memcpy(m.data() + 42, "IDZO      SL", 12);
    EXPECT_EQ(Handle(m), 1);
    EXPECT_STREQ(rec.szSymbol, "IDZO");
    EXPECT_STREQ(rec.szSeries, "SL");
    EXPECT_STREQ(rec.szAuctionNumber, "321");
    EXPECT_EQ(rec.nSettlementPeriod, 5);
    EXPECT_STREQ(rec.szCompetitorPeriod, "01:30");
    EXPECT_STREQ(rec.szSolicitorPeriod, "00:45");
    EXPECT_EQ(rec.cParticipantType, 'C');
    EXPECT_STREQ(rec.szPrice, "123.45");
    // A zero price reads as MARKET, and side 2 gives participant 'S'.
    w.I32(60, 0);
    rec.nSide = 2;
    Handle(m);
    EXPECT_STREQ(rec.szPrice, "MARKET");
    EXPECT_EQ(rec.cParticipantType, 'S');
}

TEST_F(WindowReplyFixture, AuctionErrorIsAFailureInEveryMode)
{
    rec.nOrderKind = 7;
    // An auction error fails in mode 5 and mode 3 alike and leaves the symbol as it was.
    for (i16 mode : {5, 3}) {
        rec.nMode = mode;
        SetText(rec.szSymbol, "KEEP");
        auto m = Reply(1741, 200, 17000);
        PutError(m, "Auction not found.");
        EXPECT_EQ(Handle(m), 0) << mode;
        EXPECT_EQ(text, "Auction not found.");
        EXPECT_STREQ(rec.szSymbol, "KEEP");
    }
}

TEST_F(WindowReplyFixture, OrderDetailsFillTheStoredOrder)
{
    // Mode 3 reports "ORD MOD", and the repay mark RP at 210 sets side 10. Later, mode 4 with RC
    // at 210 reports "CXL ORDER" with side 9.
    rec.nMode = 3;
    auto m = Reply(1711, kOrderMsgSize);
    hostmsg::ByteWriter w(m.data(), m.size());
    std::memcpy(m.data() + 52, "IDZO      SL", 12);
    w.F64(72, 98765.0).U16(90, 2).U16(92, 2).I32(94, 20).I32(98, 20).I32(102, 300).I32(110, 7).I32(114, 0x7FFFFFFF);
    // Among these, 102 is the quantity 300, 130 the minimum fill 50, 110, 126 and 134 the host
    // references 7, 111 and 222, 140 the branch 44 and 142 the user 815.
    w.I32(118, 0).I32(126, 111).I32(130, 50).I32(134, 222).I16(140, 44).U32(142, 815).U16(188, 1).U16(190, 2);
    const u16 flags = 0x08 | 0x01;
    std::memcpy(m.data() + 138, &flags, 2);
    std::memcpy(m.data() + 80, "AC77      ", 10);
    std::memcpy(m.data() + 151, "my remark            ", 21);
    std::memcpy(m.data() + 176, "PART1       ", 12);
    std::memcpy(m.data() + 210, "RP", 2);
    const u32 ref5 = 0xDEADBEEF;
    std::memcpy(m.data() + 172, &ref5, 4);
    EXPECT_EQ(Handle(m), 1);
    EXPECT_EQ(text, "ORD MOD");
    EXPECT_EQ(rec.nSide, 10); // the repay mark survives
    EXPECT_STREQ(rec.szSymbol, "IDZO");
    EXPECT_STREQ(rec.szQuantity, "300");
    EXPECT_EQ(rec.cPriceType, 'M');
    EXPECT_STREQ(rec.szPrice, "Market");
    EXPECT_EQ(rec.nProCli, 2);
    EXPECT_STREQ(rec.szAccount, "AC77");
    EXPECT_EQ(rec.nValidity, 3);
    EXPECT_EQ(rec.nSpecialTerms, 2);
    EXPECT_STREQ(rec.szMinFillQty, "50");
    EXPECT_STREQ(rec.szDisclosedQty, "20");
    EXPECT_STREQ(rec.szTriggerPrice, "TrgPrice");
    EXPECT_STREQ(rec.szRemarks, "my remark");
    EXPECT_STREQ(rec.szParticipant, "PART1");
    EXPECT_EQ(rec.nOrderKind, 2);
    EXPECT_EQ(rec.dOrderNumber, 98765.0);
    EXPECT_EQ(rec.lHostRef1, 111u);
    EXPECT_EQ(rec.lHostRef2, 222u);
    EXPECT_EQ(rec.lHostRef3, 7u);
    EXPECT_EQ(rec.lHostRef5, 0xDEADBEEFu);
    EXPECT_STREQ(rec.szUserId, "815");
    EXPECT_STREQ(rec.szBranchId, "44");

    // What was fetched goes back out as the same order.
    std::memcpy(m.data() + 210, "RC", 2);
    rec.nMode = 4;
    Handle(m);
    EXPECT_EQ(text, "CXL ORDER");
    EXPECT_EQ(rec.nSide, 9);
}

TEST_F(WindowReplyFixture, TradeDetails)
{
    // Mode 1 reports "Press Confirm to Mod" and mode 2 "Press Confirm Key to Cancel". The 50 at 58
    // fills both quantity and remaining, and 1250 at 62 shows as 12.50.
    rec.nMode = 1;
    auto m = Reply(1701, kTradeMsgSize);
    hostmsg::ByteWriter w(m.data(), m.size());
    std::memcpy(m.data() + 38, "IDZO      SL", 12);
    w.U32(54, 77).U32(58, 50).U32(62, 1250).U16(66, 1).U32(106, 815).U16(110, 3);
    // Two 12-character participants followed by two 5-character broker ids.
    std::memcpy(m.data() + 72, "P1          P2          B1   B2   ", 34);
    EXPECT_EQ(Handle(m), 1);
    EXPECT_EQ(text, "Press Confirm to Mod");
    EXPECT_EQ(rec.lTradeRef, 77u);
    EXPECT_STREQ(rec.szQuantity, "50");
    EXPECT_STREQ(rec.szRemainingQty, "50");
    EXPECT_STREQ(rec.szPrice, "12.50");
    EXPECT_STREQ(rec.szFirstParticipant, "P1");
    EXPECT_STREQ(rec.szSecondBrokerId, "B2");
    EXPECT_EQ(rec.cPriceType, 'N');
    EXPECT_EQ(rec.nTradeFlag, 3);
    rec.nMode = 2;
    Handle(m);
    EXPECT_EQ(text, "Press Confirm Key to Cancel");
}

TEST_F(WindowReplyFixture, TradeAcknowledgment)
{
    kz::MessageBoxRecorder boxes;
    auto m = Reply(5441, kTradeMsgSize);
    hostmsg::ByteWriter(m.data(), m.size()).U32(54, 77);
    EXPECT_EQ(Handle(m), 1);
    EXPECT_EQ(text, "Trade Number  77  requested.");
    // Trade number 0 fails and raises exactly one warning box.
    hostmsg::ByteWriter(m.data(), m.size()).U32(54, 0);
    EXPECT_EQ(Handle(m), 0);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Warning - Invalid Trade Number generated to this trade! Contact Support..");
}

// The poster keeps a copy of every posted buffer and reports success only while postResult is
// nonzero. Market session 1 gets branch 12, user 4711 and broker BRK01. The destructor resets the
// poster, the session and the quick cancel flag.
class HelperPostingFixture : public kztest::OrderRequestFixture {
protected:
    HelperPostingFixture()
    {
        poster.emplace([this](int, const u8* m, std::size_t n) {
            posted.emplace_back(m, m + n);
            return postResult != 0;
        });
        CMarketSession& s = gApp.m_MarketSession[1];
        s.m_nBranchId = 12;
        s.m_lUserId = 4711;
        SetText(s.m_szBrokerId, "BRK01");
    }
    ~HelperPostingFixture() override
    {
        poster.reset();
        gApp.m_MarketSession[1].Reset();
        g_bQuickCancelPending = 0;
    }
    std::vector<std::vector<u8>> posted;
    int postResult = 1;
    std::optional<kztest::HostRequestsThrough> poster;
};

TEST_F(HelperPostingFixture, TheInstalledHelperPostsTheRequests)
{
    // After installation, the hook's helper for market 1 is the one GetHostHelperZORA returns.
    InstallOrderTradeHooks();
    COTHostHelper* helper = GetOrderTradeHooks().hostHelper(1);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper, GetHostHelperZORA());
    EXPECT_EQ(helper->SendOrderRequest(NewOrder(), nullptr, nullptr), 1);
    ORDER_RECORD bad = NewOrder();
    // Order kind 8 is refused without posting, so only the first order is in posted.
    bad.nOrderKind = 8;
    EXPECT_EQ(helper->SendOrderRequest(bad, nullptr, nullptr), 0);
    ASSERT_EQ(posted.size(), 1u);
    testhost::orders::OrderRequest o;
    std::string problem;
    ASSERT_TRUE(testhost::orders::DecodeOrderRequest(posted[0].data(), posted[0].size(), o, problem)) << problem;
    // The user id comes from market session 1.
    EXPECT_EQ(o.userId, 4711u);

    // While posting succeeds, these return 'E', 0 and 1. Once postResult is 0, the same calls give
    // 'e' and 3, and a new order gives 0.
    EXPECT_EQ(helper->RequestOrderDetails("55", 3), 'E');
    EXPECT_EQ(helper->SendTradeDetailsRequest(9), 0);
    EXPECT_EQ(helper->SendSecurityInfoRequest("IDZO", 3, 1), 1);
    postResult = 0;
    EXPECT_EQ(helper->RequestOrderDetails("55", 3), 'e');
    EXPECT_EQ(helper->SendTradeDetailsRequest(9), 3);
    EXPECT_EQ(helper->SendOrderRequest(NewOrder(), nullptr, nullptr), 0);
}

TEST_F(HelperPostingFixture, QuickCancelPendingFollowsTheTwoSteps)
{
    COTHostHelper* helper = GetHostHelperZORA();
    ORDER_RECORD c{};
    SetText(c.szSymbol, "SYMBOL");
    SetText(c.szSeries, "SE");
    c.nProCli = 4;
    c.nSide = 3;
    c.nOrderKind = 8;
    EXPECT_FALSE(helper->IsQuickCancelPending());
    // The inquiry sets the pending flag and the request clears it; the second posted message
    // carries code 2060 at offset 8.
    helper->SendQuickCancelInquiry(c);
    EXPECT_TRUE(helper->IsQuickCancelPending());
    helper->SendQuickCancelRequest(c);
    EXPECT_FALSE(helper->IsQuickCancelPending());
    ASSERT_EQ(posted.size(), 2u);
    i16 code = 0;
    std::memcpy(&code, posted[1].data() + 8, 2);
    EXPECT_EQ(code, 2060);
}

TEST_F(HelperPostingFixture, TradeModificationRecordsWhatChanged)
{
    COTHostHelper* helper = GetHostHelperZORA();
    ORDER_RECORD t{};
    t.lTradeRef = 99;
    t.lTradeQty = 50;
    SetText(t.szFirstParticipant, "P1");
    SetText(t.szSecondParticipant, "P2");
    ORDER_RECORD n = t;
    // Quantity 50 to 40 and second participant P2 to P3 change, and the first participant does
    // not. The flags kept for trade 99 are 1 | 4, and the request carries 40 at offset 68.
    SetText(n.szQuantity, "40");
    SetText(n.szSecondParticipant, "P3");
    EXPECT_EQ(helper->SendTradeModRequest(n, t), 1);
    EXPECT_EQ(COTHostHelperZORA::GetTradeModRequestFlags(99), 1 | 4);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(hostmsg::ByteReader(posted[0].data(), posted[0].size()).I32(68), 40);
}
