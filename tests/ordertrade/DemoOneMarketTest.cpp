// The demo exchange as one market after the member's orders traded: every inquiry about a
// security (market by price of each book, the depth's orders, previous trades and their market
// line, trade details, order status and the market inquiry) answers from the books the exchange
// holds and the round it broadcast last (the capital market's further books: DemoBooksTest). Orders are
// built by the terminal's own request builder and every request travels byte for byte on the
// market's channel.
#include "DemoExchange.h"
#include "OrderRequestFixture.h"
#include "support/DemoChannel.h"

#include "ordertrade/OrderReplyFields.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

using namespace kztest;
using testhost::Bytes;
using testhost::DemoFeed;
using testhost::TestHost;

namespace {

constexpr int kCM = 0, kLending = 1;
constexpr uint32_t kLent = 150001; // ZDEMO00001 SL, with the house's orders
constexpr uint32_t kUserA = 4711, kUserB = 4712;

hostmsg::ByteReader Read(const Bytes& m) { return hostmsg::ByteReader(m.data(), m.size()); }

// A market-by-price (1020) or market-by-order (1010) request as the windows send it.
Bytes DepthRequest(int16_t code, uint32_t token, int16_t book, uint16_t auction = 0)
{
    Bytes m = TestHost::MakeMessage(code, 46);
    hostmsg::ByteWriter(m).U32(38, token).I16(42, book).U16(44, auction);
    return m;
}

// One price level of a market-by-price reply: quantity, price, orders.
using Level = std::tuple<int64_t, int32_t, int16_t>;

// The ten levels (five buy, then five sell) of a 1021 in the layout of its market.
std::vector<Level> LevelsOf(int market, const Bytes& reply)
{
    std::vector<Level> out;
    const bool cm = market == kCM;
    const size_t first = cm ? 76 : 72, size = cm ? 16 : 12, q = cm ? 8 : 4;
    for (size_t i = 0; i < 10; ++i) {
        const size_t at = first + size * i;
        const int64_t quantity = cm ? Read(reply).I64(at) : Read(reply).I32(at);
        out.emplace_back(quantity, Read(reply).I32(at + q), Read(reply).I16(at + q + 4));
    }
    return out;
}

class DemoOneMarketTest : public OrderRequestFixture {
protected:
    void SetUp() override
    {
        testhost::DemoExchange::Options options;
        options.orderService = true;
        options.securities = 20;
        options.participants = 5;
        // One round when the stream starts; later ones only when a book changes.
        options.feedPeriodMs = 3600000;
        options.sessionClock = true;
        // The house does not come back while a test runs.
        options.house.refillMs = 3600000;
        demo = std::make_unique<testhost::DemoExchange>(options);
        ASSERT_TRUE(demo->Start());
        for (int market : {kCM, kLending}) {
            channels[market] = std::make_unique<DemoChannel>(demo->InteractivePort(market));
            ASSERT_TRUE(channels[market]->Ok());
        }
        ASSERT_TRUE(WaitForRounds(1));
        demo->PauseStream();
    }
    void TearDown() override
    {
        for (auto& c : channels)
            c.reset();
        demo.reset();
    }

