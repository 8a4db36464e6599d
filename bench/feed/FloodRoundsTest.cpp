// The flood's rounds: what a trial sends is new, carries every book where the terminal reads it,
// and is what the comparison after the trial expects; the yardstick reads it back whole.
#include "FloodFeed.h"

#include "LogonService.h"
#include "MarketWatchFeed.h"

#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace flood {
namespace {

constexpr const char* kGroup = "239.77.81.9";

std::vector<std::vector<uint32_t>> Tokens(int n)
{
    std::vector<std::vector<uint32_t>> tokens;
    for (int m = 0; m < 2; ++m) {
        std::vector<uint32_t> t;
        for (const auto& s : testhost::LogonService::MakeSecurities(m, n, 0))
            t.push_back(uint32_t(s.token));
        tokens.push_back(std::move(t));
    }
    return tokens;
}

class FloodRoundsTest : public ::testing::Test {
protected:
    FloodRoundsTest() : tokens(Tokens(20)), rounds(tokens, 2, BookPlan{}, 5000, std::size_t(64) << 20, 2) {}

    std::unique_ptr<PlainReceiver> Yardstick()
    {
        return std::make_unique<PlainReceiver>(kGroup, "127.0.0.1",
                                               std::vector<uint8_t>{testhost::MarketWatchFeed::StreamId(0),
                                                                    testhost::MarketWatchFeed::StreamId(1)},
                                               rounds.Slots(), tokens, rounds.Books(), rounds.Last().indexNames);
    }
    // The trial's datagrams in the order the sender sends them, up to the round `upTo` of the order.
    std::vector<const Datagram*> Sent(std::size_t upTo = SIZE_MAX) const
    {
        std::vector<const Datagram*> out;
        for (std::size_t r = 0; r < rounds.Order().size() && r < upTo; ++r)
            for (const Datagram& d : rounds.Rounds()[rounds.Order()[r]].datagrams)
                out.push_back(&d);
        return out;
    }
    // Books whose figures the yardstick kept differ from what the trial's last round sent.
    static int Stale(const PlainReceiver& y, const flood::Sent& sent, std::string* first)
    {
        int stale = 0;
        const auto look = [&](const BookId& id, const Quote& q) {
            const ldb_market_info* depth = y.FromDepth(id);
            const ldb_market_info* best = y.FromBestPrices(id);
            std::string d = !depth || !best ? std::string("missing") : CommonDiffers(*depth, q);
            if (d.empty())
                d = OrdersDiffer(*depth, q);
            if (d.empty())
                d = CommonDiffers(*best, q);
            if (d.empty())
                d = LevelsDiffer(*best, q);
            if (!d.empty() && ++stale == 1)
                *first = id.Name() + ": " + d;
        };
        for (int m = 0; m < 2; ++m)
            for (const Quote& q : sent.quotes[m])
                look(BookId{m, q.token, kRegularBook, 0}, q);
        for (const auto& [id, q] : sent.books)
            look(id, q);
        return stale;
    }

