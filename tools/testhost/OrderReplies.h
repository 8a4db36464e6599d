#pragma once
// The lending market's answers about orders and trades, as the host sends them (internal form:
// header in processor order, numeric body fields big-endian, the order flags word in processor
// order). Order replies and notices carry the 212-byte order layout of the request they answer;
// trade confirmations and the exchange's trade notices the 152-byte trade layout; the answers to
// the member's own trade requests the 112-byte trade request layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testhost::orders {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t kTradeConfirmSize = 152;
constexpr std::size_t kTradeRequestSize = 112;

// What the host sets in an order reply on top of the order it answers.
struct OrderState {
    double orderNumber = 0;
    int32_t remaining = -1;       // total volume remaining; -1 keeps the request's volume
    uint32_t entryTime = 0, lastModified = 0;
    uint32_t expiry = 0;          // 0 keeps the request's
    uint32_t logTime = 10 * 3600 + 20 * 60 + 30;
    int16_t error = 0;
    char changedBy = 0;           // 'C' exchange; 0 keeps the byte
    char suspension = 0;          // 'Y' cancelled by suspension; 0 keeps the byte
    int16_t keyType = 0;          // reason key type (46)
    int32_t hostRef = 0;          // 172; 0 keeps the request's
    uint8_t streamDigit = 3;      // header byte 35
};

// An acknowledgment, confirmation, modification, cancellation, rejection or notice (any code of
// the order layout) built on the 212 bytes of the request it answers (internal form, as the
// decoder reads it). Empty when the request is not 212 bytes long.
Bytes OrderReply(int16_t code, const uint8_t* request, std::size_t size, const OrderState& state);

// A trade of the order in `order` (an order reply or request, 212 bytes).
struct TradeFill {
    int32_t tradeNumber = 0;
    int32_t quantity = 0;
    int32_t price = 0;            // hundredths
    int32_t remainingAfter = 0;   // the order's volume remaining after this trade
    uint32_t tradeTime = 0;
    int32_t newVolume = 0;        // 146: new volume of a modified trade
    char changedBy = 0;           // 53: 'C' by the exchange
    int16_t error = 0;
    uint32_t logTime = 10 * 3600 + 20 * 60 + 30;
    uint8_t streamDigit = 3;
};

// 2222 and the exchange's notices 2282, 2286, 2287 and 2288.
Bytes TradeMessage(int16_t code, const uint8_t* order, std::size_t size, const TradeFill& fill);

// The answers to the member's trade requests (5441, 5442, 5446, 5447, 5561, 5566) and the
// participant notices (5439, 5570).
struct TradeRequestAnswer {
    std::string symbol, series;
    uint32_t expiry = 0;
    int32_t tradeNumber = 0, quantity = 0, price = 0, newQuantity = 0;
    uint16_t marketType = 1;
    std::string firstParticipant, secondParticipant;
    uint16_t requestedBy = 1;     // 1 borrow side, 2 lend side, 3 both
    uint32_t logTime = 10 * 3600 + 20 * 60 + 30;
};
Bytes TradeRequestMessage(int16_t code, const TradeRequestAnswer& answer);

} // namespace testhost::orders
