// The demo exchange's day survives a restart: started again with the same day folder on the same
// date it carries on the day it left (the order book with its numbers and references, the trades
// and what the inquiries answer about them, every book's figures, the indices' course) instead of
// starting afresh; a new folder, another date, other options or a damaged file start a fresh day.
// Whatever the exchange reports of an index's day (high and low) holds every point of the course
// it charts, also across a restart. Requests travel byte for byte on the market's channel.
#include "DemoClock.h"
#include "DemoDay.h"
#include "DemoExchange.h"
#include "OrderRequestFixture.h"
#include "support/DemoChannel.h"

#include "ordertrade/OrderReplyFields.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace kzt_demo_day {

using namespace kztest;
using testhost::Bytes;
using testhost::DemoExchange;
using testhost::DemoFeed;
using testhost::TestHost;
namespace democlock = testhost::democlock;

namespace {

constexpr int kLending = 1;
constexpr uint32_t kLent = 150001;

std::vector<int16_t> Codes(const std::vector<Bytes>& messages)
{
    std::vector<int16_t> codes;
    for (const Bytes& m : messages)
        codes.push_back(hostmsg::GetTransactionCode(m.data()));
    return codes;
}

OTHostMessage View(const Bytes& m) { return {m.data(), m.size()}; }
hostmsg::ByteReader Read(const Bytes& m) { return hostmsg::ByteReader(m.data(), m.size()); }

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Every point of every index's course lies within the high and low it reports for the day, and
// every minute's figures within them too.
void CourseWithinTheDay(const std::vector<DemoFeed::Index>& indices)
{
    for (const DemoFeed::Index& i : indices) {
        SCOPED_TRACE(i.figures.name);
        ASSERT_FALSE(i.points.empty());
        EXPECT_EQ(i.points.back().second, i.figures.current) << "the course ends at the current value";
        for (size_t k = 0; k < i.points.size(); ++k) {
            EXPECT_LE(i.points[k].second, i.figures.high) << "point " << k;
            EXPECT_GE(i.points[k].second, i.figures.low) << "point " << k;
            EXPECT_LE(i.minutes[k].high, i.figures.high) << "minute " << k;
            EXPECT_GE(i.minutes[k].low, i.figures.low) << "minute " << k;
        }
    }
}

class DemoDayTest : public OrderRequestFixture {
protected:
    static DemoExchange::Options Options(const QString& folder)
    {
        DemoExchange::Options o;
        o.orderService = true;
        o.securities = 20;
        o.participants = 5;
        // A round when the stream starts and when a book changes; the house stays away.
        o.feedPeriodMs = 3600000;
        o.house.refillMs = 3600000;
        o.sessionClock = true;
        o.dayFolder = folder.toStdString();
        return o;
    }

    void StartExchange(const DemoExchange::Options& options)
    {
        channel.reset();
        demo.reset();
        demo = std::make_unique<DemoExchange>(options);
        ASSERT_TRUE(demo->Start());
        channel = std::make_unique<DemoChannel>(demo->InteractivePort(kLending));
        ASSERT_TRUE(channel->Ok());
        ASSERT_TRUE(WaitFor([&] { return demo->StreamRounds() >= 1; }));
    }
    void TearDown() override
    {
        channel.reset();
        demo.reset();
    }

    static ORDER_RECORD Order(int side, const char* quantity, const char* price)
    {
        ORDER_RECORD r = NewOrder();
        SetText(r.szSymbol, "ZDEMO00001");
        SetText(r.szSeries, "SL");
        SetText(r.szQuantity, quantity);
        SetText(r.szPrice, price);
        r.nSide = i16(side);
        return r;
    }
    std::vector<Bytes> Send(const ORDER_RECORD& r, const ORDER_RECORD* stored, int16_t last)
    {
        EXPECT_EQ(Build(r, stored), COrderRequestBuilder::kBuilt);
        channel->Send(msg, sizeof msg);
        return channel->Until(last);
    }
    // The order as the terminal keeps it from the host's answer, references and all.
    static ORDER_RECORD Remember(ORDER_RECORD r, const Bytes& answer)
    {
        const OrderReplyFields f = OrderReplyFields::Read(View(answer));
        r.dOrderNumber = f.orderNumber;
        r.lHostRef1 = f.entryTime;
        r.lHostRef2 = f.lastModified;
        r.lHostRef3 = u32(Read(answer).I32(110));
        std::snprintf(r.szUserId, sizeof r.szUserId, "%u", f.userId);
        std::memcpy(&r.lHostRef5, answer.data() + 172, 4);
        std::memcpy(&r.dHostRef4, answer.data() + 192, 8);
        return r;
    }
    Bytes Ask(const Bytes& request, int16_t answer)
    {
        channel->Send(request.data(), request.size());
        const auto got = channel->Until(answer);
        return got.empty() || hostmsg::GetTransactionCode(got.back().data()) != answer ? Bytes{} : got.back();
    }
    // The member's outstanding borrows of ZDEMO00001, as the outstanding orders window asks:
    // (order number, quantity left).
    std::vector<std::pair<double, uint32_t>> OutstandingBorrows()
    {
        Bytes ask = TestHost::MakeMessage(1040, 122);
        hostmsg::ByteWriter(ask).U32(40, kLent).I16(44, 0);
        ask[108] = 'H';
        const Bytes reply = Ask(ask, 1041);
        std::vector<std::pair<double, uint32_t>> out;
        if (reply.size() < 390 || hostmsg::GetErrorCode(reply.data()) != 0)
            return out;
        for (int n = 0; n < Read(reply).I16(42); ++n)
            out.emplace_back(Read(reply).F64(54 + 40 * size_t(n) + 28), Read(reply).U32(54 + 40 * size_t(n) + 36));
        return out;
    }

