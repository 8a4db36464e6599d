#pragma once
// The flood's sender, its yardstick and what the last round left behind.
//  - FloodRounds: rounds of the demo exchange's market data (DemoFeed: watch records, best prices,
//    depth, tickers and index values) for every security of both markets, packed into datagrams
//    as the host packs them (TestHost::BuildDatagram), a share of the packets LZO-compressed.
//  - FloodSender: multicasts whole rounds to a group and port on 127.0.0.1 at a rate it holds
//    steady (datagrams a second, paced every half millisecond), from threads of its own. The
//    terminal and the yardstick are fed by the same sender, each on its own port.
//  - PlainReceiver: the yardstick: a plain receiver in a thread of its own, reading the same
//    datagrams from its own socket as many at a time as the terminal reads (CUDP's
//    kDatagramsAtOnce), expanding and unpacking them with the terminal's own code
//    (broadcast::UnpackBroadcastBuffer) and keeping each security's latest depth and best prices
//    in plain structs, filled by the terminal's store's own code (CInqDBHandler), with no SQLite,
//    no routing and no window.
//  - The comparisons of a security's market picture with the last round's quote, for the stored
//    records and for the yardstick's structs alike.
#include "DemoFeed.h"
#include "TickerFeed.h"

#include "localdb/ldb_records.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace flood {

using Bytes = std::vector<uint8_t>;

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
    std::vector<testhost::DemoFeed::Quote> quotes[2]; // the prices the round leaves behind
    std::vector<testhost::IndexFigures> indices;      // the index values it leaves behind
};

struct FloodRounds {
    std::vector<Round> rounds;
    std::size_t datagrams = 0, messages = 0, bytes = 0;
    int lanes = 0;
    // `tokens[m]`: the securities of market m. Every `compressEvery`-th packet is compressed
    // (1: all, 0: none).
    FloodRounds(const std::vector<std::vector<uint32_t>>& tokens, int count, int compressEvery);
    double MessagesPerDatagram() const { return datagrams ? double(messages) / double(datagrams) : 0; }
    double DatagramsPerRound() const { return rounds.empty() ? 0 : double(datagrams) / double(rounds.size()); }
};

class FloodSender {
public:
    // `threads` sender threads, each with a socket of its own and the datagrams of its lanes
    // (lane % threads) of every round, each paced at its share of the rate.
    FloodSender(const FloodRounds& rounds, const std::string& group, uint16_t port, int threads);
    ~FloodSender();
    FloodSender(const FloodSender&) = delete;
    FloodSender& operator=(const FloodSender&) = delete;

    // Sends as many whole rounds as make `seconds` at `rate` datagrams a second (at least one),
    // paced at that rate, on the sender's threads; Wait joins them.
    void Start(double rate, double seconds);
    void Wait();
    bool Running() const { return m_active.load() > 0; }
    std::size_t Sent() const { return m_sent.load(); }
    std::size_t MessagesSent() const { return m_messages.load(); }
    // Datagrams the sockets did not take (counted as sent).
    std::size_t SendErrors() const { return m_errors.load(); }
    // The round sent last, complete once Wait has returned.
    const Round* LastRound() const { return m_last; }
    // The rate the last Start's datagrams went out at (after Wait).
    double AchievedRate() const { return m_achieved; }
    int Threads() const { return int(m_sockets.size()); }

private:
    void SendShare(int thread, std::size_t firstRound, std::size_t rounds, double rate);

    const FloodRounds& m_rounds;
    std::vector<int> m_sockets;
    std::string m_group;
    uint16_t m_port = 0;
    std::size_t m_next = 0;
    const Round* m_last = nullptr;
    const Round* m_pendingLast = nullptr;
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
    // `streamIds[m]` as market m's; `tokens[m]` are the securities it keeps.
    PlainReceiver(const std::string& group, const std::string& iface, const std::vector<uint8_t>& streamIds,
                  const std::vector<std::vector<uint32_t>>& tokens);
    ~PlainReceiver();
    PlainReceiver(const PlainReceiver&) = delete;
    PlainReceiver& operator=(const PlainReceiver&) = delete;

    bool Ok() const { return m_socket >= 0; }
    uint16_t Port() const { return m_port; }
    std::size_t Datagrams() const { return m_datagrams.load(std::memory_order_acquire); }
    std::size_t Messages() const { return m_messageCount.load(std::memory_order_acquire); }
    // Buffers the terminal's unpacking refused.
    std::size_t Refused() const { return m_refused.load(std::memory_order_acquire); }
    // The security's latest figures from its depth and from its best prices (null before any).
    // Read only once Datagrams() has stopped moving: the receiver is then waiting for more.
    const ldb_market_info* FromDepth(int market, uint32_t token) const { return Find(m_fromDepth, market, token); }
    const ldb_market_info* FromBestPrices(int market, uint32_t token) const { return Find(m_fromBest, market, token); }

private:
    struct Kept {
        std::unordered_map<uint32_t, std::size_t> slot;
        std::vector<ldb_market_info> info;
        std::vector<bool> seen;
    };
    const ldb_market_info* Find(const Kept (&kept)[2], int market, uint32_t token) const;
    void Run();
    void Keep(const uint8_t* message, int length, int market);

    int m_socket = -1;
    uint16_t m_port = 0;
    std::vector<uint8_t> m_streamIds;
    Kept m_fromDepth[2], m_fromBest[2];
    // The other messages (watch records, tickers, index values): the latest of each kind, copied
    // as the terminal copies every message it routes.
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
