// The demo exchange's books: besides the regular lot, the first capital-market securities have an
// odd lot, a retail-debt book and auctions (two of DEMO00001), each with its own orders, trades
// and figures. Every book a round broadcasts (depth 7200, best prices 7208, the market watch's
// sub-records, the tickers, the auctions' records 6582 and status 6581) is the book every answer
// shows for it: market by price (1020), market by order (1010), the market inquiry and the
// snapshot by market type (1000, 1130) and the auction inquiry (1090). The lending market trades
// and broadcasts its regular lot alone. Requests travel byte for byte on the market's channel.
#include "DemoExchange.h"
#include "support/DemoChannel.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace kzt_demo_books {

using namespace kztest;
using testhost::Bytes;
using testhost::DemoFeed;
using testhost::TestHost;

namespace {

constexpr int kCM = 0, kLending = 1;

hostmsg::ByteReader Read(const Bytes& m) { return hostmsg::ByteReader(m.data(), m.size()); }
int16_t Code(const Bytes& m) { return hostmsg::GetTransactionCode(m.data()); }

// Which book: token, book type, auction number.
using BookKey = std::tuple<uint32_t, int16_t, uint16_t>;

// A book's figures as a message carries them, whatever its layout; what a layout does not carry
// stays as it is, so that two readings compare on what both carry.
struct Figures {
    int64_t traded = 0;
    int32_t last = 0, percent = 0, average = 0, high = 0, low = 0;
    uint32_t lastQty = 0, lastTime = 0;
    char change = 0;
    std::array<std::tuple<int64_t, int32_t, int16_t>, 10> levels{}; // quantity, price, orders
    int64_t totals[2] = {0, 0};
    bool operator==(const Figures& o) const
    {
        return traded == o.traded && last == o.last && percent == o.percent && average == o.average && high == o.high &&
               low == o.low && lastQty == o.lastQty && lastTime == o.lastTime && change == o.change && levels == o.levels &&
               totals[0] == o.totals[0] && totals[1] == o.totals[1];
    }
};

void PrintTo(const Figures& f, std::ostream* os)
{
    *os << "traded " << f.traded << " last " << f.last << " (" << f.lastQty << " at " << f.lastTime << ") change '" << f.change
        << "' " << f.percent << " avg " << f.average << " high " << f.high << " low " << f.low << " totals " << f.totals[0] << "/"
        << f.totals[1] << " levels";
    for (const auto& [q, p, n] : f.levels)
        *os << " " << q << "@" << p << "x" << n;
}

// An auction book's line.
struct AuctionLine {
    uint16_t number = 0, status = 0, side = 0;
    uint32_t initiatorPrice = 0, initiatorQty = 0, price = 0, qty = 0;
    bool operator==(const AuctionLine&) const = default;
};

void PrintTo(const AuctionLine& a, std::ostream* os)
{
    *os << "auction " << a.number << " status " << a.status << " side " << a.side << " initiator " << a.initiatorQty << "@"
        << a.initiatorPrice << " auction " << a.qty << "@" << a.price;
}

// An order entry: trader, quantity, price.
using Entry = std::tuple<uint32_t, uint32_t, uint32_t>;

// The capital market's layouts: where the figures start and lie (the depth broadcast 7200, the
// best-price record of 7208 counted from the record, the market-by-price reply 1021).
struct Layout {
    size_t traded, last, auction, levels, totals, high;
    bool wideTotals;
};
constexpr Layout kDepth{46, 54, 76, 278, 442, 468, true};
constexpr Layout kRecord{8, 16, 38, 60, 224, 250, true};
constexpr Layout kPriceReply{46, 54, 0, 76, 240, 258, true};

Figures FiguresAt(const Bytes& m, size_t base, const Layout& l)
{
    hostmsg::ByteReader in = Read(m);
    Figures f;
    f.traded = in.I64(base + l.traded);
    f.last = in.I32(base + l.last);
    f.change = char(m[base + l.last + 4]);
    f.percent = in.I32(base + l.last + 6);
    f.lastQty = in.U32(base + l.last + 10);
    f.lastTime = in.U32(base + l.last + 14);
    f.average = in.I32(base + l.last + 18);
    for (size_t i = 0; i < 10; ++i) {
        const size_t at = base + l.levels + 16 * i;
        f.levels[i] = {in.I64(at), in.I32(at + 8), in.I16(at + 12)};
    }
    f.totals[0] = in.I64(base + l.totals);
    f.totals[1] = in.I64(base + l.totals + 8);
    f.high = in.I32(base + l.high);
    f.low = in.I32(base + l.high + 4);
    return f;
}

AuctionLine AuctionAt(const Bytes& m, size_t at)
{
    hostmsg::ByteReader in = Read(m);
    return {in.U16(at), in.U16(at + 2), in.U16(at + 4), in.U32(at + 6), in.U32(at + 10), in.U32(at + 14), in.U32(at + 18)};
}

std::vector<Entry> EntriesAt(const Bytes& m, size_t at)
{
    std::vector<Entry> out;
    for (size_t i = 0; i < 10; ++i)
        out.emplace_back(Read(m).U32(at + 18 * i), Read(m).U32(at + 18 * i + 4), Read(m).U32(at + 18 * i + 8));
    return out;
}

// The market-by-order reply 1011 read into the same figures: its traded quantity is 32 bits, its
// totals doubles; it has no levels.
Figures OrderReplyFigures(const Bytes& m)
{
    hostmsg::ByteReader in = Read(m);
    Figures f;
    f.traded = in.I32(46);
    f.last = in.I32(50);
    f.change = char(m[54]);
    f.percent = in.I32(56);
    f.average = in.I32(68);
    f.totals[0] = int64_t(in.F64(278));
    f.totals[1] = int64_t(in.F64(286));
    f.high = in.I32(296);
    f.low = in.I32(300);
    return f;
}

Bytes DepthRequest(int16_t code, uint32_t token, int16_t book, uint16_t auction = 0)
{
    Bytes m = TestHost::MakeMessage(code, 46);
    hostmsg::ByteWriter(m).U32(38, token).I16(42, book).U16(44, auction);
    return m;
}

// What one round broadcast on a market, by book.
struct Round {
    std::map<BookKey, Bytes> depth;
    std::map<BookKey, std::pair<Bytes, size_t>> best; // the message and where the record starts
    std::vector<Bytes> watch, tickers, auctionRecords, auctionStatus;
    std::vector<Bytes> bestMessages;
};

Round Decode(const std::vector<Bytes>& messages, int market)
{
    Round r;
    const size_t recordSize = market == kCM ? 258 : 214;
    for (const Bytes& m : messages) {
        switch (Code(m)) {
        case 7200:
        case 18701: {
            const uint16_t auction = Read(m).U16(market == kCM ? 76 : 72);
            r.depth[{Read(m).U32(38), Read(m).I16(42), auction}] = m;
            break;
        }
        case 7208:
        case 18705:
            r.bestMessages.push_back(m);
            for (int i = 0; i < Read(m).I16(38); ++i) {
                const size_t at = 40 + recordSize * size_t(i);
                r.best[{Read(m).U32(at), Read(m).I16(at + 4), Read(m).U16(at + (market == kCM ? 38 : 34))}] = {m, at};
            }
            break;
        case 7201:
        case 18702: r.watch.push_back(m); break;
        case 18703:
        case 7202: r.tickers.push_back(m); break;
        case 6582: r.auctionRecords.push_back(m); break;
        case 6581: r.auctionStatus.push_back(m); break;
        default: break;
        }
    }
    return r;
}

class DemoBooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::DemoExchange::Options options;
        options.orderService = true;
        options.securities = 20;
        options.participants = 5;
        // One round when the stream starts; the market is then held still.
        options.feedPeriodMs = 3600000;
        options.sessionClock = true;
        demo = std::make_unique<testhost::DemoExchange>(options);
        ASSERT_TRUE(demo->Start());
        for (int market : {kCM, kLending}) {
            channels[market] = std::make_unique<DemoChannel>(demo->InteractivePort(market));
            ASSERT_TRUE(channels[market]->Ok());
        }
        for (int i = 0; i < 6000 && demo->StreamRounds() < 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(demo->StreamRounds(), 1);
        demo->PauseStream();
        // The round the stream broadcast last, made again from the same figures.
        for (int market : {kCM, kLending})
            round[market] = Decode(demo->Stream()->Messages(market, testhost::logon::HostNow()), market);
    }

