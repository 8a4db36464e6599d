// Broadcasts that cannot be read, through the real program. Both markets are logged on as the
// README's walk-through does, a capital-market and a lending row are in the market watch; then
// a burst of damaged datagrams reaches the terminal's group and port, as from anyone on the
// network: random bytes, the demo feed's own datagrams cut, extended, with bits flipped or with
// lying packet counts, packets whose lengths lie, blocks that expand beyond any message, and
// valid headers of every transaction code with random bodies (a sign-off notice among them).
// Afterwards no box has opened, appln.log says how many could not be read, the session is
// still signed on to both markets and says nothing of a sign-off, and the market watch shows
// the host's next good prices.
#include "MarketWatchSteps.h"
#include "StoryWorld.h"

#include "DemoFeed.h"
#include "MarketWatchFeed.h"
#include "controls/CGridCtrl.h"
#include "hostcomm/TransactionCodes.h"
#include "marketwatch/CMarketWatch.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>

namespace story::kzt_bad_broadcast_story {
namespace {

using Bytes = testhost::Bytes;
using testhost::BroadcastPacket;
using testhost::TestHost;

// Makes the damaged datagrams; the same seed makes the same burst.
class Damage
{
public:
    explicit Damage(uint32_t seed) : m_random(seed) {}

    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    Bytes Random(size_t n)
    {
        Bytes b(n);
        for (auto& c : b)
            c = uint8_t(Below(256));
        return b;
    }
    uint8_t Stream() { return testhost::MarketWatchFeed::StreamId(Below(2)); }

