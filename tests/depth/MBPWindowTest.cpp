// The market-by-price window: what replies and broadcasts change in its grids, which messages
// it drops, the highlighting of changed cells, the carrying cost, orders started from the book,
// the report and the window's own commands.
#include "MBPFixture.h"

#include "core/UtilTime.h"
#include "hostmsg/CUIHelperThdHdlr.h"
#include "platform/KzKeys.h"
#include "shell/KeyDescription.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtility.h"
#include "support/FakeServices.h"
#include "controls/CGridCtrl.h"
#include "controls/CKovaPlusTip.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <cmath>
#include <thread>

namespace kztest {
namespace {

using G = CMBP::GridId;

TEST_F(MBPTest, AHostReplyFillsTheHeaderTheBookAndTheTotals)
{
    CMBP* w = NewWindow();
    Show(w, 150001, 1, "SLBINS");
    DepthBook b = Book(150001);
    b.buy[3] = b.buy[4] = {};
    ASSERT_EQ(Apply(w, 1, DepthService::Reply(1, b)), 1);

    EXPECT_EQ(Cell(w, G::TitleGrid, 0, 1), QStringLiteral("N"));
    EXPECT_EQ(Cell(w, G::TitleGrid, 0, 3), QStringLiteral("BOND1"));
    // "MBP as of  " and the time, whole in its cell at the grid's font.
    const QString asOf = Cell(w, G::TitleGrid, 0, 0);
    EXPECT_TRUE(asOf.startsWith(QStringLiteral("MBP as of  "))) << asOf.toStdString();
    int left = 0, right = 0;
    w->Grid(G::TitleGrid)->GetColumnMargins(0, &left, &right);
    EXPECT_GE(w->Grid(G::TitleGrid)->GetColumnWidth(0) - left - right, w->Grid(G::TitleGrid)->MeasureText(asOf));
    EXPECT_EQ(Cell(w, G::ContractGrid, 0, 4), QStringLiteral("RL"));
    EXPECT_EQ(Cell(w, G::ContractGrid, 0, 2), QStringLiteral("    ")); // no strike in the lending market
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 0), QStringLiteral("O"));
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 1), QStringLiteral("101.00"));
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 3), QStringLiteral("100.25"));
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 4), QStringLiteral("0.00"));
    EXPECT_EQ(Cell(w, G::ChangeGrid, 0, 0), QStringLiteral("+"));
    EXPECT_EQ(Cell(w, G::ChangeGrid, 0, 1), QStringLiteral("1.25"));
    EXPECT_EQ(Cell(w, G::ChangeGrid, 0, 3), QStringLiteral("12500"));
    // 12,500 x 100.10 / 100,000
    EXPECT_EQ(Cell(w, G::ChangeGrid, 0, 4), QStringLiteral("12.51"));
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2).trimmed(), QStringLiteral("100.00"));
    EXPECT_EQ(Cell(w, G::BuyGrid, 2, 1).trimmed(), QStringLiteral("300"));
    EXPECT_EQ(Cell(w, G::BuyGrid, 2, 0), QStringLiteral("3"));
    // Three levels: rows 3 and 4 are emptied.
    EXPECT_EQ(Cell(w, G::BuyGrid, 3, 2), QString());
    EXPECT_EQ(Cell(w, G::SellGrid, 4, 0).trimmed(), QStringLiteral("101.50"));
    EXPECT_EQ(Cell(w, G::BuyTotalGrid, 0, 1).trimmed(), QStringLiteral("1500"));
    EXPECT_EQ(Cell(w, G::SellTotalGrid, 0, 0).trimmed(), QStringLiteral("2250"));
    // A lending-market reply is the carrying cost's reference.
    EXPECT_EQ(w->CarryRefPrice(), 10025);
    EXPECT_EQ(w->Security().llTotalBuyQty, 1500);
}

TEST_F(MBPTest, MessagesForAnotherSecurityOrBookOrCutShortChangeNothing)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    ASSERT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11))), 1);
    const QString shown = Cell(w, G::BuyGrid, 0, 2);
    DepthBook other = Book(11);
    other.buy[0].price = 5000;
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
    } cases[] = {
        {"other token", DepthService::Depth(0, Book(12))},
        {"other book type", DepthService::Depth(0, Book(11, 5))},
        {"18701 of another book", DepthService::Depth(0, Book(11, 2), 18701)},
        {"reply cut short", [&] {
             auto m = DepthService::Reply(0, other);
             m.resize(200);
             return m;
         }()},
        {"broadcast cut short", [&] {
             auto m = DepthService::Depth(0, other);
             m.resize(475);
             return m;
         }()},
        {"best prices of other securities", DepthService::BestPrices(0, {Book(12), Book(13)})},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Apply(w, 0, c.message), 0) << c.what;
        EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2), shown) << c.what;
    }
    // A code the window does not follow is taken and changes nothing.
    EXPECT_EQ(Apply(w, 0, std::vector<uint8_t>(38, 0)), 1);
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2), shown);
    // The same layout for 18701 as for 7200.
    EXPECT_EQ(Apply(w, 0, DepthService::Depth(0, other, 18701)), 1);
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2).trimmed(), QStringLiteral("50.00"));
}