    Bytes Ask(int market, const Bytes& request, int16_t answer)
    {
        channels[market]->Send(request.data(), request.size());
        const auto got = channels[market]->Until(answer);
        return got.empty() || Code(got.back()) != answer ? Bytes{} : got.back();
    }

    std::unique_ptr<testhost::DemoExchange> demo;
    std::unique_ptr<DemoChannel> channels[2];
    Round round[2];
};

TEST_F(DemoBooksTest, TheCapitalMarketBroadcastsEachFurtherBookAndTheLendingMarketItsRegularLotAlone)
{
    std::set<BookKey> cm, lending;
    for (const auto& [key, m] : round[kCM].depth)
        cm.insert(key);
    for (const auto& [key, m] : round[kLending].depth)
        lending.insert(key);
    const std::set<BookKey> further = {{1, 5, 0}, {2, 5, 0}, {3, 5, 0}, {1, 6, 0}, {1, 7, 1}, {1, 7, 2},
                                       {2, 7, 3}, {2, 7, 4}, {2, 7, 5}, {3, 7, 6}, {3, 7, 7}};
    for (const BookKey& key : further)
        EXPECT_EQ(cm.count(key), 1u) << "token " << std::get<0>(key) << " book " << std::get<1>(key) << " auction " << std::get<2>(key);
    for (uint32_t token = 1; token <= 5; ++token)
        EXPECT_EQ(cm.count({token, 1, 0}), 1u) << token;
    EXPECT_EQ(cm.size(), 5u + further.size());
    for (const BookKey& key : lending)
        EXPECT_EQ(std::get<1>(key), 1) << "token " << std::get<0>(key);
    EXPECT_FALSE(lending.empty());
    // Every depth book has its best-price record.
    for (int market : {kCM, kLending})
        for (const auto& [key, m] : round[market].depth)
            EXPECT_EQ(round[market].best.count(key), 1u) << "market " << market << " token " << std::get<0>(key) << " book "
                                                           << std::get<1>(key);
}

