// The lending market's message class: its code table, error texts and the lines, database
// updates and slips of its handlers.
#include "platform/TestClocks.h"
#include "ZoraMessageFixture.h"

#include "core/WindowTypes.h"
#include "platform/KzWindow.h"
#include "platform/KzAppLog.h"

namespace kzt_zora_message_class_test {

namespace {

// A helper that records what reached it and can decline a trade line.
class RecordingHelper : public COTHostHelperZORA {
public:
    // Names of the helper methods that were reached, in call order, so a test can check which
    // helper calls a message causes and how many.
    std::vector<std::string> calls;
    // The value HandleTradeConfirmation returns after the base handler has run. With 0, the whole
    // message is neither stored nor shown.
    int tradeResult = 1;

    int HandleOrderConfirmation(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char* line) override
    {
        calls.push_back("confirmation");
        return COTHostHelperZORA::HandleOrderConfirmation(m, r, line);
    }
    int HandleTradeConfirmation(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char* line) override
    {
        calls.push_back("trade");
        // The base handler always runs; only its result is replaced by tradeResult.
        COTHostHelperZORA::HandleTradeConfirmation(m, r, line);
        return tradeResult;
    }
    int HandleAllOrdersCancelled(const OTHostMessage& m, OT_MESSAGE_RECORD* r, char* line) override
    {
        calls.push_back("all cancelled");
        return COTHostHelperZORA::HandleAllOrdersCancelled(m, r, line);
    }
};

// Stands in for a message window: keeps the blocks of lines posted to it.
class LineReceiver : public KzWindow {
public:
    // One WM_MESSAGE_LINE post: the line count from the low word of wParam, the market from the
    // high word, and the text from lParam.
    struct Lines {
        int count;
        int market;
        std::string text;
    };
    std::vector<Lines> lines;

    LineReceiver() { CreateEndpoint(QStringLiteral("zora test line receiver")); }
    ~LineReceiver() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MESSAGE_LINE) {
            // The text behind lParam is copied into a std::string at once. Handled posts return 1,
            // and any other message goes on to the base window procedure.
            lines.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<const char*>(lParam)});
            return 1;
        }
        return KzWindow::WindowProc(message, wParam, lParam);
    }
};

} // namespace

// Besides the count of 80 and market 1, each listed code must find a handler, including 2101 and
// 2104, which the next tests show produce nothing.
TEST_F(ZoraMessageTest, CodeTableHoldsTheLendingMarketsEightyEntries)
{
    EXPECT_EQ(message->GetHandlerCount(), 80);
    EXPECT_EQ(message->GetMarket(), 1);
    for (i16 code : {6583, 6584, 5722, 2101, 2104, 5733, 5439, 5570, 5731, 5720, 5428, 5483, 5484, 5294})
        EXPECT_NE(message->FindHandler(code), nullptr) << code;
    // The class associator points back to the fixture's instance, and the instance uses the global
    // ZORA host helper.
    EXPECT_EQ(CZORAMessage::GetAssociator()->GetMessage(), message.get());
    EXPECT_EQ(message->GetHostHelper(), GetHostHelperZORA());
}