// Every security's depth of both markets reaches the window as a block: another security's or
// book's is passed over, while the window's own book and an error still take the whole way.
TEST_F(MBPTest, PostedDepthOfOtherSecuritiesIsPassedOverAndTheOwnBookAndErrorsStillShow)
{
    kz::MessageBoxRecorder boxes;
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    ASSERT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11))), 1);
    DepthBook own = Book(11);
    own.buy[0].price = 5000;
    DepthBook otherPrice = Book(12);
    otherPrice.buy[0].price = 7000;
    auto erred = DepthService::Depth(0, Book(12));
    erred[10] = 0x3E; // error 16012 (big-endian at 10) on another security's broadcast
    erred[11] = 0x8C;
    auto shortOwn = DepthService::Depth(0, own);
    shortOwn.resize(300);
    const std::pair<int, std::vector<uint8_t>> blocks[] = {
        {0, DepthService::Depth(0, otherPrice)},
        {0, DepthService::Depth(0, Book(11, 5))},
        {1, DepthService::Depth(1, Book(150002))},
        {0, DepthService::Depth(0, otherPrice, 18701)},
        {0, shortOwn},
        {0, erred},
    };
    for (const auto& [market, m] : blocks)
        gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, u16(market), m.data(), i16(m.size()));
    PumpAll();
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2).trimmed(), QStringLiteral("100.00"));
    EXPECT_EQ(boxes.texts().size(), 1u) << "the error of another security's broadcast is still shown";
    const auto mine = DepthService::Depth(0, own);
    gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, 0, mine.data(), i16(mine.size()));
    PumpAll();
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2).trimmed(), QStringLiteral("50.00"));
}

TEST_F(MBPTest, AReplyFromTheDatabaseIsTakenAsItIsAndTheNextReplyIsConverted)
{
    CMBP* w = NewWindow();
    Show(w, 150001, 1, "SLBINS", 0);
    std::vector<uint8_t> local = DepthDb::NativeReply(1, Book(150001));
    ASSERT_EQ(w->ApplyMessage(1, local.data(), local.size(), true), 1);
    EXPECT_EQ(Cell(w, G::BuyGrid, 1, 2).trimmed(), QStringLiteral("99.75"));
    EXPECT_EQ(Cell(w, G::BuyGrid, 1, 1).trimmed(), QStringLiteral("200"));
    EXPECT_EQ(w->SwapReply(), 1);
    DepthBook b = Book(150001);
    b.buy[1].price = 9970;
    ASSERT_EQ(Apply(w, 1, DepthService::Reply(1, b)), 1);
    EXPECT_EQ(Cell(w, G::BuyGrid, 1, 2).trimmed(), QStringLiteral("99.70"));
}

TEST_F(MBPTest, AHostReplyThatArrivesBeforeTheDatabasesOneDoesNotSwapTheirOrders)
{
    CMBP* w = NewWindow();
    Show(w, 150001, 1, "SLBINS", 0);
    // Routed to every market-by-price window: a reply of another inquiry, queued first.
    const auto other = DepthService::Reply(1, Book(150002));
    const auto local = DepthDb::NativeReply(1, Book(150001));
    gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, 1, other.data(), i16(other.size()));
    gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, 1 | CMBP::kFromDatabase, local.data(), i16(local.size()));
    PumpAll();
    EXPECT_EQ(Cell(w, G::BuyGrid, 1, 2).trimmed(), QStringLiteral("99.75"));
    EXPECT_EQ(Cell(w, G::TitleGrid, 0, 3), QStringLiteral("BOND1"));
}

TEST_F(MBPTest, BestPricesApplyByTheirFirstTwoRecordsThatArrivedWhole)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    DepthBook mine = Book(11);
    mine.sell[0].price = 10040;

    // The second record carries the window's security: it applies.
    EXPECT_EQ(Apply(w, 0, DepthService::BestPrices(0, {Book(12), mine})), 1);
    EXPECT_EQ(Cell(w, G::SellGrid, 0, 0).trimmed(), QStringLiteral("100.40"));

    // A count of 1: the second record is not looked at.
    mine.sell[0].price = 10030;
    EXPECT_EQ(Apply(w, 0, DepthService::BestPrices(0, {Book(12), mine}, 1)), 0);
    // A count of 2 with the second record cut short: only the first is read.
    auto cut = DepthService::BestPrices(0, {Book(12), mine});
    cut.resize(cut.size() - 1);
    EXPECT_EQ(Apply(w, 0, cut), 0);
    EXPECT_EQ(Cell(w, G::SellGrid, 0, 0).trimmed(), QStringLiteral("100.40"));

    // Another book of the same security beside the shown one, before it or after it: the
    // window shows its own book's figures, never the other book's.
    DepthBook odd = Book(11, 5);
    odd.sell[0].price = 20000;
    odd.tradedQty = 777;
    EXPECT_EQ(Apply(w, 0, DepthService::BestPrices(0, {odd, mine}, -1, 18705)), 1);
    EXPECT_EQ(Cell(w, G::SellGrid, 0, 0).trimmed(), QStringLiteral("100.30"));
    mine.sell[0].price = 10020;
    EXPECT_EQ(Apply(w, 0, DepthService::BestPrices(0, {mine, odd}, -1, 18705)), 1);
    EXPECT_EQ(Cell(w, G::SellGrid, 0, 0).trimmed(), QStringLiteral("100.20"));
    EXPECT_EQ(Cell(w, G::ContractGrid, 0, 4), QStringLiteral("RL")) << "the shown book's name";
    // A message of the other book alone changes nothing.
    EXPECT_EQ(Apply(w, 0, DepthService::BestPrices(0, {odd}, -1, 18705)), 0);
    EXPECT_EQ(Cell(w, G::SellGrid, 0, 0).trimmed(), QStringLiteral("100.20"));
}

