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
    return {o.side == 1 ? -o.price : o.price, o.stamp, o.orderNo};
}
} // namespace

void InquiryService::Install(TestHost& host)
{
    host.SetHandler(kOutstandingOrders, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void InquiryService::AddOrder(uint32_t token, const Order& order)
{
    std::lock_guard lock(m_mutex);
    m_orders[token].push_back(order);
}

void InquiryService::LieAboutCountsOnce(int16_t buy, int16_t sell)
{
    std::lock_guard lock(m_mutex);
    m_lie = true;
    m_lieBuy = buy;
    m_lieSell = sell;
}

std::vector<Bytes> InquiryService::OnRequest(const ReceivedRequest& request)
{
    if (request.message.size() < kRequestSize)
        return {};
    hostmsg::ByteReader r(request.message.data(), request.message.size());
    const uint32_t token = r.U32(40);
    const int16_t book = r.I16(44);
    const char direction = static_cast<char>(request.message[108]);
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find(token);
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
        for (const auto& o : rows)
            totals[side - 1] += o.qty;
        // The key of the side's row the terminal showed last (or first).
        const size_t k = side == 1 ? 0 : 1;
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
            const size_t at = (side == 1 ? 54 : 214) + 40 * size_t(n);
            std::memcpy(m.data() + at, o.recallRepay.data(), std::min<size_t>(o.recallRepay.size(), 2));
            w.U32(at + 2, o.userId).I16(at + 6, o.book);
            std::memcpy(m.data() + at + 8, o.account.data(), std::min<size_t>(o.account.size(), 10));
            w.I32(at + 18, side == 1 ? -o.price : o.price).U16(at + 22, o.proCli).U32(at + 24, o.stamp);
            w.F64(at + 28, o.orderNo).U32(at + 36, o.qty);
        }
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

} // namespace testhost
