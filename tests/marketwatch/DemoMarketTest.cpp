// The demo exchange as one market: every answer about a security's market is the figures of the
// round last broadcast, the feed keeps the day's course of its securities and indices since the
// session's open, and the exchange's clock runs inside the day's session whatever the hour.
// Requests are sent byte for byte on the market's channel, as the terminal sends them.
#include "DemoClock.h"
#include "DemoExchange.h"
#include "DemoFeed.h"
#include "LogonMessages.h"
#include "support/DemoChannel.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <thread>

using testhost::Bytes;
using testhost::DemoExchange;
using testhost::DemoFeed;
using testhost::TestHost;
namespace democlock = testhost::democlock;

namespace {

constexpr uint32_t kHour = 3600;

// Builds a `code` message of `length` bytes; only requests of at least 44 bytes get the token at
// offset 38 and the 16-bit 1 at 42, so shorter requests such as the 38-byte 1070 carry no token.
Bytes Request(int16_t code, int length, uint32_t token = 0)
{
    Bytes m = TestHost::MakeMessage(code, length);
    if (length >= 44)
        hostmsg::ByteWriter(m).U32(38, token).I16(42, 1);
    return m;
}

// Builds the 52-byte 1100 request: the symbol takes the blank-filled field from 38 to 47 and the
// series the two bytes at 48, so an empty series stays two blanks.
Bytes MovementRequest(const std::string& symbol, const std::string& series)
{
    Bytes m = TestHost::MakeMessage(1100, 52);
    // Blanking comes before the copies so that any part the symbol or series leaves unwritten is
    // space, not zero.
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7})
        m[i] = ' ';
    std::memset(m.data() + 12, ' ', 24);
    std::memset(m.data() + 38, ' ', 12);
    std::memcpy(m.data() + 38, symbol.data(), symbol.size());
    std::memcpy(m.data() + 48, series.data(), series.size());
    // Written last, after the symbol and series copies.
    hostmsg::ByteWriter(m).I16(50, 1);
    return m;
}

// Each call makes a fresh reader over the whole message, so the tests can read any offset in any
// order.
hostmsg::ByteReader Read(const Bytes& m) { return hostmsg::ByteReader(m.data(), m.size()); }

// Polls every 10 ms for at most 6000 tries, about a minute, and then checks once more so a
// condition met during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(DemoClockTest, TheSessionClockStartsInsideTheSessionOfTheMachinesDay)
{
    // A multiple of whole days, so `day + t` has `t` as its time of day.
    const uint32_t day = 17000u * democlock::kDay;
    struct Case { uint32_t machine, demo; };
    const uint32_t elsewhere = democlock::kStartElsewhere;
    // Machine times from 10:25 to 15:00 inclusive keep their own time; anything earlier or later,
    // even 10:24:59 or 15:00:01, is moved to `kStartElsewhere` on the same day.
    for (const Case c : {Case{5 * kHour + 9 * 60, elsewhere}, Case{0, elsewhere}, Case{10 * kHour + 24 * 60 + 59, elsewhere},
                         Case{10 * kHour + 25 * 60, 10 * kHour + 25 * 60}, Case{14 * kHour, 14 * kHour},
                         Case{15 * kHour, 15 * kHour}, Case{15 * kHour + 1, elsewhere}, Case{23 * kHour + 59 * 60, elsewhere}}) {
        SCOPED_TRACE(c.machine);
        const uint32_t machine = day + c.machine;
        // The offset is signed, so it can move the clock back as well as forward; the sum is taken
        // in 64 bits to avoid wrapping.
        EXPECT_EQ(int64_t(machine) + democlock::SessionOffset(machine), int64_t(day + c.demo));
    }
}