// A market-by-price window takes every record of its security in a best-price message it takes:
// a message holding two books of one security would show the other book's figures in it.
TEST_F(DemoBooksTest, TwoBooksOfOneSecurityNeverShareABestPriceMessage)
{
    for (int market : {kCM, kLending})
        for (const Bytes& m : round[market].bestMessages) {
            std::set<uint32_t> tokens;
            const int count = Read(m).I16(38);
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(tokens.insert(Read(m).U32(40 + size_t(i) * (market == kCM ? 258 : 214))).second)
                    << "market " << market << ": two records of one token in a message";
        }
}

// Market by price and market by order of every capital-market book show the figures, levels and
// orders its depth broadcast and its best-price record carry.
TEST_F(DemoBooksTest, MarketByPriceAndByOrderOfEveryBookAreWhatTheRoundBroadcastForIt)
{
    ASSERT_FALSE(round[kCM].depth.empty());
    for (const auto& [key, depth] : round[kCM].depth) {
        const auto [token, book, auction] = key;
        SCOPED_TRACE(testing::Message() << "token " << token << " book " << book << " auction " << auction);
        const Figures broadcast = FiguresAt(depth, 0, kDepth);
        ASSERT_EQ(round[kCM].best.count(key), 1u);
        const auto& [best, at] = round[kCM].best.at(key);
        EXPECT_EQ(FiguresAt(best, at, kRecord), broadcast) << "the best-price record";
        if (book == 7) {
            EXPECT_EQ(AuctionAt(best, at + kRecord.auction), AuctionAt(depth, kDepth.auction)) << "the best-price record's auction";
        }

        const Bytes price = Ask(kCM, DepthRequest(1020, token, book, auction), 1021);
        ASSERT_EQ(price.size(), 266u);
        ASSERT_EQ(hostmsg::GetErrorCode(price.data()), 0);
        EXPECT_EQ(Read(price).I16(42), book);
        EXPECT_EQ(FiguresAt(price, 0, kPriceReply), broadcast) << "market by price";

        const Bytes orders = Ask(kCM, DepthRequest(1010, token, book, auction), 1011);
        ASSERT_EQ(orders.size(), 304u);
        ASSERT_EQ(hostmsg::GetErrorCode(orders.data()), 0);
        EXPECT_EQ(Read(orders).I16(42), book);
        Figures expected = broadcast;
        expected.lastQty = expected.lastTime = 0;
        expected.levels = {};
        Figures shown = OrderReplyFigures(orders);
        EXPECT_EQ(shown, expected) << "market by order";
        EXPECT_EQ(EntriesAt(orders, 94), EntriesAt(depth, 98)) << "market by order's orders";
        EXPECT_EQ(AuctionAt(orders, 72), AuctionAt(depth, kDepth.auction)) << "market by order's auction line";
    }
}