TEST_F(MBPTest, RisesAndFallsAreColouredAndTheSellSideRunsTheOtherWay)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    DepthBook b = Book(11);
    b.buy[0].price = 10100;
    b.sell[0].price = 10150;
    ASSERT_EQ(Apply(w, 0, DepthService::Depth(0, b)), 1);
    // First values: nothing to compare with.
    EXPECT_EQ(Index(w, G::BuyGrid, 0, 2), 0);
    b.buy[0].price = 10050;
    b.sell[0].price = 10100;
    b.highPrice += 100;
    ASSERT_EQ(Apply(w, 0, DepthService::Depth(0, b)), 1);
    EXPECT_EQ(Index(w, G::BuyGrid, 0, 2), 1);  // fell: the fall pair
    EXPECT_EQ(Index(w, G::SellGrid, 0, 0), 2); // a lower sell price is the rise
    EXPECT_EQ(Index(w, G::PriceGrid, 0, 1), 2);
    EXPECT_EQ(Index(w, G::PriceGrid, 0, 2), 0); // unchanged
    // The colour lasts five ticks of timer 1700.
    const int count = w->Grid(G::BuyGrid)->GetCellHighlightCount(0, 2);
    EXPECT_EQ(count, 5);
    w->SendMessage(WM_TIMER, CMBP::kHighlightTimer, 0);
    EXPECT_EQ(w->Grid(G::BuyGrid)->GetCellHighlightCount(0, 2), count - 1);
}

TEST_F(MBPTest, AtTheOpenLevelsAndMarkersShowTheirOwnTexts)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    DepthBook b = Book(11);
    b.buy[0] = {500, -1, 12, 1};
    b.sell[0] = {700, -1, 12, 1};
    b.totalBuyQty = 1e12;
    b.totalSellQty = 1e12;
    ASSERT_EQ(Apply(w, 0, DepthService::Depth(0, b)), 1);
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2), QStringLiteral("ATO"));
    EXPECT_EQ(Index(w, G::BuyGrid, 0, 2), 3);
    EXPECT_TRUE(TextIndexIs3(w, G::BuyGrid, 0, 2));
    EXPECT_EQ(Index(w, G::SellGrid, 0, 0), 3);
    EXPECT_FALSE(TextIndexIs3(w, G::SellGrid, 0, 0));
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 0), QStringLiteral("*       12"));
    EXPECT_EQ(Cell(w, G::SellGrid, 0, 2), QStringLiteral("12       *"));
    // A buy total of a million crores without its marker is shown and kept as 0; the sell
    // total has no such bound.
    EXPECT_EQ(Cell(w, G::BuyTotalGrid, 0, 1), QStringLiteral("%1").arg(0, 12));
    EXPECT_EQ(w->Security().llTotalBuyQty, 0);
    EXPECT_EQ(Cell(w, G::SellTotalGrid, 0, 0).trimmed(), QStringLiteral("1000000000000"));
    b.totalBuyFlag = 1;
    ASSERT_EQ(Apply(w, 0, DepthService::Depth(0, b)), 1);
    EXPECT_EQ(Cell(w, G::BuyTotalGrid, 0, 1), QStringLiteral("*       1000000000000"));
}

TEST_F(MBPTest, TradingStatusOfTheOlderShortLayoutIsReadInABufferOfItsOwn)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    ASSERT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11))), 1);
    ASSERT_EQ(Cell(w, G::PriceGrid, 0, 0), QStringLiteral("O"));
    // Exactly 254 bytes: widening in place would write past the block's end.
    std::vector<uint8_t> shortForm = DepthService::TradingStatus(0, 11, 3, true);
    ASSERT_EQ(shortForm.size(), 254u);
    EXPECT_EQ(Apply(w, 0, shortForm), 1);
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 0), QStringLiteral("S"));
    EXPECT_EQ(Index(w, G::PriceGrid, 0, 0), 3);
    EXPECT_EQ(Apply(w, 0, DepthService::TradingStatus(0, 11, 4)), 1);
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 0), QStringLiteral("E"));
    EXPECT_EQ(Apply(w, 0, DepthService::TradingStatus(0, 12, 1)), 0);
    EXPECT_EQ(Apply(w, 0, DepthService::SecurityOpen(0, 11)), 1);
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 0), QStringLiteral("O"));
    // A status message cut before its field is dropped.
    auto cut = DepthService::TradingStatus(0, 11, 1);
    cut.resize(60);
    EXPECT_EQ(Apply(w, 0, cut), 0);
}