TEST(DemoClockTest, AnExchangeOnTheSessionClockMovesEveryHostTimeAndPutsTheMachinesBackAfter)
{
    const int64_t before = testhost::logon::HostClockOffset();
    {
        DemoExchange::Options options;
        options.sessionClock = true;
        DemoExchange demo(options);
        // While the exchange lives, host time is the machine time shifted onto the session clock.
        const uint32_t t = democlock::TimeOfDay(testhost::logon::HostNow());
        EXPECT_GE(t, democlock::kEarliestOwn);
        // The upper bound allows 600 extra seconds because the clock keeps running after the demo
        // starts it.
        EXPECT_LE(t, democlock::kLatestOwn + 600) << "ten minutes of a slow test at most";
        // The shift stays within the machine's calendar day.
        EXPECT_EQ(democlock::Midnight(testhost::logon::HostNow()), democlock::Midnight(testhost::logon::MachineHostNow()));
    }
    // Destroying the exchange restores the offset that was in force before it was created.
    EXPECT_EQ(testhost::logon::HostClockOffset(), before);
}

TEST(DemoFeedCourseTest, TheDayBeforeTheDemoStartedIsKeptIntervalByIntervalAndAgreesWithTheDaysFigures)
{
    const uint32_t day = 17000u * democlock::kDay;
    // 12:00:30 on the test day, well inside the session.
    const uint32_t now = day + 12 * kHour + 30;
    // Two markets: tokens 1 and 2 on the first, 150001 on the second.
    DemoFeed feed(std::vector<std::vector<uint32_t>>{{1, 2}, {150001}});
    // Opening at `now` fills the day from the session's open up to `now`.
    feed.Open(now);
    EXPECT_EQ(feed.SessionOpen(), day + democlock::kOpen);
    const int minutes = int(now - (day + democlock::kOpen)) / 60; // 125
    for (int market = 0; market < 2; ++market)
        for (const DemoFeed::Quote& q : feed.Quotes(market)) {
            SCOPED_TRACE(q.token);
            // One interval per started 15 minutes: (125 + 14) / 15 = 9 intervals for 125 minutes.
            ASSERT_EQ(q.course.size(), size_t((minutes + 14) / 15));
            double traded = 0;
            int32_t high = 0, low = INT32_MAX;
            for (const DemoFeed::Interval& i : q.course) {
                traded += i.tradedQty;
                high = std::max(high, i.high);
                low = std::min(low, i.low);
                EXPECT_GE(i.borrowQty, i.tradedQty);
                EXPECT_GE(i.lendQty, i.tradedQty);
            }
            // The interval quantities must add up exactly to the day's traded quantity, and their
            // highs and lows to the day's high and low.
            EXPECT_EQ(traded, double(q.traded));
            // One trade per elapsed minute.
            EXPECT_EQ(q.trades, minutes);
            EXPECT_EQ(q.high, high);
            EXPECT_EQ(q.low, low);
            EXPECT_GT(q.value, 0.0);
            EXPECT_GE(q.lastTime, feed.SessionOpen());
        }
    for (const DemoFeed::Index& index : feed.Indices()) {
        SCOPED_TRACE(index.figures.name);
        // Indices keep one point per minute, 125 here, starting at the open and spaced 60 seconds
        // apart, and the last point is the index's current value.
        ASSERT_EQ(index.points.size(), size_t(minutes));
        EXPECT_EQ(index.points.front().first, feed.SessionOpen());
        for (size_t i = 1; i < index.points.size(); ++i)
            EXPECT_EQ(index.points[i].first, index.points[i - 1].first + 60);
        EXPECT_EQ(index.points.back().second, index.figures.current);
    }

    // A round now adds its trade to the interval it falls in.
    const DemoFeed::Quote before = feed.Quotes(0).front();
    // One second later still falls in the same last interval, so that interval alone takes the new
    // trade.
    feed.Step(now + 1);
    const DemoFeed::Quote& after = feed.Quotes(0).front();
    EXPECT_EQ(after.course.back().tradedQty - before.course.back().tradedQty, double(after.traded - before.traded));
    EXPECT_EQ(after.lastTime, now + 1);
}