TEST_F(ZoraMessageTest, ErrorTextsAreTheHostsWordForWord)
{
    // Texts are compared exactly, including doubled and trailing spaces and the misspelling,
    // because they must match the host's texts word for word.
    EXPECT_EQ(message->GetErrorTexts().size(), 111u);
    const std::pair<int, const char*> cases[] = {
        {16435, "Participant code for Warehouse Orders cannot be modified to  broker code "},
        {16469, "Index Basket value  greater than Maximum."},
        {16571, "Trade mod-rejected due to Broker Closeout. "},
        {16458, "Invalid Soliciitor Period"},
        {17025, "Account is disabled for trading in the scrip during the Trading Window closure period (TORB PIT Reg). "
                "Please contact the company for more details."},
        {17184, "Order Rejected as user has NO trading rights."},
        {16532, "Branch Buy Order Limit has been exceeded."},
        {16017, "Cambio en el internio. Por favor revise los campos."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(message->GetErrorText(code), text) << code;
}

TEST_F(ZoraMessageTest, UnknownCodeAndCode2101LeaveNothing)
{
    // Code 1234 has no handler; 2101 and 2104 do. All three give disposition 0 and leave no line.
    for (i16 code : {1234, 2101, 2104}) {
        ZMsg m(code, 60);
        EXPECT_EQ(Run(m), 0) << code;
        EXPECT_EQ(record.line_count, 0);
        EXPECT_EQ(Line(0), "");
    }
}

TEST_F(ZoraMessageTest, StopLossLineNamesTheBookAndUpdatesTheOrder)
{
    struct Case {
        u16 book;
        const char* word;
    } cases[] = {{1, "BORROW"}, {2, "LEND"}, {3, ""}};
    for (const Case& c : cases) {
        spy.stopUpdates.clear();
        ZMsg m(2212, 150);
        // The time at offset 92 is 3 * 86400 seconds, three days, and is shown as 04JAN1980, so
        // zero falls on 01JAN1980.
        m.F64(38, 1234567.0).Text(48, "ZB001").U16(68, c.book).U32(92, 86400 * 3).Text(131, "IDZO      ").Text(141, "SL");
        m.U16(144, 1);
        // In these tests Run returns 7 whenever a record with lines is left, and 0 when nothing
        // is.
        EXPECT_EQ(Run(m), 7);
        EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "ORDER 1234567   IDZO SL      04JAN1980  " + c.word +
                               " STOP LOSS TRIGGERED \t");
        EXPECT_STREQ(record.category, "ORD");
        EXPECT_STREQ(record.symbol, "IDZO");
        EXPECT_STREQ(record.series, "SL");
        EXPECT_EQ(record.line_count, 1);
        ASSERT_EQ(spy.stopUpdates.size(), 1u);
        EXPECT_EQ(spy.stopUpdates[0].order_no, 1234567.0);
        EXPECT_EQ(spy.stopUpdates[0].marker, 1);
    }
}

TEST_F(ZoraMessageTest, StopLossUpdateTakesItsFieldsFromTheNotice)
{
    ZMsg m(2212, 150);
    // Quantity 300 at offset 86, a flag word at 90, the modified time 4444 at 114 and book 7 at
    // 144. Flag word 0x1000 gives deleteFlag 1, while 0x0800 in the second notice gives 0.
    m.F64(38, 55.0).U32(86, 300).U16(90, 0x1000).U32(114, 4444).U16(144, 7);
    EXPECT_EQ(Run(m), 7);
    ASSERT_EQ(spy.stopArgs.size(), 1u);
    const auto& a = spy.stopArgs[0];
    EXPECT_EQ(a.market, 1);
    EXPECT_EQ(a.deleteFlag, 1);
    EXPECT_EQ(a.book, 7);
    EXPECT_EQ(a.modified, 4444u);
    EXPECT_EQ(a.quantity, 300);
    // The activity time is the fixture's pinned time of day, 10:20:30, as seconds since midnight:
    // 36000 + 1200 + 30 = 37230.
    EXPECT_EQ(a.activity, u32(10 * 3600 + 20 * 60 + 30));

    ZMsg kept(2212, 150);
    kept.U16(90, 0x0800);
    Run(kept);
    ASSERT_EQ(spy.stopArgs.size(), 2u);
    EXPECT_EQ(spy.stopArgs[1].deleteFlag, 0);
}

TEST_F(ZoraMessageTest, QuantityFreezeConfirmsAnUnconfirmedRequestOnlyForANegativeSequence)
{
    ZMsg pending(2170, 212);
    // The sequence at offset 172 is negative here and positive in the next message. Only the
    // negative one, -5 for order 31, is passed on as a confirmation.
    pending.F64(72, 31.0).U32(172, static_cast<u32>(-5));
    EXPECT_EQ(Run(pending), 7);
    ZMsg positive(2171, 212);
    positive.F64(72, 32.0).U32(172, 5);
    EXPECT_EQ(Run(positive), 7);
    EXPECT_EQ(spy.confirmations, (std::vector<std::pair<int32_t, double>>{{-5, 31.0}}));
    EXPECT_EQ(Line(1), "\t\t     Quantity Freeze  approved by Exchange \t") << Line(1);
}

TEST_F(ZoraMessageTest, OrderConfirmationQueuesOneOrderSlipOnlyWhileOnlinePrintingIsOn)
{
    for (int online : {1, 0}) {
        // The same message runs once with online printing on and once with it off. The lines are
        // the same both times; a slip carrying the message's exact bytes is queued only while
        // printing is on.
        g_bOnlinePrint = online;
        ZMsg m(2073, 212);
        m.Text(52, "IDZO      ").Text(62, "SL").F64(72, 42.0);
        EXPECT_EQ(Run(m), 7);
        EXPECT_EQ(Line(0).rfind(kZoraPrefix, 0), 0u);
        EXPECT_NE(Line(0).find("ORDER 42    "), std::string::npos) << Line(0);
        EXPECT_NE(Line(1).find("CONFIRMED User Id 0 \t"), std::string::npos) << Line(1);
        EXPECT_EQ(record.line_count, 2);
        // Taking the slips empties the queue, so the next pass of the loop sees only its own.
        const auto slips = CPrintThrdHndlr::TakeQueuedSlips();
        if (online) {
            ASSERT_EQ(slips.size(), 1u);
            EXPECT_EQ(slips[0].kind, QueuedSlip::Order);
            EXPECT_EQ(slips[0].market, 1);
            EXPECT_EQ(slips[0].bytes, m.b);
        } else {
            EXPECT_TRUE(slips.empty());
        }
    }
}

TEST_F(ZoraMessageTest, OrderCodesWithoutHelperKeepThePrefixAlone)
{
    // Each of these codes leaves two lines whose first is the bare prefix, and no slip is queued
    // for any of them.
    for (i16 code : {2162, 2023, 2025, 2027, 2029, 2031, 2033, 2035}) {
        ZMsg m(code, 212);
        EXPECT_EQ(Run(m), 7) << code;
        EXPECT_EQ(Line(0), kZoraPrefix);
        EXPECT_EQ(record.line_count, 2);
    }
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 0u);
}

