#include "DemoFeed.h"

#include "DepthService.h"
#include "MarketWatchFeed.h"
#include "TickerFeed.h"

#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>

namespace testhost {

namespace {

// What one message costs in a datagram: its length word, the 8-byte prefix and the wire
// message (two bytes longer than the internal form); the datagram starts with 4 bytes.
constexpr size_t kDatagramRoom = 1024;
constexpr size_t kDatagramHead = 4;
size_t PacketCost(const Bytes& message) { return message.size() + 12; }

// The order-book entries of the depth broadcasts: ten of 18 bytes, five buy then five sell.
constexpr size_t kOrderEntries[2] = {98, 94};
constexpr size_t kOrderEntrySize = 18;

int32_t Clamp(int32_t price) { return std::clamp(price, DemoFeed::kBandLow, DemoFeed::kBandHigh); }

DepthBook BookOf(const DemoFeed::Quote& q, uint32_t hostTime)
{
    DepthBook b;
    b.token = q.token;
    b.bookType = 1;
    b.tradedQty = q.traded;
    b.lastTradePrice = q.last;
    b.netChange = q.last > q.close ? '+' : q.last < q.close ? '-' : ' ';
    b.percentChange = int32_t(int64_t(q.last - q.close) * 10000 / q.close);
    b.avgTradePrice = (q.high + q.low) / 2;
    for (int i = 0; i < DemoFeed::kLevels; ++i) {
        b.buy[i] = {q.buy[i].quantity, q.buy[i].price, q.buy[i].orders, 0};
        b.sell[i] = {q.sell[i].quantity, q.sell[i].price, q.sell[i].orders, 0};
        b.totalBuyQty += double(q.buy[i].quantity);
        b.totalSellQty += double(q.sell[i].quantity);
    }
    b.highPrice = q.high;
    b.lowPrice = q.low;
    b.closePrice = q.close;
    b.openPrice = q.open;
    // Every security trades every round.
    b.lastTradeQty = q.lastQty;
    b.lastTradeTime = hostTime;
    return b;
}

// The first five orders of each side, best level first; a level of n orders is n entries that
// share its quantity.
void WriteOrderEntries(Bytes& m, int market, const DemoFeed::Quote& q)
{
    hostmsg::ByteWriter w(m);
    const size_t first = kOrderEntries[market == 0 ? 0 : 1];
    for (int side = 0; side < 2; ++side) {
        const FeedLevel* levels = side == 0 ? q.buy : q.sell;
        int entry = 0;
        for (int l = 0; l < DemoFeed::kLevels && entry < 5; ++l) {
            const FeedLevel& level = levels[l];
            const int n = std::max<int>(level.orders, 1);
            if (level.quantity <= 0)
                continue;
            for (int k = 0; k < n && entry < 5; ++k, ++entry) {
                const int64_t share = level.quantity / n + (k == 0 ? level.quantity % n : 0);
                const size_t at = first + kOrderEntrySize * size_t(side * 5 + entry);
                w.U32(at, uint32_t(7001 + (l * 3 + k) % 9)).U32(at + 4, uint32_t(share)).I32(at + 8, level.price);
            }
        }
    }
}

} // namespace

DemoFeed::DemoFeed(const std::vector<std::vector<uint32_t>>& tokens, uint32_t seed) : m_random(seed)
{
    for (int m = 0; m < 2 && size_t(m) < tokens.size(); ++m) {
        for (uint32_t token : tokens[size_t(m)]) {
            Quote q;
            q.market = m;
            q.token = token;
            q.open = q.close + kTick * Ticks(-10, 10);
            q.last = q.high = q.low = q.open;
            m_quotes[m].push_back(q);
        }
        m_seenTraded[m].assign(m_quotes[m].size(), 0);
    }
}

int DemoFeed::Ticks(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

void DemoFeed::Step()
{
    ++m_round;
    for (int m = 0; m < 2; ++m) {
        for (size_t i = 0; i < m_quotes[m].size(); ++i) {
            Quote& q = m_quotes[m][i];
            const int32_t before = q.last;
            FeedBook book;
            if (m == 1 && m_books && m_books(q.token, book)) {
                // A book's own trades since the last round set the price; otherwise other members
                // trade a little inside the touch.
                if (book.tradedQty > m_seenTraded[m][i] && book.lastPrice > 0) {
                    q.lastQty = int32_t(book.tradedQty - m_seenTraded[m][i]);
                    q.last = book.lastPrice;
                    m_seenTraded[m][i] = book.tradedQty;
                    FollowBook(q, book);
                } else {
                    FollowBook(q, book);
                    const int32_t low = q.buy[0].price > 0 ? q.buy[0].price : q.last;
                    const int32_t high = q.sell[0].price > 0 ? q.sell[0].price : q.last;
                    q.last = std::min(low, high) + kTick * Ticks(0, std::abs(high - low) / kTick);
                    q.lastQty = 10 * Ticks(1, 5);
                }
            } else {
                MoveWalk(q);
            }
            q.traded += q.lastQty;
            q.high = std::max(q.high, q.last);
            q.low = std::min(q.low, q.last);
            q.indicator = q.last > before ? 0x80 : q.last < before ? 0x40 : 0;
        }
    }
}

void DemoFeed::MoveWalk(Quote& q)
{
    // Ten ticks of room at both ends of the band leave space for five levels on each side.
    q.last = std::clamp(q.last + kTick * Ticks(-2, 2), kBandLow + 10 * kTick, kBandHigh - 10 * kTick);
    q.lastQty = 10 * Ticks(1, 9);
    int32_t buy = q.last - kTick * Ticks(0, 1);
    int32_t sell = q.last + kTick * Ticks(0, 1);
    if (sell == buy)
        sell += kTick;
    for (int i = 0; i < kLevels; ++i) {
        q.buy[i] = {buy, int64_t(50 * Ticks(1, 20)), int16_t(Ticks(1, 3))};
        q.sell[i] = {sell, int64_t(50 * Ticks(1, 20)), int16_t(Ticks(1, 3))};
        buy -= kTick * Ticks(1, 2);
        sell += kTick * Ticks(1, 2);
    }
}

void DemoFeed::FollowBook(Quote& q, const FeedBook& book)
{
    const int32_t bestBuy = book.buy.empty() ? 0 : book.buy.front().price;
    const int32_t bestSell = book.sell.empty() ? 0 : book.sell.front().price;
    // Other members' quotes fill the levels behind the book's own, never reaching across.
    int32_t nextBuy = book.buy.empty() ? (bestSell ? std::min(bestSell, q.last) : q.last) - kTick
                                       : book.buy[std::min<size_t>(book.buy.size(), kLevels) - 1].price - kTick;
    int32_t nextSell = book.sell.empty() ? (bestBuy ? std::max(bestBuy, q.last) : q.last) + kTick
                                         : book.sell[std::min<size_t>(book.sell.size(), kLevels) - 1].price + kTick;
    for (int i = 0; i < kLevels; ++i) {
        if (size_t(i) < book.buy.size()) {
            q.buy[i] = book.buy[size_t(i)];
        } else if (nextBuy >= kBandLow) {
            q.buy[i] = {nextBuy, int64_t(10 * Ticks(1, 10)), int16_t(Ticks(1, 2))};
            nextBuy -= kTick * Ticks(1, 2);
        } else {
            q.buy[i] = {};
        }
        if (size_t(i) < book.sell.size()) {
            q.sell[i] = book.sell[size_t(i)];
        } else if (nextSell <= kBandHigh) {
            q.sell[i] = {nextSell, int64_t(10 * Ticks(1, 10)), int16_t(Ticks(1, 2))};
            nextSell += kTick * Ticks(1, 2);
        } else {
            q.sell[i] = {};
        }
    }
    q.last = Clamp(q.last);
}

std::vector<Bytes> DemoFeed::Messages(int market, uint32_t hostTime) const
{
    const bool cm = market == 0;
    const std::vector<Quote>& quotes = Quotes(market);
    std::vector<Bytes> out;
    // Market watch: as many records as one datagram holds.
    const size_t watchPerMessage = (kDatagramRoom - kDatagramHead - 12 - 40) / (cm ? 106 : 82);
    for (size_t first = 0; first < quotes.size(); first += watchPerMessage) {
        std::vector<WatchRecord> records;
        for (size_t i = first; i < quotes.size() && i < first + watchPerMessage; ++i) {
            const Quote& q = quotes[i];
            WatchRecord r;
            r.token = int32_t(q.token);
            r.quote[0] = {q.indicator, q.buy[0].quantity, q.buy[0].price, q.sell[0].quantity, q.sell[0].price, q.last};
            records.push_back(r);
        }
        out.push_back(MarketWatchFeed::WatchUpdate(market, records));
    }
    // Best prices: two securities a message.
    const size_t recordSize = cm ? 258 : 214;
    for (size_t first = 0; first < quotes.size(); first += 2) {
        std::vector<DepthBook> books;
        for (size_t i = first; i < quotes.size() && i < first + 2; ++i)
            books.push_back(BookOf(quotes[i], hostTime));
        Bytes m = DepthService::BestPrices(market, books, -1, cm ? 7208 : 18705);
        hostmsg::ByteWriter w(m);
        for (size_t i = 0; i < books.size(); ++i) {
            const size_t r = 40 + i * recordSize;
            const Quote& q = quotes[first + i];
            w.U8(r + (cm ? 240 : 196), q.indicator);
        }
        out.push_back(std::move(m));
    }
    // Depth: the price levels and the first orders of each side, one security a message.
    for (const Quote& q : quotes) {
        Bytes m = DepthService::Depth(market, BookOf(q, hostTime), cm ? 7200 : 18701);
        WriteOrderEntries(m, market, q);
        out.push_back(std::move(m));
    }
    std::vector<TickerTrade> trades;
    for (const Quote& q : quotes)
        if (q.lastQty > 0)
            trades.push_back({q.token, 1, q.last, q.lastQty});
    const size_t tickersPerMessage = (kDatagramRoom - kDatagramHead - 12 - 40) / 18;
    for (size_t first = 0; first < trades.size(); first += tickersPerMessage) {
        const auto end = trades.begin() + std::ptrdiff_t(std::min(trades.size(), first + tickersPerMessage));
        out.push_back(TickerFeed::Tickers(market, std::vector<TickerTrade>(trades.begin() + std::ptrdiff_t(first), end)));
    }
    if (cm)
        out.push_back(TickerFeed::Indices(TickerFeed::DemoIndices(m_round), hostTime));
    for (Bytes& m : out)
        hostmsg::SetLogTime(m.data(), hostTime);
    return out;
}

std::vector<std::vector<Bytes>> DemoFeed::Datagrams(const std::vector<Bytes>& messages)
{
    std::vector<std::vector<Bytes>> out;
    size_t used = kDatagramRoom;
    for (const Bytes& m : messages) {
        if (used + PacketCost(m) > kDatagramRoom) {
            out.emplace_back();
            used = kDatagramHead;
        }
        out.back().push_back(m);
        used += PacketCost(m);
    }
    return out;
}

} // namespace testhost
