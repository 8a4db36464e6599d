// The market inquiry glue: answered from the local database without the host, else (lending
// market) asked of the host; a host reply is kept only when it answers this inquiry, and the
// window converts it from the host's byte order once.
#include "MktInqFixture.h"

#include "depth/CMktInqCM.h"
#include "depth/CMktInqGlue.h"
#include "depth/CMktInqInstall.h"
#include "depth/CMktInqZORA.h"
#include "depth/CInqDBHandler.h"
#include "depth/DepthFormats.h"
#include "core/ByteReader.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzWindowMessages.h"

#include "DemoFeed.h"
#include "MarketInquiryService.h"

namespace kztest {
namespace mktinq_glue_test {

class MktInqGlueTest : public MktInqTest {
protected:
    void SetUp() override
    {
        MktInqTest::SetUp();
        Window();
        m_net.CreateEndpoint();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, &m_net);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, &m_net);
    }
    void TearDown() override
    {
        m_glue.reset();
        PumpAll();
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, nullptr);
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        MktInqTest::TearDown();
    }
    // Keeps `info` as the inquiry store's picture of a security of either market, with a year
    // high and low, and asks the market's glue about it: true when the window was given the
    // local answer, without the host.
    bool AnsweredLocally(int market, uint32_t token, const ldb_market_info& info)
    {
        db.marketInfo[{int32_t(token), 1}] = info;
        db.yearly[token] = ldb_year_high_low_info{int32_t(token), 0, 130000, 90000};
        m_glue.reset();
        if (market == 0)
            m_glue = std::make_unique<CMktInqCM>();
        else
            m_glue = std::make_unique<CMktInqZORA>();
        int answered = 0;
        const int sent = m_glue->SendInquiry(MktRow(token, "ALPHA", market == 0 ? "EQ" : "SL"), &answered);
        PumpAll();
        return sent == 1 && answered == 1;
    }
    RecordingWindow m_net{"interactive"};
    std::unique_ptr<CMktInqGlue> m_glue;
};

// StoredInfo's buy quantity of 3000000000 is replaced, so the best buy quantity cell below reads
// 1500. The sell quantity of 40 is kept.
TEST_F(MktInqGlueTest, LendingMarketWithBothRecordsStoredIsAnsweredLocallyWithTheLifetimeFigures)
{
    ldb_market_info info = StoredInfo(150001);
    info.levels[0].quantity = 1500;
    info.levels[5].quantity = 40;
    db.marketInfo[{150001, 1}] = info;
    db.yearly[150001] = ldb_year_high_low_info{150001, 0, 130000, 90000};
    CMktInqZORA glue;
    int answered = 0;
    // A return of 1 with answered set to 1 means the inquiry was answered from the database. A
    // host inquiry also returns 1, but leaves answered at 0.
    ASSERT_EQ(glue.SendInquiry(MktRow(150001, "BOND1", "SL"), &answered), 1);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(glue.FromHost(), 0);
    PumpAll();
    EXPECT_TRUE(m_net.BlocksOf(WM_HOST_REQUEST).empty());
    // The year high and low are kept in hundredths: 130000 shows as 1300.00 and 90000 as 900.00.
    // The best buy price 123400 and sell price 123500 below follow the same rule.
    EXPECT_EQ(Cell(5, 3), QStringLiteral("1300.00"));
    EXPECT_EQ(Cell(5, 5), QStringLiteral("900.00"));
    EXPECT_EQ(Cell(6, 5), QStringLiteral("1234.00"));
    EXPECT_EQ(Cell(6, 7), QStringLiteral("1235.00"));
    EXPECT_EQ(Cell(6, 3), QStringLiteral("1500"));
    EXPECT_EQ(Cell(6, 9), QStringLiteral("40"));
    EXPECT_EQ(Cell(2, 9), QStringLiteral("27JAN2027"));
    // A local answer writes its year high-low back through UpdateYearHighLowData exactly once,
    // under the inquired token.
    ASSERT_EQ(db.stored.size(), 1u);
    EXPECT_EQ(+db.stored[0].token, 150001);
    EXPECT_EQ(+db.stored[0].year_high, 130000);
    EXPECT_EQ(+db.stored[0].year_low, 90000);
    // After a local answer, the window takes its next reply as one from the host again.
    EXPECT_EQ(Window()->FromHost(), 1);
}