class DemoMarketTest : public ::testing::Test {
protected:
    // Each test gets a fresh exchange with an order service and the session clock, and one channel
    // per market.
    void SetUp() override
    {
        DemoExchange::Options options;
        options.securities = securities;
        options.participants = 5;
        // One round when it starts; later ones only when a book changes.
        options.feedPeriodMs = 3600000;
        options.orderService = true;
        options.sessionClock = true;
        // `securities` is read here, so a derived fixture must set it in its constructor, which
        // runs before SetUp.
        demo = std::make_unique<DemoExchange>(options);
        ASSERT_TRUE(demo->Start());
        // Waits for the first broadcast round and then pauses the stream, so the figures a test
        // reads from `LastBroadcast` cannot change while it compares them with answers.
        ASSERT_TRUE(WaitFor([&] { return demo->StreamRounds() >= 1; }));
        demo->PauseStream();
        for (int market = 0; market < 2; ++market) {
            // Channels connect only after the stream is paused, to the interactive port of each
            // market.
            channels[market] = std::make_unique<kztest::DemoChannel>(demo->InteractivePort(market));
            ASSERT_TRUE(channels[market]->Ok());
        }
    }
    void TearDown() override
    {
        // Channels close before the exchange, whose ports they are connected to.
        for (auto& c : channels)
            c.reset();
        demo.reset();
    }

    // The message-area download (7000) of a market, as the terminal asks for it after its logon.
    void AskForTheMessageArea(int market)
    {
        Bytes download = TestHost::MakeMessage(7000, 46);
        // Byte 6 set to a blank, as the terminal sends it.
        download[6] = ' ';
        channels[market]->Send(download.data(), download.size());
    }

    // The one answer of `code` to a request on a market's channel.
    Bytes Ask(int market, const Bytes& request, int16_t answer)
    {
        // `Until` collects messages up to the one with code `answer`. The result is empty when
        // nothing arrived or the last message has another code, so callers assert that it is not
        // empty.
        channels[market]->Send(request.data(), request.size());
        const auto got = channels[market]->Until(answer);
        return got.empty() || hostmsg::GetTransactionCode(got.back().data()) != answer ? Bytes{} : got.back();
    }

    // 20 by default; `DemoMarketOfAMemberTest` raises it to 4000.
    int securities = 20;
    std::unique_ptr<DemoExchange> demo;
    std::unique_ptr<kztest::DemoChannel> channels[2];
};

