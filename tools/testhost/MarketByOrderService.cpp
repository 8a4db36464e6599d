/*
 * Keeps order books keyed by token, book and auction, and writes them into two byte layouts: the
 * 1011 reply and the 7200 depth broadcast. A single FillBook serves both, and MboLayout holds
 * where they differ. A request is answered from the live Source when one is set, otherwise from
 * the stored books. Find extends those with a generated demo book for tokens in the demo range.
 * AddOrder, SetFigures and Find all write the same map under m_mutex, so orders added to a demo
 * token after its first use join the demo orders.
 */
#include "MarketByOrderService.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>

namespace testhost {

namespace {

// Where the two layouts differ (offsets from the start of the message).
struct MboLayout
{
    size_t tradedQty, lastPrice, netChange, percentChange, avgPrice, auction, orders, totalFlags, totals, high, low;
    bool wide; // 64-bit traded quantity and integer totals (broadcast) or 32-bit and doubles (reply)
};
// In the reply the two double totals take 278 to 293, and high and low end exactly at 304, the
// reply size; the broadcast ends at 476 the same way.
constexpr MboLayout kMboReply{46, 50, 54, 56, 68, 72, 94, 274, 278, 296, 300, false};
constexpr MboLayout kMboDepth{46, 54, 58, 60, 72, 76, 98, 438, 442, 468, 472, true};

// Best first: the highest buy price, the lowest sell price; "ATO" (-1) ahead of both.
bool Better(const MarketByOrderService::Order& a, const MarketByOrderService::Order& b)
{
    // Lower rank sorts first. ATO gets the lowest possible rank. Buys are ranked by their negated
    // price, so 10100 (-10100) precedes 10000 (-10000); sells are ranked by their price, so the
    // lowest comes first.
    const auto rank = [](const MarketByOrderService::Order& o) {
        return o.price == -1 ? INT64_MIN : o.side == 1 ? -int64_t(o.price) : int64_t(o.price);
    };
    return rank(a) < rank(b);
}

} // namespace

void MarketByOrderService::Install(TestHost& host)
{
    host.SetHandler(kRequest, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void MarketByOrderService::AddOrder(uint32_t token, uint16_t book, uint16_t auction, const Order& order)
{
    std::lock_guard lock(m_mutex);
    m_books[{token, book, auction}].orders.push_back(order);
}

void MarketByOrderService::SetFigures(uint32_t token, uint16_t book, uint16_t auction, const Figures& figures)
{
    std::lock_guard lock(m_mutex);
    m_books[{token, book, auction}].figures = figures;
}

void MarketByOrderService::SetDemoTokens(uint32_t first, uint32_t last)
{
    std::lock_guard lock(m_mutex);
    m_demoFirst = first;
    m_demoLast = last;
}

void MarketByOrderService::SetSource(Source source)
{
    std::lock_guard lock(m_mutex);
    m_source = std::move(source);
}

MarketByOrderService::Book MarketByOrderService::DemoBook(uint32_t token)
{
    Book b;
    // Token 7 gives 10000 + 7 * 100 = 10700 as the middle, and token 57 gives the same again.
    const int32_t mid = 10000 + int32_t(token % 50) * 100;
    for (int i = 0; i < 4; ++i) {
        // Four buys at 5, 10, 15 and 20 below the middle, with quantities 100 to 400; the best is
        // from trader 1 and the third is all or none. Four sells sit as far above it, with
        // quantities 150 to 600; the second has a minimum fill of 5000.
        b.orders.push_back({1, i == 0 ? 1u : 2u, uint32_t(100 * (i + 1)), mid - 5 * (i + 1), uint8_t(i == 2 ? 0x40 : 0), 0});
        b.orders.push_back({2, 2u, uint32_t(150 * (i + 1)), mid + 5 * (i + 1), uint8_t(i == 1 ? 0x80 : 0),
                            i == 1 ? 5000u : 0u});
    }
    b.figures.lastPrice = mid;
    b.figures.highPrice = mid + 150;
    b.figures.lowPrice = mid - 150;
    b.figures.avgPrice = mid - 10;
    b.figures.tradedQty = 25000;
    b.figures.netChange = '+';
    b.figures.percentChange = 75;
    return b;
}

const MarketByOrderService::Book* MarketByOrderService::Find(const Key& key)
{
    auto it = m_books.find(key);
    if (it != m_books.end())
        return &it->second;
    const uint32_t token = std::get<0>(key);
    // With the default range 1..0 no token qualifies, so a book that was never set is refused.
    if (token < m_demoFirst || token > m_demoLast)
        return nullptr;
    // The demo book is stored, so later requests, broadcasts and AddOrder calls for this key all
    // see the same book.
    return &(m_books[key] = DemoBook(token));
}

namespace {
void FillBook(Bytes& m, const MboLayout& l, uint32_t token, uint16_t book, uint16_t auction,
              const std::vector<MarketByOrderService::Order>& orders, const MarketByOrderService::Figures& f);
} // namespace

std::vector<Bytes> MarketByOrderService::OnRequest(const ReceivedRequest& request)
{
    // A request too short to carry token, book and auction (bytes 38 to 45) gets no reply at all.
    if (request.message.size() < kRequestSize)
        return {};
    hostmsg::ByteReader r(request.message.data(), request.message.size());
    const uint32_t token = r.U32(38);
    const uint16_t book = r.U16(42), auction = r.U16(44);
    Source source;
    {
        std::lock_guard lock(m_mutex);
        // The source is copied under the lock and called without it, so m_mutex is not held while
        // it runs.
        source = m_source;
    }
    std::vector<Order> orders;
    Figures figures;
    // The live market answers every book it has; without one the books set here answer.
    if (source) {
        // With a source set, the stored books and the demo range are never consulted; a false
        // answer becomes the refusal.
        if (!source(token, book, auction, orders, figures))
            return {Refusal()};
        Bytes m = TestHost::MakeMessage(kReply, int(kReplySize));
        FillBook(m, kMboReply, token, book, auction, orders, figures);
        return {m};
    }
    return {Reply(token, book, auction)};
}

namespace {

void FillBook(Bytes& m, const MboLayout& l, uint32_t token, uint16_t book, uint16_t auction,
              const std::vector<MarketByOrderService::Order>& orders, const MarketByOrderService::Figures& f)
{
    hostmsg::ByteWriter w(m.data(), m.size());
    w.U32(38, token).U16(42, book);
    if (l.wide)
        w.U64(l.tradedQty, uint64_t(f.tradedQty));
    else
        w.U32(l.tradedQty, uint32_t(f.tradedQty));
    w.U32(l.lastPrice, uint32_t(f.lastPrice)).U32(l.percentChange, uint32_t(f.percentChange)).U32(l.avgPrice, uint32_t(f.avgPrice));
    m[l.netChange] = uint8_t(f.netChange);
    w.U16(l.auction, auction).U16(l.auction + 2, f.auctionStatus).U16(l.auction + 4, f.initiatorSide);
    w.U32(l.auction + 6, f.initiatorPrice).U32(l.auction + 10, f.initiatorQty).U32(l.auction + 14, f.auctionPrice)
        .U32(l.auction + 18, f.auctionQty);
    int64_t totals[2] = {0, 0};
    for (int side = 1; side <= 2; ++side) {
        std::vector<MarketByOrderService::Order> rows;
        for (const auto& o : orders)
            if (o.side == side)
                rows.push_back(o);
        // stable_sort keeps equal prices in the order they were added.
        std::stable_sort(rows.begin(), rows.end(), Better);
        for (const auto& o : rows)
            totals[side - 1] += o.qty;
        for (size_t i = 0; i < rows.size() && i < 5; ++i) {
            // Each side has five 18-byte rows, buys first, so in the reply the first sell row
            // starts at 94 + 18 * 5 = 184. Byte 13 of each row is left as made.
            const size_t at = l.orders + 18 * (i + (side == 2 ? 5 : 0));
            w.U32(at, rows[i].traderId).U32(at + 4, rows[i].qty).U32(at + 8, uint32_t(rows[i].price));
            m[at + 12] = rows[i].flags;
            w.U32(at + 14, rows[i].minFill);
        }
    }
    // The figures' totals replace the counted ones only when non-negative; the default -1 keeps
    // the sum of all the side's orders.
    if (f.totalBuyQty >= 0)
        totals[0] = int64_t(f.totalBuyQty);
    if (f.totalSellQty >= 0)
        totals[1] = int64_t(f.totalSellQty);
    if (l.wide)
        w.U64(l.totals, uint64_t(totals[0])).U64(l.totals + 8, uint64_t(totals[1]));
    else
        w.F64(l.totals, double(totals[0])).F64(l.totals + 8, double(totals[1]));
    w.U32(l.high, uint32_t(f.highPrice)).U32(l.low, uint32_t(f.lowPrice));
}

} // namespace

Bytes MarketByOrderService::Refusal()
{
    Bytes e = TestHost::MakeMessage(kReply, int(kReplySize), kInvalidContract);
    const char text[] = "Invalid contract. No such security";
    // The text goes at byte 50 without its terminating zero.
    std::memcpy(e.data() + 50, text, sizeof text - 1);
    return e;
}

Bytes MarketByOrderService::Reply(uint32_t token, uint16_t book, uint16_t auction)
{
    std::lock_guard lock(m_mutex);
    const Book* b = Find({token, book, auction});
    if (!b)
        return Refusal();
    Bytes m = TestHost::MakeMessage(kReply, int(kReplySize));
    FillBook(m, kMboReply, token, book, auction, b->orders, b->figures);
    return m;
}

Bytes MarketByOrderService::DepthBroadcast(uint32_t token, uint16_t book, uint16_t auction, int16_t code)
{
    std::lock_guard lock(m_mutex);
    const Book* b = Find({token, book, auction});
    // An unknown book yields an empty message, not a refusal.
    if (!b)
        return {};
    Bytes m = TestHost::MakeMessage(code, int(kDepthSize));
    FillBook(m, kMboDepth, token, book, auction, b->orders, b->figures);
    return m;
}

} // namespace testhost
