/*
 * Builds the flood's traffic before a trial, sends it, keeps what a plain receiver of the same
 * traffic takes, reads the kernel's UDP counters and compares stored market pictures with the sent
 * quotes. FloodRounds steps the demo feeds one round at a time, groups each market's messages into
 * datagrams with lanes and packs them on several threads. Prepare then records in Sent what the
 * trial will send: the last quotes, and every trade and index value in send order.
 * FloodSender::Start calls Prepare and then Send; Send splits the datagrams over threads by lane
 * and paces each thread, and Wait joins them and works out the achieved rate. PlainReceiver reads
 * the group on a thread of its own, unpacks each datagram by stream id and, under a lock, keeps
 * the latest book figures, trades and index values that the Differs helpers and the desk compare.
 */
#include "FloodFeed.h"

#include "DepthService.h"
#include "LogonMessages.h"
#include "MarketWatchFeed.h"
#include "TestHost.h"

#include "core/ByteWriter.h"
#include "depth/CInqDBHandler.h"
#include "depth/DepthFormats.h"
#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/CUDP.h"
#include "hostcomm/HostMessage.h"

#include <arpa/inet.h>
#include <lzo/lzo1z.h>
#include <malloc.h>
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

// The slot size for each received datagram, and the size above which a packed datagram is packed
// again without compression.
constexpr std::size_t kMaxDatagram = std::size_t(broadcast::kMaxDatagram);

// BuildRound moves these messages to the end of each market's list, so every datagram that begins
// with one of them gets the same lane.
bool IsTail(const Bytes& message)
{
    // Trades for the tickers and index values: how many there are varies by round.
    const int16_t code = hostmsg::GetTransactionCode(message.data());
    return code == TC_BCAST_TICKER_ZORA || code == TC_BCAST_TICKER_CM || code == TC_BCAST_INDICES;
}

} // namespace

// The token alone names the regular book; the odd-lot book and other kinds get a suffix, and an
// auction book's name is rebuilt with its auction number. For example, token 42 with auction 2
// gives "42 auction 2".
std::string BookId::Name() const
{
    std::string n = std::to_string(token) + (book == kRegularBook ? "" : book == kOddLotBook ? " odd-lot book" : " book " + std::to_string(book));
    if (book == kAuctionBook)
        n = std::to_string(token) + " auction " + std::to_string(auction);
    return n;
}

// Slots follow first appearance across both markets in order. A repeated token fails the emplace,
// so it keeps its first slot and is not pushed again: markets {5,7} and {7,9} give 5→0, 7→1 and
// 9→2.
TokenSlots::TokenSlots(const std::vector<std::vector<uint32_t>>& tokens)
{
    for (const auto& market : tokens)
        for (uint32_t t : market)
            if (m_slot.emplace(t, m_tokens.size()).second)
                m_tokens.push_back(t);
}

// Regular books are looked up in their market's quote list, where market 0 uses list 0 and any
// other market uses list 1. Further books are found by a linear scan that compares the whole
// BookId. The result is null when the book was not sent.
const Quote* Sent::Find(const BookId& id) const
{
    if (id.book == kRegularBook) {
        for (const Quote& q : quotes[id.market == 0 ? 0 : 1])
            if (q.token == id.token)
                return &q;
        return nullptr;
    }
    for (const auto& [book, q] : books)
        if (book == id)
            return &q;
    return nullptr;
}

// When a token is in both markets, market 1's quote wins because it is written second.
std::unordered_map<uint32_t, const Quote*> Sent::RegularByToken() const
{
    std::unordered_map<uint32_t, const Quote*> out;
    for (int m = 0; m < 2; ++m)
        for (const auto& q : quotes[m])
            out[q.token] = &q;
    return out;
}