TEST_F(DemoMarketTest, EveryInquiryOfALendingSecurityShowsTheFiguresLastBroadcast)
{
    // Market 1 is the lending market; 150001 is its first security.
    const auto q = demo->LastBroadcast(1, 150001);
    ASSERT_TRUE(q);
    ASSERT_GT(q->traded, 0) << "the morning's trades";

    // The lending market's inquiry answer is 114 bytes, while the capital market's is 126 (see the
    // next test), so the offsets differ between markets.
    const Bytes inquiry = Ask(1, Request(1000, 44, 150001), 1001);
    ASSERT_EQ(inquiry.size(), 114u);
    EXPECT_EQ(hostmsg::GetErrorCode(inquiry.data()), 0);
    EXPECT_EQ(Read(inquiry).U32(46), uint32_t(q->traded));
    EXPECT_EQ(Read(inquiry).I32(50), q->last);
    // The previous close is the feed's fixed `kClose`, not a broadcast figure.
    EXPECT_EQ(Read(inquiry).I32(66), DemoFeed::kClose);
    EXPECT_EQ(Read(inquiry).I32(70), q->open);
    EXPECT_EQ(Read(inquiry).I32(74), q->high);
    EXPECT_EQ(Read(inquiry).I32(78), q->low);
    EXPECT_EQ(Read(inquiry).I32(94), q->buy[0].price);
    EXPECT_EQ(Read(inquiry).U32(98), uint32_t(q->buy[0].quantity));
    EXPECT_EQ(Read(inquiry).I32(106), q->sell[0].price);

    const Bytes depth = Ask(1, Request(1020, 44, 150001), 1021);
    ASSERT_FALSE(depth.empty());
    EXPECT_EQ(Read(depth).I32(46), int32_t(q->traded));
    EXPECT_EQ(Read(depth).I32(50), q->last);
    // Depth rows are 12 bytes from offset 72, with the price 4 bytes into a row; the five buy
    // levels come first, then the sell levels.
    for (int level = 0; level < DemoFeed::kLevels; ++level) {
        EXPECT_EQ(Read(depth).I32(72 + 12 * level + 4), q->buy[level].price) << "buy level " << level;
        EXPECT_EQ(Read(depth).I32(72 + 12 * (5 + level) + 4), q->sell[level].price) << "sell level " << level;
    }

    const Bytes snapshot = Ask(1, Request(1130, 44, 150001), 1131);
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(Read(snapshot).I32(52), q->buy[0].price);
    EXPECT_EQ(Read(snapshot).I32(60), q->sell[0].price);
    EXPECT_EQ(Read(snapshot).I32(64), q->last);

    const Bytes snap = Ask(1, Request(1120, 44, 150001), 1121);
    ASSERT_FALSE(snap.empty());
    EXPECT_EQ(hostmsg::GetErrorCode(snap.data()), 0);
    EXPECT_EQ(Read(snap).U32(48), uint32_t(q->buy[0].quantity));
    EXPECT_EQ(Read(snap).I32(52), q->buy[0].price);
    EXPECT_EQ(Read(snap).I32(60), q->sell[0].price);
    EXPECT_EQ(Read(snap).I32(64), q->last);

    Bytes active = Request(1070, 38);
    // The 1070 list request is 38 bytes and carries no token, only these two bytes.
    active[6] = 'N';
    active[7] = ' ';
    const Bytes list = Ask(1, active, 1071);
    ASSERT_EQ(list.size(), 412u);
    bool listed = false;
    // The security count is the 16-bit value at 38, and each 32-byte entry starts at 40 with its
    // token.
    for (int i = 0; i < Read(list).U16(38); ++i)
        if (Read(list).U32(40 + 32 * size_t(i)) == 150001) {
            listed = true;
            EXPECT_EQ(Read(list).U32(52 + 32 * size_t(i)), uint32_t(q->traded));
            EXPECT_EQ(Read(list).U32(56 + 32 * size_t(i)), uint32_t(q->trades));
            EXPECT_EQ(Read(list).I32(60 + 32 * size_t(i)), q->open);
        }
    EXPECT_TRUE(listed);

    channels[1]->Send(MovementRequest("ZDEMO00001", "SL").data(), 52);
    std::vector<Bytes> movement;
    // The movement answer can span several 1101 messages; one carrying fewer than 8 rows is the
    // last.
    for (;;) {
        const auto got = channels[1]->Until(1101);
        ASSERT_FALSE(got.empty());
        movement.push_back(got.back());
        if (Read(got.back()).U16(46) < 8)
            break;
    }
    double traded = 0, dayTraded = -1;
    size_t intervals = 0;
    for (const Bytes& m : movement) {
        // Every part repeats the session's open, the interval length, and the day's open and last
        // price.
        EXPECT_EQ(Read(m).U32(48), democlock::OpenOf(testhost::logon::HostNow()));
        EXPECT_EQ(Read(m).I16(52), DemoFeed::kIntervalMinutes);
        EXPECT_EQ(Read(m).I32(54), q->open);
        EXPECT_EQ(Read(m).I32(58), q->last);
        for (int i = 0; i < Read(m).U16(46); ++i) {
            // Rows are 50 bytes from offset 74; a row whose 16-bit field at +2 is zero holds the
            // day's totals, and every other row is one interval.
            const size_t r = 74 + 50 * size_t(i);
            if (Read(m).I16(r + 2) == 0) {
                dayTraded = Read(m).F64(r + 22);
                EXPECT_EQ(Read(m).I32(r + 30), q->high);
                EXPECT_EQ(Read(m).I32(r + 34), q->low);
            } else {
                traded += Read(m).F64(r + 22);
                ++intervals;
            }
        }
    }
    EXPECT_EQ(intervals, q->course.size());
    // The interval quantities and the totals row must both equal the broadcast traded quantity.
    EXPECT_EQ(traded, double(q->traded));
    EXPECT_EQ(dayTraded, double(q->traded));
}