// The books' own figures: each further book trades on its own, under its own market type in the
// tickers, with levels that are its orders added up and never crossed.
TEST_F(DemoBooksTest, EachFurtherBookHasItsOwnOrdersAndFigures)
{
    const Figures regular = FiguresAt(round[kCM].depth.at({1, 1, 0}), 0, kDepth);
    for (const BookKey& key : {BookKey{1, 5, 0}, BookKey{1, 6, 0}, BookKey{1, 7, 1}, BookKey{1, 7, 2}}) {
        SCOPED_TRACE(testing::Message() << "book " << std::get<1>(key) << " auction " << std::get<2>(key));
        const Bytes& depth = round[kCM].depth.at(key);
        const Figures f = FiguresAt(depth, 0, kDepth);
        EXPECT_NE(f.traded, regular.traded) << "the regular lot's figures";
        // Its levels are its first orders added up, price by price.
        std::map<uint32_t, int64_t> byPrice[2];
        int counted[2] = {0, 0};
        const auto entries = EntriesAt(depth, 98);
        for (size_t e = 0; e < 10; ++e) {
            const auto [trader, quantity, price] = entries[e];
            if (quantity == 0)
                continue;
            EXPECT_NE(trader, 0u);
            byPrice[e / 5][price] += quantity;
            ++counted[e / 5];
        }
        for (int side = 0; side < 2; ++side) {
            int orders = 0;
            for (size_t l = 0; l < 5; ++l) {
                const auto [quantity, price, n] = f.levels[size_t(side) * 5 + l];
                if (quantity == 0)
                    continue;
                orders += n;
                if (orders <= counted[side])
                    EXPECT_EQ(byPrice[side][uint32_t(price)], quantity) << "side " << side << " price " << price;
            }
            EXPECT_GT(counted[side], 0) << "side " << side << " has orders";
        }
        if (std::get<1>(key) == 7) {
            // The auction waits for its end: nothing traded, its line is its own.
            EXPECT_EQ(f.traded, 0);
            const AuctionLine a = AuctionAt(depth, kDepth.auction);
            EXPECT_EQ(a.number, std::get<2>(key));
            EXPECT_GE(a.status, 1);
            EXPECT_LE(a.status, 2);
            EXPECT_GT(a.initiatorQty, 0u);
            EXPECT_LE(a.qty, a.initiatorQty);
            // The initiator's order is one of the book's, on its side.
            const auto initiator = entries[a.side == 1 ? 0 : 5];
            EXPECT_EQ(std::get<1>(initiator), a.initiatorQty);
            EXPECT_EQ(std::get<2>(initiator), a.initiatorPrice);
        } else {
            EXPECT_GT(f.traded, 0) << "it traded since the open";
            EXPECT_LT(std::get<1>(f.levels[0]), std::get<1>(f.levels[5])) << "best buy below best sell";
            EXPECT_GE(f.last, f.low);
            EXPECT_LE(f.last, f.high);
        }
    }
    // The two auctions of DEMO00001 are two books: a seller started one, a buyer the other.
    EXPECT_NE(AuctionAt(round[kCM].depth.at({1, 7, 1}), kDepth.auction).side,
              AuctionAt(round[kCM].depth.at({1, 7, 2}), kDepth.auction).side);
}