// m_time starts at firstTime and moves on by one per built round. m_slots, m_feed and the further
// books' feeds are all set up here, before any round is built.
FloodRounds::FloodRounds(const std::vector<std::vector<uint32_t>>& tokens, int compressEvery, const BookPlan& plan,
                         uint32_t firstTime, std::size_t capBytes, int builders)
    : m_tokens(tokens), m_compressEvery(compressEvery), m_capBytes(capBytes), m_slots(tokens), m_feed(tokens), m_time(firstTime),
      m_builders(builders)
{
    // Each further book kind moves on a feed of its own (its own seed), so its figures are not the
    // regular book's: a book's picture left in another's place is seen.
    struct Kind {
        int16_t book;
        uint16_t auction;
        int every[2]; // by market; 0: none there
    };
    // Odd-lot books exist only in market 0, and both auctions exist in both markets. Every N-th
    // token gets the book, counting from the first: oddLotEvery 3 over tokens a b c d e picks a
    // and d.
    const Kind kinds[] = {{kOddLotBook, 0, {plan.oddLotEvery, 0}},
                          {kAuctionBook, 1, {plan.auctionEvery, plan.auctionEvery}},
                          {kAuctionBook, 2, {plan.secondAuctionEvery, plan.secondAuctionEvery}}};
    // A seed is used only by a kind that ends up with books, so the seeds of the kinds that have
    // feeds run on from 1001 without gaps.
    uint32_t seed = 1001;
    for (const Kind& k : kinds) {
        std::vector<std::vector<uint32_t>> subset(2);
        // A market with no token list, or with an interval of 0 or less, gets no book of this
        // kind.
        for (int m = 0; m < 2 && m < int(tokens.size()); ++m)
            if (k.every[m] > 0)
                for (std::size_t i = 0; i < tokens[std::size_t(m)].size(); i += std::size_t(k.every[m])) {
                    subset[std::size_t(m)].push_back(tokens[std::size_t(m)][i]);
                    // m_books lists every further book, in kind order, then market, then token.
                    m_books.push_back({m, tokens[std::size_t(m)][i], k.book, k.auction});
                }
        // A kind with no books in either market gets no feed, so BookMessages never sees it.
        if (subset[0].empty() && subset[1].empty())
            continue;
        m_bookFeeds.push_back({k.book, k.auction, std::make_unique<testhost::DemoFeed>(subset, seed++)});
    }
    // Index names are fixed here; from now on index values are matched by their position in this
    // list.
    for (const auto& i : m_feed.Indices())
        m_sent.indexNames.push_back(i.figures.name);
}

namespace {

// The first five orders of each side in a depth broadcast, as the demo exchange writes them.
constexpr std::size_t kOrderEntries[2] = {98, 94};
// Each entry is 18 bytes. WriteOrderEntries fills the trader at +0, the quantity at +4 and the
// price at +8, and leaves the other bytes as the depth message had them.
constexpr std::size_t kOrderEntrySize = 18;

// Overwrites up to five of each side's first orders in a depth message. Side 1 takes entries 0 to
// 4 and side 2 takes entries 5 to 9.
void WriteOrderEntries(Bytes& m, int market, const Quote& q)
{
    hostmsg::ByteWriter w(m);
    const std::size_t first = kOrderEntries[market == 0 ? 0 : 1];
    for (int side = 1; side <= 2; ++side) {
        const auto orders = testhost::DemoFeed::FirstOrders(q, side);
        for (std::size_t e = 0; e < orders.size() && e < 5; ++e) {
            // For example, the third sell entry in market 1 is at 94 + 18 × (5 + 2) = 220.
            const std::size_t at = first + kOrderEntrySize * (std::size_t(side - 1) * 5 + e);
            w.U32(at, orders[e].trader).U32(at + 4, uint32_t(orders[e].quantity)).I32(at + 8, orders[e].price);
        }
    }
}

} // namespace

// For each further book feed this makes best-price messages covering two securities each, then one
// depth message per security. Every message is stamped with the round's time.
std::vector<Bytes> FloodRounds::BookMessages(int market, uint32_t time) const
{
    const bool cm = market == 0;
    std::vector<Bytes> out;
    for (const BookFeed& f : m_bookFeeds) {
        const auto& quotes = f.feed->Quotes(market);
        // The demo book is relabelled with the feed's book type and auction number, so receivers
        // file it under the further book and not under the regular one.
        const auto bookOf = [&](const Quote& q) {
            testhost::DepthBook b = testhost::DemoFeed::BookOf(q, time);
            b.bookType = f.book;
            b.auctionNo = f.auction;
            return b;
        };
        // Best prices: two securities of the same book a message (a message never holds two books
        // of one security: a market by price window would take both).
        const std::size_t recordSize = cm ? 258 : 214;
        for (std::size_t first = 0; first < quotes.size(); first += 2) {
            std::vector<testhost::DepthBook> books;
            for (std::size_t i = first; i < quotes.size() && i < first + 2; ++i)
                books.push_back(bookOf(quotes[i]));
            Bytes m = testhost::DepthService::BestPrices(market, books, -1, cm ? 7208 : 18705);
            hostmsg::ByteWriter w(m);
            for (std::size_t i = 0; i < books.size(); ++i)
                w.U8(40 + i * recordSize + (cm ? 240 : 196), quotes[first + i].indicator);
            out.push_back(std::move(m));
        }
        for (const Quote& q : quotes) {
            Bytes m = testhost::DepthService::Depth(market, bookOf(q), cm ? 7200 : 18701);
            WriteOrderEntries(m, market, q);
            out.push_back(std::move(m));
        }
    }
    for (Bytes& m : out)
        hostmsg::SetLogTime(m.data(), time);
    return out;
}