TEST_F(MBPTest, TheSecurityMasterIsReadOncePerSecurityWhileStatusMessagesKeepTheStatus)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    ASSERT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11))), 1);
    EXPECT_EQ(db.securityReads, 1);
    DepthBook b = Book(11);
    for (int step = 1; step <= 3; ++step) {
        b.buy[0].price += 5;
        ASSERT_EQ(Apply(w, 0, DepthService::Depth(0, b)), 1);
        EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2).trimmed(), QString::asprintf("%.2f", b.buy[0].price / 100.0));
    }
    EXPECT_EQ(db.securityReads, 1);
    // The status the exchange sent stays through the next depth message.
    ASSERT_EQ(Apply(w, 0, DepthService::TradingStatus(0, 11, 3)), 1);
    ASSERT_EQ(Apply(w, 0, DepthService::Depth(0, b)), 1);
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 0), QStringLiteral("S"));
    // Another security is read afresh, and so is the same one handed out again.
    Show(w, 150001, 1, "SLBINS");
    ASSERT_EQ(Apply(w, 1, DepthService::Reply(1, Book(150001))), 1);
    EXPECT_EQ(Cell(w, G::TitleGrid, 0, 3), QStringLiteral("BOND1"));
    EXPECT_EQ(db.securityReads, 2);
    db.securities[150001].market[0].status = 3;
    Show(w, 150001, 1, "SLBINS");
    ASSERT_EQ(Apply(w, 1, DepthService::Reply(1, Book(150001))), 1);
    EXPECT_EQ(db.securityReads, 3);
    EXPECT_EQ(Cell(w, G::PriceGrid, 0, 0), QStringLiteral("S"));
    // A security the database does not know yet is asked for again on the next message.
    Show(w, 77, 1, "EQ");
    EXPECT_EQ(Apply(w, 0, DepthService::Depth(0, Book(77))), 0);
    db.Add(77, "EQ", "GAMMA", "EQ", 10);
    EXPECT_EQ(Apply(w, 0, DepthService::Depth(0, Book(77))), 1);
    EXPECT_EQ(Cell(w, G::TitleGrid, 0, 3), QStringLiteral("GAMMA"));
}

TEST_F(MBPTest, AnErrorReplyShowsTheHostTextUpToItsLastFullStop)
{
    kz::MessageBoxRecorder boxes;
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    ASSERT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11))), 1);
    const QString shown = Cell(w, G::BuyGrid, 0, 2);
    EXPECT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11), 16012)), 0);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Security not available."));
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2), shown);
    // An error reply cut inside its text reads only what arrived.
    auto cut = DepthService::Reply(0, Book(11), 16012);
    cut.resize(60);
    EXPECT_EQ(Apply(w, 0, cut), 0);
    EXPECT_EQ(boxes.texts().size(), 2u);
}

TEST_F(MBPTest, CarryingCostUsesTheShownSecuritysOwnLastPriceOnly)
{
    CMBP* w = NewWindow();
    const int32_t maturity = int32_t(UtilTime::UnixToHost(std::time(nullptr) + 365 * 86400));
    db.contracts["BOND1"] = {150001, maturity};
    db.securities[150001].expiry_date = maturity;
    Show(w, 150001, 1, "SLBINS");
    ASSERT_EQ(Apply(w, 1, DepthService::Reply(1, Book(150001))), 1);
    // ln(100.00 / 100.25) over about a year, in basis points: about -0.25 %.
    const double buyCost = Cell(w, G::BuyTotalGrid, 0, 0).toDouble();
    EXPECT_NEAR(buyCost, std::log(10000.0 / 10025.0) * 10000.0 / 100.0, 0.02);
    EXPECT_GT(Cell(w, G::SellTotalGrid, 0, 1).toDouble(), 0.0);

    // Another security in the same window starts without a reference price, and a broadcast
    // (not a reply) gives it none: the cost is not defined.
    db.contracts["BOND2"] = {150002, maturity};
    Show(w, 150002, 1, "SLBINS");
    EXPECT_EQ(w->CarryRefPrice(), 0);
    ASSERT_EQ(Apply(w, 1, DepthService::Depth(1, Book(150002))), 1);
    EXPECT_EQ(Cell(w, G::BuyTotalGrid, 0, 0), QStringLiteral("    ***"));
    EXPECT_EQ(Cell(w, G::SellTotalGrid, 0, 1), QStringLiteral("  ***"));
}