// The capital market has no stored year record here. Its year high and low cells show stars, and
// nothing is written back.
TEST_F(MktInqGlueTest, CapitalMarketLocalReplyShowsStarsAndStoresNoUndefinedYearHighLow)
{
    db.marketInfo[{11, 1}] = StoredInfo(11);
    // GetSecurityIndicator copies at most three characters and pads to four with blanks. The cell
    // shows them as given.
    db.indicators[11] = "CD ";
    CMktInqCM glue;
    int answered = 0;
    ASSERT_EQ(glue.SendInquiry(MktRow(11, "ALPHA", "xx"), &answered), 1);
    EXPECT_EQ(answered, 1);
    PumpAll();
    EXPECT_EQ(Cell(5, 3), QStringLiteral("***"));
    EXPECT_EQ(Cell(5, 5), QStringLiteral("***"));
    EXPECT_TRUE(db.stored.empty());
    // The traded quantity 7000000000 is beyond 32 bits and still shows whole. The best buy
    // quantity of 3000000000 does the same below.
    EXPECT_EQ(Cell(5, 1), QStringLiteral("7000000000"));
    EXPECT_EQ(Cell(6, 3), QStringLiteral("3000000000"));
    EXPECT_EQ(Cell(6, 5), QStringLiteral("1234.00"));
    // The last price 123456 hundredths shows as 1234.56, and the net change -250 shows as -2.50.
    EXPECT_EQ(Cell(4, 7), QStringLiteral("1234.56"));
    EXPECT_EQ(Cell(4, 11), QStringLiteral("-2.50"));
    EXPECT_EQ(Cell(4, 9), QStringLiteral("-"));
    EXPECT_EQ(Cell(3, 3), QStringLiteral("CD "));
    EXPECT_EQ(Cell(2, 7), QString());
    // With a zero last traded time, these cells are filled with blanks rather than left empty.
    EXPECT_EQ(Cell(4, 1), QStringLiteral("     "));
    EXPECT_EQ(Cell(4, 3), QString(11, QLatin1Char(' ')));
    // The local look-up asks for the stored record under the normal book (code 1) with a zero
    // auction word.
    ASSERT_FALSE(db.asked.empty());
    EXPECT_EQ(db.asked.back().book_type, 1);
    EXPECT_EQ(db.asked.back().auction_word, 0);
}

// The picture the inquiry store makes of a best-price broadcast, answered without the host: the
// window shows the broadcast's best prices and quantities.
TEST_F(MktInqGlueTest, LocalReplyShowsTheBestPricesTheInquiryStoreKeptOfEitherMarket)
{
    // For each market, a raw best-price record is built in that market's layout, with big-endian
    // fields. Quantities take eight bytes in the capital market and four in the lending market;
    // prices take four in both.
    for (const int market : {0, 1}) {
        SCOPED_TRACE(market);
        const uint32_t token = market == 0 ? 11 : 150001;
        const depth::MBPLayout& r = depth::RecordLayout(market);
        const int width = market == 0 ? 8 : 4;
        std::vector<uint8_t> record(r.size, 0);
        MktPutBE(record.data() + r.token, token, 4);
        MktPutBE(record.data() + r.bookType, 1, 2);
        uint8_t* buy = record.data() + r.priceBook;
        // The five buy levels come first, so the best sell level starts five level sizes after the
        // best buy.
        uint8_t* sell = buy + 5 * r.levelSize;
        // The quantity 3000000000 needs more than a signed 32-bit field, so it is written only in
        // the capital market's eight-byte slot.
        MktPutBE(buy, market == 0 ? 3000000000ULL : 1500, width);
        MktPutBE(buy + width, 123400, 4);
        MktPutBE(sell, 40, width);
        MktPutBE(sell + width, 123500, 4);
        ldb_market_info info{};
        // The record is turned into the store's picture of the security, just as a broadcast would
        // be. It is then kept and inquired about through AnsweredLocally.
        CInqDBHandler::FillFromBestPriceRecord(&info, record.data(), market);
        ASSERT_TRUE(AnsweredLocally(market, token, info));
        EXPECT_EQ(Cell(6, 3), market == 0 ? QStringLiteral("3000000000") : QStringLiteral("1500"));
        EXPECT_EQ(Cell(6, 5), QStringLiteral("1234.00"));
        EXPECT_EQ(Cell(6, 7), QStringLiteral("1235.00"));
        EXPECT_EQ(Cell(6, 9), QStringLiteral("40"));
    }
}