// Counts allocated capacity, not size, plus each Datagram struct. This is the figure Prepare
// weighs against its cap.
std::size_t FloodRounds::RoundBytes() const
{
    std::size_t n = 0;
    for (const Round& r : m_rounds)
        for (const Datagram& d : r.datagrams)
            n += d.bytes.capacity() + sizeof(Datagram);
    return n;
}

// Steps every feed once and lays out each market's messages as datagrams. The Datagram entries
// keep empty bytes; their packets go to `packed` in the same order, so Pack can match index k in
// one to index k in the other.
Round FloodRounds::BuildRound(std::vector<std::vector<testhost::BroadcastPacket>>& packed)
{
    Round round;
    // The round takes the current time, and the next round gets one more.
    round.time = m_time++;
    m_feed.Step();
    for (BookFeed& f : m_bookFeeds)
        f.feed->Step();
    for (int m = 0; m < 2 && m < int(m_tokens.size()); ++m) {
        // The regular books' watch records, best prices and depth, the further books' best prices
        // and depth, then the trades and the index values (whose number varies by round).
        std::vector<Bytes> list, tail;
        for (Bytes& message : m_feed.Messages(m, round.time))
            (IsTail(message) ? tail : list).push_back(std::move(message));
        for (Bytes& message : BookMessages(m, round.time))
            list.push_back(std::move(message));
        // A lane by the market and the place, in the market's list, of the datagram's first
        // message; the datagrams that begin with a trade or the index values share one.
        const std::size_t steady = list.size();
        for (Bytes& message : tail)
            list.push_back(std::move(message));
        // The position, in this market's list, of the current datagram's first message.
        long first = 0;
        for (auto& group : testhost::DemoFeed::Datagrams(list)) {
            std::vector<testhost::BroadcastPacket> packets;
            // m_packet counts packets across all rounds, so with m_compressEvery 4 packets 0, 4, 8
            // and so on are compressed. A value of 0 or less compresses none.
            for (Bytes& message : group)
                packets.push_back({std::move(message), m_compressEvery > 0 && m_packet++ % std::size_t(m_compressEvery) == 0});
            // The market goes in from bit 40, and the lower bits hold the first message's place,
            // or bit 39 alone for a tail datagram. Market 1 with first 12 gives (1<<40)|12. Lanes
            // are numbered as keys first appear and stay across rounds, so the same place keeps
            // its lane in every round.
            const long long key = (static_cast<long long>(m) << 40) | (std::size_t(first) >= steady ? (1LL << 39) : first);
            const int lane = m_laneOf.emplace(key, int(m_laneOf.size())).first->second;
            messages += group.size();
            first += long(group.size());
            round.datagrams.push_back({Bytes(), m, int(group.size()), lane});
            packed.push_back(std::move(packets));
        }
        // Any quote with a last quantity after this step counts as one of the round's trades.
        for (const Quote& q : m_feed.Quotes(m))
            if (q.lastQty > 0)
                round.trades[m].push_back({q.token, q.last, q.lastQty});
    }
    for (const auto& i : m_feed.Indices())
        round.indexValues.push_back(i.figures.current);
    // These are running totals over every round built, and Prepare's size estimate uses them.
    datagrams += round.datagrams.size();
    ++builtRounds;
    lanes = int(m_laneOf.size());
    return round;
}

namespace {

// The host's datagram (TestHost::BuildDatagram: the stream, the packet count, then each packet's
// length, 0 when it is not compressed, and the 8-byte prefix and the wire message, LZO1Z-compressed
// or not), made with a work area kept by the thread instead of one cleared for every packet.
Bytes PackDatagram(uint8_t streamId, const std::vector<testhost::BroadcastPacket>& packets)
{
    // LZO is set up once per process. If that fails, every packet is sent plain.
    static const bool lzoReady = lzo_init() == LZO_E_OK;
    // Each packing thread reuses its own compression work area and buffers across calls.
    thread_local std::vector<uint8_t> work(LZO1Z_999_MEM_COMPRESS);
    thread_local Bytes expanded, out, d;
    // The datagram starts with the stream id and a zero byte, then the packet count as a U16 at
    // offset 2.
    d.assign({streamId, 0, 0, 0});
    hostmsg::ByteWriter(d).U16(2, uint16_t(packets.size()));
    for (const testhost::BroadcastPacket& p : packets) {
        // The message follows the prefix and two zero bytes. Its length field grows by 2 before
        // the header is byte-swapped, and Pack checks the result against TestHost::BuildDatagram
        // byte for byte.
        expanded.assign(8, 0x5A); // the prefix, never examined
        const std::size_t at = expanded.size();
        expanded.resize(at + 2 + p.message.size(), 0);
        std::memcpy(expanded.data() + at + 2, p.message.data(), p.message.size());
        uint8_t* header = expanded.data() + at + 2;
        hostmsg::SetMessageLength(header, int16_t(hostmsg::GetMessageLength(header) + 2));
        hostmsg::SwapHeaderBytes(header);
        if (p.compress && lzoReady) {
            // The output room is the input plus a sixteenth plus 67 bytes, the usual LZO
            // worst-case growth.
            out.resize(expanded.size() + expanded.size() / 16 + 64 + 3);
            lzo_uint outLength = out.size();
            lzo1z_999_compress(expanded.data(), expanded.size(), out.data(), &outLength, work.data());
            // Each packet is preceded by its 2-byte compressed length, or by 0 when it is plain.
            d.resize(d.size() + 2);
            hostmsg::ByteWriter(d).U16(d.size() - 2, uint16_t(outLength));
            d.insert(d.end(), out.begin(), out.begin() + std::ptrdiff_t(outLength));
        } else {
            d.push_back(0);
            d.push_back(0);
            d.insert(d.end(), expanded.begin(), expanded.end());
        }
    }
    // The thread_local d keeps its capacity for the next call.
    return Bytes(d.begin(), d.end()); // no more room than it holds: a trial keeps millions
}

} // namespace

