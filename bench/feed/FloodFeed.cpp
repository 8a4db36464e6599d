#include "FloodFeed.h"

#include "LogonMessages.h"
#include "MarketWatchFeed.h"
#include "TestHost.h"

#include "depth/CInqDBHandler.h"
#include "depth/DepthFormats.h"
#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/CUDP.h"
#include "hostcomm/HostMessage.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace flood {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxDatagram = std::size_t(broadcast::kMaxDatagram);

bool IsTail(const Bytes& message)
{
    // Trades for the tickers and index values: how many there are varies by round.
    const int16_t code = hostmsg::GetTransactionCode(message.data());
    return code == TC_BCAST_TICKER_ZORA || code == TC_BCAST_TICKER_CM || code == TC_BCAST_INDICES;
}

} // namespace

FloodRounds::FloodRounds(const std::vector<std::vector<uint32_t>>& tokens, int count, int compressEvery)
{
    testhost::DemoFeed feed(tokens);
    std::size_t packet = 0;
    // A lane by the market and the place, in the market's list, of the datagram's first message;
    // the datagrams that begin with a trade or the index values (their number varies) share one.
    std::map<std::pair<int, long>, int> laneOf;
    for (int r = 0; r < count; ++r) {
        feed.Step();
        Round round;
        const uint32_t now = testhost::logon::HostNow();
        for (int m = 0; m < 2 && m < int(tokens.size()); ++m) {
            round.quotes[m] = feed.Quotes(m);
            long first = 0;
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
                const auto key = std::make_pair(m, IsTail(group.front()) ? -1L : first);
                const auto lane = laneOf.emplace(key, int(laneOf.size())).first->second;
                bytes += d.size();
                messages += group.size();
                first += long(group.size());
                round.datagrams.push_back({std::move(d), m, int(group.size()), lane});
            }
        }
        for (const auto& i : feed.Indices())
            round.indices.push_back(i.figures);
        datagrams += round.datagrams.size();
        rounds.push_back(std::move(round));
    }
    lanes = int(laneOf.size());
}

// --- The sender ----------------------------------------------------------------------------------

FloodSender::FloodSender(const FloodRounds& rounds, const std::string& group, uint16_t port, int threads)
    : m_rounds(rounds), m_group(group), m_port(port)
{
    for (int t = 0; t < std::max(1, threads); ++t) {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        in_addr iface{};
        iface.s_addr = inet_addr("127.0.0.1");
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
        unsigned char loop = 1;
        ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
        int size = 4 << 20;
        ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        m_sockets.push_back(s);
    }
}

FloodSender::~FloodSender()
{
    Wait();
    for (int s : m_sockets)
        if (s >= 0)
            ::close(s);
}

void FloodSender::Start(double rate, double seconds)
{
    Wait();
    // Whole rounds: the trial ends with every security's last messages sent.
    const double wanted = std::max(1.0, rate * seconds);
    std::size_t rounds = 0;
    for (double sent = 0; sent < wanted; ++rounds)
        sent += double(m_rounds.rounds[(m_next + rounds) % m_rounds.rounds.size()].datagrams.size());
    // Each thread paces its own share at its share of the rate.
    const int threads = Threads();
    std::vector<std::size_t> share(std::size_t(threads), 0);
    std::size_t total = 0;
    for (std::size_t r = 0; r < rounds; ++r)
        for (const Datagram& d : m_rounds.rounds[(m_next + r) % m_rounds.rounds.size()].datagrams) {
            ++share[std::size_t(d.lane % threads)];
            ++total;
        }
    m_pendingLast = &m_rounds.rounds[(m_next + rounds - 1) % m_rounds.rounds.size()];
    m_startSent = m_sent.load();
    m_took.assign(std::size_t(threads), 0);
    m_active = threads;
    for (int t = 0; t < threads; ++t) {
        const double part = total ? rate * double(share[std::size_t(t)]) / double(total) : 0;
        m_threads.emplace_back([this, t, first = m_next, rounds, part] {
            // Named, so that its time is not taken for the terminal's.
            pthread_setname_np(pthread_self(), "flood sender");
            SendShare(t, first, rounds, part);
            --m_active;
        });
    }
    m_next += rounds;
}