// The demo exchange's broadcasts, as the inquiry store keeps them: both its best-price record
// and its depth broadcast (the later one of a round, which the store keeps) carry the closing
// and opening prices and the last trade, so an inquiry answered locally shows them.
TEST_F(MktInqGlueTest, TheDemoFeedsBroadcastsAnswerWithTheClosingOpeningAndLastTrade)
{
    // Every broadcast is stamped with this host time. It comes back as the stored last traded
    // time.
    constexpr uint32_t kHostTime = 1400000000u;
    for (const int market : {0, 1}) {
        SCOPED_TRACE(market);
        const uint32_t token = market == 0 ? 11 : 150001;
        // The feed is made with one token list per market. Step makes one round of quotes, and the
        // first quote of the asked market gives the expected figures.
        testhost::DemoFeed feed(std::vector<std::vector<uint32_t>>{{11}, {150001}});
        feed.Step();
        const testhost::DemoFeed::Quote q = feed.Quotes(market).front();
        // A zero last quantity would let the last-trade check pass without proving anything.
        ASSERT_GT(q.lastQty, 0);
        std::vector<ldb_market_info> kept;
        for (const testhost::Bytes& m : feed.Messages(market, kHostTime)) {
            const int16_t code = hostmsg::GetTransactionCode(m.data());
            ldb_market_info info{};
            // Only these transaction codes are kept. The best-price code's records start at
            // depth::kRecordsAt, while the depth code is read from the whole message.
            if (code == (market == 0 ? 7208 : 18705))
                CInqDBHandler::FillFromBestPriceRecord(&info, m.data() + depth::kRecordsAt, market);
            else if (code == (market == 0 ? 7200 : 18701))
                CInqDBHandler::FillFromOrderDepth(&info, m.data(), market);
            else
                continue;
            kept.push_back(info);
        }
        // A round gives exactly one best-price record, then one depth broadcast.
        ASSERT_EQ(kept.size(), 2u) << "a best-price record, then a depth broadcast";
        for (const ldb_market_info& info : kept) {
            EXPECT_EQ(info.prev_close, q.close);
            EXPECT_EQ(info.open_price, q.open);
            EXPECT_EQ(info.last_traded_qty, q.lastQty);
            EXPECT_EQ(uint32_t(info.last_traded_time), kHostTime);
        }
        // The later record, the depth broadcast, is the one the store keeps, so it is the one
        // answered from.
        ASSERT_TRUE(AnsweredLocally(market, token, kept.back()));
        // The close is in hundredths and is shown with two decimals.
        EXPECT_EQ(Cell(3, 5), QString::number(q.close / 100.0, 'f', 2));
        EXPECT_EQ(Cell(3, 7), QString::number(q.open / 100.0, 'f', 2));
        EXPECT_EQ(Cell(4, 5), QString::number(q.lastQty));
        EXPECT_FALSE(Cell(4, 1).trimmed().isEmpty()) << "the last trade's time";
    }
}

TEST_F(MktInqGlueTest, CapitalMarketWithoutStoredFiguresFailsAndSendsNothing)
{
    CMktInqCM glue;
    // answered starts at 1 to prove that a failed inquiry writes 0 into it.
    int answered = 1;
    EXPECT_EQ(glue.SendInquiry(MktRow(11, "ALPHA"), &answered), 0);
    EXPECT_EQ(answered, 0);
    PumpAll();
    EXPECT_TRUE(m_net.BlocksOf(WM_HOST_REQUEST).empty());
}

TEST_F(MktInqGlueTest, LendingMarketWithoutYearHighLowAsksTheHostInItsByteOrder)
{
    // There is no year record, so the lending glue cannot answer locally and asks the host
    // instead.
    db.marketInfo[{150001, 1}] = StoredInfo(150001);
    // The security's token is changed to 150077 to show that the request carries the token from
    // the security look-up, not the row's 150001.
    db.securities["BOND1"].token = 150077;
    CMktInqZORA glue;
    int answered = 1;
    ASSERT_EQ(glue.SendInquiry(MktRow(150001, "BOND1", "SL", "S"), &answered), 1);
    EXPECT_EQ(answered, 0);
    PumpAll();
    const auto blocks = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(blocks.size(), 1u);
    const auto& r = blocks[0];
    // The request is 44 bytes long, and its fields are read here in the host's byte order.
    ASSERT_EQ(r.size(), 44u);
    EXPECT_EQ(hostmsg::GetTransactionCode(r.data()), 1000);
    EXPECT_EQ(r[6], 'B');
    EXPECT_EQ(r[7], 'O');
    hostmsg::ByteReader in(r.data(), r.size());
    EXPECT_EQ(in.U32(38), 150077u);
    // Offset 42 holds the market type number: "S" becomes 5, as MarketTypeNumber maps it.
    EXPECT_EQ(in.U16(42), 5);
}

