// The demo exchange's market data, read by the market watches' own broadcast handler: every
// round's watch updates and best prices decode, prices stay in the demo band with the best buy
// below the best sell and the last trade between them, traded volumes only grow, prices move,
// and a lending security with a real book shows that book. Every round fits the datagrams the
// terminal takes.
#include "marketwatch/CMktWatchThrdHndlr.h"
#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/HostMessage.h"

#include "DemoFeed.h"
#include "MarketWatchFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kztest;
using testhost::DemoFeed;

namespace {

class DemoFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the database that was installed before, so TearDown can put it back once this
        // fixture's database, which dies with the fixture, is done.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(1, "EQUITY", "DEMO00001", "EQ");
        m_db.Add(2, "EQUITY", "DEMO00002", "EQ");
        m_db.Add(150001, "ZORINS", "ZDEMO00001", "SL");
        m_db.Add(150002, "ZORINS", "ZDEMO00002", "SL");
        // The lister names only the recorder's window, so every block the handler posts lands in
        // m_pane and can be read back from its Updates().
        m_handler.SetWatchLister([this] { return std::vector<HWND>{m_pane.GetSafeHwnd()}; });
        // What the handler decodes, read back one block a message (the windows' coalesced
        // hand-over has its own tests).
        m_handler.SetCoalescing(false);
        for (int32_t token : {1, 2, 150001, 150002})
            m_handler.Register(Registration(token, 1, 1, m_pane.GetSafeHwnd()));
    }
    void TearDown() override
    {
        // Queued posts are delivered while this fixture's database is still installed, before the
        // earlier one is restored.
        PumpAll();
        SetKovaPlusDB(m_old);
    }

    // One round of both markets through the handler; what it posted, by code.
    std::vector<CMwUpdateBlock::Content> Round(DemoFeed& feed)
    {
        // Step advances the feed by one round before that round's messages are read.
        feed.Step();
        // The count before this round lets the slice returned at the end hold only this round's
        // blocks.
        const size_t before = m_pane.Updates().size();
        for (int market = 0; market < 2; ++market) {
            // Each group of messages is built into one datagram, which must not exceed
            // broadcast::kMaxDatagram.
            for (const auto& group : DemoFeed::Datagrams(feed.Messages(market, 1400000000u))) {
                testhost::Bytes datagram = testhost::TestHost::BuildDatagram(7, ToPackets(group));
                EXPECT_LE(datagram.size(), size_t(broadcast::kMaxDatagram));
                int delivered = 0;
                // Unpacking hands each message to the handler with its market index; a Complete
                // status and a delivery count equal to the group size show that no message was
                // lost or split.
                const auto result = broadcast::UnpackBroadcastBuffer(datagram.data(), int(datagram.size()),
                                                                     [&](uint8_t* m, int length) {
                                                                         ++delivered;
                                                                         m_handler.HandleMessage(market, m, size_t(length));
                                                                     });
                EXPECT_EQ(result.status, broadcast::UnpackStatus::Complete);
                EXPECT_EQ(delivered, int(group.size()));
            }
        }
        // The handler's posts reach the recorder only through the message queue, so they are
        // pumped before they are read.
        PumpAll();
        const auto all = m_pane.Updates();
        return {all.begin() + std::ptrdiff_t(before), all.end()};
    }

    static std::vector<testhost::BroadcastPacket> ToPackets(const std::vector<testhost::Bytes>& messages)
    {
        std::vector<testhost::BroadcastPacket> packets;
        for (const auto& m : messages)
            packets.push_back({m, false});
        return packets;
    }

    CKovaPlusDB* m_old = nullptr;
    MarketWatchDb m_db;
    WatchRecorder m_pane;
    CMktWatchThrdHndlr m_handler;
};