TEST_F(ZoraMessageTest, TradeModRejectionExplainsItselfAndPrintsNoSlip)
{
    ZMsg m(2288, 152);
    // The error code 16571 puts its table text into the line and queues no slip. The same layout
    // under 2287 without an error queues one trade slip of all 152 bytes.
    m.Err(16571).U32(96, 77).Text(131, "IDZO      ").Text(141, "SL");
    EXPECT_EQ(Run(m), 7);
    EXPECT_NE(Line(0).find("Trade mod-rejected due to Broker Closeout. "), std::string::npos) << Line(0);
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 0u);

    ZMsg ok(2287, 152);
    EXPECT_EQ(Run(ok), 7);
    const auto slips = CPrintThrdHndlr::TakeQueuedSlips();
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0].kind, QueuedSlip::Trade);
    EXPECT_EQ(slips[0].bytes.size(), 152u);
}

// A trade received again is stored and printed once.
TEST_F(ZoraMessageTest, DeclinedTradeIsNeitherStoredNorShownNorPrintedAgain)
{
    RecordingHelper helper;
    // The recording helper replaces the fixture's helper for the rest of the test.
    message->SetHostHelper(&helper);
    helper.tradeResult = 0;
    ZMsg m(2222, 152);
    // With the helper declining, the message yields 0, no lines and no slip, though the helper was
    // reached exactly once.
    EXPECT_EQ(Run(m), 0);
    EXPECT_EQ(helper.calls, std::vector<std::string>{"trade"});
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), 0u);

    helper.tradeResult = 1;
    ZMsg other(2222, 152);
    other.U32(96, 2); // another trade: the first one is stored already
    EXPECT_EQ(Run(other), 7);
    EXPECT_EQ(Line(0).rfind(kZoraPrefix, 0), 0u) << Line(0);
}