TEST_F(MktInqGlueTest, UnknownSecurityIsAskedWithTokenAllBitsSet)
{
    CMktInqZORA glue;
    int answered = 0;
    // The security is unknown and the market type is empty. The request still goes out, with both
    // fields set to all ones.
    ASSERT_EQ(glue.SendInquiry(MktRow(150009, "NOSUCH", "SL", ""), &answered), 1);
    PumpAll();
    const auto blocks = m_net.BlocksOf(WM_HOST_REQUEST);
    ASSERT_EQ(blocks.size(), 1u);
    hostmsg::ByteReader in(blocks[0].data(), blocks[0].size());
    EXPECT_EQ(in.U32(38), 0xFFFFFFFFu);
    EXPECT_EQ(in.U16(42), 0xFFFF);
}

TEST_F(MktInqGlueTest, OnlyAWholeReplyForTheAskedTokenIsKeptAndShown)
{
    CMktInqZORA glue;
    int answered = 0;
    ASSERT_EQ(glue.SendInquiry(MktRow(150001, "BOND1", "SL"), &answered), 1);
    // A reply for token 150002 is stored while 150001 was asked, so HasReply stays false.
    testhost::MarketQuote q = testhost::MarketInquiryService::DemoQuote(1);
    q.token = 150002;
    auto other = testhost::MarketInquiryService::Reply(1, q);
    glue.StoreReply(other.data(), other.size());
    EXPECT_FALSE(glue.HasReply());
    q.token = 150001;
    auto whole = testhost::MarketInquiryService::Reply(1, q);
    // A reply one byte short of the full size is also refused, and ShowReply then returns 0.
    glue.StoreReply(whole.data(), whole.size() - 1);
    EXPECT_FALSE(glue.HasReply());
    EXPECT_EQ(glue.ShowReply(), 0);
    glue.StoreReply(whole.data(), whole.size());
    ASSERT_TRUE(glue.HasReply());
    EXPECT_EQ(glue.ShowReply(), 1);
    PumpAll();
    EXPECT_EQ(Cell(4, 7), QStringLiteral("100.25"));
    EXPECT_EQ(Cell(5, 1), QStringLiteral("125000"));
    EXPECT_EQ(Cell(5, 3), QStringLiteral("120.00"));
    EXPECT_EQ(Cell(6, 3), QStringLiteral("1500"));
    EXPECT_EQ(Cell(6, 9), QStringLiteral("2500"));
    EXPECT_EQ(Cell(4, 11), QStringLiteral("0.25"));
    ASSERT_EQ(db.stored.size(), 1u);
    // The reply's year high of 12000 hundredths is the 120.00 shown above. It is written back
    // once.
    EXPECT_EQ(+db.stored[0].year_high, 12000);
}

TEST_F(MktInqGlueTest, CapitalMarketHostReplyIsConvertedOnceAndItsYearHighLowStored)
{
    // The capital market does not ask, but the request and reply formats hold there too.
    Window()->SetInquiry(MktRow(1, "ALPHA"), 1);
    // A capital market reply is 126 bytes long. Passing false makes ApplyReply convert it from the
    // host's byte order before reading it.
    auto reply = testhost::MarketInquiryService::Reply(0, testhost::MarketInquiryService::DemoQuote(0));
    ASSERT_EQ(reply.size(), 126u);
    ASSERT_EQ(Window()->ApplyReply(0, reply.data(), reply.size(), false), 1);
    EXPECT_EQ(Cell(6, 5), QStringLiteral("100.20"));
    EXPECT_EQ(Cell(6, 9), QStringLiteral("2500"));
    // The capital market layout shows stars in this cell, even though the reply's year low is
    // stored.
    EXPECT_EQ(Cell(5, 3), QStringLiteral("***"));
    ASSERT_EQ(db.stored.size(), 1u);
    EXPECT_EQ(+db.stored[0].year_low, 8000);
}