TEST_F(MBPTest, AWindowHandedOutAgainTakesTheNewBookTypeAndClosingForgetsTheSecurity)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    Show(w, 11, 5, "EQ");
    EXPECT_EQ(w->BookType(), 5);
    EXPECT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11, 5))), 1);
    EXPECT_EQ(w->GetToken(), 11u);
    EXPECT_EQ(w->GetMarketType(), 5);
    w->CloseTask();
    EXPECT_EQ(w->Token(), CMBP::kNoToken);
    EXPECT_EQ(w->GetToken(), 0u);
    EXPECT_EQ(w->BookType(), -1);
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2), QStringLiteral(" "));
    EXPECT_EQ(Apply(w, 0, DepthService::Depth(0, Book(11, 5))), 0);
}

TEST_F(MBPTest, PostedBlocksAreConvertedOnceAndFreed)
{
    CMBP* w = NewWindow();
    Show(w, 150001, 1, "SLBINS");
    const auto reply = DepthService::Reply(1, Book(150001));
    DepthBook b = Book(150001);
    b.sell[0].price = 10045;
    const auto best = DepthService::BestPrices(1, {b}, -1, 18705);
    gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, 1, reply.data(), i16(reply.size()));
    gApp.m_Utility.PostBlockToWindow(w, WM_DATA_BLOCK, 1, best.data(), i16(best.size()));
    PumpAll();
    EXPECT_EQ(Cell(w, G::SellGrid, 0, 0).trimmed(), QStringLiteral("100.45"));
    EXPECT_EQ(Cell(w, G::BuyGrid, 0, 2).trimmed(), QStringLiteral("100.00"));
}

TEST_F(MBPTest, BestPricesForwardedByTheUiHelperAreConvertedOnceByTheWindow)
{
    CMBP* shown = NewWindow();
    CMBP* other = NewWindow();
    Show(shown, 150001, 1, "SLBINS");
    Show(other, 150002, 1, "SLBINS");
    ASSERT_EQ(Apply(shown, 1, DepthService::Reply(1, Book(150001))), 1);
    CUIHelperThdHdlr helper;
    ASSERT_TRUE(helper.CreateEndpoint());
    DepthBook b = Book(150001);
    b.buy[0].price = 9990;
    const auto best = DepthService::BestPrices(1, {b}, -1, 18705);
    gApp.m_Utility.PostBlockToWindow(&helper, WM_DATA_BLOCK, 1, best.data(), i16(best.size()));
    PumpAll();
    EXPECT_EQ(Cell(shown, G::BuyGrid, 0, 2).trimmed(), QStringLiteral("99.90"));
    EXPECT_EQ(Index(shown, G::BuyGrid, 0, 2), 1);
    // The window showing another security was not sent it.
    EXPECT_EQ(Cell(other, G::BuyGrid, 0, 2), QString());
    helper.DestroyWindow();
}

// The host sends a security's best prices and then its depth with the same figures; the helper
// passes both on in that order, so the depth finds nothing changed, as after a slow feed. Depth
// reaches only the windows that show its security in its book.
TEST_F(MBPTest, TheHelperPassesOnDepthInOrderWithTheBestPrices)
{
    CMBP* shown = NewWindow();
    CMBP* otherBook = NewWindow();
    db.Add(12, "EQ", "BETA", "EQ", 10);
    Show(shown, 11, 1, "EQ");
    Show(otherBook, 11, 5, "EQ");
    ASSERT_EQ(Apply(shown, 0, DepthService::Reply(0, Book(11))), 1);
    const QString before = Cell(shown, G::BuyGrid, 0, 2).trimmed();
    CUIHelperThdHdlr helper;
    ASSERT_TRUE(helper.CreateEndpoint());
    DepthBook b = Book(11);
    b.buy[0].price -= 10;
    b.sell[0].price += 10;
    const auto best = DepthService::BestPrices(0, {b});
    const auto depth = DepthService::Depth(0, b);
    gApp.m_Utility.PostBlockToWindow(&helper, WM_DATA_BLOCK, 0, best.data(), i16(best.size()));
    gApp.m_Utility.PostBlockToWindow(&helper, WM_DATA_BLOCK, 0, depth.data(), i16(depth.size()));
    PumpAll();
    EXPECT_NE(Cell(shown, G::BuyGrid, 0, 2).trimmed(), before);
    EXPECT_EQ(Index(shown, G::BuyGrid, 0, 2), 0) << "the depth came before the best prices";
    EXPECT_EQ(Index(shown, G::SellGrid, 0, 0), 0);
    EXPECT_EQ(Cell(otherBook, G::BuyGrid, 0, 2), QString());

    // The depth alone: compared with what the best prices left.
    DepthBook lower = b;
    lower.buy[0].price -= 10;
    const auto next = DepthService::Depth(0, lower);
    gApp.m_Utility.PostBlockToWindow(&helper, WM_DATA_BLOCK, 0, next.data(), i16(next.size()));
    PumpAll();
    EXPECT_EQ(Index(shown, G::BuyGrid, 0, 2), 1);
    EXPECT_EQ(Cell(otherBook, G::BuyGrid, 0, 2), QString());

    // Another security's depth reaches neither window.
    const QString shownPrice = Cell(shown, G::BuyGrid, 0, 2);
    DepthBook other = Book(12);
    other.buy[0].price += 50;
    const auto elsewhere = DepthService::Depth(0, other);
    gApp.m_Utility.PostBlockToWindow(&helper, WM_DATA_BLOCK, 0, elsewhere.data(), i16(elsewhere.size()));
    PumpAll();
    EXPECT_EQ(Cell(shown, G::BuyGrid, 0, 2), shownPrice);
    EXPECT_EQ(Cell(otherBook, G::BuyGrid, 0, 2), QString());
    helper.DestroyWindow();
}

