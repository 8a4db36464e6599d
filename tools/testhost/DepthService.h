#pragma once
// The exchange's market depth: the market-by-price inquiry (1020 answered with 1021, in the
// layout of the asking market), the depth broadcasts 7200/18701, the best-price broadcasts
// 7208/18705, and the trading-status and security-open messages a market-by-price window
// follows. Messages are built in internal form (header in processor order, body big-endian).
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <tuple>
#include <vector>

namespace testhost {

struct DepthLevel
{
    int64_t quantity = 0;
    int32_t price = 0;   // hundredths; -1 at the open
    int16_t orders = 0;
    int16_t marker = 0;
};

struct DepthBook
{
    uint32_t token = 0;
    int16_t bookType = 1;
    int64_t tradedQty = 0;
    int32_t lastTradePrice = 0;
    char netChange = '+';
    int32_t percentChange = 0;
    int32_t avgTradePrice = 0;
    uint16_t auctionNo = 0;
    DepthLevel buy[5];
    DepthLevel sell[5];
    int16_t totalBuyFlag = 0, totalSellFlag = 0;
    double totalBuyQty = 0, totalSellQty = 0; // 64-bit integers in the capital market
    int32_t highPrice = 0, lowPrice = 0;
    int32_t lastTradeQty = 0;
    uint32_t lastTradeTime = 0;
    // Not in the reply to a request: only the broadcasts and best-price records carry them.
    int32_t closePrice = 0, openPrice = 0;
    // The auction book's line (the broadcasts and best-price records carry it beside the number).
    uint16_t auctionStatus = 0, initiatorSide = 0;
    int32_t initiatorPrice = 0, auctionPrice = 0;
    uint32_t initiatorQty = 0, auctionQty = 0;
};

class DepthService
{
public:
    static constexpr int16_t kRequest = 1020, kReply = 1021;
    static constexpr int16_t kNoFigures = 16012;

    static Bytes Reply(int market, const DepthBook& book, int16_t error = 0);
    // 7200 or 18701 (one layout per market).
    static Bytes Depth(int market, const DepthBook& book, int16_t code = 7200);
    // 7208 or 18705; `declared` replaces the record count when not -1.
    static Bytes BestPrices(int market, const std::vector<DepthBook>& books, int declared = -1, int16_t code = 7208);
    // 7305 (capital market; `shortLayout`: the older 254-byte form) or 18720 (lending market):
    // the security's status for every book.
    static Bytes TradingStatus(int market, uint32_t token, int16_t status, bool shortLayout = false);
    // 6013 or 18120: the security opened.
    static Bytes SecurityOpen(int market, uint32_t token);
    // Sends the messages as one datagram of the market's broadcast stream.
    static bool Broadcast(TestHost& host, uint16_t port, int market, const std::vector<Bytes>& messages);

    // A regular-lot book of the market's first demo security (token 1, or 150001).
    static DepthBook DemoBook(int market);

    void Install(TestHost& host);
    void SetBook(int market, const DepthBook& book);
    // The live market's books: once set, every request is answered from it alone (nullopt: the
    // market has no such book, and the request is refused).
    using Source = std::function<std::optional<DepthBook>(int market, uint32_t token, int16_t book, uint16_t auction)>;
    void SetSource(Source source);
    int Questions() const;
    // The answer to one request (what Install hands the host).
    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

private:

    mutable std::mutex m_mutex;
    std::map<std::tuple<int, uint32_t, int16_t>, DepthBook> m_books;
    Source m_source;
    int m_questions = 0;
};

} // namespace testhost