TEST_F(MktInqGlueTest, ABusyWindowIsReusedForTheNextInquiry)
{
    db.marketInfo[{11, 1}] = StoredInfo(11);
    db.marketInfo[{12, 1}] = StoredInfo(12);
    db.marketInfo[{12, 1}].last_traded_price = 5000;
    db.Add(12, "BETA");
    for (const auto& [token, symbol] : {std::pair{11u, "ALPHA"}, std::pair{12u, "BETA"}}) {
        // The window is marked busy before each inquiry. The second inquiry must still land in the
        // same window, replacing ALPHA with BETA.
        gApp.SetTaskFree(CMktInq::kWindowType, 0, false);
        CMktInqCM glue;
        int answered = 0;
        ASSERT_EQ(glue.SendInquiry(MktRow(token, symbol), &answered), 1);
        PumpAll();
    }
    EXPECT_EQ(Cell(2, 5), QStringLiteral("BETA"));
    // BETA's stored last price of 5000 hundredths shows as 50.00.
    EXPECT_EQ(Cell(4, 7), QStringLiteral("50.00"));
}

TEST(MktInqFormatsTest, MarketTypeNumbersAndBookCodes)
{
    // An empty or unknown letter gives 0xFFFF, the same value the unknown-security request
    // carries.
    const std::pair<const char*, int> numbers[] = {{"N", 1}, {"O", 2}, {"D", 3}, {"A", 4}, {"S", 5}, {"", 0xFFFF}, {"X", 0xFFFF}};
    for (const auto& [letter, number] : numbers)
        EXPECT_EQ(mktinq::MarketTypeNumber(letter), number) << letter;
    // "S" and the empty letter have no book code and give -1.
    const std::pair<const char*, int> books[] = {{"N", 1}, {"O", 5}, {"D", 6}, {"A", 7}, {"S", -1}, {"", -1}};
    for (const auto& [letter, code] : books)
        EXPECT_EQ(mktinq::BookCodeOf(letter), code) << letter;
}

TEST(MktInqFormatsTest, ContractDescriptionTakesExpiryAndStrikeFromTheRow)
{
    // The 11-character symbol is cut to ten characters. The token puts the instrument at "SLBINS".
    INQUIRY_ROW row = MktRow(150001, "BOND1234567", "SL");
    std::strcpy(row.settlementDate, "-1");
    // Strike text is turned into hundredths, and a third decimal is dropped: "12.345" gives 1234,
    // "100" gives 10000 and "0.5" gives 50. "-1" stays -1, as does a settlement date of "-1".
    const std::pair<const char*, int32_t> strikes[] = {{"-1", -1}, {"12.345", 1234}, {"4.35", 435}, {"100", 10000}, {"0.5", 50}};
    for (const auto& [text, hundredths] : strikes) {
        std::strcpy(row.strike, text);
        const ldb_security_key key = CMktInqGlue::BuildContractDesc(row);
        EXPECT_EQ(+key.strike_price, hundredths) << text;
        EXPECT_EQ(+key.expiry_date, -1);
        EXPECT_STREQ(key.symbol, "BOND123456");
        EXPECT_STREQ(key.instrument_name, "SLBINS");
    }
}

TEST(MktInqFormatsTest, ShortRepliesAreNeitherConvertedNorRead)
{
    // 113 bytes is too short for a lending reply, and market 2 is not known at all. In both cases
    // ConvertReply refuses, and the bytes come back untouched.
    std::vector<uint8_t> reply(113, 0x11);
    EXPECT_FALSE(mktinq::ConvertReply(1, reply.data(), reply.size()));
    mktinq::MKTINQ_FIGURES f;
    EXPECT_FALSE(mktinq::ReadReply(1, reply.data(), reply.size(), &f));
    EXPECT_FALSE(mktinq::ConvertReply(2, reply.data(), reply.size()));
    EXPECT_EQ(reply, std::vector<uint8_t>(113, 0x11));
}

TEST_F(MktInqGlueTest, InstallRegistersTheGlueOfBothMarkets)
{
    // The makers are cleared before and after, so other tests do not find the markets registered.
    CPrimaryInquiry::ClearMakers();
    InstallMarketInquiry();
    EXPECT_TRUE(dynamic_cast<CMktInqCM*>(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketInquiry, 0).get()));
    EXPECT_TRUE(dynamic_cast<CMktInqZORA*>(CPrimaryInquiry::Create(CPrimaryInquiry::kMarketInquiry, 1).get()));
    CPrimaryInquiry::ClearMakers();
}

} // namespace mktinq_glue_test
} // namespace kztest
