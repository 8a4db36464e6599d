#pragma once
// The flood's sender, its yardstick and what a trial sent.
//  - FloodRounds: rounds of the demo exchange's market data (DemoFeed: watch records, best prices,
//    depth, tickers and index values) for every security of both markets, and besides the regular
//    book an odd-lot book and auctions of some securities (BookPlan), packed into datagrams as the
//    host packs them (TestHost::BuildDatagram), a share of the packets LZO-compressed. Every
//    trial gets rounds of its own, built before it from where the feed stood: a round is never
//    sent twice, so no picture left behind can look like the last one (the traded quantities
//    only grow), and every round's messages carry a time of their own (every index value is a
//    point of its own).
//  - FloodSender: multicasts a trial's rounds to a group and port on 127.0.0.1 at a rate it holds
//    steady (datagrams a second, paced every half millisecond), from threads of its own. The
//    terminal and the yardstick are fed by senders of the same kind, each on its own port.
//  - PlainReceiver: the yardstick: a plain receiver in a thread of its own, reading the same kind
//    of datagrams from its own socket as many at a time as the terminal reads (CUDP's
//    kDatagramsAtOnce), expanding and unpacking them with the terminal's own code
//    (broadcast::UnpackBroadcastBuffer), keeping each book's latest depth and best prices in
//    plain structs filled by the terminal's store's own code (CInqDBHandler), and every trade and
//    index value, with no SQLite, no routing and no window.
//  - The comparisons of a book's market picture with the quote the last round sent, for the stored
//    records and for the yardstick's structs alike.
#include "DemoFeed.h"
#include "TestHost.h"
#include "TickerFeed.h"