TEST_F(DemoMarketTest, TheCapitalMarketsAnswersAreItsBroadcastFiguresToo)
{
    // Market 0 is the capital market; token 1 is its first security.
    const auto q = demo->LastBroadcast(0, 1);
    ASSERT_TRUE(q);
    const Bytes inquiry = Ask(0, Request(1000, 44, 1), 1001);
    ASSERT_EQ(inquiry.size(), 126u);
    // The capital market sends its traded quantity as 64 bits, unlike the lending market's 32.
    EXPECT_EQ(Read(inquiry).I64(46), q->traded);
    EXPECT_EQ(Read(inquiry).I32(54), q->last);
    EXPECT_EQ(Read(inquiry).I32(98), q->buy[0].price);
    EXPECT_EQ(Read(inquiry).I32(114), q->sell[0].price);

    Bytes ask = TestHost::MakeMessage(1010, 46);
    // The 1010 request by order takes the token at 38 followed by two 16-bit fields, 1 and 0.
    hostmsg::ByteWriter(ask).U32(38, 1).U16(42, 1).U16(44, 0);
    const Bytes byOrder = Ask(0, ask, 1011);
    ASSERT_FALSE(byOrder.empty());
    EXPECT_EQ(hostmsg::GetErrorCode(byOrder.data()), 0);
    EXPECT_EQ(Read(byOrder).U32(46), uint32_t(q->traded));
    EXPECT_EQ(Read(byOrder).I32(50), q->last);
    // The first order on the buy side as the feed lists it must match the first order in the
    // answer: trader, quantity and price.
    const auto firstBuy = DemoFeed::FirstOrders(*q, 1).front();
    EXPECT_EQ(Read(byOrder).U32(94), firstBuy.trader);
    EXPECT_EQ(Read(byOrder).U32(98), uint32_t(firstBuy.quantity));
    EXPECT_EQ(Read(byOrder).I32(102), firstBuy.price);
}

TEST_F(DemoMarketTest, AfterTheFlagshipsCourseEveryIndexsDayFollowsAsTheBroadcastsOfItsMinutes)
{
    const auto indices = demo->Stream()->Indices();
    // Three indices, each with one point per minute; the first index's count stands for all of
    // them.
    ASSERT_EQ(indices.size(), 3u);
    const size_t minutes = indices[1].points.size();
    for (const DemoFeed::Index& index : indices)
        ASSERT_EQ(index.points.size(), minutes) << "a value of every index each minute";
    ASSERT_GT(minutes, 0u);
    AskForTheMessageArea(0);
    // Waits for as many 7207 messages as there are minutes, one per minute of the day.
    const auto got = channels[0]->Until(7207, int(minutes));
    std::map<std::string, std::vector<std::pair<uint32_t, int32_t>>> sent;
    std::map<std::string, DemoFeed::Index> last;
    bool flagship = false;
    for (const Bytes& m : got) {
        const int16_t code = hostmsg::GetTransactionCode(m.data());
        // Stays true once a 1201 has been seen, so every later 7207 must follow the flagship's
        // course.
        flagship = flagship || code == 1201;
        if (code != 7207)
            continue;
        EXPECT_TRUE(flagship) << "after the flagship's course";
        // A 7207 is a 40-byte head plus one 72-byte row per index, with the count as the 16-bit
        // value at 38.
        ASSERT_EQ(m.size(), 40u + 72u * size_t(Read(m).I16(38)));
        for (int i = 0; i < Read(m).I16(38); ++i) {
            const size_t r = 40 + 72 * size_t(i);
            // Names take up to 22 bytes, blank-padded, and the trailing blanks are stripped before
            // comparing.
            std::string name(reinterpret_cast<const char*>(m.data() + r), strnlen(reinterpret_cast<const char*>(m.data() + r), 22));
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            // In the order of the live broadcasts, the flagship first.
            EXPECT_EQ(name, indices[size_t(i)].figures.name);
            // Each value at its minute, which the terminal stores as the value's time.
            sent[name].emplace_back(hostmsg::GetLogTime(m.data()), Read(m).I32(r + 22));
            DemoFeed::Index& seen = last[name];
            // Only the last message's high, low and previous close remain for each index, because
            // every message overwrites them.
            seen.figures.high = Read(m).I32(r + 26);
            seen.figures.low = Read(m).I32(r + 30);
            seen.figures.prevClose = Read(m).I32(r + 38);
        }
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        SCOPED_TRACE(indices[i].figures.name);
        // The times and values sent must equal the feed's points one for one.
        EXPECT_EQ(sent[indices[i].figures.name], indices[i].points);
        // The last minute's figures are the day's so far.
        EXPECT_EQ(last[indices[i].figures.name].figures.high, indices[i].figures.high);
        EXPECT_EQ(last[indices[i].figures.name].figures.low, indices[i].figures.low);
        EXPECT_EQ(last[indices[i].figures.name].figures.prevClose, indices[i].figures.prevClose);
    }
}

