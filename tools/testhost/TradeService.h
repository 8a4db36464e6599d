#pragma once
// The host's side of the lending market's trade window: it keeps trades by number, answers the
// trade details inquiry 1700 with reply 1701 and acknowledges a trade cancellation (5440, ack
// 5441) or modification (5445, ack 5446) with the trade's own message.
#include "TestHost.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace testhost {

class TradeService
{
public:
    static constexpr int16_t kDetails = 1700, kDetailsReply = 1701;
    static constexpr int16_t kCancel = 5440, kCancelAck = 5441;
    static constexpr int16_t kModify = 5445, kModifyAck = 5446;
    static constexpr int16_t kNoSuchTrade = 16600;
    static constexpr int kTradeLength = 112;

    struct Trade
    {
        uint32_t number = 0;
        std::string symbol;
        std::string series;
        uint32_t expiry = 0;  // host seconds
        uint32_t qty = 0;
        uint32_t price = 0;   // hundredths
        uint16_t marketType = 1;
        std::string borrowParticipant, lendParticipant;
        std::string borrowBroker, lendBroker;
        uint32_t userId = 0;
        uint16_t side = 0; // the member's side of it: 1 borrow, 2 lend, 3 both
    };

    TradeService() = default;
    TradeService(const TradeService&) = delete;
    TradeService& operator=(const TradeService&) = delete;

    void Install(TestHost& host);
    void AddTrade(const Trade& trade);
    // A trade the demo exchange knows: number 1, 100 IDZO at 12.50 between BRK01 and BRK02.
    static Trade DemoTrade();

    std::vector<Bytes> OnDetails(const ReceivedRequest& request);
    std::vector<Bytes> OnTradeRequest(const ReceivedRequest& request);

private:
    std::mutex m_mutex;
    std::map<uint32_t, Trade> m_trades;
};

} // namespace testhost
