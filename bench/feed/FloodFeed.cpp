#include "FloodFeed.h"

#include "MarketWatchFeed.h"
#include "TestHost.h"
#include "LogonMessages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include <lzo/lzo1z.h>
#include <lzo/lzoconf.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace flood {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxDatagram = 1024;

} // namespace

FloodRounds::FloodRounds(const std::vector<std::vector<uint32_t>>& tokens, int count, int compressEvery)
{
    testhost::DemoFeed feed(tokens);
    std::size_t packet = 0;
    for (int r = 0; r < count; ++r) {
        feed.Step();
        Round round;
        const uint32_t now = testhost::logon::HostNow();
        for (int m = 0; m < 2 && m < int(tokens.size()); ++m) {
            round.quotes[m] = feed.Quotes(m);
            for (const auto& group : testhost::DemoFeed::Datagrams(feed.Messages(m, now))) {
                std::vector<testhost::BroadcastPacket> packets;
                for (const Bytes& message : group)
                    packets.push_back({message, compressEvery > 0 && packet++ % std::size_t(compressEvery) == 0});
                Bytes d = testhost::TestHost::BuildDatagram(testhost::MarketWatchFeed::StreamId(m), packets);
                if (d.size() > kMaxDatagram) { // an incompressible packet grew: the host sends it plain
                    for (auto& p : packets)
                        p.compress = false;
                    d = testhost::TestHost::BuildDatagram(testhost::MarketWatchFeed::StreamId(m), packets);
                }
                bytes += d.size();
                messages += group.size();
                round.datagrams.push_back({std::move(d), m, int(group.size())});
            }
        }
        datagrams += round.datagrams.size();
        rounds.push_back(std::move(round));
    }
}

FloodSender::FloodSender(const FloodRounds& rounds, const std::string& group, uint16_t port)
    : m_rounds(rounds), m_group(group), m_port(port)
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    in_addr iface{};
    iface.s_addr = inet_addr("127.0.0.1");
    ::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
    unsigned char loop = 1;
    ::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    int size = 4 << 20;
    ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

FloodSender::~FloodSender()
{
    Wait();
    if (m_socket >= 0)
        ::close(m_socket);
}

void FloodSender::Send(double rate, double seconds)
{
    m_running = true;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = inet_addr(m_group.c_str());
    const auto start = Clock::now();
    std::size_t sentHere = 0;
    std::size_t inRound = 0;
    const Round* round = &m_rounds.rounds[m_next % m_rounds.rounds.size()];
    // Up to 64 datagrams a system call: one sendto each kept the sender itself near its limit
    // at the rates the yardstick reaches.
    constexpr std::size_t kAtOnce = 64;
    mmsghdr headers[kAtOnce];
    iovec parts[kAtOnce];
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= seconds && inRound == 0)
            break;
        // Paced every half millisecond: what the rate allows by now goes out, then a short sleep.
        const auto due = std::size_t(rate * elapsed) + 1;
        bool roundEndedLate = false;
        while (sentHere < due && !roundEndedLate) {
            // A run never crosses the end of a round, so that the round sent last is known.
            const std::size_t n = std::min({kAtOnce, due - sentHere, round->datagrams.size() - inRound});
            int messages = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const Datagram& d = round->datagrams[inRound + i];
                parts[i].iov_base = const_cast<uint8_t*>(d.bytes.data());
                parts[i].iov_len = d.bytes.size();
                headers[i] = mmsghdr{};
                headers[i].msg_hdr.msg_name = &to;
                headers[i].msg_hdr.msg_namelen = sizeof to;
                headers[i].msg_hdr.msg_iov = &parts[i];
                headers[i].msg_hdr.msg_iovlen = 1;
                messages += d.messages;
            }
            const int sentNow = ::sendmmsg(m_socket, headers, unsigned(n), 0);
            const std::size_t ok = sentNow > 0 ? std::size_t(sentNow) : 0;
            // What the socket did not take counts as sent and refused, as a failed sendto did.
            m_errors += n - ok;
            sentHere += n;
            m_sent += n;
            m_messages += std::size_t(messages);
            inRound += n;
            if (inRound == round->datagrams.size()) {
                inRound = 0;
                m_last = round;
                round = &m_rounds.rounds[++m_next % m_rounds.rounds.size()];
                roundEndedLate = std::chrono::duration<double>(Clock::now() - start).count() >= seconds;
            }
        }
        if (inRound == 0 && std::chrono::duration<double>(Clock::now() - start).count() >= seconds)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    m_achieved = took > 0 ? double(sentHere) / took : 0;
    m_running = false;
}