TEST_F(DemoMarketTest, AManagersLimitsSheetFindsTheMembersBranchesAndTheirLimits)
{
    // The branch list (5122) of member DEMO1 on the lending market.
    Bytes list = TestHost::MakeMessage(5122, 44);
    // Bytes 6 and 7 are blanks, as the terminal sends them.
    list[6] = list[7] = ' ';
    std::memcpy(list.data() + 38, "DEMO1", 5);
    const Bytes branches = Ask(1, list, 5123);
    ASSERT_FALSE(branches.empty()) << "the branch list is answered";
    ASSERT_EQ(hostmsg::GetErrorCode(branches.data()), 0);
    const int count = Read(branches).U16(38);
    ASSERT_GE(count, 2);
    // 46-byte head plus a 16-bit id per branch.
    ASSERT_EQ(branches.size(), 46u + 2u * size_t(count));
    std::vector<uint16_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(Read(branches).U16(46 + 2 * size_t(i)));
    EXPECT_EQ(ids.front(), 1) << "the demo users' branch";

    // Each branch's limits (5124), named; a branch the member does not have is refused with
    // its text.
    struct Case { uint16_t branch; int16_t error; };
    std::vector<Case> cases;
    for (uint16_t id : ids)
        cases.push_back({id, 0});
    // Branch 999 stands for a branch the member does not have.
    cases.push_back({999, 16054});
    for (const Case c : cases) {
        SCOPED_TRACE(c.branch);
        Bytes query = TestHost::MakeMessage(5124, 102);
        query[6] = query[7] = ' ';
        std::memcpy(query.data() + 38, "DEMO1", 5);
        hostmsg::ByteWriter(query).U16(68, c.branch);
        const Bytes limits = Ask(1, query, 5125);
        ASSERT_FALSE(limits.empty());
        EXPECT_EQ(hostmsg::GetErrorCode(limits.data()), c.error);
        if (c.error != 0) {
            // A refusal is 178 bytes, with its text in the 128 bytes from 50 that must not be all
            // blank.
            ASSERT_EQ(limits.size(), 178u);
            EXPECT_NE(std::string(reinterpret_cast<const char*>(limits.data() + 50), 128).find_first_not_of(' '), std::string::npos);
            continue;
        }
        ASSERT_EQ(limits.size(), 102u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(limits.data() + 38), 5), "DEMO1");
        EXPECT_EQ(Read(limits).U16(68), c.branch);
        // Offset 43 is just after the five bytes of "DEMO1".
        EXPECT_NE(limits[43], ' ') << "a branch name";
        EXPECT_NE(Read(limits).F64(70), 0.0) << "a buy limit, or unlimited";
        EXPECT_NE(Read(limits).F64(86), 0.0) << "a sell limit, or unlimited";
    }

    // A user's limits (5128) carry the user's branch and its limits beside the user's own.
    Bytes user = TestHost::MakeMessage(5128, 140);
    user[6] = user[7] = ' ';
    std::memcpy(user.data() + 38, "DEMO1", 5);
    // User 2004, whose branch is expected to be 1.
    hostmsg::ByteWriter(user).U32(72, 2004);
    const Bytes userLimits = Ask(1, user, 5129);
    ASSERT_EQ(userLimits.size(), 140u);
    EXPECT_EQ(hostmsg::GetErrorCode(userLimits.data()), 0);
    // The user's branch id, read at offset 44.
    EXPECT_EQ(Read(userLimits).U16(44), 1);
    EXPECT_EQ(Read(userLimits).U32(72), 2004u);
    Bytes branch1 = TestHost::MakeMessage(5124, 102);
    std::memcpy(branch1.data() + 38, "DEMO1", 5);
    hostmsg::ByteWriter(branch1).U16(68, 1);
    const Bytes first = Ask(1, branch1, 5125);
    ASSERT_EQ(first.size(), 102u);
    // The user's answer repeats the branch's buy and sell limits at 76 and 108, and holds the
    // user's own buy limit at 92.
    EXPECT_EQ(Read(userLimits).F64(76), Read(first).F64(70)) << "the branch's buy limit";
    EXPECT_EQ(Read(userLimits).F64(108), Read(first).F64(86)) << "the branch's sell limit";
    const double branchBuy = Read(first).F64(70), userBuy = Read(userLimits).F64(92);
    // A branch limit of -1.0 is taken as unlimited; otherwise the user's buy limit must be finite
    // and no larger than the branch's.
    EXPECT_TRUE(branchBuy == -1.0 || (userBuy != -1.0 && userBuy <= branchBuy)) << "inside its branch's";
}

