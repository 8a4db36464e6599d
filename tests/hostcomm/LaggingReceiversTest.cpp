// What the broadcast window keeps for a receiver that lags: each security's latest picture per
// message kind, every event in order, a counted and logged overflow, and nothing held back for
// the receivers that keep up. The receivers here are queues the test fills and empties itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "hostcomm/HostMessage.h"
#include "hostcomm/LaggingReceivers.h"
#include "hostcomm/TransactionCodes.h"
#include "platform/KzWindow.h"

namespace kzt_lagging_receivers_test {

namespace {

using Bytes = std::vector<u8>;
using broadcast::LaggingReceivers;

Bytes Header(int16_t code, std::size_t size, int16_t error = 0)
{
    Bytes m(size, 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetMessageLength(m.data(), int16_t(size));
    hostmsg::SetErrorCode(m.data(), error);
    return m;
}

// A message of `count` records of `record` bytes after a count: record i starts with tokens[i]
// and carries `figure` at its offset 8.
Bytes Records(int16_t code, std::size_t record, const std::vector<uint32_t>& tokens, uint32_t figure,
              int16_t error = 0)
{
    Bytes m = Header(code, 40 + record * tokens.size(), error);
    hostmsg::PutU16BE(m.data() + 38, uint16_t(tokens.size()));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        u8* r = m.data() + 40 + i * record;
        hostmsg::PutU32BE(r, tokens[i]);
        hostmsg::PutU32BE(r + 24, figure);
    }
    return m;
}

Bytes Depth(int16_t code, uint32_t token, uint32_t figure, std::size_t size = 476)
{
    Bytes m = Header(code, std::max<std::size_t>(size, 64));
    hostmsg::PutU32BE(m.data() + 38, token);
    hostmsg::PutU32BE(m.data() + 60, figure);
    m.resize(size);
    hostmsg::SetMessageLength(m.data(), int16_t(size));
    return m;
}

// A ticker message: an event, whatever it carries.
Bytes Ticker(uint16_t serial)
{
    Bytes m = Header(TC_BCAST_TICKER_CM, 60);
    hostmsg::PutU16BE(m.data() + 38, serial);
    return m;
}

struct Split {
    LaggingReceivers::Key key;
    Bytes bytes;
};

std::vector<Split> SplitOf(const Bytes& m, int market, bool* picture)
{
    std::vector<Split> out;
    *picture = LaggingReceivers::SplitPictures(m.data(), int(m.size()), market,
                                               [&](const LaggingReceivers::Key& k, const u8* one, int size) {
                                                   out.push_back({k, Bytes(one, one + size)});
                                               });
    return out;
}

struct SplitCase {
    const char* what;
    Bytes message;
    int market;
    bool picture;
    std::size_t pieces;
    std::size_t pieceSize;
};

TEST(LaggingReceiversSplit, EachPictureKindSplitsIntoOneWholeMessageARecordAndEventsStayWhole)
{
    const std::vector<SplitCase> cases = {
        {"capital market watch records", Records(TC_BCAST_MW_UPDATE_2, 106, {11, 12, 13}, 5), 0, true, 3, 146},
        {"lending market watch records", Records(TC_BCAST_MW_UPDATE, 82, {21, 22}, 5), 1, true, 2, 122},
        {"best prices of two securities", Records(TC_BCAST_ONLY_MBP, 258, {31, 32}, 5), 0, true, 2, 298},
        {"lending best prices", Records(TC_BCAST_ONLY_MBP_2, 214, {41}, 5), 1, true, 1, 254},
        {"index values: each a point of the graph", Records(TC_BCAST_INDICES, 72, {1, 2, 3, 4}, 5), 0, false, 0, 0},
        {"depth of one security", Depth(TC_BCAST_MBO_MBP_UPDATE, 51, 5), 0, true, 1, 476},
        {"a ticker's trades", Ticker(1), 0, false, 0, 0},
        {"a system message", Header(TC_BCAST_SYSTEM_MESSAGE, 300), 0, false, 0, 0},
        {"a picture with an error code", Records(TC_BCAST_ONLY_MBP, 258, {31}, 5, 7), 0, false, 0, 0},
        {"a count its bytes do not hold", [] {
             Bytes m = Records(TC_BCAST_MW_UPDATE_2, 106, {11, 12}, 5);
             hostmsg::PutU16BE(m.data() + 38, 3);
             return m;
         }(), 0, false, 0, 0},
        {"a negative count", [] {
             Bytes m = Records(TC_BCAST_ONLY_MBP, 258, {1}, 5);
             hostmsg::PutU16BE(m.data() + 38, 0x8001);
             return m;
         }(), 0, false, 0, 0},
        {"a stream of no known market", Records(TC_BCAST_ONLY_MBP, 258, {31}, 5), 0xFF, false, 0, 0},
        {"depth shorter than its token", Depth(TC_BCAST_MBO_MBP_UPDATE, 51, 5, 40), 0, false, 0, 0},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool picture = false;
        const std::vector<Split> pieces = SplitOf(c.message, c.market, &picture);
        EXPECT_EQ(picture, c.picture);
        ASSERT_EQ(pieces.size(), c.pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Bytes& b = pieces[i].bytes;
            ASSERT_EQ(b.size(), c.pieceSize);
            // Each piece is a message of its own: its length says so, its header is the original's.
            EXPECT_EQ(hostmsg::GetMessageLength(b.data()), int16_t(b.size()));
            EXPECT_EQ(hostmsg::GetTransactionCode(b.data()), hostmsg::GetTransactionCode(c.message.data()));
            EXPECT_EQ(pieces[i].key.code, hostmsg::GetTransactionCode(c.message.data()));
            EXPECT_EQ(pieces[i].key.market, c.market);
            if (hostmsg::GetTransactionCode(c.message.data()) == TC_BCAST_MBO_MBP_UPDATE)
                continue;
            EXPECT_EQ(hostmsg::GetU16BE(b.data() + 38), 1);
            // The record itself, byte for byte.
            EXPECT_TRUE(std::equal(b.begin() + 40, b.end(), c.message.begin() + 40 + std::ptrdiff_t(i * (b.size() - 40))));
        }
        // Records of different securities never share a key.
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(pieces[i].key == pieces[j].key);
    }
}

// Receivers whose queues the test controls: a post is refused at the limit, a blocked receiver
// takes nothing, and what was posted to each is kept in order.
class LaggingReceiversTest : public ::testing::Test
{
protected:
    struct Queue {
        std::vector<Bytes> got;
        std::size_t waiting = 0;
        bool alive = true;
    };
    std::size_t savedLimit = 0;
    std::map<HWND, Queue> queues;
    std::vector<std::string> log;
    HWND slow = reinterpret_cast<HWND>(std::uintptr_t(0x10));
    HWND fast = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    LaggingReceivers lag{[this](HWND h, u16, const u8* m, int size, std::size_t* queued) {
                             Queue& q = queues[h];
                             if (!q.alive || q.waiting >= kz::PostQueueLimit())
                                 return false;
                             q.got.emplace_back(m, m + size);
                             *queued = ++q.waiting;
                             return true;
                         },
                         [this](HWND h) { return queues[h].waiting; }, [this](HWND h) { return queues[h].alive; },
                         [this](const std::string& line) { log.push_back(line); }};