    Bytes Cut(const Bytes& d) { return Bytes(d.begin(), d.begin() + 1 + Below(int(d.size()) - 1)); }
    Bytes Extended(Bytes d)
    {
        const Bytes tail = Random(size_t(1 + Below(600)));
        d.insert(d.end(), tail.begin(), tail.end());
        return d;
    }
    Bytes Flipped(Bytes d)
    {
        for (int n = 1 + Below(7); n > 0; --n)
            d[size_t(Below(int(d.size())))] ^= uint8_t(1u << Below(8));
        return d;
    }
    Bytes LyingCount(Bytes d)
    {
        static constexpr uint16_t kCounts[] = {0, 1, 255, 0x7FFF, 0x8000, 0xFFFF};
        hostmsg::ByteWriter(d).U16(2, kCounts[Below(6)]);
        return d;
    }
    // A valid header of `code` with a random body, plain or compressed.
    Bytes RandomBody(int16_t code)
    {
        Bytes m = TestHost::MakeMessage(code, 38 + Below(700));
        const Bytes body = Random(m.size() - 38);
        std::copy(body.begin(), body.end(), m.begin() + 38);
        return TestHost::BuildDatagram(Stream(), {{m, Below(2) == 0}});
    }
    // A packet whose length field lies: the wire length of a plain one, or the compressed length.
    Bytes LyingLength(const Bytes& message)
    {
        testhost::DatagramLie lie;
        lie.lyingPacket = 0;
        const bool compress = Below(2) == 0;
        const int wire = int(message.size()) + 2;
        static constexpr int kWireTargets[] = {0, 39, 40, 41, 0x7FFF, 0xFFFF};
        static constexpr int kCompressedTargets[] = {1023, 1024, 1025, 0xFFFF};
        if (!compress)
            lie.lengthDelta = Below(3) == 0 ? Below(3) * 2 - 2 : kWireTargets[Below(6)] - wire;
        else
            lie.lengthDelta = Below(2) == 0 ? Below(2004) - 3 : kCompressedTargets[Below(4)] - 2000;
        return TestHost::BuildDatagram(Stream(), {{message, compress}, {message, false}}, lie);
    }
    // A block that expands to more than any message.
    Bytes Expanding()
    {
        Bytes m = TestHost::MakeMessage(TC_BCAST_MW_UPDATE, 38);
        m.resize(size_t(1100 + Below(3000)), uint8_t(Below(256)));
        hostmsg::SetMessageLength(m.data(), int16_t(m.size()));
        return TestHost::BuildDatagram(Stream(), {{m, true}});
    }

private:
    std::mt19937 m_random;
};

// The demo feed's datagrams of both markets, every other packet compressed, as the host sends them.
std::vector<Bytes> RealDatagrams(int rounds)
{
    testhost::DemoFeed feed({{1, 2, 3, 4, 5}, {150001, 150002, 150003, 150004, 150005}}, 76);
    std::vector<Bytes> out;
    size_t packet = 0;
    for (int r = 0; r < rounds; ++r) {
        feed.Step();
        for (int market = 0; market < 2; ++market)
            for (const auto& group : testhost::DemoFeed::Datagrams(feed.Messages(market, 1400000000u + uint32_t(r)))) {
                std::vector<BroadcastPacket> packets;
                for (const Bytes& m : group)
                    packets.push_back({m, packet++ % 2 == 0});
                Bytes d = TestHost::BuildDatagram(testhost::MarketWatchFeed::StreamId(market), packets);
                if (d.size() > 1024) {
                    for (auto& p : packets)
                        p.compress = false;
                    d = TestHost::BuildDatagram(testhost::MarketWatchFeed::StreamId(market), packets);
                }
                out.push_back(std::move(d));
            }
    }
    return out;
}

std::vector<Bytes> Burst(uint32_t seed)
{
    Damage damage(seed);
    const std::vector<Bytes> real = RealDatagrams(60);
    std::vector<Bytes> burst;
    for (const Bytes& d : real) {
        burst.push_back(damage.Cut(d));
        burst.push_back(damage.Extended(d));
        for (int i = 0; i < 4; ++i)
            burst.push_back(damage.Flipped(d));
        burst.push_back(damage.LyingCount(d));
    }
    for (int i = 0; i < 600; ++i) {
        Bytes random = damage.Random(size_t(damage.Below(1500)));
        if (!random.empty() && i % 2 == 0)
            random[0] = damage.Stream();
        burst.push_back(std::move(random));
        burst.push_back(damage.LyingLength(testhost::MarketWatchFeed::WatchUpdate(damage.Below(2), {{}})));
    }
    for (int i = 0; i < 100; ++i)
        burst.push_back(damage.Expanding());
    for (int round = 0; round < 2; ++round)
        for (const TransactionCodeInfo& code : AllTransactionCodes())
            burst.push_back(damage.RandomBody(code.code));
    std::shuffle(burst.begin(), burst.end(), std::mt19937(seed));
    return burst;
}

// What the threads between the broadcast window and the screen still have to do.
std::size_t Queued()
{
    std::size_t n = gApp.m_pMainFrame ? kz::PostedCount(gApp.m_pMainFrame->GetSafeHwnd()) : 0;
    for (int slot = 1; slot <= 5; ++slot)
        if (HWND h = gApp.GetThreadWindow(slot))
            n += kz::PostedCount(h);
    return n;
}

QString Prices(CMarketWatch* watch, int row)
{
    QStringList cells;
    for (int c : {mw::col::BuyPrice, mw::col::SellPrice, mw::col::LTP})
        cells << watch->GetGrid()->GetCellText(row, c).trimmed();
    return cells.join(QLatin1Char(' '));
}

// How many broadcasts the log's lines say could not be read, and in how many lines, by the
// window that wrote them ("CM", "ZORA", or "CM and ZORA" for a window of both streams).
std::map<QString, std::pair<long long, int>> Told(const QString& log)
{
    const QRegularExpression line(QStringLiteral("\\n ([A-Za-z ]+?) broadcast: (\\d+) broadcasts? could not be read"));
    std::map<QString, std::pair<long long, int>> told;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto match = it.next();
        told[match.captured(1)].first += match.captured(2).toLongLong();
        ++told[match.captured(1)].second;
    }
    return told;
}

} // namespace