// The market watch's record of a security carries its regular lot, odd lot and retail-debt book
// as market types 1, 2 and 3; the market inquiry and the snapshot answer the market type asked.
TEST_F(DemoBooksTest, TheMarketWatchAndTheInquiriesByMarketTypeShowTheBookOfThatType)
{
    std::map<uint32_t, std::array<std::tuple<int64_t, int32_t, int64_t, int32_t, int32_t>, 3>> watched;
    for (const Bytes& m : round[kCM].watch)
        for (int i = 0; i < Read(m).I16(38); ++i) {
            const size_t r = 40 + 106 * size_t(i);
            auto& subs = watched[Read(m).U32(r)];
            for (size_t k = 0; k < 3; ++k) {
                const size_t s = r + 4 + 34 * k;
                subs[k] = {Read(m).I64(s + 2), Read(m).I32(s + 10), Read(m).I64(s + 14), Read(m).I32(s + 22), Read(m).I32(s + 26)};
            }
        }
    ASSERT_EQ(watched.size(), 5u);
    constexpr int16_t kBookOfType[3] = {1, 5, 6};
    for (const auto& [token, subs] : watched)
        for (size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "token " << token << " market type " << k + 1);
            const BookKey key{token, kBookOfType[k], 0};
            const auto depth = round[kCM].depth.find(key);
            if (depth == round[kCM].depth.end()) {
                EXPECT_EQ(subs[k], (std::tuple<int64_t, int32_t, int64_t, int32_t, int32_t>{})) << "a book it does not have";
                continue;
            }
            const Figures f = FiguresAt(depth->second, 0, kDepth);
            const auto expected = std::make_tuple(std::get<0>(f.levels[0]), std::get<1>(f.levels[0]), std::get<0>(f.levels[5]),
                                                  std::get<1>(f.levels[5]), f.last);
            EXPECT_EQ(subs[k], expected);

            Bytes inquiry = TestHost::MakeMessage(1000, 44);
            hostmsg::ByteWriter(inquiry).U32(38, token).U16(42, uint16_t(k + 1));
            const Bytes shown = Ask(kCM, inquiry, 1001);
            ASSERT_EQ(shown.size(), 126u);
            EXPECT_EQ(Read(shown).U16(42), k + 1);
            EXPECT_EQ(Read(shown).I64(46), f.traded);
            EXPECT_EQ(Read(shown).I32(54), f.last);
            EXPECT_EQ(Read(shown).I32(78), f.high);
            EXPECT_EQ(Read(shown).I32(82), f.low);
            EXPECT_EQ(std::make_tuple(Read(shown).I32(98), Read(shown).I64(102), Read(shown).I32(114), Read(shown).I64(118)),
                      std::make_tuple(std::get<1>(f.levels[0]), std::get<0>(f.levels[0]), std::get<1>(f.levels[5]),
                                      std::get<0>(f.levels[5])));

            Bytes snapshot = TestHost::MakeMessage(1130, 44);
            hostmsg::ByteWriter(snapshot).I32(38, int32_t(token)).I16(42, int16_t(k + 1));
            const Bytes quote = Ask(kCM, snapshot, 1131);
            ASSERT_FALSE(quote.empty());
            EXPECT_EQ(std::make_tuple(Read(quote).I32(52), Read(quote).I32(60), Read(quote).I32(64)),
                      std::make_tuple(std::get<1>(f.levels[0]), std::get<1>(f.levels[5]), f.last));
        }
}

// The auction inquiry lists the auctions the stream broadcasts, each as its record broadcast
// (6582) and its depth carry it, under the name the market lists its security by.
TEST_F(DemoBooksTest, TheAuctionInquiryListsTheAuctionsTheRoundBroadcast)
{
    Bytes ask = TestHost::MakeMessage(1090, 54);
    std::memset(ask.data() + 38, ' ', 12);
    ask[52] = ' ';
    const Bytes page = Ask(kCM, ask, 1091);
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(Read(page).U16(38), 5) << "a full first page";
    ASSERT_EQ(round[kCM].auctionRecords.size(), 7u);
    for (int i = 0; i < 5; ++i) {
        const size_t r = 40 + 34 * size_t(i);
        const Bytes listed(page.begin() + std::ptrdiff_t(r), page.begin() + std::ptrdiff_t(r + 34));
        const Bytes& record = round[kCM].auctionRecords[size_t(i)];
        EXPECT_EQ(listed, Bytes(record.begin() + 38, record.begin() + 72)) << "auction " << i + 1;
        const uint32_t token = Read(page).U16(r);
        const uint16_t number = Read(page).U16(r + 2);
        const Bytes& depth = round[kCM].depth.at({token, 7, number});
        const AuctionLine line = AuctionAt(depth, kDepth.auction);
        EXPECT_EQ(Read(page).U16(r + 4), line.status);
        EXPECT_EQ(Read(page).U16(r + 6), line.side);
        EXPECT_EQ(Read(page).U32(r + 24), line.price);
        EXPECT_EQ(Read(page).U32(r + 28), line.qty);
        const Figures f = FiguresAt(depth, 0, kDepth);
        EXPECT_EQ(Read(page).U32(r + 8), uint32_t(f.totals[0]));
        EXPECT_EQ(Read(page).U32(r + 16), uint32_t(f.totals[1]));
    }
    // By the security's name: DEMO00001's two auctions.
    std::memcpy(ask.data() + 38, "DEMO00001", 9);
    std::memcpy(ask.data() + 48, "EQ", 2);
    const Bytes mine = Ask(kCM, ask, 1091);
    ASSERT_FALSE(mine.empty());
    ASSERT_EQ(Read(mine).U16(38), 2);
    EXPECT_EQ(Read(mine).U16(42), 1);
    EXPECT_EQ(Read(mine).U16(76), 2);
    // An auction the market does not hold is refused.
    const Bytes none = Ask(kCM, DepthRequest(1010, 1, 7, 3), 1011);
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(hostmsg::GetErrorCode(none.data()), 16279) << "auction 3 is DEMO00002's";
    const Bytes beyond = Ask(kCM, DepthRequest(1010, 3, 7, 8), 1011);
    ASSERT_FALSE(beyond.empty());
    EXPECT_EQ(hostmsg::GetErrorCode(beyond.data()), 16279);
}