    bool WaitForRounds(int rounds)
    {
        for (int i = 0; i < 6000 && demo->StreamRounds() < rounds; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return demo->StreamRounds() >= rounds;
    }

    // The book as it is now goes out in one round, and the market is held still after it.
    void BroadcastAndHold()
    {
        const int rounds = demo->StreamRounds();
        demo->ResumeStream();
        ASSERT_TRUE(WaitForRounds(rounds + 1));
        demo->PauseStream();
    }

    // An order of ZDEMO00001 SL (kind 1 the regular lot, 5 odd lot) by `user`; the answers up to
    // `last`.
    std::vector<Bytes> Enter(uint32_t user, int side, const char* quantity, const char* price, int16_t last, int kind = 1)
    {
        ORDER_RECORD r = NewOrder();
        SetText(r.szSymbol, "ZDEMO00001");
        SetText(r.szSeries, "SL");
        SetText(r.szQuantity, quantity);
        SetText(r.szPrice, price);
        r.nSide = i16(side);
        r.nOrderKind = i16(kind);
        session.m_lUserId = int32_t(user);
        EXPECT_EQ(Build(r), COrderRequestBuilder::kBuilt);
        channels[kLending]->Send(msg, sizeof msg);
        return channels[kLending]->Until(last);
    }

    Bytes Ask(int market, const Bytes& request, int16_t answer)
    {
        channels[market]->Send(request.data(), request.size());
        const auto got = channels[market]->Until(answer);
        return got.empty() || hostmsg::GetTransactionCode(got.back().data()) != answer ? Bytes{} : got.back();
    }

    std::unique_ptr<testhost::DemoExchange> demo;
    std::unique_ptr<DemoChannel> channels[2];
};

// What the market holds after the session's orders (the house: buy 30 at 100.00, sell 30 at
// 100.50, not back within the test):
//   A borrows 50 at 100.50: 30 trade with the house's sell, 20 rest;
//   A lends 10 at 100.75: rests;
//   B lends 5 at 100.50: trades with A's borrow, which keeps 15;
//   B borrows 8 at 100.00: rests behind the house's buy;
//   A borrows 3 at 99.50 in the odd lot: rests there.
class DemoOneMarketAfterTradesTest : public DemoOneMarketTest {
protected:
    void SetUp() override
    {
        DemoOneMarketTest::SetUp();
        if (HasFatalFailure())
            return;
        const auto first = Enter(kUserA, 1, "50", "100.50", 2222);
        ASSERT_EQ(first.size(), 3u);
        borrowA = OrderReplyFields::Read({first[1].data(), first[1].size()}).orderNumber;
        ASSERT_EQ(Enter(kUserA, 2, "10", "100.75", 2073).size(), 2u);
        const auto second = Enter(kUserB, 2, "5", "100.50", 2222);
        ASSERT_EQ(second.size(), 3u);
        lendB = OrderReplyFields::Read({second[1].data(), second[1].size()}).orderNumber;
        ASSERT_EQ(Enter(kUserB, 1, "8", "100.00", 2073).size(), 2u);
        ASSERT_EQ(Enter(kUserA, 1, "3", "99.50", 2073, 5).size(), 2u);
        BroadcastAndHold();
        q = demo->LastBroadcast(kLending, kLent);
        ASSERT_TRUE(q);
    }

