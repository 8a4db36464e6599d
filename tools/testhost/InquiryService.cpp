/*
 * Answers three host inquiries from orders and trades that other code feeds in: a security's
 * outstanding orders (four rows a side per page), its previous trades (four per page, with side
 * totals) and its trade market (the last trade's figures). Orders and trades are kept per token
 * under one mutex, trades sorted by time, then trade number. Paging follows a direction byte in
 * the request: 'D' goes on past the key the terminal sends, 'U' back before it, 'E' to the end,
 * anything else from the start. An installed market source supplies the security line's figures in
 * place of the stored trades.
 */
#include "InquiryService.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace testhost {

namespace {
constexpr size_t kRequestSize = 122;
constexpr size_t kReplySize = 390;

// The order in which the host lists a side: best price first, then time, then number.
std::tuple<int32_t, uint32_t, double> Position(const InquiryService::Order& o)
{
    // Negating a buy price puts the higher buy first: buys at 10050 and 10000 give -10050 <
    // -10000, while sells rise from the lowest. Equal prices fall back to the stamp, then the
    // order number.
    return {o.side == 1 ? -o.price : o.price, o.stamp, o.orderNo};
}
} // namespace

void InquiryService::Install(TestHost& host)
{
    // Each handler captures this, so the service has to outlive the host's use of these handlers.
    host.SetHandler(kOutstandingOrders, [this](const ReceivedRequest& r) { return OnRequest(r); });
    host.SetHandler(kPreviousTrades, [this](const ReceivedRequest& r) { return OnTradesRequest(r); });
    host.SetHandler(kTradeMarket, [this](const ReceivedRequest& r) { return OnMarketRequest(r); });
}

void InquiryService::AddOrder(uint32_t token, const Order& order)
{
    std::lock_guard lock(m_mutex);
    m_orders[token].push_back(order);
}

void InquiryService::SetOrders(uint32_t token, std::vector<Order> orders)
{
    std::lock_guard lock(m_mutex);
    m_orders[token] = std::move(orders);
}

void InquiryService::AddTrade(uint32_t token, const Trade& trade)
{
    std::lock_guard lock(m_mutex);
    auto& list = m_trades[token];
    list.push_back(trade);
    // Re-sorting on every addition keeps each token's list in (time, trade number) order, which
    // the paging in OnTradesRequest searches.
    std::sort(list.begin(), list.end(),
              [](const Trade& a, const Trade& b) { return std::tie(a.time, a.tradeNo) < std::tie(b.time, b.tradeNo); });
}

void InquiryService::SetMarketSource(MarketSource source)
{
    std::lock_guard lock(m_mutex);
    m_market = std::move(source);
}

// first says whether a source is installed, second is its answer; a source that returns nullopt
// still counts as installed, so the replies then leave the market figures zero instead of falling
// back to the stored trades.
std::pair<bool, std::optional<InquiryService::Market>> InquiryService::MarketOf(uint32_t token)
{
    MarketSource source;
    {
        std::lock_guard lock(m_mutex);
        source = m_market;
    }
    if (!source)
        return {false, std::nullopt};
    return {true, source(token)};
}

// Only the next outstanding-orders reply for a known token takes these counts, and that reply
// clears the flag; a refused token leaves it set.
void InquiryService::LieAboutCountsOnce(int16_t buy, int16_t sell)
{
    std::lock_guard lock(m_mutex);
    m_lie = true;
    m_lieBuy = buy;
    m_lieSell = sell;
}

