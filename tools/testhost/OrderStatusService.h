#pragma once
// The exchange's order status inquiry: a request 1030 for an order number is answered with 1031
// (the order's terms and its trades, numbers big-endian) in the market it was asked in; an order
// the market does not know gets the host's "not available" error, its text at 50 in the capital
// market and at 52 in the lending market.
#include "TestHost.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace testhost {

struct HostOrderTrade
{
    uint32_t tradeNo = 0;
    uint32_t qty = 0;
    int32_t price = 0;
    uint32_t time = 0; // host seconds
};

struct HostOrderStatus
{
    double orderNo = 0;
    int16_t book = 1;
    uint32_t token = 0;
    int32_t price = 0;
    uint32_t traded = 0;
    uint8_t terms = 0x10; // DAY
    int16_t side = 2;
    char account[10] = {};
    uint32_t qty = 0;
    uint32_t remaining = 0;
    uint16_t proCli = 1;
    char participant[12] = {};
    std::vector<HostOrderTrade> trades;
};

class OrderStatusService
{
public:
    static constexpr int16_t kRequest = 1030, kReply = 1031;
    static constexpr int16_t kNotAvailable = 16012;
    static constexpr std::size_t kErrorTextAtCM = 50, kErrorTextAtZORA = 52;

    static Bytes Reply(const HostOrderStatus& order);

    void Install(TestHost& host);
    void SetOrder(int market, const HostOrderStatus& order);
    // When false the requests are taken but never answered.
    void SetAnswering(bool answering);
    int Requests() const;
    int LastMarket() const;
    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

private:

    mutable std::mutex m_mutex;
    std::map<std::pair<int, double>, HostOrderStatus> m_orders;
    bool m_answering = true;
    int m_requests = 0;
    int m_lastMarket = -1;
};

} // namespace testhost
