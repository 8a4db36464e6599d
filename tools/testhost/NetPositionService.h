#pragma once
// The host's side of the net position's price questions: a market inquiry (1000) for a token
// and book type is answered with the last traded price of that token in the whole market
// inquiry reply 1001 of the asking market (MarketInquiryService::Reply), or with an error reply
// when the host knows no price for it. Where the market inquiry owns code 1000, Answer is its
// fallback for the tokens it has no figures of.
#include "TestHost.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace testhost {

class NetPositionService
{
public:
    static constexpr int16_t kInquiry = 1000, kInquiryReply = 1001;
    static constexpr int16_t kNoPrice = 16012;

    void Install(TestHost& host);
    void SetPrice(int market, int32_t token, int32_t pricePaise);
    // Answers tokens without a price of their own with this one (negative: an error reply).
    void SetDefaultPrice(int32_t pricePaise);
    int Questions() const;
    std::vector<Bytes> Answer(const ReceivedRequest& request);

private:

    mutable std::mutex m_mutex;
    std::map<std::pair<int, int32_t>, int32_t> m_prices;
    int32_t m_defaultPrice = -1;
    int m_questions = 0;
};

} // namespace testhost
