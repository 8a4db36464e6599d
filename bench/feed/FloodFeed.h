#pragma once
// The flood's sender and its yardstick.
//  - FloodRounds: rounds of the demo exchange's market data (DemoFeed: watch records, best prices,
//    depth, tickers and index values) for every security of both markets, packed into datagrams
//    as the host packs them (TestHost::BuildDatagram), a share of the packets LZO-compressed.
//  - FloodSender: multicasts whole rounds to the terminal's group and port on 127.0.0.1 at a rate
//    it holds steady (datagrams a second, paced every millisecond), from a thread of its own.
//  - PlainReceiveLoop: the yardstick: the same datagrams over loopback, received, expanded and
//    unpacked into plain structs as fast as the machine allows, with the time of each stage.
#include "DemoFeed.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace flood {

using Bytes = std::vector<uint8_t>;

struct Datagram {
    Bytes bytes;
    int market = 0;
    int messages = 0;
};

struct Round {
    std::vector<Datagram> datagrams;
    std::vector<testhost::DemoFeed::Quote> quotes[2]; // the prices the round leaves behind
};

struct FloodRounds {
    std::vector<Round> rounds;
    std::size_t datagrams = 0, messages = 0, bytes = 0;
    // `tokens[m]`: the securities of market m. Every `compressEvery`-th packet is compressed
    // (1: all, 0: none).
    FloodRounds(const std::vector<std::vector<uint32_t>>& tokens, int count, int compressEvery);
    double MessagesPerDatagram() const { return datagrams ? double(messages) / double(datagrams) : 0; }
};

class FloodSender {
public:
    FloodSender(const FloodRounds& rounds, const std::string& group, uint16_t port);
    ~FloodSender();
    // Sends whole rounds at `rate` datagrams a second for at least `seconds` (the round under way
    // is completed), then returns. Blocks the calling thread.
    void Send(double rate, double seconds);
    // The same on the sender's thread; Wait joins it.
    void Start(double rate, double seconds);
    void Wait();
    bool Running() const { return m_running.load(); }
    std::size_t Sent() const { return m_sent.load(); }
    std::size_t MessagesSent() const { return m_messages.load(); }
    std::size_t SendErrors() const { return m_errors.load(); }
    // The round sent last, complete.
    const Round* LastRound() const { return m_last; }
    double AchievedRate() const { return m_achieved; }

private:
    const FloodRounds& m_rounds;
    int m_socket = -1;
    std::string m_group;
    uint16_t m_port = 0;
    std::size_t m_next = 0;
    const Round* m_last = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<std::size_t> m_sent{0}, m_messages{0}, m_errors{0};
    double m_achieved = 0;
};

// Plain structs the yardstick unpacks into: the fields a terminal keeps of each record.
struct PlainStats {
    std::size_t datagrams = 0, messages = 0, records = 0;
    double receive = 0, expand = 0, unpack = 0; // seconds
    double seconds = 0;
    double Rate() const { return seconds > 0 ? double(datagrams) / seconds : 0; }
};

// Sends every datagram of the rounds over loopback and receives it back, `passes` times.
PlainStats PlainReceiveLoop(const FloodRounds& rounds, int passes);

// Drops the kernel counted on UDP sockets bound to `port` (from /proc/net/udp): datagrams the
// receiver's socket buffer had no room for.
std::size_t UdpDrops(uint16_t port);

} // namespace flood