std::vector<Bytes> InquiryService::OnRequest(const ReceivedRequest& request)
{
    // A request shorter than 122 bytes gets no answer at all, not an error reply.
    if (request.message.size() < kRequestSize)
        return {};
    hostmsg::ByteReader r(request.message.data(), request.message.size());
    const uint32_t token = r.U32(40);
    const int16_t book = r.I16(44);
    const char direction = static_cast<char>(request.message[108]);
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find(token);
    // Only a token never given orders is refused; one set to an empty list gets a normal reply
    // with no rows.
    if (it == m_orders.end()) {
        Bytes e = TestHost::MakeMessage(kOutstandingOrdersReply, 178, kInvalidContract);
        const char text[] = "Invalid contract. No such security";
        std::memcpy(e.data() + 50, text, sizeof text - 1);
        return {e};
    }
    Bytes m = TestHost::MakeMessage(kOutstandingOrdersReply, int(kReplySize));
    hostmsg::ByteWriter w(m.data(), m.size());
    double totals[2] = {0, 0};
    int16_t counts[2] = {0, 0};
    for (int side = 1; side <= 2; ++side) {
        std::vector<Order> rows;
        for (const auto& o : it->second)
            if (o.side == side && (book == 0 || o.book == book))
                rows.push_back(o);
        std::sort(rows.begin(), rows.end(), [](const Order& a, const Order& b) { return Position(a) < Position(b); });
        // The side's total counts every matching order, not only the four rows shown.
        for (const auto& o : rows)
            totals[side - 1] += o.qty;
        // The key of the side's row the terminal showed last (or first).
        const size_t k = side == 1 ? 0 : 1;
        // The key price arrives in the form the rows carry it, negated for buys, so the key
        // compares directly with Position.
        int32_t keyPrice = r.I32(70 + 4 * k);
        const uint32_t keyStamp = r.U32(82 + 4 * k);
        const double keyNo = r.F64(90 + 8 * k);
        const auto key = std::make_tuple(keyPrice, keyStamp, keyNo);
        size_t first = 0;
        if (direction == 'D') {
            first = size_t(std::upper_bound(rows.begin(), rows.end(), key,
                                            [](const auto& kv, const Order& o) { return kv < Position(o); }) -
                           rows.begin());
        } else if (direction == 'U') {
            // The page ends before the first row not below the key and shows up to four rows
            // before it: a key at row 6 gives end 6 and rows 2 to 5.
            const size_t end = size_t(std::lower_bound(rows.begin(), rows.end(), key,
                                                       [](const Order& o, const auto& kv) { return Position(o) < kv; }) -
                                      rows.begin());
            first = end >= 4 ? end - 4 : 0;
            rows.resize(end);
        } else if (direction == 'E') {
            first = rows.size() > 4 ? rows.size() - 4 : 0;
        }
        int n = 0;
        for (size_t i = first; i < rows.size() && n < 4; ++i, ++n) {
            const Order& o = rows[i];
            // Buy rows fill 54 to 213 and sell rows 214 to 373, four 40-byte slots each, which is
            // why the totals sit at 374.
            const size_t at = (side == 1 ? 54 : 214) + 40 * size_t(n);
            std::memcpy(m.data() + at, o.recallRepay.data(), std::min<size_t>(o.recallRepay.size(), 2));
            w.U32(at + 2, o.userId).I16(at + 6, o.book);
            std::memcpy(m.data() + at + 8, o.account.data(), std::min<size_t>(o.account.size(), 10));
            w.I32(at + 18, side == 1 ? -o.price : o.price).U16(at + 22, o.proCli).U32(at + 24, o.stamp);
            w.F64(at + 28, o.orderNo).U32(at + 36, o.qty);
        }
        // The count is the rows shown on this page, at most 4.
        counts[side - 1] = int16_t(n);
    }
    if (m_lie) {
        counts[0] = m_lieBuy;
        counts[1] = m_lieSell;
        m_lie = false;
    }
    w.I16(42, counts[0]).I16(44, counts[1]).I16(46, 2);
    w.F64(374, totals[0]).F64(382, totals[1]);
    return {m};
}