// Until printing runs nothing takes the slips: a long session keeps the newest, and the log says
// once that slips go and, when they are taken, how many went.
TEST_F(ZoraMessageTest, SlipsNobodyTakesKeepTheNewestUpToTheBound)
{
    std::vector<QString> lines;
    // Every line written to the application log is collected here.
    kztest::AppLogLines appLog([&](const QString& text) { lines.push_back(text); });
    RecordingHelper helper;
    message->SetHostHelper(&helper);
    constexpr size_t kOver = 25;
    // kMaxQueuedSlips + 25 trades are run, each numbered big-endian at offset 150. The queue stays
    // at its bound by dropping the oldest, so the front slip kept is number 25.
    for (size_t i = 0; i < CPrintThrdHndlr::kMaxQueuedSlips + kOver; ++i) {
        ZMsg m(2222, 152);
        m.U16(150, u16(i));
        Run(m);
    }
    EXPECT_EQ(CPrintThrdHndlr::QueuedSlipCount(), CPrintThrdHndlr::kMaxQueuedSlips);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("the oldest are dropped"))) << lines[0].toStdString();

    const auto slips = CPrintThrdHndlr::TakeQueuedSlips();
    ASSERT_EQ(slips.size(), CPrintThrdHndlr::kMaxQueuedSlips);
    // Reads the big-endian number at offsets 150 and 151: the 26th trade, numbered 25, is now the
    // oldest slip kept.
    EXPECT_EQ((slips.front().bytes[150] << 8) | slips.front().bytes[151], int(kOver));
    ASSERT_EQ(lines.size(), 2u);
    // Taking the slips writes one more line with the number dropped: the 25 beyond the bound.
    EXPECT_EQ(lines[1], QStringLiteral("25 confirmation slips were dropped before printing"));
}

TEST_F(ZoraMessageTest, TradeModNoticeQueuesATradeModSlipOf130Bytes)
{
    ZMsg m(5439, 112);
    // The 112-byte notice becomes a slip of 130 bytes, and the bytes it did not carry are zero.
    EXPECT_EQ(Run(m), 7);
    const auto slips = CPrintThrdHndlr::TakeQueuedSlips();
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0].kind, QueuedSlip::TradeMod);
    EXPECT_EQ(slips[0].bytes.size(), 130u);
    EXPECT_EQ(slips[0].bytes[129], 0); // what the notice did not carry is zero
}

TEST_F(ZoraMessageTest, QuantityUpdateOf2012IsNeitherStoredNorShown)
{
    g_bCsvExtraLines = 0;
    ZMsg m(2012, 120);
    m.F64(72, 9876.0).U32(114, 250);
    // Code 2012 yields 0, yet it sets g_bCsvExtraLines and passes the order number at 72 and the
    // quantity at 114 on as an update.
    EXPECT_EQ(Run(m), 0);
    EXPECT_EQ(g_bCsvExtraLines.load(), 1);
    ASSERT_EQ(spy.quantityUpdates.size(), 1u);
    EXPECT_EQ(spy.quantityUpdates[0], std::make_pair(9876.0, 250));
    EXPECT_EQ(Line(0), "");
}

TEST_F(ZoraMessageTest, BranchLimitsBothUnlimited)
{
    ZMsg m(5717, 94);
    // -1.0 in either limit field reads Unlimited.
    m.U16(68, 12).F64(70, -1.0).F64(86, -1.0);
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(record.line_count, 2);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) +
                           "Today's branch buy value limit for branch No.  12 has been set to Unlimited.\t");
    EXPECT_EQ(Line(1), "\t\t      Today's branch sell value limit for branch No.  12 has been set to Unlimited.");
}

