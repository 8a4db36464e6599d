#pragma once
// The host's side of the outstanding orders inquiry of the lending market: it keeps open orders
// per contract token and answers request 1040 with one page (reply 1041) of up to four buy and
// four sell orders, positioned by the keys and the direction letter of the request. It also keeps
// trades per contract token and answers request 1060 with a page of up to four trades in time
// order (reply 1061) and request 1140 with the contract's market data (reply 1141).
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

class InquiryService
{
public:
    static constexpr int16_t kOutstandingOrders = 1040, kOutstandingOrdersReply = 1041;
    static constexpr int16_t kInvalidContract = 16279;
    static constexpr int16_t kPreviousTrades = 1060, kPreviousTradesReply = 1061;
    static constexpr int16_t kTradeMarket = 1140, kTradeMarketReply = 1141;

    struct Trade
    {
        double orderNo = 0;
        int16_t side = 1; // 1 borrow, 2 lend
        int16_t proCli = 1;
        uint32_t tradeNo = 0;
        uint32_t qty = 0;
        int32_t price = 0; // hundredths
        uint32_t time = 0;
        std::string recallRepay;
    };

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

    // A contract's market figures as the market last showed them.
    struct Market
    {
        int32_t lastPrice = 0; // hundredths
        uint32_t lastQty = 0;
        uint32_t lastTime = 0;
        uint32_t totalQty = 0;
    };
    // Once set, the market figures of 1061 and 1141 come from it (nullopt: the market does not
    // list the contract); otherwise from the trades kept here.
    using MarketSource = std::function<std::optional<Market>(uint32_t token)>;

    InquiryService() = default;
    InquiryService(const InquiryService&) = delete;
    InquiryService& operator=(const InquiryService&) = delete;

    void Install(TestHost& host);
    void AddOrder(uint32_t token, const Order& order);
    // Replaces the token's open orders (an empty list answers an empty page, not an error).
    void SetOrders(uint32_t token, std::vector<Order> orders);
    void AddTrade(uint32_t token, const Trade& trade);
    // Sets the two row counts of the next reply to these values whatever its rows.
    void LieAboutCountsOnce(int16_t buy, int16_t sell);
    void SetMarketSource(MarketSource source);

    std::vector<Bytes> OnRequest(const ReceivedRequest& request);
    std::vector<Bytes> OnTradesRequest(const ReceivedRequest& request);
    std::vector<Bytes> OnMarketRequest(const ReceivedRequest& request);

private:
    // Whether a market source is set, and its answer.
    std::pair<bool, std::optional<Market>> MarketOf(uint32_t token);

    std::mutex m_mutex;
    std::map<uint32_t, std::vector<Order>> m_orders;
    std::map<uint32_t, std::vector<Trade>> m_trades;
    MarketSource m_market;
    bool m_lie = false;
    int16_t m_lieBuy = 0, m_lieSell = 0;
};

} // namespace testhost
