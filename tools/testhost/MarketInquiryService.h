#pragma once
// The exchange's market inquiry: a request 1000 for a security's token is answered with 1001 in
// the layout of the asking market (126 bytes in the capital market, 114 in the lending market,
// numbers big-endian). Tokens without figures of their own go to the fallback answer (the net
// position's price question shares the code), else get the host's "not available" error.
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <utility>

namespace testhost {

struct MarketQuote
{
    uint32_t token = 0;
    uint16_t marketType = 1;
    int16_t status = 2;
    int64_t tradedQty = 0;
    int32_t lastPrice = 0;
    char changeInd = '+';
    int16_t percent = 0;
    uint32_t lastQty = 0;
    uint32_t lastTime = 0; // host seconds
    int32_t close = 0, open = 0, high = 0, low = 0;
    int32_t yearHigh = 0, yearLow = 0; // lifetime high and low in the lending market
    uint32_t buyTrader = 0;
    int32_t buyPrice = 0;
    int64_t buyQty = 0;
    uint32_t sellTrader = 0;
    int32_t sellPrice = 0;
    int64_t sellQty = 0;
};

class MarketInquiryService
{
public:
    static constexpr int16_t kRequest = 1000, kReply = 1001;
    static constexpr int16_t kNotAvailable = 16012;

    static Bytes Reply(int market, const MarketQuote& quote);
    // The figures of each market's first demo security (token 1, or 150001).
    static MarketQuote DemoQuote(int market);

    void Install(TestHost& host);
    void SetQuote(int market, const MarketQuote& quote);
    void SetFallback(TestHost::Handler fallback);
    // Figures of the live market in the book of the request's market type (1 normal, 2 odd lot,
    // 3 retail debt), asked first (nullopt: the token is none of its securities).
    using Source = std::function<std::optional<MarketQuote>(int market, uint32_t token, uint16_t marketType)>;
    void SetSource(Source source);
    int Requests() const;
    // The token of the last request (as it arrived, -1 for an unknown security).
    uint32_t LastToken() const;

private:
    std::vector<Bytes> OnRequest(const ReceivedRequest& request);

    mutable std::mutex m_mutex;
    std::map<std::pair<int, uint32_t>, MarketQuote> m_quotes;
    TestHost::Handler m_fallback;
    Source m_source;
    int m_requests = 0;
    uint32_t m_lastToken = 0;
};

} // namespace testhost