    void SetUp() override
    {
        savedLimit = kz::PostQueueLimit();
        kz::SetPostQueueLimit(40); // the lag mark is 10
    }
    void TearDown() override { kz::SetPostQueueLimit(savedLimit); }

    void Deliver(const Bytes& m, int market = 0)
    {
        for (HWND h : {slow, fast})
            lag.Deliver(h, u16(market | ((market + 2) << 8)), m.data(), int(m.size()));
        // The fast receiver takes whatever reaches it at once.
        queues[fast].waiting = 0;
    }

    // The figure last seen for each key (code, token) by a receiver, and its events' serials.
    static std::map<std::pair<int, uint32_t>, uint32_t> Latest(const Queue& q, std::vector<int>* events)
    {
        std::map<std::pair<int, uint32_t>, uint32_t> out;
        for (const Bytes& b : q.got) {
            bool picture = false;
            const std::vector<Split> pieces = SplitOf(b, 0, &picture);
            if (!picture && events)
                events->push_back(hostmsg::GetU16BE(b.data() + 38));
            for (const Split& s : pieces) {
                const bool depth = s.key.code == TC_BCAST_MBO_MBP_UPDATE;
                out[{s.key.code, s.key.token}] = hostmsg::GetU32BE(s.bytes.data() + (depth ? 60 : 40 + 24));
            }
        }
        return out;
    }
};

TEST_F(LaggingReceiversTest, ABlockedReceiverGetsEachSecuritysLatestPictureAndEveryEventInOrderWhileTheOthersStayCurrent)
{
    // The slow receiver's thread stops taking posts: its queue stays where the feed leaves it.
    std::vector<int> sentEvents;
    std::map<std::pair<int, uint32_t>, uint32_t> sentLatest;
    uint16_t serial = 0;
    for (uint32_t round = 1; round <= 50; ++round) {
        Deliver(Records(TC_BCAST_MW_UPDATE_2, 106, {1, 2, 3}, round));
        Deliver(Records(TC_BCAST_ONLY_MBP, 258, {round % 2 ? 1u : 3u, 2}, round));
        Deliver(Depth(TC_BCAST_MBO_MBP_UPDATE, 1 + round % 3, round));
        Deliver(Ticker(++serial));
        sentEvents.push_back(serial);
        for (uint32_t t : {1, 2, 3})
            sentLatest[{TC_BCAST_MW_UPDATE_2, t}] = round;
        sentLatest[{TC_BCAST_ONLY_MBP, round % 2 ? 1u : 3u}] = round;
        sentLatest[{TC_BCAST_ONLY_MBP, 2}] = round;
        sentLatest[{TC_BCAST_MBO_MBP_UPDATE, 1 + round % 3}] = round;
        // The receiver that keeps up has every message as it comes, never held for the slow one.
        std::vector<int> fastEvents;
        EXPECT_EQ(Latest(queues[fast], &fastEvents), sentLatest) << "round " << round;
        EXPECT_EQ(fastEvents, sentEvents);
    }
    EXPECT_EQ(queues[fast].got.size(), 200u);
    // The slow one's queue reached the mark and no further: what waits besides is bounded by the
    // securities (3 watch, 3 best-price, 3 depth) and the events.
    EXPECT_EQ(queues[slow].waiting, LaggingReceivers::LagMark());
    EXPECT_LE(lag.KeptFor(slow), 9u + 50u);
    EXPECT_TRUE(lag.AnyKept());

    // It takes its queue; what was kept follows, up to the mark at a time.
    for (int turn = 0; turn < 100 && lag.Flush(); ++turn)
        queues[slow].waiting = 0;
    EXPECT_FALSE(lag.AnyKept());
    std::vector<int> slowEvents;
    EXPECT_EQ(Latest(queues[slow], &slowEvents), sentLatest);
    EXPECT_EQ(slowEvents, sentEvents) << "every trade, in order";
    EXPECT_EQ(lag.Dropped(), 0);
    EXPECT_TRUE(log.empty());

    // Caught up, it is posted to directly again.
    Deliver(Ticker(++serial));
    EXPECT_EQ(lag.KeptFor(slow), 0u);
    EXPECT_EQ(hostmsg::GetU16BE(queues[slow].got.back().data() + 38), serial);
}

// Best prices and depth write the same figures of a security (its price levels, its last
// trade): what was kept must go out in the order the latest of each came, or an older depth
// would overwrite newer best prices once the receiver catches up.
TEST_F(LaggingReceiversTest, KeptPicturesGoOutInTheOrderTheirLatestVersionsCame)
{
    queues[slow].waiting = kz::PostQueueLimit(); // full: the receiver does not take posts
    Deliver(Records(TC_BCAST_ONLY_MBP, 258, {1}, 100));
    Deliver(Depth(TC_BCAST_MBO_MBP_UPDATE, 1, 100));
    Deliver(Ticker(1));
    Deliver(Records(TC_BCAST_MW_UPDATE, 82, {1}, 300), 1); // the other market: a picture of its own
    Deliver(Depth(TC_BCAST_MBO_MBP_UPDATE, 1, 101));
    Deliver(Records(TC_BCAST_ONLY_MBP, 258, {1}, 102)); // the last word on security 1's levels
    for (int i = 0; i < 200; ++i) // a long lag replaces the same pictures over and over
        Deliver(Records(TC_BCAST_MW_UPDATE_2, 106, {7}, uint32_t(1000 + i)));
    EXPECT_EQ(lag.KeptFor(slow), 5u);
    queues[slow].waiting = 0;
    queues[slow].got.clear();
    EXPECT_FALSE(lag.Flush());
    const auto& g = queues[slow].got;
    std::vector<std::pair<int, uint32_t>> order;
    for (const Bytes& b : g) {
        const int16_t code = hostmsg::GetTransactionCode(b.data());
        order.emplace_back(code, code == TC_BCAST_TICKER_CM        ? hostmsg::GetU16BE(b.data() + 38)
                                 : code == TC_BCAST_MBO_MBP_UPDATE ? hostmsg::GetU32BE(b.data() + 60)
                                                                   : hostmsg::GetU32BE(b.data() + 64));
    }
    const std::vector<std::pair<int, uint32_t>> want = {{TC_BCAST_TICKER_CM, 1},
                                                        {TC_BCAST_MW_UPDATE, 300},
                                                        {TC_BCAST_MBO_MBP_UPDATE, 101},
                                                        {TC_BCAST_ONLY_MBP, 102},
                                                        {TC_BCAST_MW_UPDATE_2, 1199}};
    EXPECT_EQ(order, want);
}

// The receiver takes a few posts at a time while every security changes faster than that: each
// security still reaches it within a couple of rounds, none is held back for as long as the feed
// goes on (a kept picture moved behind its newer version for ever would be).
TEST_F(LaggingReceiversTest, UnderASteadyFloodEverySecurityReachesALaggingReceiverEveryFewRounds)
{
    constexpr uint32_t kTokens = 31;
    queues[slow].waiting = kz::PostQueueLimit();
    std::map<uint32_t, int> lastRoundSeen;
    for (int round = 1; round <= 12; ++round) {
        for (uint32_t t = 1; t <= kTokens; ++t)
            Deliver(Records(TC_BCAST_ONLY_MBP, 258, {t}, uint32_t(round)));
        EXPECT_LE(lag.KeptFor(slow), 2 * kTokens) << "at most two a security";
        // It takes ten posts (the lag mark), then stops again.
        queues[slow].waiting = 0;
        queues[slow].got.clear();
        lag.Flush();
        queues[slow].waiting = kz::PostQueueLimit();
        for (const Bytes& b : queues[slow].got)
            lastRoundSeen[hostmsg::GetU32BE(b.data() + 40)] = round;
        if (round >= 6) {
            for (uint32_t t = 1; t <= kTokens; ++t)
                EXPECT_GE(lastRoundSeen[t], round - 5) << "security " << t << " held back since round " << lastRoundSeen[t];
        }
    }
    // The feed stops: the latest of each follows.
    for (int turn = 0; turn < 100 && lag.Flush(); ++turn) {
        for (const Bytes& b : queues[slow].got)
            lastRoundSeen[hostmsg::GetU32BE(b.data() + 40)] = int(hostmsg::GetU32BE(b.data() + 64));
        queues[slow].got.clear();
        queues[slow].waiting = 0;
    }
    for (const Bytes& b : queues[slow].got)
        lastRoundSeen[hostmsg::GetU32BE(b.data() + 40)] = int(hostmsg::GetU32BE(b.data() + 64));
    for (uint32_t t = 1; t <= kTokens; ++t)
        EXPECT_EQ(lastRoundSeen[t], 12) << "security " << t;
}

// One book of a security: its token, book type and auction number.
struct Book {
    uint32_t token;
    int16_t type;
    uint16_t auction;
    auto operator<=>(const Book&) const = default;
};

// Where a depth message and a best-price record carry their book, by market.
constexpr std::size_t kDepthAuctionAt[2] = {76, 72};
constexpr std::size_t kBestRecord[2] = {258, 214};
constexpr std::size_t kBestAuctionAt[2] = {38, 34};

// The depth of one book, its figure at 60.
Bytes BookDepth(int16_t code, int market, const Book& b, uint32_t figure)
{
    Bytes m = Header(code, market == 0 ? 476 : 432);
    hostmsg::PutU32BE(m.data() + 38, b.token);
    hostmsg::PutU16BE(m.data() + 42, uint16_t(b.type));
    hostmsg::PutU16BE(m.data() + kDepthAuctionAt[market], b.auction);
    hostmsg::PutU32BE(m.data() + 60, figure);
    return m;
}

// Best prices of several books, a record each, every record's figure at its offset 24.
Bytes BookBestPrices(int16_t code, int market, const std::vector<Book>& books, uint32_t figure)
{
    const std::size_t size = kBestRecord[market];
    Bytes m = Header(code, 40 + size * books.size());
    hostmsg::PutU16BE(m.data() + 38, uint16_t(books.size()));
    for (std::size_t i = 0; i < books.size(); ++i) {
        u8* r = m.data() + 40 + i * size;
        hostmsg::PutU32BE(r, books[i].token);
        hostmsg::PutU16BE(r + 4, uint16_t(books[i].type));
        hostmsg::PutU16BE(r + kBestAuctionAt[market], books[i].auction);
        hostmsg::PutU32BE(r + 24, figure);
    }
    return m;
}

// The figure a receiver last got for each book, read from the messages themselves (not through
// the keys under test).
std::map<Book, uint32_t> LatestByBook(const std::vector<Bytes>& got, int market)
{
    std::map<Book, uint32_t> out;
    for (const Bytes& m : got) {
        const int16_t code = hostmsg::GetTransactionCode(m.data());
        if (code == TC_BCAST_MBO_MBP_UPDATE || code == TC_BCAST_MBO_MBP_UPDATE_2) {
            const Book b{hostmsg::GetU32BE(m.data() + 38), int16_t(hostmsg::GetU16BE(m.data() + 42)),
                         hostmsg::GetU16BE(m.data() + kDepthAuctionAt[market])};
            out[b] = hostmsg::GetU32BE(m.data() + 60);
            continue;
        }
        const int count = hostmsg::GetU16BE(m.data() + 38);
        for (int i = 0; i < count; ++i) {
            const u8* r = m.data() + 40 + std::size_t(i) * kBestRecord[market];
            const Book b{hostmsg::GetU32BE(r), int16_t(hostmsg::GetU16BE(r + 4)),
                         hostmsg::GetU16BE(r + kBestAuctionAt[market])};
            out[b] = hostmsg::GetU32BE(r + 24);
        }
    }
    return out;
}

struct BookKind {
    const char* what;
    int16_t code;
    int market;
};

const BookKind kBookKinds[] = {
    {"capital market depth", TC_BCAST_MBO_MBP_UPDATE, 0},
    {"capital market depth, second code", TC_BCAST_MBO_MBP_UPDATE_2, 0},
    {"lending market depth", TC_BCAST_MBO_MBP_UPDATE_2, 1},
    {"capital market best prices", TC_BCAST_ONLY_MBP, 0},
    {"lending market best prices", TC_BCAST_ONLY_MBP_2, 1},
};

struct BookPair {
    const char* what;
    Book first, second;
};

const BookPair kBookPairs[] = {
    {"the regular and the odd-lot book", {61, 1, 0}, {61, 5, 0}},
    {"two auctions", {62, 7, 3}, {62, 7, 4}},
    {"the regular book and an auction", {63, 1, 0}, {63, 7, 1}},
};

Bytes OneBook(const BookKind& k, const Book& b, uint32_t figure)
{
    const bool depth = k.code == TC_BCAST_MBO_MBP_UPDATE || k.code == TC_BCAST_MBO_MBP_UPDATE_2;
    return depth ? BookDepth(k.code, k.market, b, figure) : BookBestPrices(k.code, k.market, {b}, figure);
}

TEST(LaggingReceiversSplit, EachBookAndEachAuctionOfOneSecurityIsAPictureOfItsOwn)
{
    for (const BookKind& k : kBookKinds)
        for (const BookPair& p : kBookPairs) {
            SCOPED_TRACE(std::string(k.what) + ", " + p.what);
            bool picture = false;
            const std::vector<Split> a = SplitOf(OneBook(k, p.first, 1), k.market, &picture);
            ASSERT_TRUE(picture);
            const std::vector<Split> b = SplitOf(OneBook(k, p.second, 1), k.market, &picture);
            ASSERT_TRUE(picture);
            ASSERT_EQ(a.size(), 1u);
            ASSERT_EQ(b.size(), 1u);
            EXPECT_FALSE(a[0].key == b[0].key);
            // The same book again is the same picture.
            const std::vector<Split> again = SplitOf(OneBook(k, p.first, 2), k.market, &picture);
            ASSERT_EQ(again.size(), 1u);
            EXPECT_TRUE(again[0].key == a[0].key);
        }
    // A market watch record carries all of a security's books at once: one picture a security.
    bool picture = false;
    const std::vector<Split> watch = SplitOf(Records(TC_BCAST_MW_UPDATE_2, 106, {61, 61}, 5), 0, &picture);
    ASSERT_EQ(watch.size(), 2u);
    EXPECT_TRUE(watch[0].key == watch[1].key);
}

// The stores and the depth windows keep one record per book and auction: while a receiver lags,
// a newer picture of one book must not stand in for another book's latest.
TEST_F(LaggingReceiversTest, ALaggingReceiverGetsEveryBooksAndEveryAuctionsLatestPicture)
{
    for (const BookKind& k : kBookKinds)
        for (const BookPair& p : kBookPairs) {
            SCOPED_TRACE(std::string(k.what) + ", " + p.what);
            queues.clear();
            queues[slow].waiting = kz::PostQueueLimit(); // the receiver takes nothing for now
            std::map<Book, uint32_t> sent;
            const auto send = [&](const Book& b, uint32_t figure) {
                Deliver(OneBook(k, b, figure), k.market);
                sent[b] = figure;
            };
            send(p.first, 100);
            send(p.first, 101);
            send(p.second, 900);
            send(p.second, 901);
            if (k.code == TC_BCAST_ONLY_MBP || k.code == TC_BCAST_ONLY_MBP_2) {
                // Both books in one message, the second one's record first.
                Deliver(BookBestPrices(k.code, k.market, {p.second, p.first}, 500), k.market);
                sent[p.first] = sent[p.second] = 500;
                send(p.second, 902);
            }
            EXPECT_EQ(LatestByBook(queues[fast].got, k.market), sent);
            queues[slow].waiting = 0;
            for (int turn = 0; turn < 100 && lag.Flush(); ++turn)
                queues[slow].waiting = 0;
            EXPECT_FALSE(lag.AnyKept());
            EXPECT_EQ(LatestByBook(queues[slow].got, k.market), sent);
        }
}

TEST_F(LaggingReceiversTest, EventsBeyondTheBoundAreDroppedCountedAndLoggedPicturesStillKeptLatest)
{
    queues[slow].waiting = kz::PostQueueLimit();
    const std::size_t extra = 5;
    for (std::size_t i = 0; i < LaggingReceivers::kMaxEvents + extra; ++i) {
        const Bytes t = Ticker(uint16_t(i));
        lag.Deliver(slow, 0x200, t.data(), int(t.size()));
    }
    const Bytes picture = Records(TC_BCAST_ONLY_MBP, 258, {9}, 77);
    lag.Deliver(slow, 0x200, picture.data(), int(picture.size()));
    EXPECT_EQ(lag.Dropped(), static_cast<long long>(extra));
    EXPECT_EQ(lag.KeptFor(slow), LaggingReceivers::kMaxEvents + 1);
    ASSERT_EQ(log.size(), 1u) << "logged once, at the first drop";
    EXPECT_NE(log[0].find("further messages for it are dropped"), std::string::npos);

    queues[slow].waiting = 0;
    queues[slow].got.clear();
    kz::SetPostQueueLimit(4 * (LaggingReceivers::kMaxEvents + 10)); // takes everything in one flush
    EXPECT_FALSE(lag.Flush());
    ASSERT_EQ(queues[slow].got.size(), LaggingReceivers::kMaxEvents + 1);
    EXPECT_EQ(hostmsg::GetU16BE(queues[slow].got[LaggingReceivers::kMaxEvents - 1].data() + 38),
              uint16_t(LaggingReceivers::kMaxEvents - 1));
    EXPECT_EQ(hostmsg::GetU32BE(queues[slow].got.back().data() + 64), 77u);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "Broadcast: 5 messages were dropped for a window that lagged behind the feed");
}

TEST_F(LaggingReceiversTest, WhatWasKeptForAWindowThatWentIsGivenUpAndTheOthersGoOn)
{
    queues[slow].waiting = kz::PostQueueLimit();
    Deliver(Ticker(1));
    Deliver(Records(TC_BCAST_ONLY_MBP, 258, {1, 2}, 5));
    EXPECT_EQ(lag.KeptFor(slow), 3u);
    queues[slow].alive = false;
    EXPECT_FALSE(lag.Flush());
    EXPECT_EQ(lag.Abandoned(), 3);
    EXPECT_EQ(lag.KeptFor(slow), 0u);
    const Bytes t = Ticker(2);
    EXPECT_FALSE(lag.Deliver(slow, 0x200, t.data(), int(t.size()))) << "a window that went is not reached";
    EXPECT_EQ(queues[fast].got.size(), 2u);
}

TEST_F(LaggingReceiversTest, AQueueFullOfOtherPostsKeepsTheFeedInsteadOfLosingIt)
{
    queues[slow].waiting = kz::PostQueueLimit(); // filled by another thread's posts
    Deliver(Records(TC_BCAST_ONLY_MBP, 258, {4}, 1));
    Deliver(Records(TC_BCAST_ONLY_MBP, 258, {4}, 2));
    EXPECT_EQ(lag.KeptFor(slow), 1u);
    queues[slow].waiting = 0;
    EXPECT_FALSE(lag.Flush());
    ASSERT_EQ(queues[slow].got.size(), 1u);
    EXPECT_EQ(hostmsg::GetU32BE(queues[slow].got[0].data() + 64), 2u);
}

} // namespace

} // namespace kzt_lagging_receivers_test
