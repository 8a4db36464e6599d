#include "OrderStatusService.h"

#include <cstring>
#include <string>

namespace testhost {

namespace {

void PutStatusBE(uint8_t* p, uint64_t v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = uint8_t(v);
        v >>= 8;
    }
}

double GetStatusBEDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | p[i];
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

Bytes OrderStatusService::Reply(const HostOrderStatus& o)
{
    Bytes m = TestHost::MakeMessage(kReply, int(118 + 30 * o.trades.size()));
    uint8_t* b = m.data();
    PutStatusBE(b + 40, uint16_t(o.book), 2);
    PutStatusBE(b + 42, o.token, 4);
    PutStatusBE(b + 46, uint32_t(o.price), 4);
    PutStatusBE(b + 62, o.traded, 4);
    b[66] = o.terms;
    uint64_t bits = 0;
    std::memcpy(&bits, &o.orderNo, sizeof bits);
    PutStatusBE(b + 68, bits, 8);
    PutStatusBE(b + 76, uint16_t(o.side), 2);
    std::memcpy(b + 78, o.account, 10);
    PutStatusBE(b + 92, o.qty, 4);
    PutStatusBE(b + 96, o.remaining, 4);
    PutStatusBE(b + 100, o.proCli, 2);
    std::memcpy(b + 102, o.participant, 12);
    PutStatusBE(b + 116, uint16_t(o.trades.size()), 2);
    for (std::size_t i = 0; i < o.trades.size(); ++i) {
        uint8_t* e = b + 118 + 30 * i;
        PutStatusBE(e, o.trades[i].tradeNo, 4);
        PutStatusBE(e + 4, o.trades[i].qty, 4);
        PutStatusBE(e + 8, uint32_t(o.trades[i].price), 4);
        PutStatusBE(e + 20, o.trades[i].time, 4);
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
    ++m_requests;
    m_lastMarket = request.market;
    if (!m_answering)
        return {};
    const Bytes& m = request.message;
    if (m.size() >= 56) {
        auto it = m_orders.find({request.market, GetStatusBEDouble(m.data() + 48)});
        if (it != m_orders.end())
            return {Reply(it->second)};
    }
    Bytes e = TestHost::MakeMessage(kReply, 178, kNotAvailable);
    std::memset(e.data() + 50, ' ', 128);
    const std::string text = "Order Status not available. Try later";
    std::memcpy(e.data() + 50, text.data(), text.size());
    return {e};
}

} // namespace testhost