    std::vector<std::vector<uint32_t>> tokens;
    FloodRounds rounds;
};

TEST_F(FloodRoundsTest, EveryBookTradeAndIndexValueOfATrialReachesAPlainReceiverAsSent)
{
    // The odd-lot books of the capital market, auctions 1 and 2 of both markets, the first
    // security of each market with all of its market's.
    std::set<std::tuple<int, int16_t, uint16_t>> kinds;
    for (const BookId& b : rounds.Books())
        kinds.insert({b.market, b.book, b.auction});
    EXPECT_EQ(kinds, (std::set<std::tuple<int, int16_t, uint16_t>>{
                         {0, kOddLotBook, 0}, {0, kAuctionBook, 1}, {0, kAuctionBook, 2}, {1, kAuctionBook, 1}, {1, kAuctionBook, 2}}));
    rounds.Prepare(2000);
    for (int m = 0; m < 2; ++m)
        for (auto [book, auction] : {std::pair{kAuctionBook, uint16_t(1)}, std::pair{kAuctionBook, uint16_t(2)}})
            EXPECT_NE(rounds.Last().Find(BookId{m, tokens[std::size_t(m)][0], book, auction}), nullptr) << m;
    EXPECT_NE(rounds.Last().Find(BookId{0, tokens[0][0], kOddLotBook, 0}), nullptr);
    auto yardstick = Yardstick();
    ASSERT_TRUE(yardstick->Ok());
    for (const Datagram* d : Sent())
        yardstick->Take(d->bytes);
    EXPECT_EQ(yardstick->Refused(), 0u);
    std::string first;
    EXPECT_EQ(Stale(*yardstick, rounds.Last(), &first), 0) << first;
    EXPECT_GT(rounds.Last().tradeCount, 0u);
    EXPECT_TRUE(yardstick->Trades() == rounds.Last().trades);
    EXPECT_TRUE(yardstick->IndexValues() == rounds.Last().indexValues);
    EXPECT_EQ(rounds.Last().indexValueCount, rounds.Last().rounds * rounds.Last().indexNames.size());
}

TEST_F(FloodRoundsTest, APictureOneRoundOldAndALostTradeAreSeen)
{
    rounds.Prepare(2000);
    const std::size_t all = rounds.Order().size();
    ASSERT_GE(all, 3u);
    // Everything but the last round: every book is a round behind.
    auto behind = Yardstick();
    for (const Datagram* d : Sent(all - 1))
        behind->Take(d->bytes);
    std::string first;
    const std::size_t books = rounds.Books().size() + tokens[0].size() + tokens[1].size();
    EXPECT_EQ(std::size_t(Stale(*behind, rounds.Last(), &first)), books) << first;
    // Every datagram but one of the second round's that carries trades: the books are all
    // current (later rounds wrote them again), the trades are not those sent.
    const auto carriesTrades = [](const Datagram& d) {
        Bytes copy = d.bytes;
        bool trades = false;
        broadcast::UnpackBroadcastBuffer(copy.data(), int(copy.size()), [&](uint8_t* message, int) {
            const int16_t code = hostmsg::GetTransactionCode(message);
            trades = trades || code == TC_BCAST_TICKER_CM || code == TC_BCAST_TICKER_ZORA;
        });
        return trades;
    };
    const Datagram* skip = nullptr;
    for (const Datagram& d : rounds.Rounds()[rounds.Order()[1]].datagrams)
        if (!skip && carriesTrades(d))
            skip = &d;
    ASSERT_NE(skip, nullptr);
    auto lost = Yardstick();
    for (const Datagram* d : Sent())
        if (d != skip)
            lost->Take(d->bytes);
    EXPECT_EQ(Stale(*lost, rounds.Last(), &first), 0) << first;
    EXPECT_FALSE(lost->Trades() == rounds.Last().trades);
}

TEST_F(FloodRoundsTest, RoundsAreNeverSentTwiceAndATrialPastItsRoomEndsWithANewOne)
{
    rounds.Prepare(1500);
    std::set<Bytes> first;
    std::set<uint32_t> times;
    for (const Round& r : rounds.Rounds()) {
        EXPECT_TRUE(times.insert(r.time).second);
        for (const Datagram& d : r.datagrams)
            first.insert(d.bytes);
    }
    EXPECT_EQ(rounds.Last().rounds, rounds.Last().distinctRounds);
    rounds.Prepare(1500);
    for (const Round& r : rounds.Rounds()) {
        EXPECT_TRUE(times.insert(r.time).second);
        for (const Datagram& d : r.datagrams)
            EXPECT_EQ(first.count(d.bytes), 0u) << "a datagram of the first trial sent again";
    }
    // Room for one round and a trial of ten: that round sent over again, the last one new.
    rounds.Prepare(10 * rounds.DatagramsPerRound(), 1);
    const auto& order = rounds.Order();
    EXPECT_LT(rounds.Last().distinctRounds, rounds.Last().rounds);
    EXPECT_GE(double(rounds.Last().datagrams), 10 * rounds.DatagramsPerRound() - 1);
    const std::size_t last = order.back();
    EXPECT_EQ(std::count(order.begin(), order.end(), last), 1);
    EXPECT_EQ(last, rounds.Rounds().size() - 1);
}

} // namespace
} // namespace flood