// Round after round: every book's traded quantity grows by exactly the trades the tickers gave it
// under its market type, and an auction whose status changes is announced (6581) with its letter
// and its security's name in that round, and only then, in the whole message a terminal reads.
TEST(DemoBooksFeedTest, TickersAndAuctionStatusFollowEachBooksOwnTrades)
{
    const uint32_t day = 17000u * 86400u;
    DemoFeed feed(std::vector<std::vector<uint32_t>>{{1, 2, 3, 4}, {150001}}, 48, DemoFeed::BookPlan{});
    feed.SetName(0, 1, "DEMO00001", "EQ");
    feed.SetName(0, 2, "DEMO00002", "EQ");
    feed.SetName(0, 3, "DEMO00003", "EQ");
    feed.Open(day + 10 * 3600);
    std::map<std::pair<uint32_t, int16_t>, int64_t> traded; // token, market type
    const auto tradedNow = [&] {
        std::map<std::pair<uint32_t, int16_t>, int64_t> out;
        for (const DemoFeed::Quote& q : feed.Quotes(0))
            out[{q.token, 1}] = q.traded;
        for (const DemoFeed::Quote& b : feed.OtherBooks(0))
            out[{b.token, DemoFeed::MarketTypeOf(b.book)}] += b.traded;
        return out;
    };
    std::map<uint16_t, uint16_t> status;
    for (const DemoFeed::Quote& b : feed.OtherBooks(0))
        if (b.book == DemoFeed::kAuction)
            status[b.auction] = b.auctionLine.status;
    traded = tradedNow();
    int announced = 0;
    std::set<int16_t> typesTraded;
    for (int r = 0; r < 400; ++r) {
        feed.Step(day + 10 * 3600 + 60 + uint32_t(r));
        std::map<std::pair<uint32_t, int16_t>, int64_t> ticked;
        std::map<uint16_t, char> letters;
        for (const Bytes& m : feed.Messages(0, day + 10 * 3600 + 60 + uint32_t(r))) {
            if (Code(m) == 18703)
                for (int i = 0; i < Read(m).I16(38); ++i) {
                    const size_t at = 40 + 18 * size_t(i);
                    ticked[{Read(m).U32(at), Read(m).I16(at + 4)}] += Read(m).I32(at + 10);
                    typesTraded.insert(Read(m).I16(at + 4));
                }
            if (Code(m) == 6581) {
                // Whole as the message store reads it (group, flags, text length), and not a line
                // of the message area (top bit of the flags clear).
                ASSERT_EQ(m.size(), 60u);
                EXPECT_EQ(m[56] & 0x80, 0);
                EXPECT_EQ(Read(m).U16(58), 0);
                letters[Read(m).U16(50)] = char(m[52]);
                const std::string name(reinterpret_cast<const char*>(m.data() + 38), 12);
                const uint16_t number = Read(m).U16(50);
                EXPECT_EQ(name, number <= 2 ? "DEMO00001 EQ" : number <= 5 ? "DEMO00002 EQ" : "DEMO00003 EQ") << "auction " << number;
            }
        }
        const auto now = tradedNow();
        for (const auto& [book, quantity] : now)
            EXPECT_EQ(quantity - traded[book], ticked[book]) << "round " << r << " token " << book.first << " type " << book.second;
        traded = now;
        for (const DemoFeed::Quote& b : feed.OtherBooks(0)) {
            if (b.book != DemoFeed::kAuction)
                continue;
            const bool changed = b.auctionLine.status != status[b.auction];
            EXPECT_EQ(letters.count(b.auction), changed ? 1u : 0u) << "round " << r << " auction " << b.auction;
            if (changed) {
                EXPECT_EQ(letters[b.auction], "APCSMFX"[b.auctionLine.status - 1]);
                ++announced;
            }
            status[b.auction] = b.auctionLine.status;
        }
    }
    EXPECT_EQ(typesTraded, (std::set<int16_t>{1, 2, 3})) << "the regular lots, odd lots and retail debt traded";
    EXPECT_GT(announced, 0) << "some auction's status changed";
}