    double borrowA = 0, lendB = 0;
    std::optional<DemoFeed::Quote> q;
};

TEST_F(DemoOneMarketAfterTradesTest, TheDepthsOrdersAreTheRestingOrdersOfItsLevelsWithTheirTradersAndQuantities)
{
    // The book's own levels, then other members' quotes behind them.
    EXPECT_EQ(std::make_tuple(q->buy[0].price, q->buy[0].quantity, q->buy[0].orders), std::make_tuple(10050, int64_t(15), int16_t(1)));
    EXPECT_EQ(std::make_tuple(q->buy[1].price, q->buy[1].quantity, q->buy[1].orders), std::make_tuple(10000, int64_t(38), int16_t(2)));
    EXPECT_EQ(std::make_tuple(q->sell[0].price, q->sell[0].quantity, q->sell[0].orders), std::make_tuple(10075, int64_t(10), int16_t(1)));

    struct Case { int side; size_t entry; uint32_t trader; int64_t quantity; int32_t price; };
    const Case cases[] = {
        {1, 0, kUserA, 15, 10050},
        {1, 1, testhost::DemoOrderService::kHouseTrader, 30, 10000}, // the house rested there first
        {1, 2, kUserB, 8, 10000},
        {2, 0, kUserA, 10, 10075},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " entry " << c.entry);
        const auto orders = DemoFeed::FirstOrders(*q, c.side);
        ASSERT_GT(orders.size(), c.entry);
        EXPECT_EQ(orders[c.entry].trader, c.trader);
        EXPECT_EQ(orders[c.entry].quantity, c.quantity);
        EXPECT_EQ(orders[c.entry].price, c.price);
    }
    // The orders of every level the five entries hold whole add up to the level.
    for (int side : {1, 2}) {
        std::map<int32_t, int64_t> byPrice;
        for (const auto& o : DemoFeed::FirstOrders(*q, side))
            byPrice[o.price] += o.quantity;
        int entries = 0;
        for (const auto& level : side == 1 ? q->buy : q->sell) {
            entries += level.orders;
            if (entries <= 5 && level.quantity > 0)
                EXPECT_EQ(byPrice[level.price], level.quantity) << "side " << side << " price " << level.price;
        }
    }
}

TEST_F(DemoOneMarketAfterTradesTest, MarketByPriceOfEveryBookIsTheBookTheMarketHolds)
{
    std::vector<Level> regular;
    for (const auto& l : q->buy)
        regular.emplace_back(l.quantity, l.price, l.orders);
    for (const auto& l : q->sell)
        regular.emplace_back(l.quantity, l.price, l.orders);
    std::vector<Level> oddLot(10, Level{0, 0, 0});
    oddLot[0] = Level{3, 9950, 1};
    const std::vector<Level> empty(10, Level{0, 0, 0});

    struct Case { const char* what; int16_t book; std::vector<Level> levels; double buyTotal; };
    const Case cases[] = {
        {"regular lot: the last broadcast", 1, regular, -1},
        {"odd lot: A's resting order", 5, oddLot, 3},
        {"special terms: nobody's", 2, empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes reply = Ask(kLending, DepthRequest(1020, kLent, c.book), 1021);
        ASSERT_EQ(reply.size(), 222u);
        EXPECT_EQ(hostmsg::GetErrorCode(reply.data()), 0);
        EXPECT_EQ(Read(reply).U32(38), kLent);
        EXPECT_EQ(Read(reply).I16(42), c.book) << "the window takes only the book it asked for";
        EXPECT_EQ(LevelsOf(kLending, reply), c.levels);
        if (c.buyTotal >= 0)
            EXPECT_EQ(Read(reply).F64(196), c.buyTotal);
        if (c.book == 1) {
            EXPECT_EQ(Read(reply).I32(46), int32_t(q->traded));
            EXPECT_EQ(Read(reply).I32(50), q->last);
        } else {
            EXPECT_EQ(Read(reply).I32(46), 0) << "nothing traded in that book";
        }
    }
    const Bytes unlisted = Ask(kLending, DepthRequest(1020, 150021, 5), 1021);
    ASSERT_FALSE(unlisted.empty());
    EXPECT_EQ(hostmsg::GetErrorCode(unlisted.data()), 16012);
}

TEST_F(DemoOneMarketAfterTradesTest, PreviousTradesOrderStatusAndTheMarketInquiryAgreeWithTheTradesAndTheBroadcast)
{
    ASSERT_EQ(q->last, 10050) << "the last trade's price";
    ASSERT_GE(q->traded, 35) << "the session's trades are the market's";

    // Previous trades: the session's three trade records, and the market line of the broadcast.
    Bytes ask = TestHost::MakeMessage(1060, 84);
    hostmsg::ByteWriter(ask).U32(38, kLent);
    ask[82] = 'H';
    const Bytes trades = Ask(kLending, ask, 1061);
    ASSERT_FALSE(trades.empty());
    EXPECT_EQ(Read(trades).U32(42), uint32_t(q->lastQty));
    EXPECT_EQ(Read(trades).U32(46), q->lastTime);
    EXPECT_EQ(Read(trades).U32(50), uint32_t(q->traded));
    EXPECT_EQ(Read(trades).I32(54), q->last);
    EXPECT_EQ(Read(trades).U32(58), 35u) << "borrowed";
    EXPECT_EQ(Read(trades).U32(70), 5u) << "lent";
    EXPECT_EQ(Read(trades).U32(82), 2u);
    EXPECT_EQ(Read(trades).U32(86), 1u);
    ASSERT_EQ(Read(trades).I16(90), 3);
    std::map<double, std::vector<std::pair<uint32_t, uint32_t>>> byOrder; // order: trade number, quantity
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = 92 + 44 * i;
        EXPECT_EQ(Read(trades).I32(at + 22), 10050);
        byOrder[Read(trades).F64(at)].emplace_back(Read(trades).U32(at + 14), Read(trades).U32(at + 18));
    }
    ASSERT_EQ(byOrder[borrowA].size(), 2u);
    ASSERT_EQ(byOrder[lendB].size(), 1u);
    EXPECT_EQ(byOrder[lendB][0], byOrder[borrowA][1]) << "one trade, seen from both sides";

    // The trade window's details of each trade: the same quantity and price, both members'
    // sides of the trade between A and B, the member's side alone of a trade with the house.
    for (const auto& [orderNo, list] : byOrder)
        for (const auto& [tradeNo, quantity] : list) {
            SCOPED_TRACE(testing::Message() << "trade " << tradeNo);
            Bytes details = TestHost::MakeMessage(1700, 52);
            hostmsg::ByteWriter(details).U32(38, tradeNo);
            const Bytes trade = Ask(kLending, details, 1701);
            ASSERT_FALSE(trade.empty());
            ASSERT_EQ(hostmsg::GetErrorCode(trade.data()), 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(trade.data() + 38), 12), "ZDEMO00001SL");
            EXPECT_EQ(Read(trade).U32(54), tradeNo);
            EXPECT_EQ(Read(trade).U32(58), quantity);
            EXPECT_EQ(Read(trade).U32(62), 10050u);
            const std::string borrowBroker(reinterpret_cast<const char*>(trade.data() + 96), 5);
            const std::string lendBroker(reinterpret_cast<const char*>(trade.data() + 101), 5);
            EXPECT_EQ(borrowBroker, "BRK01");
            EXPECT_EQ(lendBroker, quantity == 30 ? "     " : "BRK01");
            EXPECT_EQ(Read(trade).U16(110), quantity == 30 ? 1 : 3) << "the member's sides of it";
        }