// Fills out[k]->bytes from packed[k], then empties both vectors. Workers take 64 indexes at a time
// from a shared atomic counter, so each datagram is packed by exactly one thread.
void FloodRounds::Pack(std::vector<Datagram*>& out, std::vector<std::vector<testhost::BroadcastPacket>>& packed)
{
    // The host's packing (the compression most of all) on several threads: it is most of a
    // round's building, and it runs before the trial's clocks start.
    const std::size_t n = out.size();
    // The builder count is held between 1 and 16 threads.
    const unsigned builders = unsigned(std::clamp(m_builders, 1, 16));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(64)) < n;)
            for (std::size_t k = i; k < std::min(n, i + 64); ++k) {
                const int market = out[k]->market;
                Bytes d = PackDatagram(testhost::MarketWatchFeed::StreamId(market), packed[k]);
                // If compression pushed a datagram past the maximum, every packet in it is packed
                // again plain.
                if (d.size() > kMaxDatagram) { // an incompressible packet grew: the host sends it plain
                    for (auto& p : packed[k])
                        p.compress = false;
                    d = PackDatagram(testhost::MarketWatchFeed::StreamId(market), packed[k]);
                }
                out[k]->bytes = std::move(d);
                // A datagram's packets are freed as soon as it is packed, which keeps the peak
                // memory down during a large batch.
                packed[k].clear();
                packed[k].shrink_to_fit();
            }
    };
    // The packing is the host's: the first datagram of every batch is made both ways.
    if (n > 0 && PackDatagram(testhost::MarketWatchFeed::StreamId(out[0]->market), packed[0]) !=
                     testhost::TestHost::BuildDatagram(testhost::MarketWatchFeed::StreamId(out[0]->market), packed[0])) {
        std::fprintf(stderr, "flood: the bench packs a datagram other than the host does\n");
        std::abort();
    }
    std::vector<std::thread> threads;
    // Extra threads start only for more than 256 datagrams, and the calling thread works as well.
    for (unsigned t = 1; t < builders && n > 256; ++t)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    for (std::size_t k = 0; k < n; ++k)
        bytes += out[k]->bytes.size();
    out.clear();
    packed.clear();
}