void FloodSender::SendShare(int thread, std::size_t firstRound, std::size_t rounds, double rate)
{
    const int threads = Threads();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = inet_addr(m_group.c_str());
    // Up to 64 datagrams a system call: one sendto each kept the sender itself near its limit.
    constexpr std::size_t kAtOnce = 64;
    mmsghdr headers[kAtOnce];
    iovec parts[kAtOnce];
    const auto start = Clock::now();
    std::size_t sentHere = 0;
    std::size_t r = 0, i = 0; // the next datagram: round r of the trial, place i in it
    const auto nextOwn = [&]() -> const Datagram* {
        for (; r < rounds; ++r, i = 0) {
            const Round& round = m_rounds.rounds[(firstRound + r) % m_rounds.rounds.size()];
            for (; i < round.datagrams.size(); ++i)
                if (round.datagrams[i].lane % threads == thread)
                    return &round.datagrams[i++];
        }
        return nullptr;
    };
    const Datagram* pending = nextOwn();
    while (pending) {
        // What the rate allows by now goes out, then a short sleep.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto due = std::size_t(rate * elapsed) + 1;
        while (pending && sentHere < due) {
            std::size_t n = 0;
            int messages = 0;
            for (; pending && n < kAtOnce && sentHere + n < due; pending = nextOwn(), ++n) {
                parts[n].iov_base = const_cast<uint8_t*>(pending->bytes.data());
                parts[n].iov_len = pending->bytes.size();
                headers[n] = mmsghdr{};
                headers[n].msg_hdr.msg_name = &to;
                headers[n].msg_hdr.msg_namelen = sizeof to;
                headers[n].msg_hdr.msg_iov = &parts[n];
                headers[n].msg_hdr.msg_iovlen = 1;
                messages += pending->messages;
            }
            const int sentNow = ::sendmmsg(m_sockets[std::size_t(thread)], headers, unsigned(n), 0);
            const std::size_t ok = sentNow > 0 ? std::size_t(sentNow) : 0;
            // What the socket did not take counts as sent and refused, as a failed sendto did.
            m_errors += n - ok;
            sentHere += n;
            m_sent += n;
            m_messages += std::size_t(messages);
        }
        if (pending)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    m_took[std::size_t(thread)] = std::chrono::duration<double>(Clock::now() - start).count();
}

void FloodSender::Wait()
{
    if (m_threads.empty())
        return;
    for (auto& t : m_threads)
        t.join();
    m_threads.clear();
    const double took = *std::max_element(m_took.begin(), m_took.end());
    m_achieved = took > 0 ? double(m_sent.load() - m_startSent) / took : 0;
    m_last = m_pendingLast;
}

// --- The yardstick -------------------------------------------------------------------------------

PlainReceiver::PlainReceiver(const std::string& group, const std::string& iface, const std::vector<uint8_t>& streamIds,
                             const std::vector<std::vector<uint32_t>>& tokens)
    : m_streamIds(streamIds)
{
    for (int m = 0; m < 2 && m < int(tokens.size()); ++m)
        for (Kept* kept : {&m_fromDepth[m], &m_fromBest[m]}) {
            for (uint32_t t : tokens[std::size_t(m)])
                kept->slot.emplace(t, kept->slot.size());
            kept->info.assign(kept->slot.size(), ldb_market_info{});
            kept->seen.assign(kept->slot.size(), false);
        }
    // As the terminal's socket is made (CUDP::Open): the wildcard address, the group joined on
    // the interface, the same receive buffer.
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return;
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof local;
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = inet_addr(group.c_str());
    membership.imr_interface.s_addr = inet_addr(iface.c_str());
    int size = CUDP::kReceiveBufferBytes;
    // A read that waits no longer than this, so that the thread sees it is asked to stop.
    timeval wait{0, 50000};
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        ::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0 ||
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
        ::close(s);
        return;
    }
    m_socket = s;
    m_port = ntohs(local.sin_port);
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "yardstick");
        Run();
    });
}