    Bytes market = TestHost::MakeMessage(1140, 46);
    hostmsg::ByteWriter(market).U32(38, kLent).U16(42, 1);
    const Bytes line = Ask(kLending, market, 1141);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(Read(line).I32(44), q->last);
    EXPECT_EQ(Read(line).U32(48), uint32_t(q->lastQty));
    EXPECT_EQ(Read(line).U32(52), q->lastTime);
    EXPECT_EQ(Read(line).U32(56), uint32_t(q->traded));

    // Order status of A's borrow: its two trades, the same numbers.
    Bytes status = TestHost::MakeMessage(1030, 56);
    hostmsg::ByteWriter(status).F64(48, borrowA);
    const Bytes order = Ask(kLending, status, 1031);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(Read(order).U32(62), 35u);
    EXPECT_EQ(Read(order).U32(96), 15u);
    ASSERT_EQ(Read(order).U16(116), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Read(order).U32(118 + 30 * i), byOrder[borrowA][i].first);
        EXPECT_EQ(Read(order).U32(122 + 30 * i), byOrder[borrowA][i].second);
    }

    // The market inquiry (also the net position's price): the broadcast's last price and best.
    Bytes inquiry = TestHost::MakeMessage(1000, 44);
    hostmsg::ByteWriter(inquiry).U32(38, kLent).I16(42, 1);
    const Bytes shown = Ask(kLending, inquiry, 1001);
    ASSERT_EQ(shown.size(), 114u);
    EXPECT_EQ(Read(shown).I32(50), 10050);
    EXPECT_EQ(Read(shown).U32(46), uint32_t(q->traded));
    EXPECT_EQ(Read(shown).I32(94), 10050);
    EXPECT_EQ(Read(shown).U32(98), 15u);
    EXPECT_EQ(Read(shown).I32(106), 10075);
}

} // namespace