void FloodSender::Start(double rate, double seconds)
{
    Wait();
    m_running = true;
    m_thread = std::thread([this, rate, seconds] {
        // Named, so that its time is not taken for the terminal's.
        pthread_setname_np(pthread_self(), "flood sender");
        Send(rate, seconds);
    });
}

void FloodSender::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

namespace {

// What the terminal keeps of a record, in processor order.
struct PlainRecord {
    uint16_t code = 0;
    uint16_t length = 0;
    uint32_t words[256] = {};
};

} // namespace

PlainStats PlainReceiveLoop(const FloodRounds& rounds, int passes)
{
    static const bool lzoReady = lzo_init() == LZO_E_OK;
    (void)lzoReady;
    PlainStats stats;
    const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof to;
    ::bind(rx, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&to), &len);
    int size = 1 << 20;
    ::setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    std::vector<PlainRecord> kept(64);
    uint8_t buffer[2048];
    uint8_t expanded[1100];
    const auto start = Clock::now();
    for (int pass = 0; pass < passes; ++pass)
        for (const Round& round : rounds.rounds)
            for (const Datagram& d : round.datagrams) {
                const auto t0 = Clock::now();
                ::sendto(tx, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                const ssize_t n = ::recv(rx, buffer, sizeof buffer, 0);
                const auto t1 = Clock::now();
                stats.receive += std::chrono::duration<double>(t1 - t0).count();
                if (n < 4)
                    continue;
                ++stats.datagrams;
                const int packets = (buffer[2] << 8) | buffer[3];
                std::size_t at = 4;
                double expand = 0, unpack = 0;
                for (int p = 0; p < packets && at + 2 <= std::size_t(n); ++p) {
                    const auto p0 = Clock::now();
                    const std::size_t compressed = std::size_t((buffer[at] << 8) | buffer[at + 1]);
                    const uint8_t* wire = nullptr;
                    std::size_t wireLength = 0;
                    if (compressed) {
                        if (at + 2 + compressed > std::size_t(n))
                            break;
                        lzo_uint out = sizeof expanded;
                        if (lzo1z_decompress_safe(buffer + at + 2, compressed, expanded, &out, nullptr) != LZO_E_OK ||
                            out < 8 + 40)
                            break;
                        wire = expanded + 8;
                        wireLength = out - 8;
                        at += 2 + compressed;
                    } else {
                        wire = buffer + at + 10;
                        if (at + 10 + 40 > std::size_t(n))
                            break;
                        wireLength = std::size_t((wire[2 + 36] << 8) | wire[2 + 37]);
                        if (wireLength < 40 || at + 10 + wireLength > std::size_t(n))
                            break;
                        at += 10 + wireLength;
                    }
                    const auto p1 = Clock::now();
                    // Header and body from network order into a plain struct.
                    const uint8_t* m = wire + 2;
                    PlainRecord& r = kept[std::size_t(((m[8] << 8) | m[9]) % kept.size())];
                    r.code = uint16_t((m[8] << 8) | m[9]);
                    r.length = uint16_t(wireLength - 2);
                    const std::size_t words = std::min<std::size_t>((wireLength - 2) / 4, 256);
                    for (std::size_t w = 0; w < words; ++w)
                        r.words[w] = (uint32_t(m[w * 4]) << 24) | (uint32_t(m[w * 4 + 1]) << 16) |
                                     (uint32_t(m[w * 4 + 2]) << 8) | m[w * 4 + 3];
                    ++stats.messages;
                    ++stats.records;
                    const auto p2 = Clock::now();
                    expand += std::chrono::duration<double>(p1 - p0).count();
                    unpack += std::chrono::duration<double>(p2 - p1).count();
                }
                stats.expand += expand;
                stats.unpack += unpack;
            }
    stats.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(rx);
    ::close(tx);
    return stats;
}

std::size_t UdpDrops(uint16_t port)
{
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    std::size_t drops = 0;
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", unsigned(port));
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() < 5 || local.compare(local.size() - 5, 5, hex) != 0)
            continue;
        std::string last, field;
        while (fields >> field)
            last = field;
        drops += std::size_t(std::strtoull(last.c_str(), nullptr, 10));
    }
    return drops;
}

} // namespace flood
