#pragma once
// The host's side of the outstanding orders inquiry of the lending market: it keeps open orders
// per contract token and answers request 1040 with one page (reply 1041) of up to four buy and
// four sell orders, positioned by the keys and the direction letter of the request.
#include "TestHost.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

class InquiryService
{
public:
    static constexpr int16_t kOutstandingOrders = 1040, kOutstandingOrdersReply = 1041;
    static constexpr int16_t kInvalidContract = 16279;

    struct Order
    {
        double orderNo = 0;
        int16_t side = 1; // 1 buy, 2 sell
        int16_t book = 1;
        int32_t price = 0; // hundredths, positive
        uint32_t qty = 0;
        uint32_t stamp = 0;
        uint32_t userId = 0;
        uint16_t proCli = 1;
        std::string account;
        std::string recallRepay;
    };

    InquiryService() = default;
    InquiryService(const InquiryService&) = delete;
    InquiryService& operator=(const InquiryService&) = delete;

    void Install(TestHost& host);
    void AddOrder(uint32_t token, const Order& order);
    // Sets the two row counts of the next reply to these values whatever its rows.
    void LieAboutCountsOnce(int16_t buy, int16_t sell);

    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

private:
    std::mutex m_mutex;
    std::map<uint32_t, std::vector<Order>> m_orders;
    bool m_lie = false;
    int16_t m_lieBuy = 0, m_lieSell = 0;
};

} // namespace testhost
