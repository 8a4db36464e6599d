/*
 * Answers order status inquiries for tests: Install sends the host's 1030 requests to OnRequest,
 * which counts each one, keeps its market and, while answering is on, looks the order up by market
 * and order number among what SetOrder stored. A known order gets Reply's 1031; any other request
 * gets the not-available error. One mutex guards the orders, the counters and the answering
 * switch, so tests can set orders and read counts while the host answers.
 */
#include "OrderStatusService.h"

#include "core/HostBytes.h"

#include <bit>
#include <cstring>
#include <string>

namespace testhost {

Bytes OrderStatusService::Reply(const HostOrderStatus& o)
{
    // The body is 118 bytes plus 30 per trade: two trades give 118 + 60 = 178 bytes, with entries
    // at 118 and 148.
    Bytes m = TestHost::MakeMessage(kReply, int(118 + 30 * o.trades.size()));
    uint8_t* b = m.data();
    hostmsg::StoreBE<uint16_t>(b + 40, uint16_t(uint16_t(o.book)));
    hostmsg::StoreBE<uint32_t>(b + 42, uint32_t(o.token));
    hostmsg::StoreBE<uint32_t>(b + 46, uint32_t(uint32_t(o.price)));
    hostmsg::StoreBE<uint32_t>(b + 62, uint32_t(o.traded));
    b[66] = o.terms;
    uint64_t bits = 0;
    // The order number's bit pattern is stored big-endian, the same form OnRequest reads back at
    // 48 with a bit cast, so a reply's number matches the key exactly.
    std::memcpy(&bits, &o.orderNo, sizeof bits);
    hostmsg::StoreBE<uint64_t>(b + 68, uint64_t(bits));
    hostmsg::StoreBE<uint16_t>(b + 76, uint16_t(uint16_t(o.side)));
    std::memcpy(b + 78, o.account, 10);
    hostmsg::StoreBE<uint32_t>(b + 92, uint32_t(o.qty));
    hostmsg::StoreBE<uint32_t>(b + 96, uint32_t(o.remaining));
    hostmsg::StoreBE<uint16_t>(b + 100, uint16_t(o.proCli));
    std::memcpy(b + 102, o.participant, 12);
    hostmsg::StoreBE<uint16_t>(b + 116, uint16_t(uint16_t(o.trades.size())));
    for (std::size_t i = 0; i < o.trades.size(); ++i) {
        uint8_t* e = b + 118 + 30 * i;
        hostmsg::StoreBE<uint32_t>(e, uint32_t(o.trades[i].tradeNo));
        hostmsg::StoreBE<uint32_t>(e + 4, uint32_t(o.trades[i].qty));
        hostmsg::StoreBE<uint32_t>(e + 8, uint32_t(uint32_t(o.trades[i].price)));
        hostmsg::StoreBE<uint32_t>(e + 20, uint32_t(o.trades[i].time));
    }
    return m;
}

void OrderStatusService::Install(TestHost& host)
{
    host.SetHandler(kRequest, [this](const ReceivedRequest& r) { return OnRequest(r); });
}

void OrderStatusService::SetOrder(int market, const HostOrderStatus& order)
{
    std::lock_guard lock(m_mutex);
    m_orders[{market, order.orderNo}] = order;
}

void OrderStatusService::SetAnswering(bool answering)
{
    std::lock_guard lock(m_mutex);
    m_answering = answering;
}

int OrderStatusService::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int OrderStatusService::LastMarket() const
{
    std::lock_guard lock(m_mutex);
    return m_lastMarket;
}

std::vector<Bytes> OrderStatusService::OnRequest(const ReceivedRequest& request)
{
    std::lock_guard lock(m_mutex);
    // Every request is counted and its market kept, even when answering is off or the order is
    // unknown.
    ++m_requests;
    m_lastMarket = request.market;
    if (!m_answering)
        return {};
    const Bytes& m = request.message;
    if (m.size() >= 56) {
        // The lookup needs both the asking market and exact double equality on the bit-cast
        // number, so the same number set for another market is not found.
        auto it = m_orders.find({request.market, std::bit_cast<double>(hostmsg::LoadBE<uint64_t>(m.data() + 48))});
        if (it != m_orders.end())
            return {Reply(it->second)};
    }
    // The error text: 128 bytes at 50 on the capital market's side, at 52 on the lending market's.
    const std::size_t at = request.market == 1 ? kErrorTextAtZORA : kErrorTextAtCM;
    Bytes e = TestHost::MakeMessage(kReply, int(at + 128), kNotAvailable);
    std::memset(e.data() + at, ' ', 128);
    const std::string text = "Order Status not available. Try later";
    std::memcpy(e.data() + at, text.data(), text.size());
    return {e};
}

} // namespace testhost