// Builds rounds and fills m_order, the indexes of the rounds in send order, then records in m_sent
// what that order sends.
void FloodRounds::Prepare(double wanted, std::size_t capBytes)
{
    const auto start = Clock::now();
    m_rounds.clear();
    m_order.clear();
    // What the last trial's rounds held goes back to the system: the flood's memory is measured.
    malloc_trim(0);
    // A capBytes of 0 falls back to the constructor's cap.
    const std::size_t cap = capBytes ? capBytes : m_capBytes;
    // New rounds until the trial's datagrams are there or the rounds fill their room; then the
    // rounds built are sent over again and a last round of its own ends the trial.
    std::size_t held = 0, built = 0, roundBytes = 0;
    bool capped = false;
    // Rounds are laid out a batch at a time, then packed together (the packing takes the places of
    // the batch's datagrams once the batch is whole).
    std::vector<std::vector<testhost::BroadcastPacket>> packed;
    const auto packBatch = [&](std::size_t from) {
        std::vector<Datagram*> out;
        for (std::size_t r = from; r < m_rounds.size(); ++r)
            for (Datagram& d : m_rounds[r].datagrams)
                out.push_back(&d);
        Pack(out, packed);
        for (std::size_t r = from; r < m_rounds.size(); ++r)
            for (const Datagram& d : m_rounds[r].datagrams)
                roundBytes += d.bytes.capacity() + sizeof(Datagram);
    };
    while (double(held) < wanted) {
        // The cap is checked only once at least one batch is packed, so a trial always has at
        // least one round of its own.
        if (!m_rounds.empty() && roundBytes >= cap) {
            capped = true;
            break;
        }
        const std::size_t from = m_rounds.size();
        std::size_t batch = 0;
        // A batch stays within the room left, by what a datagram has taken so far.
        const double perDatagram = datagrams ? double(bytes) / double(datagrams) + double(sizeof(Datagram)) : 1024.0;
        const double room = std::max(1.0, (double(cap) - double(roundBytes)) / perDatagram);
        // A batch always holds at least one round, even when the estimated room is smaller than a
        // round.
        while (double(held) < wanted && batch < 16384 && (batch == 0 || double(batch) < room)) {
            m_rounds.push_back(BuildRound(packed));
            held += m_rounds.back().datagrams.size();
            batch += m_rounds.back().datagrams.size();
            m_order.push_back(m_rounds.size() - 1);
        }
        packBatch(from);
    }
    built = m_rounds.size();
    // When capped, one more distinct round is built, and the earlier rounds repeat in turn until
    // that round brings the total to wanted. With three rounds of 100 datagrams and wanted 1000,
    // the order becomes 0 1 2, then 0 1 2 0 1 2, then round 3.
    if (capped) {
        const std::size_t body = m_rounds.size();
        m_rounds.push_back(BuildRound(packed));
        packBatch(body);
        const double last = double(m_rounds.back().datagrams.size());
        for (std::size_t i = body; double(held) + last < wanted; ++i) {
            m_order.push_back(i % body);
            held += m_rounds[i % body].datagrams.size();
        }
        m_order.push_back(body);
        held += m_rounds.back().datagrams.size();
        built = m_rounds.size();
    }
    // What the trial sends, for the comparison after it.
    Sent& s = m_sent;
    s.rounds = m_order.size();
    s.distinctRounds = built;
    s.datagrams = held;
    for (int m = 0; m < 2; ++m)
        s.quotes[m] = m_feed.Quotes(m);
    s.books.clear();
    for (const BookFeed& f : m_bookFeeds)
        for (int m = 0; m < 2; ++m)
            for (const Quote& q : f.feed->Quotes(m))
                s.books.push_back({BookId{m, q.token, f.book, f.auction}, q});
    s.indices.clear();
    for (const auto& i : m_feed.Indices())
        s.indices.push_back(i.figures);
    // Trades and index values are replayed in send order, repeats included, so a repeated round's
    // trades count again.
    s.trades.Resize(m_slots.Size());
    s.tradeCount = 0;
    s.indexValues.Resize(s.indexNames.size());
    s.indexValueCount = 0;
    s.indexPoints.assign(s.indexNames.size(), {});
    // Repeated rounds reuse their times, so indexPoints holds one value for each distinct time.
    s.firstTime = m_rounds.front().time;
    s.lastTime = m_rounds.back().time;
    for (std::size_t place : m_order) {
        const Round& r = m_rounds[place];
        for (int m = 0; m < 2; ++m)
            for (const SentTrade& t : r.trades[m]) {
                s.trades.Add(m_slots.Of(t.token), t.price, t.quantity);
                ++s.tradeCount;
            }
        for (std::size_t i = 0; i < r.indexValues.size() && i < s.indexNames.size(); ++i) {
            s.indexValues.Add(i, int32_t(r.time), r.indexValues[i]);
            ++s.indexValueCount;
            s.indexPoints[i][r.time] = r.indexValues[i];
        }
    }
    m_buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
}

// --- The sender ----------------------------------------------------------------------------------

FloodSender::FloodSender(FloodRounds& rounds, const std::string& group, uint16_t port, int threads)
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

// Threads are joined before their sockets close.
FloodSender::~FloodSender()
{
    Wait();
    for (int s : m_sockets)
        if (s >= 0)
            ::close(s);
}

// The trial's datagram count is rate × seconds, with a minimum of 1: 50000 per second for 2
// seconds asks for 100000.
void FloodSender::Start(double rate, double seconds)
{
    Wait();
    // Whole rounds, new ones: the trial ends with every security's last messages sent.
    m_rounds.Prepare(std::max(1.0, rate * seconds));
    Send(rate);
}

// Send can repeat the rounds already prepared without preparing them again.
void FloodSender::Send(double rate)
{
    Wait();
    // Each thread paces its own share at its share of the rate.
    const int threads = Threads();
    std::vector<std::size_t> share(std::size_t(threads), 0);
    std::size_t total = 0;
    for (std::size_t place : m_rounds.Order())
        for (const Datagram& d : m_rounds.Rounds()[place].datagrams) {
            // A datagram's thread is its lane modulo the thread count. With 2 threads, even lanes
            // go to thread 0 and odd lanes to thread 1, so a lane's datagrams keep their order.
            ++share[std::size_t(d.lane % threads)];
            ++total;
        }
    // m_last becomes this value only when Wait has joined the threads.
    m_pendingLast = &m_rounds.Last();
    m_startSent = m_sent.load();
    m_took.assign(std::size_t(threads), 0);
    m_active = threads;
    for (int t = 0; t < threads; ++t) {
        // Each thread's rate is its share of the datagrams times the total rate, so all threads
        // finish together.
        const double part = total ? rate * double(share[std::size_t(t)]) / double(total) : 0;
        m_threads.emplace_back([this, t, part] {
            // Named, so that its time is not taken for the terminal's.
            pthread_setname_np(pthread_self(), "flood sender");
            SendShare(t, part);
            --m_active;
        });
    }
}