class DemoMarketOfAMemberTest : public DemoMarketTest {
protected:
    // Set in the constructor so that SetUp, which runs afterwards, builds 4000 securities.
    DemoMarketOfAMemberTest() { securities = 4000; }
};

TEST_F(DemoMarketOfAMemberTest, AListedSecurityNobodyTradedShowsYesterdaysCloseAndAnUnlistedOneIsRefused)
{
    // The last lending security of 4000: listed, never streamed.
    const Bytes quiet = Ask(1, Request(1000, 44, 154000), 1001);
    ASSERT_EQ(quiet.size(), 114u);
    EXPECT_EQ(hostmsg::GetErrorCode(quiet.data()), 0);
    // With no trades, traded quantity and last price are zero, the close is still `kClose`, and
    // there is no best buy price.
    EXPECT_EQ(Read(quiet).U32(46), 0u);
    EXPECT_EQ(Read(quiet).I32(50), 0);
    EXPECT_EQ(Read(quiet).I32(66), DemoFeed::kClose);
    EXPECT_EQ(Read(quiet).I32(94), 0) << "no orders";
    // One past the last listed token.
    const Bytes unlisted = Ask(1, Request(1000, 44, 154001), 1001);
    ASSERT_FALSE(unlisted.empty());
    EXPECT_NE(hostmsg::GetErrorCode(unlisted.data()), 0);

    // Asked with and without its series (the window leaves a lending contract's series empty).
    for (const char* series : {"SL", ""}) {
        SCOPED_TRACE(std::string("series '") + series + "'");
        channels[1]->Send(MovementRequest("ZDEMO03995", series).data(), 52);
        const auto movement = channels[1]->Until(1101);
        ASSERT_FALSE(movement.empty());
        EXPECT_EQ(hostmsg::GetErrorCode(movement.back().data()), 0);
        // With no trades there are no interval rows, only the totals row, whichever series is
        // sent.
        EXPECT_EQ(Read(movement.back()).U16(46), 1) << "the day's totals alone";
    }
    channels[1]->Send(MovementRequest("ZDEMO04000", "").data(), 52);
    const auto unlistedMovement = channels[1]->Until(1101);
    ASSERT_FALSE(unlistedMovement.empty());
    EXPECT_NE(hostmsg::GetErrorCode(unlistedMovement.back().data()), 0);
}

TEST_F(DemoMarketTest, AfterAMarketsMessageAreaTheHostSendsTheFlagshipIndexsDaySoFar)
{
    const auto indices = demo->Stream()->Indices();
    ASSERT_FALSE(indices.empty());
    const auto& points = indices.front().points;
    ASSERT_FALSE(points.empty());
    AskForTheMessageArea(0);
    // The flagship's points come 100 to a 1201 message, so this waits for the rounded-up count:
    // 125 points make 2 messages.
    const auto got = channels[0]->Until(1201, int((points.size() + 99) / 100));
    std::vector<std::pair<uint32_t, int32_t>> sent;
    bool trailer = false;
    for (const Bytes& m : got) {
        const int16_t code = hostmsg::GetTransactionCode(m.data());
        // 7031 ends the download; every 1201 must come after it.
        trailer = trailer || code == 7031;
        if (code != 1201)
            continue;
        EXPECT_TRUE(trailer) << "after the download";
        for (int i = 0; i < Read(m).I16(38); ++i)
            sent.emplace_back(Read(m).U32(40 + 8 * size_t(i)), Read(m).I32(44 + 8 * size_t(i)));
    }
    EXPECT_EQ(sent, points);
    // The first point is at the session's open.
    EXPECT_EQ(sent.front().first, democlock::OpenOf(testhost::logon::HostNow()));
}

} // namespace