TEST_F(ZoraMessageTest, UserLimitsInLakhs)
{
    ZMsg m(5720, 132);
    // The buy limit 500000000 is shown as 50.00 lakhs: 500000000 / 10000000 = 50. The sell limit
    // -1.0 reads Unlimited.
    m.U32(72, 202).F64(92, 500000000.0).F64(124, -1.0);
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) +
                           "User Order buy value limit for user No.  202 has been set to Rs.       50.00 lakhs.");
    EXPECT_EQ(Line(1), "\t\t      User Order sell value limit for user No.  202 has been set to Unlimited.\t");
}

TEST_F(ZoraMessageTest, LimitRepliesWithAnErrorProduceNothing)
{
    // With any error code set, these limit replies yield 0 and leave no line.
    for (i16 code : {5717, 5720, 5722, 5731, 5733}) {
        ZMsg m(code, 140);
        m.Err(16070);
        EXPECT_EQ(Run(m), 0) << code;
        EXPECT_EQ(Line(0), "");
    }
}

TEST_F(ZoraMessageTest, OrderLimitsForAnotherUserLeaveTheSessionAlone)
{
    // The session's limits are preset. A notice for user 999 writes its line but leaves them,
    // while one for user 202 replaces both, and quantity -1 reads unlimited.
    Zora().m_dReply5134.dMaxQuantity = 1.0;
    Zora().m_dReply5134.dMaxValue = 2.0;
    ZMsg other(5722, 64);
    other.U32(44, 999).F64(48, 1000.0).F64(56, 500000000.0);
    EXPECT_EQ(Run(other), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "Dealer order  value &  order qty for the user  999 have been set to "
                                                  " Rs.     50.00 lakhs.  &       1000 respectively. \t");
    EXPECT_EQ(QuantityLimit(Zora()), 1.0);

    ZMsg own(5722, 64);
    own.U32(44, 202).F64(48, -1.0).F64(56, 500000000.0);
    EXPECT_EQ(Run(own), 7);
    EXPECT_NE(Line(0).find("have been set to  unlimited.\t"), std::string::npos) << Line(0);
    EXPECT_EQ(QuantityLimit(Zora()), -1.0);
    EXPECT_EQ(ValueLimit(Zora()), 500000000.0);
}

TEST_F(ZoraMessageTest, SuoqlRemovalReadsWithoutBuyAndSell)
{
    ZMsg m(5731, 86);
    // 'D' at offset 47 makes a removal line, and 'A' in the next message sets limits. 'C' and 'B'
    // at 76 read as CM and BM, and a buy quantity of 0xFFFFFFFF reads Unlimited.
    m.U32(38, 999).Byte(47, 'D').Text(49, "IDZO      ").Byte(76, 'C');
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "Order Qty Lmt for IDZO removed for User  999 by CM\t");
    EXPECT_STREQ(record.symbol, "IDZO");
    EXPECT_EQ(spy.suoqlUpdates, 0); // another user's limits

    ZMsg set(5731, 86);
    set.U32(38, 202).Byte(47, 'A').Text(49, "TBZ       ").U32(60, 0xFFFFFFFFu).U32(68, 300).Byte(76, 'B');
    EXPECT_EQ(Run(set), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) +
                           "Order Qty Lmt for TBZ User  202 set to Buy Unlimited. Sell 300 by BM\t");
    EXPECT_EQ(spy.suoqlUpdates, 1);

    // In download mode the line is still produced, but the limits table is not updated.
    message->SetDownloadMode(1);
    EXPECT_EQ(Run(set), 7);
    EXPECT_EQ(spy.suoqlUpdates, 1); // the download leaves the limits table alone
}

TEST_F(ZoraMessageTest, LimitTradingLine)
{
    ZMsg m(5733, 46);
    // 'Y' at offset 42 sets limit trading, 'N' at 43 disallows index orders, and 'C' at 44 reads
    // as CM.
    m.U32(38, 202).Byte(42, 'Y').Byte(43, 'N').Byte(44, 'C');
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "Limit Trading set, Index orders not allowed for Usr 202 by CM\t");
}