// Paces one thread's datagrams at `rate` per second, measured from this thread's start.
void FloodSender::SendShare(int thread, double rate)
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
    const std::vector<std::size_t>& order = m_rounds.Order();
    const std::size_t rounds = order.size();
    std::size_t r = 0, i = 0; // the next datagram: round r of the trial, place i in it
    // Resumes from round r, place i, and returns the next datagram whose lane belongs to this
    // thread, moving i past it. It returns null once the order is done.
    const auto nextOwn = [&]() -> const Datagram* {
        for (; r < rounds; ++r, i = 0) {
            const Round& round = m_rounds.Rounds()[order[r]];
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
        // The added one lets the first datagram go at once. At 10000 per second, after 0.0123 s,
        // 124 datagrams are due.
        const auto due = std::size_t(rate * elapsed) + 1;
        while (pending && sentHere < due) {
            std::size_t n = 0;
            int messages = 0;
            // A batch stops at 64 datagrams or at what is due, whichever comes first.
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
            // A failed call, which returns a negative value, counts as none taken.
            const std::size_t ok = sentNow > 0 ? std::size_t(sentNow) : 0;
            // What the socket did not take counts as sent and refused, as a failed sendto did.
            m_errors += n - ok;
            sentHere += n;
            m_sent += n;
            m_messages += std::size_t(messages);
        }
        // The thread sleeps 500 µs between bursts.
        if (pending)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    m_took[std::size_t(thread)] = std::chrono::duration<double>(Clock::now() - start).count();
}

// The achieved rate is the datagrams sent since Send started, divided by the slowest thread's
// time. It is 0 when no time passed.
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
                             const TokenSlots& tokenSlots, const std::vector<std::vector<uint32_t>>& tokens,
                             const std::vector<BookId>& books, const std::vector<std::string>& indexNames)
    : m_streamIds(streamIds), m_slots(tokenSlots), m_indexNames(indexNames)
{
    // Four tables, depth and best price for each market. Each gives a slot to its market's regular
    // books first and then to its further books; a repeated key keeps its first slot.
    for (Kept* kept : {&m_fromDepth[0], &m_fromDepth[1], &m_fromBest[0], &m_fromBest[1]}) {
        const int m = kept == &m_fromDepth[0] || kept == &m_fromBest[0] ? 0 : 1;
        if (m < int(tokens.size()))
            for (uint32_t t : tokens[std::size_t(m)])
                kept->slot.emplace(Key(t, kRegularBook, 0), kept->slot.size());
        for (const BookId& b : books)
            if (b.market == m)
                kept->slot.emplace(Key(b.token, b.book, b.auction), kept->slot.size());
        // `seen` tells a book never received apart from one holding zero figures.
        kept->info.assign(kept->slot.size(), ldb_market_info{});
        kept->seen.assign(kept->slot.size(), false);
    }
    m_trades.Resize(m_slots.Size());
    m_indexValues.Resize(m_indexNames.size());
    // One sink a market, made once: the terminal's unpacking calls it for every message.
    m_sinks[0] = [this](uint8_t* message, int length) { Keep(message, length, 0); };
    m_sinks[1] = [this](uint8_t* message, int length) { Keep(message, length, 1); };
    // As the terminal's socket is made (CUDP::Open): the wildcard address, the group joined on
    // the interface, the same receive buffer.
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    // If the socket cannot be made, or any of the steps below fails, the constructor returns with
    // no receiving thread.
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
    // The bind used port 0, so the port is the kernel's choice, read back by getsockname.
    m_port = ntohs(local.sin_port);
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "yardstick");
        Run();
    });
}

// The thread notices m_stop within one read timeout of about 50 ms.
PlainReceiver::~PlainReceiver()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

// Returns null for a market other than 0 or 1, for a book without a slot, or for a book that has
// not been received yet.
const ldb_market_info* PlainReceiver::Find(const Kept (&kept)[2], const BookId& id) const
{
    if (id.market != 0 && id.market != 1)
        return nullptr;
    const Kept& k = kept[id.market];
    const auto it = k.slot.find(Key(id.token, id.book, id.auction));
    return it != k.slot.end() && k.seen[it->second] ? &k.info[it->second] : nullptr;
}