// The helper decides in its own thread which windows get a broadcast while the window's thread
// gives it another security: what it reads is a pair the window published (a thread sanitizer
// build sees any read of the window's own fields). Every forwarded copy is the window's to free.
TEST_F(MBPTest, TheHelperReadsWhatAWindowShowsWhileTheWindowChangesIt)
{
    CMBP* w = NewWindow();
    db.Add(12, "EQ", "BETA", "EQ", 10);
    Show(w, 11, 1, "EQ");
    CUIHelperThdHdlr helper;
    const auto best = DepthService::BestPrices(0, {Book(11)});
    const auto depth = DepthService::Depth(0, Book(12, 5));
    std::atomic<bool> stop{false};
    std::atomic<int> wrongPairs{0};
    std::thread reader([&] {
        for (int i = 0; i < 20000 && !stop.load(); ++i) {
            helper.ForwardToMBPWindows(best.data(), best.size(), 0, 0);
            helper.ForwardDepthToMBPWindows(depth.data(), depth.size(), 0);
            const IMBPWindowInfo::Shown shown = w->GetShown();
            // Published together or in the order the inquiry sets them, never a book of nowhere.
            if (shown.marketType != -1 && shown.marketType != 1 && shown.marketType != 5)
                wrongPairs.fetch_add(1);
        }
    });
    for (int i = 0; i < 300; ++i) {
        Show(w, i % 2 ? 11 : 12, i % 2 ? 1 : 5, "EQ");
        if (i % 50 == 0)
            w->CloseTask();
        PumpAll();
    }
    stop = true;
    reader.join();
    PumpAll();
    EXPECT_EQ(wrongPairs.load(), 0);
    const IMBPWindowInfo::Shown last = w->GetShown();
    EXPECT_EQ(last.token, 11u);
    EXPECT_EQ(last.marketType, 1);
}

TEST_F(MBPTest, ALevelStartsAnOrderWithTheQuantityItsMarketCounts)
{
    kztest::RecordedOrders recorded;
    std::vector<ORDER_INIT_DATA>& orders = recorded.started;
    CMBP* w = NewWindow();
    Show(w, 150001, 1, "SLBINS");
    ASSERT_EQ(Apply(w, 1, DepthService::Reply(1, Book(150001))), 1);
    w->Grid(G::BuyGrid)->SetCurrentRow(2, 0);
    ASSERT_TRUE(w->InitiateOrderFromDepth(2, 1));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(+orders[0].nSide, 2);
    EXPECT_EQ(+orders[0].nMode, 5);
    EXPECT_EQ(+orders[0].nSource, 4);
    EXPECT_EQ(+orders[0].nFocusReturn, 1);
    EXPECT_STREQ(orders[0].szPrice, "99.50");
    // The lending market sums the levels from the best down to the chosen one.
    EXPECT_STREQ(orders[0].szQuantity, "600");
    EXPECT_STREQ(orders[0].szInstrument, "SLBINS");

    CMBP* cm = NewWindow();
    Show(cm, 11, 1, "EQ");
    ASSERT_EQ(Apply(cm, 0, DepthService::Reply(0, Book(11))), 1);
    cm->Grid(G::SellGrid)->SetCurrentRow(1, 0);
    ASSERT_TRUE(cm->InitiateOrderFromDepth(1, -1));
    EXPECT_STREQ(orders[1].szQuantity, "300");
    EXPECT_STREQ(orders[1].szPrice, "100.75");
    // Enter in the view starts nothing while no order window is open.
    KzKeyDescription enter;
    enter.nVirtKey = VK_RETURN;
    cm->OnKeyDown(enter);
    EXPECT_EQ(orders.size(), 2u);
    cm->Grid(G::SellGrid)->SetCurrentRow(-1, 0);
    EXPECT_FALSE(cm->InitiateOrderFromDepth(1, -1));

    // F1 and F2 take the best level.
    ORDER_INIT_DATA record{};
    record.nSide = 1;
    ASSERT_TRUE(cm->GetOrderRecord(&record));
    EXPECT_STREQ(record.szPrice, "100.50");
    EXPECT_STREQ(record.szQuantity, "150");
    EXPECT_EQ(+record.nMarket, 0);
    record = ORDER_INIT_DATA{};
    record.nSide = 7;
    EXPECT_FALSE(cm->GetOrderRecord(&record));
}