TEST(BadBroadcastStory, ABurstOfUnreadableBroadcastsOpensNoBoxIsLoggedAndLeavesTheHostsPrices)
{
    // The demo as scripts/run.sh starts it, but without its stream of prices: the good prices
    // after the burst are the story's own, sent from the host, so that it knows them.
    testhost::DemoExchange::Options options = testhost::DemoExchange::AsRunShStarts();
    options.feedPeriodMs = 0;
    StoryWorld world(options, kCMDealer.market);
    ASSERT_EQ(world.StartAtBothDesks(kCMDealer, kLendingDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(TypeEquityRow(world, watch, kStepMs));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return RowOf(watch, 1) >= 0; }, kStepMs)) << DescribeRow(watch, 0);
    watch->setFocus();
    world.User().Press(Qt::Key_Down);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() == 1; }, kStepMs));
    ASSERT_GE(EnterLendingRow(world, watch, QStringLiteral("ZDEMO00001")), 0) << DescribeRow(watch, 1) << "\n" << world.Screen();
    const std::size_t boxesBefore = world.User().Boxes().size();

    const uint16_t swapped = world.Exchange().BroadcastPort();
    const uint16_t port = uint16_t((swapped >> 8) | (swapped << 8));
    const std::vector<Bytes> burst = Burst(2027);
    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& d : burst)
        ASSERT_TRUE(world.Exchange().Host().SendDatagram(d, port));

    // The host's next prices, after the burst: sent until both rows show them (a datagram may
    // have been lost with the burst's in a full socket buffer).
    testhost::BestPriceRecord equity;
    equity.token = 1;
    equity.bestBuyQuantity = 150;
    equity.bestBuyPrice = 10105;
    equity.bestSellQuantity = 75;
    equity.bestSellPrice = 10115;
    equity.lastTradedPrice = 10110;
    equity.closePrice = 10000;
    equity.tradedQuantity = 4200;
    equity.indicator = 0x80;
    testhost::BestPriceRecord lending = equity;
    lending.token = 150001;
    lending.bestBuyPrice = 9995;
    lending.bestSellPrice = 10040;
    lending.lastTradedPrice = 10020;
    const auto shown = [&] {
        return Prices(watch, RowOf(watch, 1)) == QStringLiteral("101.05 101.15 101.10") &&
               Prices(watch, RowOf(watch, 150001)) == QStringLiteral("99.95 100.40 100.20");
    };
    for (int i = 0; i < 600 && !shown(); ++i) {
        world.Exchange().Broadcast(0, {testhost::MarketWatchFeed::BestPrices(0, {equity})});
        world.Exchange().Broadcast(1, {testhost::MarketWatchFeed::BestPrices(1, {lending})});
        ScriptedUser::WaitUntil(shown, 500);
    }
    ASSERT_TRUE(shown()) << "equity: " << Prices(watch, RowOf(watch, 1)).toStdString()
                         << ", lending: " << Prices(watch, RowOf(watch, 150001)).toStdString() << "\n" << world.Screen();
    // Whatever the burst left for the other threads has been handled.
    int quiet = 0;
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] {
        quiet = Queued() == 0 ? quiet + 1 : 0;
        return quiet >= 30;
    }, kStepMs));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(world.User().Boxes().size(), boxesBefore) << world.User().Transcript().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << world.Screen();
    EXPECT_TRUE(StoryWorld::LoggedOn(0));
    EXPECT_TRUE(StoryWorld::LoggedOn(1));
    for (const QString& row : StoryWorld::MessageRows())
        EXPECT_FALSE(row.contains(QStringLiteral("SIGNED OFF"))) << row.toStdString();

    // The log tells the refusals, a line a second at most for each broadcast window.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !Told(world.AppLog()).empty(); }, kStepMs)) << world.AppLog().toStdString();
    for (const auto& [window, told] : Told(world.AppLog())) {
        EXPECT_GT(told.first, 0) << window.toStdString();
        EXPECT_LE(told.second, seconds + 2) << window.toStdString() << ": " << told.second << " lines in " << seconds << " s";
    }
}

} // namespace story::kzt_bad_broadcast_story