// Copied under the lock, so the caller gets a state from between datagrams.
TradeDigest PlainReceiver::Trades() const
{
    std::lock_guard lock(m_lock);
    return m_trades;
}

TradeDigest PlainReceiver::IndexValues() const
{
    std::lock_guard lock(m_lock);
    return m_indexValues;
}

// The trade and index digests start over by being resized, under the lock.
void PlainReceiver::ForgetEvents()
{
    std::lock_guard lock(m_lock);
    m_trades.Resize(m_slots.Size());
    m_indexValues.Resize(m_indexNames.size());
}

// Returns 1 when the unpacking did not complete and 0 otherwise. A datagram with an unknown stream
// id, or an empty one, is ignored and counts 0.
std::size_t PlainReceiver::TakeDatagram(uint8_t* datagram, int length)
{
    if (length <= 0)
        return 0;
    for (std::size_t m = 0; m < m_streamIds.size() && m < 2; ++m)
        if (datagram[0] == m_streamIds[m])
            return broadcast::UnpackBroadcastBuffer(datagram, length, m_sinks[m]).status != broadcast::UnpackStatus::Complete ? 1 : 0;
    return 0;
}

void PlainReceiver::Take(const Bytes& datagram)
{
    Bytes copy = datagram; // unpacked in place
    std::lock_guard lock(m_lock);
    m_refused.fetch_add(TakeDatagram(copy.data(), int(copy.size())), std::memory_order_release);
    m_datagrams.fetch_add(1, std::memory_order_release);
}

// Takes datagrams off the socket in batches until asked to stop.
void PlainReceiver::Run()
{
    constexpr int kAtOnce = CUDP::kDatagramsAtOnce;
    std::vector<uint8_t> buffers(std::size_t(kAtOnce) * kMaxDatagram);
    mmsghdr headers[kAtOnce];
    iovec parts[kAtOnce];
    while (!m_stop.load(std::memory_order_relaxed)) {
        // The headers are set up again before each call, because recvmmsg writes into them.
        for (int i = 0; i < kAtOnce; ++i) {
            parts[i].iov_base = &buffers[std::size_t(i) * kMaxDatagram];
            parts[i].iov_len = kMaxDatagram;
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_iov = &parts[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        // Waits for the first datagram, then takes what else has come, up to kAtOnce.
        const int n = ::recvmmsg(m_socket, headers, unsigned(kAtOnce), MSG_WAITFORONE, nullptr);
        // A timeout or an error just loops round to check m_stop.
        if (n <= 0)
            continue;
        std::size_t refused = 0;
        {
            // The whole batch is unpacked under one lock, so readers never see half a batch.
            std::lock_guard lock(m_lock);
            for (int i = 0; i < n; ++i)
                refused += TakeDatagram(&buffers[std::size_t(i) * kMaxDatagram], int(headers[i].msg_len));
        }
        if (refused)
            m_refused.fetch_add(refused, std::memory_order_release);
        m_datagrams.fetch_add(std::size_t(n), std::memory_order_release);
    }
}

// Called once for each unpacked message.
void PlainReceiver::Keep(const uint8_t* message, int length, int market)
{
    m_messageCount.fetch_add(1, std::memory_order_relaxed);
    const std::size_t size = std::size_t(std::max(0, length));
    const int16_t code = hostmsg::GetTransactionCode(message);
    hostmsg::ByteReader in(message, size);
    // A depth message is keyed by token, book type and auction, with the auction at byte 76 in
    // market 0 and 72 otherwise. Messages shorter than the layout and unknown books are skipped.
    if (depth::IsDepthBroadcast(code)) {
        const depth::MBPLayout& layout = depth::BroadcastLayout(market);
        if (size < layout.size)
            return;
        Kept& k = m_fromDepth[market];
        const int16_t book = in.I16(layout.bookType);
        const uint16_t auction = in.U16(market == 0 ? 76 : 72);
        const auto it = k.slot.find(Key(in.U32(layout.token), book, auction));
        if (it == k.slot.end())
            return;
        CInqDBHandler::FillFromOrderDepth(&k.info[it->second], message, market);
        k.seen[it->second] = true;
    } else if (depth::IsBestPrice(code)) {
        if (size < depth::kRecordsAt)
            return;
        const std::size_t recordSize = depth::RecordLayout(market).size;
        const int16_t declared = in.I16(depth::kRecordCountAt);
        // The declared count is clipped to the records that fit. For example, 5 declared with 600
        // bytes of records of 258 bytes keeps 2.
        const std::size_t count =
            std::min<std::size_t>(declared > 0 ? std::size_t(declared) : 0, (size - depth::kRecordsAt) / recordSize);
        Kept& k = m_fromBest[market];
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t* record = message + depth::kRecordsAt + i * recordSize;
            hostmsg::ByteReader r(record, recordSize);
            // A record's key is its token at 0, its book at 4 and its auction at 38 or 34.
            const auto it = k.slot.find(Key(r.U32(0), r.I16(4), r.U16(market == 0 ? 38 : 34)));
            if (it == k.slot.end())
                continue;
            CInqDBHandler::FillFromBestPriceRecord(&k.info[it->second], record, market);
            k.seen[it->second] = true;
        }
    } else if (code == TC_BCAST_TICKER_CM || code == TC_BCAST_TICKER_ZORA) {
        // Every trade, in order: count at the body's start, 18-byte records after it.
        constexpr std::size_t kCountAt = hostmsg::kOffBody, kFirst = kCountAt + 2, kRecord = 18;
        if (size < kFirst)
            return;
        const int16_t declared = in.I16(kCountAt);
        const std::size_t count = std::min<std::size_t>(declared > 0 ? std::size_t(declared) : 0, (size - kFirst) / kRecord);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = kFirst + i * kRecord;
            // Each trade's token is at 0, its price at 6 and its quantity at 10, and the digest
            // files it under the token's slot.
            m_trades.Add(m_slots.Of(in.U32(at)), in.I32(at + 6), in.I32(at + 10));
        }
    } else if (code == TC_BCAST_INDICES) {
        // Every index value with the message's time: 72-byte records, the name first (22 bytes),
        // the value after it.
        constexpr std::size_t kCountAt = hostmsg::kOffBody, kFirst = kCountAt + 2, kRecord = 72;
        if (size < kFirst)
            return;
        const int16_t declared = in.I16(kCountAt);
        const std::size_t count = std::min<std::size_t>(declared > 0 ? std::size_t(declared) : 0, (size - kFirst) / kRecord);
        // Every value in the message is filed under the message's log time.
        const uint32_t time = hostmsg::GetLogTime(message);
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t* r = message + kFirst + i * kRecord;
            // The name is read up to a NUL or 22 bytes, and trailing spaces are trimmed before it
            // is matched.
            std::size_t n = 0;
            while (n < 22 && r[n] != 0)
                ++n;
            while (n > 0 && r[n - 1] == ' ')
                --n;
            // A name that is not in the trial's list is skipped.
            for (std::size_t slot = 0; slot < m_indexNames.size(); ++slot)
                if (m_indexNames[slot].size() == n && std::memcmp(m_indexNames[slot].data(), r, n) == 0) {
                    m_indexValues.Add(slot, int32_t(time), in.I32(kFirst + i * kRecord + 22));
                    break;
                }
        }
    } else {
        // Any other message is kept as the latest copy for its transaction code.
        Bytes& latest = m_other[code];
        latest.assign(message, message + size);
    }
}