    QTemporaryDir folder;
    std::unique_ptr<DemoExchange> demo;
    std::unique_ptr<DemoChannel> channel;
};

} // namespace

// The README's borrow: 50 at 100.50, 30 trade with the house, 20 rest. The exchange goes and comes
// back with the same folder: the 20 are outstanding under the same number, the order status has
// the trade, a modification that carries back what the first exchange sent is accepted, and the
// next order takes a new number.
TEST_F(DemoDayTest, AnOrderOfTheDayIsOutstandingAfterARestartAndItsModificationIsAccepted)
{
    ASSERT_TRUE(folder.isValid());
    ASSERT_NO_FATAL_FAILURE(StartExchange(Options(folder.path())));
    EXPECT_FALSE(demo->CarriesOnADay());
    const auto entered = Send(Order(1, "50", "100.50"), nullptr, 2222);
    ASSERT_EQ(Codes(entered), (std::vector<int16_t>{2001, 2073, 2222}));
    const ORDER_RECORD stored = Remember(Order(1, "50", "100.50"), entered[1]);
    const auto before = OutstandingBorrows();
    ASSERT_EQ(before, (std::vector<std::pair<double, uint32_t>>{{stored.dOrderNumber, 20u}}));

    ASSERT_NO_FATAL_FAILURE(StartExchange(Options(folder.path())));
    EXPECT_TRUE(demo->CarriesOnADay());
    EXPECT_EQ(OutstandingBorrows(), before);

    Bytes status = TestHost::MakeMessage(1030, 56);
    hostmsg::ByteWriter(status).F64(48, stored.dOrderNumber);
    const Bytes order = Ask(status, 1031);
    ASSERT_GE(order.size(), 148u);
    EXPECT_EQ(Read(order).U32(62), 30u) << "traded";
    EXPECT_EQ(Read(order).U32(96), 20u) << "remaining";
    ASSERT_EQ(Read(order).U16(116), 1);
    EXPECT_EQ(Read(order).U32(122), 30u);

    // The house's sell is still taken: the market is the one the day left.
    testhost::FeedBook book;
    ASSERT_TRUE(demo->Orders()->Book(kLent, book));
    EXPECT_TRUE(book.sell.empty());
    EXPECT_EQ(book.tradedQty, 30);

    ORDER_RECORD change = stored;
    change.nMode = 3;
    SetText(change.szQuantity, "20");
    SetText(change.szPrice, "100.20");
    const auto modified = Send(change, &stored, 2074);
    ASSERT_EQ(Codes(modified), (std::vector<int16_t>{2041, 2074}));
    EXPECT_EQ(OrderReplyFields::Read(View(modified[1])).orderNumber, stored.dOrderNumber);
    EXPECT_EQ(OrderReplyFields::Read(View(modified[1])).price, 10020);

    const auto next = Send(Order(1, "5", "100.00"), nullptr, 2073);
    ASSERT_EQ(Codes(next), (std::vector<int16_t>{2001, 2073}));
    EXPECT_GT(OrderReplyFields::Read(View(next[1])).orderNumber, stored.dOrderNumber) << "a number of its own";
}