// The further books draw from their own sequence: the regular lots move as they would without
// them, so the regular market a test or a benchmark expects stays the same.
TEST(DemoBooksFeedTest, TheFurtherBooksLeaveTheRegularLotsAsTheyWouldBe)
{
    const std::vector<std::vector<uint32_t>> tokens{{1, 2, 3}, {150001}};
    DemoFeed with(tokens, 48, DemoFeed::BookPlan{});
    DemoFeed without(tokens, 48);
    EXPECT_FALSE(with.OtherBooks(0).empty());
    EXPECT_TRUE(without.OtherBooks(0).empty());
    const uint32_t day = 17000u * 86400u;
    with.Open(day + 11 * 3600);
    without.Open(day + 11 * 3600);
    for (int r = 0; r < 50; ++r) {
        with.Step(day + 11 * 3600 + uint32_t(r));
        without.Step(day + 11 * 3600 + uint32_t(r));
    }
    for (int market = 0; market < 2; ++market)
        for (size_t i = 0; i < with.Quotes(market).size(); ++i) {
            const DemoFeed::Quote &a = with.Quotes(market)[i], &b = without.Quotes(market)[i];
            EXPECT_EQ(std::make_tuple(a.last, a.traded, a.high, a.low, a.buy[0].price, a.sell[0].price),
                      std::make_tuple(b.last, b.traded, b.high, b.low, b.buy[0].price, b.sell[0].price))
                << "token " << a.token;
        }
}

} // namespace

} // namespace kzt_demo_books

namespace {

using testhost::DemoFeed;

// Every book the demo broadcasts reads as an exchange's would, round after round: buy prices fall
// and sell prices rise from the best one, and outside an auction (where the competitors meet the
// initiator's price until it ends) the best buy stays under the best sell.
TEST(DemoBooksFeedTest, EveryBookStaysOrderedAndUncrossed)
{
    DemoFeed feed(std::vector<std::vector<uint32_t>>{{1, 2, 3, 4, 5}, {150001, 150002}}, 48, DemoFeed::BookPlan{});
    const uint32_t day = 17000u * 86400u;
    feed.Open(day + 11 * 3600);
    for (int r = 0; r < 2000; ++r) {
        feed.Step(day + 11 * 3600 + uint32_t(r));
        for (int market = 0; market < 2; ++market)
            for (const auto* books : {&feed.Quotes(market), &feed.OtherBooks(market)})
                for (const DemoFeed::Quote& q : *books) {
                    SCOPED_TRACE("round " + std::to_string(r) + " token " + std::to_string(q.token) + " book " +
                                 std::to_string(q.book));
                    for (int i = 1; i < DemoFeed::kLevels; ++i) {
                        if (q.buy[i].quantity > 0)
                            ASSERT_LT(q.buy[i].price, q.buy[i - 1].price) << "buy level " << i;
                        if (q.sell[i].quantity > 0)
                            ASSERT_GT(q.sell[i].price, q.sell[i - 1].price) << "sell level " << i;
                    }
                    if (q.book != DemoFeed::kAuction && q.buy[0].quantity > 0 && q.sell[0].quantity > 0)
                        ASSERT_LT(q.buy[0].price, q.sell[0].price);
                }
    }
}

} // namespace