// --- What the kernel says ------------------------------------------------------------------------

UdpState UdpSockets(uint16_t port)
{
    UdpState state;
    // The first line is the column heading and is skipped.
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    char hex[8];
    // The local address ends in the port in hex: port 5000 gives ":1388". Every socket on that
    // port counts, whatever its address.
    std::snprintf(hex, sizeof hex, ":%04X", unsigned(port));
    while (std::getline(in, line)) {
        // sl local rem st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ref pointer drops
        std::istringstream fields(line);
        std::string slot, local, remote, st, queues;
        fields >> slot >> local >> remote >> st >> queues;
        if (local.size() < 5 || local.compare(local.size() - 5, 5, hex) != 0)
            continue;
        ++state.sockets;
        // The receive queue is the hex number after the colon.
        if (const auto colon = queues.find(':'); colon != std::string::npos)
            state.queuedBytes += std::size_t(std::strtoull(queues.c_str() + colon + 1, nullptr, 16));
        std::string last, field;
        while (fields >> field)
            last = field;
        // Drops are the last field, in decimal.
        state.drops += std::size_t(std::strtoull(last.c_str(), nullptr, 10));
    }
    return state;
}

// --- Comparisons with the last round -------------------------------------------------------------

namespace {

// Compares both values as 64-bit integers and returns an empty string when they are equal, or for
// example "last price 101 where 100 was sent".
template <class A, class B>
std::string Differs(const char* what, A stored, B sent)
{
    if (int64_t(stored) == int64_t(sent))
        return {};
    return std::string(what) + " " + std::to_string(int64_t(stored)) + " where " + std::to_string(int64_t(sent)) + " was sent";
}

} // namespace

// Returns the first of the seven fields that differs, in the order listed, or an empty string when
// all match.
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

// Both sides are checked level by level: buy level 1, then sell level 1, and so on. On both sides
// the price is compared before the quantity.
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

// Quantity and price are checked for up to five orders per side, read big-endian at offsets 4 and
// 8 of the entry; the trader is not compared.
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