TEST_F(ZoraMessageTest, UnlockNotices)
{
    const std::pair<i16, const char*> cases[] = {{5428, "Requested."}, {5483, "Approved."}, {5484, "Rejected."}};
    for (const auto& [code, word] : cases) {
        ZMsg m(code, 42);
        m.U32(38, 55);
        EXPECT_EQ(Run(m), 7);
        EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "User 55  Unlock request " + word + "\t");
    }
    ZMsg refused(5483, 42);
    // An error code on an approval gives 0 and no line.
    refused.Err(16810);
    EXPECT_EQ(Run(refused), 0);
}

TEST_F(ZoraMessageTest, MemberNoticeForTheSignedOnUserDeactivatesTheBroker)
{
    SetSignOnUser(Zora(), 202);
    ZMsg m(9010, 62);
    // The byte at offset 19 appears as M/C :7, and the value 2 at 48 gives the turnover reason.
    // The notice names user 202, the signed-on user, so the broker status becomes 'D'; the same
    // notice for 303 yields 0, and 9011 for 202 sets 'A' again.
    m.Text(38, "202       ").U16(48, 2).Text(50, "IDZO      ").Text(60, "SL").Byte(19, 7);
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(Line(0), "10:20:30  M/C :7  202   is deactivated - Turnover Limit exceeded");
    EXPECT_EQ(Zora().m_chBrokerStatus, 'D');
    EXPECT_STREQ(record.category, "NCC");

    ZMsg other(9010, 62);
    other.Text(38, "303       ").U16(48, 2);
    EXPECT_EQ(Run(other), 0);

    ZMsg back(9011, 62);
    back.Text(38, "202       ");
    EXPECT_EQ(Run(back), 7);
    EXPECT_EQ(Zora().m_chBrokerStatus, 'A');
}

TEST_F(ZoraMessageTest, SystemMessageReachesOnlyItsMemberAndBranch)
{
    struct Case {
        const char* broker;
        i16 branch;
        u8 flags;
        bool shown;
    } cases[] = {
        {"     ", 0, 0x80, true},  {"ZB001", 0, 0x80, true}, {"ZB002", 0, 0x80, false},
        {"ZB001", 7, 0x80, false}, {"     ", 0, 0x00, false},
    };
    for (const Case& c : cases) {
        ZMsg m(6501, 70);
        m.U16(38, static_cast<u16>(c.branch)).Text(40, c.broker).Text(45, "GEN").Byte(52, c.flags).U16(54, 11);
        // The text at offset 28 appears as M/C :5 in the line.
        m.Text(56, "HELLO WORLD").Text(28, "5");
        EXPECT_EQ(Run(m), c.shown ? 7 : 0) << c.broker << " " << c.branch;
        if (c.shown) {
            EXPECT_EQ(Line(0), "10:20:30  M/C :5  HELLO WORLD\t");
            EXPECT_STREQ(record.category, "GEN");
        }
    }
}

TEST_F(ZoraMessageTest, MarketOpenChangesStatusOnlyAfterTheDownload)
{
    ZMsg m(6511, 70);
    m.Text(38, "IDZO      ").U16(50, 5).Byte(52, 0x80).U16(54, 11).Text(56, "MARKET OPEN");
    Zora().m_bDownloadDone = 0;
    // Before the download is done the line is shown, but no market status changes and nothing is
    // reported.
    EXPECT_EQ(Run(m), 7);
    EXPECT_TRUE(spy.allSecStat.empty());

    Zora().m_bDownloadDone = 1;
    EXPECT_EQ(Run(m), 7);
    auto& status = Zora().m_nMarketStatus;
    // After the download, the first four market statuses become 1 and 21 is reported; the close
    // notice 6531 sets status[0] back to 0 and reports 11.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(status[i], 1);
    EXPECT_EQ(spy.allSecStat, std::vector<int>{21});

    ZMsg close(6531, 60);
    close.Byte(52, 0x80);
    EXPECT_EQ(Run(close), 7);
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(spy.allSecStat.back(), 11);
}