PlainReceiver::~PlainReceiver()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

const ldb_market_info* PlainReceiver::Find(const Kept (&kept)[2], int market, uint32_t token) const
{
    if (market != 0 && market != 1)
        return nullptr;
    const Kept& k = kept[market];
    const auto it = k.slot.find(token);
    return it != k.slot.end() && k.seen[it->second] ? &k.info[it->second] : nullptr;
}

void PlainReceiver::Run()
{
    constexpr int kAtOnce = CUDP::kDatagramsAtOnce;
    std::vector<uint8_t> buffers(std::size_t(kAtOnce) * kMaxDatagram);
    mmsghdr headers[kAtOnce];
    iovec parts[kAtOnce];
    // One sink a market, made once: the terminal's unpacking calls it for every message.
    const broadcast::MessageSink sinks[2] = {
        [this](uint8_t* message, int length) { Keep(message, length, 0); },
        [this](uint8_t* message, int length) { Keep(message, length, 1); },
    };
    while (!m_stop.load(std::memory_order_relaxed)) {
        for (int i = 0; i < kAtOnce; ++i) {
            parts[i].iov_base = &buffers[std::size_t(i) * kMaxDatagram];
            parts[i].iov_len = kMaxDatagram;
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_iov = &parts[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        // Waits for the first datagram, then takes what else has come, up to kAtOnce.
        const int n = ::recvmmsg(m_socket, headers, unsigned(kAtOnce), MSG_WAITFORONE, nullptr);
        if (n <= 0)
            continue;
        std::size_t refused = 0;
        for (int i = 0; i < n; ++i) {
            uint8_t* datagram = &buffers[std::size_t(i) * kMaxDatagram];
            const int length = int(headers[i].msg_len);
            if (length <= 0)
                continue;
            for (std::size_t m = 0; m < m_streamIds.size() && m < 2; ++m)
                if (datagram[0] == m_streamIds[m]) {
                    if (broadcast::UnpackBroadcastBuffer(datagram, length, sinks[m]).status != broadcast::UnpackStatus::Complete)
                        ++refused;
                    break;
                }
        }
        if (refused)
            m_refused.fetch_add(refused, std::memory_order_release);
        m_datagrams.fetch_add(std::size_t(n), std::memory_order_release);
    }
}

void PlainReceiver::Keep(const uint8_t* message, int length, int market)
{
    m_messageCount.fetch_add(1, std::memory_order_relaxed);
    const std::size_t size = std::size_t(std::max(0, length));
    const int16_t code = hostmsg::GetTransactionCode(message);
    hostmsg::ByteReader in(message, size);
    if (depth::IsDepthBroadcast(code)) {
        const depth::MBPLayout& layout = depth::BroadcastLayout(market);
        if (size < layout.size)
            return;
        Kept& k = m_fromDepth[market];
        const auto it = k.slot.find(in.U32(layout.token));
        if (it == k.slot.end())
            return;
        CInqDBHandler::FillFromOrderDepth(&k.info[it->second], message, market);
        k.seen[it->second] = true;
    } else if (depth::IsBestPrice(code)) {
        if (size < depth::kRecordsAt)
            return;
        const std::size_t recordSize = depth::RecordLayout(market).size;
        const int16_t declared = in.I16(depth::kRecordCountAt);
        const std::size_t count =
            std::min<std::size_t>(declared > 0 ? std::size_t(declared) : 0, (size - depth::kRecordsAt) / recordSize);
        Kept& k = m_fromBest[market];
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t* record = message + depth::kRecordsAt + i * recordSize;
            const auto it = k.slot.find(hostmsg::ByteReader(record, recordSize).U32(0));
            if (it == k.slot.end())
                continue;
            CInqDBHandler::FillFromBestPriceRecord(&k.info[it->second], record, market);
            k.seen[it->second] = true;
        }
    } else {
        Bytes& latest = m_other[code];
        latest.assign(message, message + size);
    }
}

// --- What the kernel says ------------------------------------------------------------------------

UdpState UdpSockets(uint16_t port)
{
    UdpState state;
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", unsigned(port));
    while (std::getline(in, line)) {
        // sl local rem st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ref pointer drops
        std::istringstream fields(line);
        std::string slot, local, remote, st, queues;
        fields >> slot >> local >> remote >> st >> queues;
        if (local.size() < 5 || local.compare(local.size() - 5, 5, hex) != 0)
            continue;
        ++state.sockets;
        if (const auto colon = queues.find(':'); colon != std::string::npos)
            state.queuedBytes += std::size_t(std::strtoull(queues.c_str() + colon + 1, nullptr, 16));
        std::string last, field;
        while (fields >> field)
            last = field;
        state.drops += std::size_t(std::strtoull(last.c_str(), nullptr, 10));
    }
    return state;
}

// --- Comparisons with the last round -------------------------------------------------------------

namespace {

template <class A, class B>
std::string Differs(const char* what, A stored, B sent)
{
    if (int64_t(stored) == int64_t(sent))
        return {};
    return std::string(what) + " " + std::to_string(int64_t(stored)) + " where " + std::to_string(int64_t(sent)) + " was sent";
}

} // namespace

std::string CommonDiffers(const ldb_market_info& info, const testhost::DemoFeed::Quote& q)
{
    for (std::string d : {Differs("traded quantity", info.traded_qty, q.traded), Differs("last price", info.last_traded_price, q.last),
                          Differs("last quantity", info.last_traded_qty, q.lastQty), Differs("high", info.high_price, q.high),
                          Differs("low", info.low_price, q.low), Differs("open", info.open_price, q.open),
                          Differs("close", info.prev_close, q.close)})
        if (!d.empty())
            return d;
    return {};
}

std::string LevelsDiffer(const ldb_market_info& info, const testhost::DemoFeed::Quote& q)
{
    // Five buy levels, then five sell levels.
    for (int i = 0; i < testhost::DemoFeed::kLevels; ++i)
        for (int side = 0; side < 2; ++side) {
            const testhost::FeedLevel& sent = side == 0 ? q.buy[i] : q.sell[i];
            const ldb_price_level& kept = info.levels[side * 5 + i];
            const std::string what = std::string(side == 0 ? "buy" : "sell") + " level " + std::to_string(i + 1);
            for (std::string d : {Differs((what + " price").c_str(), kept.price, sent.price),
                                  Differs((what + " quantity").c_str(), kept.quantity, sent.quantity)})
                if (!d.empty())
                    return d;
        }
    return {};
}

std::string OrdersDiffer(const ldb_market_info& info, const testhost::DemoFeed::Quote& q)
{
    // Each entry as it arrived: trader, quantity and price, most significant byte first.
    for (int side = 1; side <= 2; ++side) {
        const auto orders = testhost::DemoFeed::FirstOrders(q, side);
        for (std::size_t e = 0; e < orders.size() && e < 5; ++e) {
            const auto* body = reinterpret_cast<const uint8_t*>(info.orders[(side - 1) * 5 + e].body);
            const std::string what = std::string(side == 1 ? "buy" : "sell") + " order " + std::to_string(e + 1);
            for (std::string d : {Differs((what + " quantity").c_str(), hostmsg::GetU32BE(body + 4), orders[e].quantity),
                                  Differs((what + " price").c_str(), int32_t(hostmsg::GetU32BE(body + 8)), orders[e].price)})
                if (!d.empty())
                    return d;
        }
    }
    return {};
}

} // namespace flood
