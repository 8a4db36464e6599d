#pragma once
// The host's side of market by order in the capital market: it keeps order books per security,
// book and auction, answers request 1010 with reply 1011 (the five best orders of each side and
// the day's figures) and builds the order-depth broadcast 7200 of the same book.
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace testhost {

class MarketByOrderService
{
public:
    static constexpr int16_t kRequest = 1010, kReply = 1011, kDepth = 7200;
    static constexpr int16_t kInvalidContract = 16279;
    static constexpr size_t kRequestSize = 46, kReplySize = 304, kDepthSize = 476;

    struct Order
    {
        int16_t side = 1; // 1 buy, 2 sell
        uint32_t traderId = 2;
        uint32_t qty = 0;
        int32_t price = 0;     // hundredths; -1 ATO, 0 ATA
        uint8_t flags = 0;     // 0x40 all or none, 0x80 minimum fill
        uint32_t minFill = 0;
    };
    struct Figures
    {
        int32_t lastPrice = 0, highPrice = 0, lowPrice = 0, avgPrice = 0, percentChange = 0;
        int64_t tradedQty = 0;
        char netChange = ' ';
        uint16_t auctionStatus = 0, initiatorSide = 0;
        uint32_t initiatorPrice = 0, initiatorQty = 0, auctionPrice = 0, auctionQty = 0;
        // The totals of each side; negative: the quantities of the orders given, added up.
        double totalBuyQty = -1, totalSellQty = -1;
    };

    MarketByOrderService() = default;
    MarketByOrderService(const MarketByOrderService&) = delete;
    MarketByOrderService& operator=(const MarketByOrderService&) = delete;

    void Install(TestHost& host);
    void AddOrder(uint32_t token, uint16_t book, uint16_t auction, const Order& order);
    void SetFigures(uint32_t token, uint16_t book, uint16_t auction, const Figures& figures);
    // Tokens first..last without a book of their own answer with a demo book of their token.
    void SetDemoTokens(uint32_t first, uint32_t last);
    // The live market's books: once set, every request is answered from it alone (false: the
    // market has no such book, and the request is refused).
    using Source = std::function<bool(uint32_t token, uint16_t book, uint16_t auction, std::vector<Order>& orders,
                                      Figures& figures)>;
    void SetSource(Source source);

    std::vector<Bytes> OnRequest(const ReceivedRequest& request);
    // The 1011 reply, or an error reply for a security without a book.
    static Bytes Refusal();
    Bytes Reply(uint32_t token, uint16_t book, uint16_t auction);
    // The 7200 broadcast of a book (empty for a security without one).
    Bytes DepthBroadcast(uint32_t token, uint16_t book, uint16_t auction, int16_t code = kDepth);

private:
    using Key = std::tuple<uint32_t, uint16_t, uint16_t>;
    struct Book
    {
        std::vector<Order> orders;
        Figures figures;
    };
    // The book of a key, made from the demo range when it has none; null without either.
    const Book* Find(const Key& key);
    static Book DemoBook(uint32_t token);

    std::mutex m_mutex;
    std::map<Key, Book> m_books;
    uint32_t m_demoFirst = 1, m_demoLast = 0;
    Source m_source;
};

} // namespace testhost