#include "localdb/ldb_records.h"

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace flood {

using Bytes = std::vector<uint8_t>;
using Quote = testhost::DemoFeed::Quote;

// A book of one security: the regular book is 1, the odd-lot book 5, an auction 7 with its
// number (the stores and windows keep one record a book, an auction's by its number too).
struct BookId {
    int market = 0;
    uint32_t token = 0;
    int16_t book = 1;
    uint16_t auction = 0;
    bool operator==(const BookId&) const = default;
    std::string Name() const;
};
constexpr int16_t kRegularBook = 1, kOddLotBook = 5, kAuctionBook = 7;

// Which securities have which further books: every `oddLotEvery`-th security of the capital
// market an odd-lot book, every `auctionEvery`-th of both markets auction 1 and every
// `secondAuctionEvery`-th auction 2 as well (the first security of each market has all of its
// market's). 0 leaves that book out.
struct BookPlan {
    int oddLotEvery = 4;
    int auctionEvery = 8;
    int secondAuctionEvery = 16;
};

// One trade a ticker carries, as sent.
struct SentTrade {
    uint32_t token = 0;
    int32_t price = 0;
    int32_t quantity = 0;
};

struct Datagram {
    Bytes bytes;
    int market = 0;
    int messages = 0;
    // Datagrams of the same lane in every round carry the same securities' messages: a lane is
    // sent by one sender thread, so a security's messages of two rounds never pass each other.
    int lane = 0;
};

struct Round {
    std::vector<Datagram> datagrams;
    uint32_t time = 0;                // the host time every message of the round carries
    std::vector<SentTrade> trades[2]; // the tickers' trades of each market, in the order sent
    std::vector<int32_t> indexValues; // each index's value, in the order of Sent::indexNames
};

// Per security (a slot each, both markets), how many trades and which, in order: a count and a
// hash that follows the order, so two sequences agree only when they hold the same trades in the
// same order. Index values the same way, per index.
class TradeDigest {
public:
    void Resize(std::size_t slots)
    {
        count.assign(slots, 0);
        hash.assign(slots, kStart);
    }
    void Add(std::size_t slot, int32_t price, int32_t quantity)
    {
        if (slot >= count.size())
            return;
        ++count[slot];
        const uint64_t v = (uint64_t(uint32_t(price)) << 32) | uint32_t(quantity);
        hash[slot] = (hash[slot] ^ v) * 0x100000001B3ull + (hash[slot] >> 29);
    }
    bool operator==(const TradeDigest&) const = default;
    std::vector<uint64_t> count, hash;
    static constexpr uint64_t kStart = 0xCBF29CE484222325ull;
};

// The securities of both markets by token, a slot each (capital market first).
class TokenSlots {
public:
    explicit TokenSlots(const std::vector<std::vector<uint32_t>>& tokens);
    // The slot of a token; Size() when it is none of the flood's.
    std::size_t Of(uint32_t token) const
    {
        const auto it = m_slot.find(token);
        return it == m_slot.end() ? m_tokens.size() : it->second;
    }
    std::size_t Size() const { return m_tokens.size(); }
    uint32_t Token(std::size_t slot) const { return m_tokens[slot]; }

private:
    std::unordered_map<uint32_t, std::size_t> m_slot;
    std::vector<uint32_t> m_tokens;
};

// What a trial sent, for the comparison after it: the last round's picture of every book and
// of every index, the trades of every round in order (digested by security) and every index value
// with its time.
struct Sent {
    std::size_t rounds = 0, distinctRounds = 0, datagrams = 0;
    std::vector<Quote> quotes[2];                         // the regular books, as the last round left them
    std::vector<std::pair<BookId, Quote>> books;           // the other books, likewise
    std::vector<testhost::IndexFigures> indices;           // the indices, likewise
    std::vector<std::string> indexNames;
    TradeDigest trades;                                    // by TokenSlots' slot
    std::size_t tradeCount = 0;
    // Every index value of the trial: (index, time) -> value, and the time span of the trial.
    std::vector<std::unordered_map<uint32_t, int32_t>> indexPoints; // by Sent::indexNames' place
    TradeDigest indexValues;                               // by index: (time, value) in the order sent
    std::size_t indexValueCount = 0;
    uint32_t firstTime = 0, lastTime = 0;
    // The quote of a book as the last round left it; null when the flood has no such book.
    const Quote* Find(const BookId& id) const;
    // The last round's regular quotes by token (both markets).
    std::unordered_map<uint32_t, const Quote*> RegularByToken() const;
};

class FloodRounds {
public:
    // `tokens[m]`: the securities of market m. Every `compressEvery`-th packet is compressed
    // (1: all, 0: none). Rounds' times count up one second a round from `firstTime`. A trial's
    // rounds are kept within `capBytes`; a trial that needs more (a high rate over a long flood)
    // sends the rounds it has over again and ends with one built for it alone, and says so.
    FloodRounds(const std::vector<std::vector<uint32_t>>& tokens, int compressEvery, const BookPlan& plan, uint32_t firstTime,
                std::size_t capBytes, int builders = 6);

    // Builds the rounds of the next trial, to send in turn: new rounds of the feed until they hold
    // `datagrams` (at least one round). What the trial sent (Last()) is known from then on.
    // `capBytes` (0: the one given at the start) bounds the rounds' room for this trial.
    void Prepare(double datagrams, std::size_t capBytes = 0);
    std::size_t RoundBytes() const;
    // The order in which the trial sends its rounds (places in Rounds()).
    const std::vector<std::size_t>& Order() const { return m_order; }
    const std::vector<Round>& Rounds() const { return m_rounds; }
    const Sent& Last() const { return m_sent; }
    const TokenSlots& Slots() const { return m_slots; }
    // The further books (beside every security's regular book).
    const std::vector<BookId>& Books() const { return m_books; }
    double LastBuildSeconds() const { return m_buildSeconds; }

    // Over every round built so far.
    std::size_t builtRounds = 0, datagrams = 0, messages = 0, bytes = 0;
    int lanes = 0;
    double MessagesPerDatagram() const { return datagrams ? double(messages) / double(datagrams) : 0; }
    double DatagramsPerRound() const { return builtRounds ? double(datagrams) / double(builtRounds) : 0; }

private:
    // A new round; its datagrams' packets are added to `packed`, to pack (Pack) in their order.
    Round BuildRound(std::vector<std::vector<testhost::BroadcastPacket>>& packed);
    void Pack(std::vector<Datagram*>& out, std::vector<std::vector<testhost::BroadcastPacket>>& packed);
    // The further books' best prices and depth of market m at `time`.
    std::vector<Bytes> BookMessages(int market, uint32_t time) const;

    std::vector<std::vector<uint32_t>> m_tokens;
    int m_compressEvery = 2;
    std::size_t m_capBytes = 0;
    TokenSlots m_slots;
    testhost::DemoFeed m_feed;
    // A feed a further book kind (odd lot, auction 1, auction 2), over the securities that have it.
    struct BookFeed {
        int16_t book = 0;
        uint16_t auction = 0;
        std::unique_ptr<testhost::DemoFeed> feed;
    };
    std::vector<BookFeed> m_bookFeeds;
    std::vector<BookId> m_books;
    uint32_t m_time = 0;
    std::size_t m_packet = 0;
    std::unordered_map<long long, int> m_laneOf;
    std::vector<Round> m_rounds;
    std::vector<std::size_t> m_order;
    Sent m_sent;
    double m_buildSeconds = 0;
    int m_builders = 6;
};

class FloodSender {
public:
    // `threads` sender threads, each with a socket of its own and the datagrams of its lanes
    // (lane % threads) of every round, each paced at its share of the rate.
    FloodSender(FloodRounds& rounds, const std::string& group, uint16_t port, int threads);
    ~FloodSender();
    FloodSender(const FloodSender&) = delete;
    FloodSender& operator=(const FloodSender&) = delete;

    // Has the rounds of a trial built (FloodRounds::Prepare: as many new whole rounds as make
    // `seconds` at `rate` datagrams a second, at least one) and sends them, paced at that rate,
    // on the sender's threads; Wait joins them.
    void Start(double rate, double seconds);
    // Sends the rounds FloodRounds::Prepare made last, paced at `rate`.
    void Send(double rate);
    void Wait();
    bool Running() const { return m_active.load() > 0; }
    std::size_t Sent() const { return m_sent.load(); }
    std::size_t MessagesSent() const { return m_messages.load(); }
    // Datagrams the sockets did not take (counted as sent).
    std::size_t SendErrors() const { return m_errors.load(); }
    // What the last trial sent, complete once Wait has returned (until the next Start of any
    // sender of the same rounds).
    const flood::Sent* LastSent() const { return m_last; }
    // The rate the last Start's datagrams went out at (after Wait).
    double AchievedRate() const { return m_achieved; }
    int Threads() const { return int(m_sockets.size()); }

private:
    void SendShare(int thread, double rate);

    FloodRounds& m_rounds;
    std::vector<int> m_sockets;
    std::string m_group;
    uint16_t m_port = 0;
    const flood::Sent* m_last = nullptr;
    const flood::Sent* m_pendingLast = nullptr;
    std::size_t m_startSent = 0;
    std::vector<std::thread> m_threads;
    std::vector<double> m_took;
    std::atomic<int> m_active{0};
    std::atomic<std::size_t> m_sent{0}, m_messages{0}, m_errors{0};
    double m_achieved = 0;
};

class PlainReceiver {
public:
    // Joins `group` on `iface` at a port of its own (Port()), accepting the datagrams of
    // `streamIds[m]` as market m's; it keeps the books `books` and every security's regular book
    // (`tokens`), and every trade and index value (trades digested by `tokenSlots`).
    PlainReceiver(const std::string& group, const std::string& iface, const std::vector<uint8_t>& streamIds,
                  const TokenSlots& tokenSlots, const std::vector<std::vector<uint32_t>>& tokens, const std::vector<BookId>& books,
                  const std::vector<std::string>& indexNames);
    ~PlainReceiver();
    PlainReceiver(const PlainReceiver&) = delete;
    PlainReceiver& operator=(const PlainReceiver&) = delete;

    bool Ok() const { return m_socket >= 0; }
    uint16_t Port() const { return m_port; }
    std::size_t Datagrams() const { return m_datagrams.load(std::memory_order_acquire); }
    std::size_t Messages() const { return m_messageCount.load(std::memory_order_acquire); }
    // Buffers the terminal's unpacking refused.
    std::size_t Refused() const { return m_refused.load(std::memory_order_acquire); }
    // The book's latest figures from its depth and from its best prices (null before any).
    // Read only once Datagrams() has stopped moving: the receiver is then waiting for more.
    const ldb_market_info* FromDepth(const BookId& id) const { return Find(m_fromDepth, id); }
    const ldb_market_info* FromBestPrices(const BookId& id) const { return Find(m_fromBest, id); }
    // The trades and index values since the last ForgetEvents, digested as Sent digests them.
    TradeDigest Trades() const;
    TradeDigest IndexValues() const;
    // Before a trial: the trades and index values kept so far are forgotten.
    void ForgetEvents();
    // Takes one datagram as if it had been read from the socket (the bench's own tests).
    void Take(const Bytes& datagram);

private:
    struct Kept {
        std::unordered_map<uint64_t, std::size_t> slot; // by Key()
        std::vector<ldb_market_info> info;
        std::vector<bool> seen;
    };
    static uint64_t Key(uint32_t token, int16_t book, uint16_t auction)
    {
        return uint64_t(token) | (uint64_t(uint16_t(book)) << 32) | (uint64_t(book == kAuctionBook ? auction : 0) << 48);
    }
    const ldb_market_info* Find(const Kept (&kept)[2], const BookId& id) const;
    void Run();
    // Expands and unpacks one datagram, keeping what it carries (m_lock held); 1 when the
    // unpacking refused it.
    std::size_t TakeDatagram(uint8_t* datagram, int length);
    void Keep(const uint8_t* message, int length, int market);

    int m_socket = -1;
    uint16_t m_port = 0;
    std::vector<uint8_t> m_streamIds;
    std::function<void(uint8_t*, int)> m_sinks[2];
    const TokenSlots& m_slots;
    Kept m_fromDepth[2], m_fromBest[2];
    std::vector<std::string> m_indexNames;
    // Held by the receiving thread while it takes a batch of datagrams, by the bench's thread while
    // it reads or forgets what was kept.
    mutable std::mutex m_lock;
    TradeDigest m_trades, m_indexValues;
    // The other messages (watch records and anything else): the latest of each kind, copied as the
    // terminal copies every message it routes.
    std::unordered_map<int, Bytes> m_other;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_datagrams{0}, m_messageCount{0}, m_refused{0};
    std::thread m_thread;
};

// What the kernel says of the UDP sockets bound to `port` (from /proc/net/udp).
struct UdpState {
    int sockets = 0;
    std::size_t queuedBytes = 0; // waiting in the receive buffers
    std::size_t drops = 0;       // datagrams the receive buffers had no room for, ever
};
UdpState UdpSockets(uint16_t port);
inline std::size_t UdpDrops(uint16_t port) { return UdpSockets(port).drops; }

// The first difference between a security's market picture and the quote the last round left
// ("" when there is none), in what the depth and best-price broadcasts both carry (traded
// quantity, prices of the day, last trade), the price levels (best prices) and the first orders
// of each side (depth).
std::string CommonDiffers(const ldb_market_info& info, const testhost::DemoFeed::Quote& q);
std::string LevelsDiffer(const ldb_market_info& info, const testhost::DemoFeed::Quote& q);
std::string OrdersDiffer(const ldb_market_info& info, const testhost::DemoFeed::Quote& q);

} // namespace flood