TEST_F(ZoraMessageTest, SignOnLineAndThePasswordEchoIsWiped)
{
    ZMsg m(2301, 214);
    // Bytes 40 to 57 stand for the echoed password. After Run they are zero in the message buffer
    // itself, and the name at 58 is untouched.
    for (size_t i = 40; i < 58; ++i)
        m.b[i] = 'P';
    m.Text(58, "ASHA RAO");
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "ASHA RAO SIGNED ON.");
    for (size_t i = 40; i < 58; ++i)
        EXPECT_EQ(m.b[i], 0) << i;
    EXPECT_EQ(m.b[58], 'A');

    // The control sign-on carries no name yet still names ASHA RAO, kept from the sign-on handled
    // before it.
    ZMsg control(2311, 100);
    EXPECT_EQ(Run(control), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "CONTROL SIGNED ON FOR ASHA RAO");
}

TEST_F(ZoraMessageTest, OutageStartActsOnTheLendingMarketsOwnDatabase)
{
    RecordingHelper helper;
    message->SetHostHelper(&helper);
    std::vector<int> written;
    int switched = 0;
    // The first hook records the market whose data is written and returns 1; the second counts
    // switches.
    CZORAMessage::SetOutageHooks({[&](int market) { written.push_back(market); return 1; }, [&] { ++switched; }});
    // The current market is 0, yet every action below uses database index 1, the lending market's
    // own.
    gApp.m_nCurrentMarket = 0; // the capital market logged on last
    ZMsg m(5294, 42);
    // The value 1 at offset 40 starts the outage: two lines, two files initialised, one write, one
    // switch and one helper call. In the next message, 0 ends it with one line and nothing else.
    m.U16(40, 1).Text(28, "2");
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(record.line_count, 2);
    EXPECT_EQ(Line(0), "10:20:30  M/C :2  Start of the outage - ZORA");
    EXPECT_EQ(Line(1), "\t\t      ALL Outstanding Orders in ZORA are cancelled by the system \t");
    ASSERT_EQ(spy.initFiles.size(), 2u);
    EXPECT_EQ(spy.initFiles[0].file, 6);
    EXPECT_EQ(spy.initFiles[1].file, 40);
    EXPECT_EQ(spy.initFiles[0].dbIndex, 1);
    EXPECT_EQ(spy.initFiles[1].dbIndex, 1);
    EXPECT_EQ(written, std::vector<int>{1});
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(helper.calls, std::vector<std::string>{"all cancelled"});

    ZMsg end(5294, 42);
    end.U16(40, 0).Text(28, "2");
    EXPECT_EQ(Run(end), 7);
    EXPECT_EQ(record.line_count, 1);
    EXPECT_EQ(Line(0), "10:20:30  M/C :2  End of the outage - ZORA");
    EXPECT_EQ(spy.initFiles.size(), 2u);
}

TEST_F(ZoraMessageTest, StatusListWritesEveryEntry)
{
    ZMsg m(18724, 64);
    // Count 2 at offset 38, then entries of 12 bytes each: a 32-bit token followed by four 16-bit
    // statuses, so the second token sits at 40 + 12 = 52.
    m.U16(38, 2).U32(40, 27001).U16(44, 1).U16(46, 2).U16(48, 3).U16(50, 4).U32(52, 27002);
    // The message yields 0, yet both entries go out in a single status write.
    EXPECT_EQ(Run(m), 0);
    ASSERT_EQ(spy.statusWrites, 1);
    ASSERT_EQ(spy.lastStatus.size(), 2u);
    EXPECT_EQ(spy.lastStatus[0].token, 27001u);
    EXPECT_EQ(spy.lastStatus[0].status[3], 4);
    EXPECT_EQ(spy.lastStatus[1].token, 27002u);
}