TEST_F(DemoFeedTest, EveryRoundDecodesWithSoundPricesThatMoveAndVolumesThatGrow)
{
    // Market 0 carries tokens 1 and 2 and market 1 carries 150001 and 150002, which is the pairing
    // the set `all` below expects.
    DemoFeed feed({{1, 2}, {150001, 150002}});
    // Each token's last traded quantity, starting at 0 through the map's default, so even a
    // token's first best price must show a quantity above zero.
    std::map<int32_t, int64_t> traded;
    std::map<int32_t, std::set<int32_t>> lastPrices;
    for (int round = 0; round < 30; ++round) {
        std::set<std::pair<int, int32_t>> watched, best;
        for (const auto& c : Round(feed)) {
            // The records are packed: every field is read into a value before it is compared.
            for (const mw::MWWATCHRECORD& w : c.watch) {
                const int32_t token = w.token, buy = w.quote[0].buyPrice, sell = w.quote[0].sellPrice;
                const int32_t last = w.quote[0].lastTradedPrice;
                const int64_t buyVolume = w.quote[0].buyVolume, sellVolume = w.quote[0].sellVolume;
                watched.insert({c.market, token});
                EXPECT_LT(buy, sell) << "token " << token;
                EXPECT_GE(last, buy) << "token " << token;
                EXPECT_LE(last, sell) << "token " << token;
                EXPECT_GE(buy, DemoFeed::kBandLow);
                EXPECT_LE(sell, DemoFeed::kBandHigh);
                EXPECT_GT(buyVolume, 0);
                EXPECT_GT(sellVolume, 0);
                lastPrices[token].insert(last);
            }
            for (const mw::MWBESTPRICE& b : c.best) {
                const int32_t token = b.token, buy = b.bestBuyPrice, sell = b.bestSellPrice, last = b.lastTradedPrice;
                const int32_t close = b.closePrice, high = b.highPrice, low = b.lowPrice;
                const int64_t quantity = b.tradedQuantity;
                best.insert({c.market, token});
                EXPECT_LT(buy, sell);
                EXPECT_EQ(close, DemoFeed::kClose);
                EXPECT_GE(high, last);
                EXPECT_LE(low, last);
                // A strict comparison, so a token's traded volume must rise with every best-price
                // record, not merely stay level.
                EXPECT_GT(quantity, traded[token]) << "token " << token << " round " << round;
                traded[token] = quantity;
            }
        }
        // Every round must bring both a watch record and a best price for each token, each under
        // its own market.
        const std::set<std::pair<int, int32_t>> all{{0, 1}, {0, 2}, {1, 150001}, {1, 150002}};
        EXPECT_EQ(watched, all) << "round " << round;
        EXPECT_EQ(best, all) << "round " << round;
    }
    // Across the 30 rounds, each token must show at least three distinct last traded prices.
    for (const auto& [token, prices] : lastPrices)
        EXPECT_GT(prices.size(), 2u) << "token " << token << " hardly moved";
}

TEST_F(DemoFeedTest, ALendingSecurityWithABookShowsItsOrdersAndTrades)
{
    // One token per market: equity 1 on market 0 and the lending security 150001 on market 1.
    DemoFeed feed(std::vector<std::vector<uint32_t>>{{1}, {150001}});
    testhost::FeedBook book;
    book.buy = {{10000, 30, 1}};
    book.sell = {{10050, 30, 1}};
    // Only 150001 gets a book; for every other token the source returns false, and the assertions
    // below skip those tokens.
    feed.SetBookSource([&](uint32_t token, testhost::FeedBook& out) {
        if (token != 150001)
            return false;
        out = book;
        return true;
    });
    // Rounds 0 to 4 use the opening book; from round 5 on the book holds the member's trade and
    // bid.
    for (int round = 0; round < 10; ++round) {
        if (round == 5) {
            // The member bought 30 from the house at 100.50 and bids 20 more there.
            book.sell.clear();
            // The new bid goes to the front of the buy list, so 100.50 for 20 becomes the best buy
            // and the 100.00 bid stays behind it.
            book.buy.insert(book.buy.begin(), {10050, 20, 1});
            book.tradedQty = 30;
            book.lastPrice = 10050;
        }
        bool seen = false;
        for (const auto& c : Round(feed)) {
            for (const mw::MWBESTPRICE& b : c.best) {
                const int32_t token = b.token, buy = b.bestBuyPrice, sell = b.bestSellPrice, last = b.lastTradedPrice;
                const int64_t buyQuantity = b.bestBuyQuantity;
                if (token != 150001)
                    continue;
                seen = true;
                // Before the trade, the best prices are exactly the book's levels, and the last
                // price lies between them.
                if (round < 5) {
                    EXPECT_EQ(buy, 10000);
                    EXPECT_EQ(buyQuantity, 30);
                    EXPECT_EQ(sell, 10050);
                    EXPECT_GE(last, 10000);
                    EXPECT_LE(last, 10050);
                } else {
                    EXPECT_EQ(buy, 10050);
                    EXPECT_EQ(buyQuantity, 20);
                    EXPECT_GT(sell, 10050) << "other members' offers never cross the bid";
                }
                if (round == 5)
                    EXPECT_EQ(last, 10050) << "the book's trade sets the price";
            }
        }
        // Every round must carry at least one best price for the lending security.
        EXPECT_TRUE(seen) << "round " << round;
    }
}

} // namespace