// Every book's figures and the indices' course go on from where the day was: nothing is made up
// again. The course the first exchange broadcast is the beginning of the one the second charts,
// and both lie within the high and low the second reports.
TEST_F(DemoDayTest, TheMarketAndTheIndicesCourseGoOnFromWhereTheDayWas)
{
    ASSERT_TRUE(folder.isValid());
    DemoExchange::Options options = Options(folder.path());
    // Rounds a few milliseconds apart: the indices move well beyond their made-up morning.
    options.feedPeriodMs = 5;
    ASSERT_NO_FATAL_FAILURE(StartExchange(options));
    ASSERT_TRUE(WaitFor([&] { return demo->StreamRounds() >= 200; }));
    demo->PauseStream();
    const std::vector<DemoFeed::Index> first = demo->Stream()->Indices();
    ASSERT_NO_FATAL_FAILURE(CourseWithinTheDay(first));
    const auto regular = demo->LastBroadcast(0, 1);
    const auto oddLot = demo->LastBroadcast(0, 1, DemoFeed::kOddLot, 0);
    ASSERT_TRUE(regular && oddLot);

    options.feedPeriodMs = 3600000;
    ASSERT_NO_FATAL_FAILURE(StartExchange(options));
    ASSERT_TRUE(demo->CarriesOnADay());
    demo->PauseStream();
    const std::vector<DemoFeed::Index> second = demo->Stream()->Indices();
    ASSERT_NO_FATAL_FAILURE(CourseWithinTheDay(second));
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].figures.name);
        ASSERT_GE(second[i].points.size(), first[i].points.size());
        // The minute the first left may have moved on in the second's first round.
        for (size_t k = 0; k + 1 < first[i].points.size(); ++k)
            EXPECT_EQ(second[i].points[k], first[i].points[k]) << "point " << k;
        EXPECT_GE(second[i].figures.high, first[i].figures.high);
        EXPECT_LE(second[i].figures.low, first[i].figures.low);
    }
    // Each book's day goes on: what traded stays traded.
    EXPECT_GE(demo->LastBroadcast(0, 1)->traded, regular->traded);
    EXPECT_GE(demo->LastBroadcast(0, 1, DemoFeed::kOddLot, 0)->traded, oddLot->traded);
    EXPECT_EQ(demo->Stream()->SessionOpen(), democlock::OpenOf(regular->lastTime));
}