TEST_F(MBPTest, ArrowsMoveTheSelectionBetweenTheTwoSidesOfTheBook)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    DepthBook b = Book(11);
    b.buy[3] = b.buy[4] = {};
    ASSERT_EQ(Apply(w, 0, DepthService::Depth(0, b)), 1);
    CGridCtrl* buy = w->Grid(G::BuyGrid);
    CGridCtrl* sell = w->Grid(G::SellGrid);
    buy->SetCurrentRow(2, 0); // the last filled buy level
    w->MoveBookSelection(G::BuyGrid, 40);
    EXPECT_EQ(buy->GetCurrentRow(), -1);
    EXPECT_EQ(sell->GetCurrentRow(), 0);
    w->MoveBookSelection(G::SellGrid, 38);
    EXPECT_EQ(buy->GetCurrentRow(), 2);
    EXPECT_EQ(sell->GetCurrentRow(), -1);
    w->MoveBookSelection(G::BuyGrid, 38);
    EXPECT_EQ(buy->GetCurrentRow(), 1);
    w->MoveBookSelection(G::BuyGrid, 39);
    EXPECT_EQ(sell->GetCurrentRow(), 0);
    EXPECT_EQ(buy->GetCurrentRow(), -1);
}

TEST_F(MBPTest, ExportChoosesItsSeparatorsByTheFileNameAndSaysWhenItCannotWrite)
{
    kz::MessageBoxRecorder boxes;
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    ASSERT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11))), 1);
    QTemporaryDir dir;
    auto read = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll());
    };
    for (const char* name : {"a.TXT", "b.csv", "c"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        kztest::AnsweredFileDialogs files(path);
        w->OnContextCommand(CMBP::Export);
        ASSERT_EQ(files.asked.size(), 1u);
        EXPECT_EQ(files.asked[0].suggested, QStringLiteral("MBPDataExport"));
        const QString text = read(path);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        ASSERT_GT(lines.size(), 8) << name;
        EXPECT_EQ(lines[0], QString(47, QLatin1Char(' ')) + QStringLiteral("MARKET  BY  PRICE  REPORT"));
        const bool txt = QString::fromLatin1(name).endsWith(QStringLiteral("TXT"));
        const QString side = txt ? QStringLiteral("      |      ") : QStringLiteral("      ,");
        // Every book line (heading and five rows) follows an empty line and holds the side separator.
        int bookLines = 0;
        // (The totals lines follow two empty lines.)
        for (int i = 2; i < lines.size(); ++i)
            if (lines[i - 1].isEmpty() && !lines[i - 2].isEmpty() && lines[i].contains(side))
                ++bookLines;
        EXPECT_EQ(bookLines, 6) << name << "\n" << text.toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("Buy Price")).size(), 1) << name;
        EXPECT_TRUE(text.contains(QStringLiteral("End of MARKET  BY  PRICE  REPORT\r\n"))) << name;
    }
    EXPECT_TRUE(boxes.texts().empty());
    const QString bad = dir.filePath(QStringLiteral("missing/x.csv"));
    kztest::AnsweredFileDialogs files(bad);
    w->OnContextCommand(CMBP::Export);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Unable to write ") + bad);
}

TEST_F(MBPTest, PrintLinesStartWithTitleEndAndThePageHeading)
{
    CMBP* w = NewWindow();
    Show(w, 11, 1, "EQ");
    ASSERT_EQ(Apply(w, 0, DepthService::Reply(0, Book(11))), 1);
    const QStringList lines = w->PrintLines();
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("MARKET  BY  PRICE  REPORT"));
    EXPECT_EQ(lines[1], QStringLiteral("End of MARKET  BY  PRICE  REPORT"));
    EXPECT_TRUE(lines[2].startsWith(QString(23, QLatin1Char(' ')) + QStringLiteral("MBP For")) ||
                lines[2].contains(QStringLiteral("Market Type")) || lines[2].startsWith(QString(23, QLatin1Char(' '))));
    // A capital-market security has no carrying cost: the totals heading leaves its place blank.
    EXPECT_TRUE(lines.contains(QString(12, QLatin1Char(' ')) + QString(13, QLatin1Char(' ')) + QString(5, QLatin1Char(' ')) +
                               QStringLiteral("Total Buy") + QString(17, QLatin1Char(' ')) + QStringLiteral("|") +
                               QString(8, QLatin1Char(' ')) + QStringLiteral("Total Sell") + QString(2, QLatin1Char(' ')) +
                               QString(13, QLatin1Char(' '))));
    EXPECT_EQ(lines, w->PrintLines());
    EXPECT_TRUE(w->ClipboardText().endsWith(QStringLiteral("End of MARKET  BY  PRICE  REPORT\r\n")));
}