// Every handled layout, cut short or with a count that claims more than arrived: the message is
// logged and dropped, nothing is read beyond what arrived, and the next message is handled.
TEST_F(ZoraMessageTest, TruncatedMessagesAndLyingCountsAreDropped)
{
    // Each pair is a code and a size cut short of its layout; the handler must log "too short",
    // leave the disposition at 0, and send out no update.
    const std::pair<i16, size_t> cut[] = {
        {2212, 120}, {2012, 100}, {6511, 50}, {6501, 50}, {6581, 55}, {9010, 55}, {5717, 80}, {5720, 120},
        {5722, 60}, {5733, 44}, {5731, 70}, {5428, 40}, {5295, 45}, {5294, 41}, {6013, 50}, {7322, 39},
    };
    for (const auto& [code, size] : cut) {
        logs.Clear();
        // An exact-size heap copy, so that a read past its end is caught.
        ZMsg m(code, size);
        m.Byte(size - 1, 0x80);
        std::vector<unsigned char> exact(m.b);
        std::memset(&record, 0, sizeof record);
        int handled = 0;
        u16 d = 0;
        // DispatchByCode is called directly with the exact size that arrived, so the handler sees
        // no padding beyond it.
        message->DispatchByCode(&handled, exact.data(), exact.size(), code, &record, &d);
        EXPECT_EQ(d, 0) << code;
        EXPECT_TRUE(logs.LoggedContaining("too short")) << code;
    }
    EXPECT_TRUE(spy.stopUpdates.empty());
    EXPECT_TRUE(spy.quantityUpdates.empty());

    logs.Clear();
    ZMsg lying(7322, 64);
    // The count 99 at offset 38 claims far more entries than 64 bytes can hold. The message is
    // dropped with the count logged, and nothing is written.
    lying.U16(38, 99).U32(40, 27001);
    EXPECT_EQ(Run(lying), 0);
    EXPECT_EQ(spy.statusWrites, 0);
    EXPECT_TRUE(logs.LoggedContaining("Count - 99"));

    // A normal message right after this is still handled, so no state is left from the dropped
    // ones.
    ZMsg next(5428, 42);
    next.U32(38, 55);
    EXPECT_EQ(Run(next), 7);
}

TEST_F(ZoraMessageTest, FreeTextLongerThanReceivedIsCutAtWhatArrived)
{
    ZMsg m(5295, 60);
    // The length at offset 46 claims 200, but only the 12 bytes from 48 to 60 arrived, so the line
    // holds just those.
    m.Text(42, "ORD").U16(46, 200).Text(48, "SHORT TEXT..");
    EXPECT_EQ(Run(m), 7);
    EXPECT_EQ(Line(0), std::string(kZoraPrefix) + "SHORT TEXT..\t");
    EXPECT_STREQ(record.category, "ORD");
}

TEST_F(ZoraMessageTest, ShownRecordReachesTheFirstMessageWindowAsOneBlockOfLines)
{
    LineReceiver window;
    ASSERT_GE(gApp.RegisterWindow(WindowType::MessageWindow, &window), 0);
    {
        CZORAMessage shown(nullptr); // takes the message windows when it is made
        MESSAGE_RECORD r{};
        std::strcpy(r.category, "SYS");
        r.line_count = 2;
        std::strcpy(r.lines[0], "10:20:30  M/C :3  FIRST\t");
        std::strcpy(r.lines[1], "\t\tSECOND");
        // Forward posts the record as one block: count 2, market 1, and each line followed by a
        // newline. Store posts nothing.
        u16 d = MsgDisposition::Forward;
        shown.ProcessMessageList(&d, &r, nullptr);
        ASSERT_EQ(window.lines.size(), 1u);
        EXPECT_EQ(window.lines[0].count, 2);
        EXPECT_EQ(window.lines[0].market, 1);
        EXPECT_EQ(window.lines[0].text, "10:20:30  M/C :3  FIRST\t\n\t\tSECOND\n");

        d = MsgDisposition::Store; // not to be shown
        shown.ProcessMessageList(&d, &r, nullptr);
        EXPECT_EQ(window.lines.size(), 1u);
    }
    // Unregisters the window before it is destroyed at the end of the test.
    gApp.RemoveRegisteredWindow(WindowType::MessageWindow, &window);
}

} // namespace kzt_zora_message_class_test