// What starts a fresh day: another folder, a day of another date, other options, a file that is
// not a whole day (as a host killed in the middle of writing would leave a temporary file, never
// the day's file itself).
TEST_F(DemoDayTest, AnotherFolderDateOrOptionsOrADamagedFileStartAFreshDay)
{
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/" + DemoExchange::kDayFile;
    ASSERT_NO_FATAL_FAILURE(StartExchange(Options(folder.path())));
    ASSERT_EQ(Codes(Send(Order(1, "50", "100.50"), nullptr, 2222)), (std::vector<int16_t>{2001, 2073, 2222}));
    channel.reset();
    demo.reset();
    const std::optional<std::string> whole = testhost::day::ReadWhole(path);
    ASSERT_TRUE(whole.has_value());

    struct Case {
        const char* what;
        std::function<void(DemoExchange::Options&)> options;
        std::function<std::string(const std::string&)> file;
        bool carried;
    };
    const auto same = [](DemoExchange::Options&) {};
    const auto asWritten = [](const std::string& text) { return text; };
    const Case cases[] = {
        {"the same folder", same, asWritten, true},
        {"another folder", [](DemoExchange::Options& o) { o.dayFolder.clear(); }, asWritten, false},
        {"other securities", [](DemoExchange::Options& o) { o.securities = 21; }, asWritten, false},
        {"no order service", [](DemoExchange::Options& o) { o.orderService = false; }, asWritten, false},
        {"cut short", same, [](const std::string& text) { return text.substr(0, text.size() / 2); }, false},
        {"a word changed", same,
         [](const std::string& text) {
             std::string t = text;
             t[t.find("#members") + 9] = 'x';
             return t;
         },
         false},
        {"yesterday", same,
         [](const std::string& text) {
             // The moment the day reached, a day earlier.
             const size_t at = text.find(' ', text.find(' ') + 1) + 1;
             const size_t end = text.find(' ', at);
             const uint32_t reached = uint32_t(std::stoul(text.substr(at, end - at)));
             return text.substr(0, at) + std::to_string(reached - democlock::kDay) + text.substr(end);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.file(*whole);
        }
        DemoExchange::Options options = Options(folder.path());
        c.options(options);
        ASSERT_NO_FATAL_FAILURE(StartExchange(options));
        EXPECT_EQ(demo->CarriesOnADay(), c.carried);
        if (options.orderService) {
            // A fresh day knows no order of the member; the day carried on knows the 20.
            EXPECT_EQ(OutstandingBorrows().size(), c.carried ? 1u : 0u);
        }
        channel.reset();
        demo.reset();
    }
}

// The day is written whole: the file read back is always a day that carries on, however often it
// is rewritten, and a temporary file left beside it (a host killed while writing) is not read.
TEST(DemoDayFileTest, ADayIsWrittenWholeAndATemporaryFileIsNeverRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/day";
    EXPECT_TRUE(testhost::day::WriteWhole(path, "first"));
    {
        std::ofstream part(path + ".part", std::ios::binary);
        part << "half of a se";
    }
    EXPECT_EQ(testhost::day::ReadWhole(path).value_or(""), "first");
    EXPECT_TRUE(testhost::day::WriteWhole(path, "second day"));
    EXPECT_EQ(testhost::day::ReadWhole(path).value_or(""), "second day");
    EXPECT_FALSE(testhost::day::ReadWhole(path + ".missing").has_value());

    // What the reader takes: each value of its kind and range, in order, or nothing after the
    // first that is not.
    testhost::day::Writer w;
    w.Tag("t").Int(-5).Real(0.1).Text("a b").Blob(Bytes{1, 2}).Text("");
    testhost::day::Reader r(w.Str());
    int64_t i = 0;
    double d = 0;
    std::string s, empty = "x";
    Bytes b;
    EXPECT_TRUE(r.Tag("t") && r.Int(i, -10, 10) && r.Real(d) && r.Text(s, 10) && r.Blob(b, 2) && r.Text(empty, 10));
    EXPECT_EQ(std::make_tuple(i, d, s, b, empty), std::make_tuple(int64_t(-5), 0.1, std::string("a b"), Bytes{1, 2}, std::string()));
    EXPECT_TRUE(r.AtEnd());
    testhost::day::Reader out(w.Str());
    EXPECT_FALSE(out.Tag("t") && out.Int(i, 0, 10)) << "out of its range";
    EXPECT_FALSE(out.Ok());
    EXPECT_FALSE(out.Real(d)) << "nothing after the first mismatch";
    testhost::day::Reader longer(w.Str());
    EXPECT_FALSE(longer.Tag("t") && longer.Int(i, -10, 10) && longer.Real(d) && longer.Text(s, 2)) << "a text beyond its bound";
}

// The day's course of every index, made up for the morning and moved round by round, never leaves
// the high and low of the day that the exchange reports, whenever the demo starts.
TEST(DemoDayCourseTest, TheIndexCourseNeverLeavesTheDaysHighAndLow)
{
    const uint32_t day = 17000u * democlock::kDay;
    for (uint32_t start : {democlock::kOpen + 60, 11 * 3600u + 30 * 60, democlock::kClose - 60}) {
        SCOPED_TRACE(start);
        DemoFeed feed(std::vector<std::vector<uint32_t>>{{1, 2}, {150001}}, 48, DemoFeed::BookPlan{});
        feed.Open(day + start);
        ASSERT_NO_FATAL_FAILURE(CourseWithinTheDay(feed.Indices()));
        for (int r = 0; r < 300; ++r)
            feed.Step(day + start + uint32_t(r) * 7);
        ASSERT_NO_FATAL_FAILURE(CourseWithinTheDay(feed.Indices()));
        // The course as the index broadcasts of its minutes carry it.
        const DemoFeed::Index& kesta = feed.Indices().front();
        size_t seen = 0;
        for (const Bytes& m : feed.IndexCourse()) {
            hostmsg::ByteReader in(m.data(), m.size());
            for (int i = 0; i < in.I16(38); ++i) {
                const size_t at = 40 + 72 * size_t(i);
                std::string name(reinterpret_cast<const char*>(m.data() + at), 21);
                name.erase(name.find_last_not_of(' ') + 1);
                if (name != kesta.figures.name)
                    continue;
                ++seen;
                EXPECT_LE(in.I32(at + 22), kesta.figures.high);
                EXPECT_GE(in.I32(at + 22), kesta.figures.low);
            }
        }
        EXPECT_EQ(seen, kesta.points.size()) << "a broadcast for each minute";
        // Written, read into a fresh feed and carried on an hour later: still within.
        testhost::day::Writer w;
        feed.Save(w);
        DemoFeed later(std::vector<std::vector<uint32_t>>{{1, 2}, {150001}}, 48, DemoFeed::BookPlan{});
        testhost::day::Reader r(w.Str());
        ASSERT_TRUE(later.Load(r));
        later.Resume(day + start + 3600);
        ASSERT_NO_FATAL_FAILURE(CourseWithinTheDay(later.Indices()));
        EXPECT_EQ(later.Indices().front().points.front(), kesta.points.front());
    }
}

} // namespace kzt_demo_day