TEST_F(MBPTest, MenuCommandsToggleHighlightingGridLinesAndColumns)
{
    CMBP* w = NewWindow();
    EXPECT_TRUE(w->Highlighting());
    w->OnContextCommand(CMBP::Highlight);
    EXPECT_FALSE(w->Highlighting());
    COLORREF text = 0, back = 0;
    w->Grid(G::PriceGrid)->GetHighlightColorPair(&text, &back, 1);
    EXPECT_EQ(text, 0x000000u);
    EXPECT_EQ(back, 0xFFFFFFu);
    w->OnContextCommand(CMBP::Highlight);
    w->Grid(G::BuyGrid)->GetHighlightColorPair(&text, &back, 2);
    EXPECT_EQ(back, 0xFF0000u);
    w->OnContextCommand(CMBP::GridLines);
    EXPECT_TRUE(w->ShowsGridLines());
    const int width = w->Grid(G::BuyGrid)->GetColumnWidth(1);
    w->OnContextCommand(CMBP::ColumnFirst + 1);
    EXPECT_EQ(w->Grid(G::BuyGrid)->GetColumnWidth(1), 0);
    w->OnContextCommand(CMBP::ColumnFirst + 1);
    EXPECT_EQ(w->Grid(G::BuyGrid)->GetColumnWidth(1), width);
    const QString settings = w->SettingsText(QRect(1, 2, 30, 40), true, QString());
    EXPECT_TRUE(settings.startsWith(QStringLiteral("1,2,31,42|1| |0|0|"))) << settings.toStdString();
    EXPECT_TRUE(settings.endsWith(QStringLiteral("|1|1|"))) << settings.toStdString();
}


// The theme keeps the headers, layouts, grid lines, highlight and caption; a block cut short is
// refused and nothing is read past its end.
TEST_F(MBPTest, TheThemeBlockCarriesHeadersLayoutsLinesHighlightAndCaption)
{
    CMBP* w = NewWindow();
    w->OnContextCommand(CMBP::Header);     // both headers shown
    w->OnContextCommand(CMBP::GridLines);  // grid lines on
    w->OnContextCommand(CMBP::Highlight);  // highlighting off
    w->OnContextCommand(CMBP::ColumnFirst); // "No of Buy Orders" hidden
    w->SetCaption(QStringLiteral("Depth One"));
    void* block = nullptr;
    const u16 size = w->GetSettingsBlock(&block);
    ASSERT_GE(size, 16);
    ASSERT_NE(block, nullptr);
    std::vector<char> copy(static_cast<char*>(block), static_cast<char*>(block) + size);
    std::free(block);

    CMBP* other = NewWindow();
    EXPECT_FALSE(other->ApplyThemeState(copy.data(), 15));
    ASSERT_TRUE(other->ApplyThemeState(copy.data(), copy.size()));
    EXPECT_TRUE(other->ShowsHeader(CMBP::BuyGrid));
    EXPECT_TRUE(other->ShowsHeader(CMBP::SellGrid));
    EXPECT_TRUE(other->ShowsGridLines());
    EXPECT_FALSE(other->Highlighting());
    EXPECT_EQ(other->Grid(CMBP::BuyGrid)->GetColumnWidth(0), 0);
    EXPECT_EQ(other->GetCaption(), QStringLiteral("Depth One"));

    // A block whose texts run to its very end without their zeros.
    std::vector<char> cut(copy.begin(), copy.begin() + 20);
    EXPECT_TRUE(other->ApplyThemeState(cut.data(), cut.size()));

    ASSERT_TRUE(other->ApplyThemeState(nullptr, 0));
    EXPECT_FALSE(other->ShowsGridLines());
    EXPECT_TRUE(other->Highlighting());
    EXPECT_EQ(other->GetCaption(), QStringLiteral("Market By Price"));
}

// Cell tooltips follow the contract: the capital market has no expiry, strike or option type,
// the lending market shows a settlement date.
TEST_F(MBPTest, CellToolTipsFollowTheContractsMarket)
{
    CMBP* w = NewWindow();
    EXPECT_EQ(w->CellToolTip(CMBP::PriceGrid, 1), QStringLiteral("Highest Trade Price"));
    EXPECT_EQ(w->CellToolTip(CMBP::SellTotalGrid, 1), QStringLiteral("Carrying Cost for Best Sell"));
    EXPECT_EQ(w->CellToolTip(CMBP::ContractGrid, 1), QStringLiteral("Expiry Date"));
    ASSERT_NE(w->ToolTips(), nullptr);
    EXPECT_GT(w->ToolTips()->ToolCount(), 15);

    Show(w, 150001, 1, "SLBINS");
    EXPECT_EQ(w->CellToolTip(CMBP::ContractGrid, 1), QStringLiteral("Settlement Date"));
    EXPECT_EQ(w->CellToolTip(CMBP::ContractGrid, 2), QString());
    EXPECT_EQ(w->CellToolTip(CMBP::PriceGrid, 4), QStringLiteral("No Underlying Asset"));

    CMBP* cm = NewWindow();
    Show(cm, 11, 1, "EQ");
    EXPECT_EQ(cm->CellToolTip(CMBP::ContractGrid, 1), QString());
    EXPECT_EQ(cm->CellToolTip(CMBP::BuyTotalGrid, 0), QString());
    EXPECT_EQ(cm->CellToolTip(CMBP::ChangeGrid, 4), QStringLiteral("Total Traded Value"));
}

} // namespace
} // namespace kztest