std::vector<Bytes> InquiryService::OnTradesRequest(const ReceivedRequest& request)
{
    // A request below 84 bytes gets no answer.
    if (request.message.size() < 84)
        return {};
    hostmsg::ByteReader r(request.message.data(), request.message.size());
    const uint32_t token = r.U32(38);
    // The row tag this host hands out: trade time and trade number.
    const auto tag = std::make_tuple(r.U32(72), r.U32(76));
    const char direction = static_cast<char>(request.message[82]);
    // Asked before the lock: the market's figures are kept under the market's own lock, which
    // is taken before this one when a trade is told here.
    const auto market = MarketOf(token);
    std::lock_guard lock(m_mutex);
    const std::vector<Trade> none;
    auto it = m_trades.find(token);
    const std::vector<Trade>& all = it == m_trades.end() ? none : it->second;
    auto pos = [](const Trade& t) { return std::make_tuple(t.time, t.tradeNo); };
    size_t first = 0, end = all.size();
    if (direction == 'D') {
        first = size_t(std::find_if(all.begin(), all.end(), [&](const Trade& t) { return tag < pos(t); }) - all.begin());
    } else if (direction == 'U') {
        // With ten trades and a tag equal to the one at index 7, end is 7 and the page shows
        // indexes 3 to 6; a tag past every trade shows the last four.
        end = size_t(std::find_if(all.begin(), all.end(), [&](const Trade& t) { return !(pos(t) < tag); }) - all.begin());
        first = end >= 4 ? end - 4 : 0;
    } else if (direction == 'E') {
        first = all.size() > 4 ? all.size() - 4 : 0;
    }
    // When end does not exceed first the page is empty and the reply is the bare 92 bytes.
    const size_t n = std::min<size_t>(end > first ? end - first : 0, 4);
    Bytes m = TestHost::MakeMessage(kPreviousTradesReply, int(92 + 44 * n));
    hostmsg::ByteWriter w(m.data(), m.size());
    uint32_t qty[2] = {0, 0}, count[2] = {0, 0};
    double value[2] = {0, 0};
    uint32_t total = 0;
    for (const auto& t : all) {
        // Every side other than 2 counts with side 1; these figures cover all the token's trades,
        // not only the page, and value is quantity times price in hundredths.
        const int s = t.side == 2 ? 1 : 0;
        qty[s] += t.qty;
        value[s] += double(t.qty) * t.price;
        ++count[s];
        total += t.qty;
    }
    // The security line shows the market's figures, which the market watch shows too.
    if (market.first) {
        if (market.second)
            w.U32(42, market.second->lastQty).U32(46, market.second->lastTime).U32(50, market.second->totalQty)
                .I32(54, market.second->lastPrice);
    } else if (!all.empty()) {
        // Without a market source the line shows the newest stored trade and the sum of all
        // quantities; with no trades it stays zero.
        w.U32(42, all.back().qty).U32(46, all.back().time).U32(50, total).I32(54, all.back().price);
    }
    w.U32(58, qty[0]).F64(62, value[0]).U32(70, qty[1]).F64(74, value[1]).U32(82, count[0]).U32(86, count[1]);
    w.I16(90, int16_t(n));
    for (size_t i = 0; i < n; ++i) {
        const Trade& t = all[first + i];
        const size_t at = 92 + 44 * i;
        w.F64(at, t.orderNo);
        std::memcpy(m.data() + at + 8, t.recallRepay.data(), std::min<size_t>(t.recallRepay.size(), 2));
        w.I16(at + 10, t.side).I16(at + 12, t.proCli).U32(at + 14, t.tradeNo).U32(at + 18, t.qty);
        w.I32(at + 22, t.price).U32(at + 26, t.time).U32(at + 30, t.time).U32(at + 34, t.tradeNo);
    }
    return {m};
}

std::vector<Bytes> InquiryService::OnMarketRequest(const ReceivedRequest& request)
{
    if (request.message.size() < 46)
        return {};
    hostmsg::ByteReader r(request.message.data(), request.message.size());
    const uint32_t token = r.U32(38);
    const auto market = MarketOf(token);
    std::lock_guard lock(m_mutex);
    Bytes m = TestHost::MakeMessage(kTradeMarketReply, 60);
    hostmsg::ByteWriter w(m.data(), m.size());
    // The reply echoes the token and the two request bytes that follow it.
    w.U32(38, token).U16(42, r.U16(42));
    auto it = m_trades.find(token);
    if (market.first) {
        if (market.second)
            w.I32(44, market.second->lastPrice).U32(48, market.second->lastQty).U32(52, market.second->lastTime)
                .U32(56, market.second->totalQty);
    } else if (it != m_trades.end() && !it->second.empty()) {
        uint32_t total = 0;
        for (const auto& t : it->second)
            total += t.qty;
        const Trade& last = it->second.back();
        w.I32(44, last.price).U32(48, last.qty).U32(52, last.time).U32(56, total);
    }
    return {m};
}

} // namespace testhost
