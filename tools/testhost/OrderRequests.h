#pragma once
// The lending market's order requests and order/trade inquiries as the host reads them: each
// decoder takes the bytes in the internal form (header in processor order, numeric body fields
// big-endian, the order flags word in processor order) and either fills a plain description or
// says what is wrong with the message. Used by tests to check what the terminal sends.
#include <cstddef>
#include <cstdint>
#include <string>

namespace testhost::orders {

constexpr std::size_t kOrderMsgSize = 212;

struct OrderRequest {
    int16_t code = 0;
    std::string alpha;            // the two characters at 6
    char participantType = 0;
    uint16_t competitorMinutes = 0, solicitorMinutes = 0;
    char changedBy = 0;           // 'M', 'B', 'T' or 0
    std::string symbol, series;   // blanks removed
    uint16_t auctionNumber = 0;
    std::string counterParty;
    char suspension = 0;
    double orderNumber = 0;
    std::string account;          // blanks removed; "\0" bytes kept out
    bool accountZero = false;     // all ten bytes zero
    uint16_t bookType = 0, buySell = 0;
    int32_t disclosed = 0, disclosedRemaining = 0, totalRemaining = 0, volume = 0, traded = 0;
    int32_t price = 0, triggerPrice = 0;
    uint32_t expiry = 0, entryTime = 0, lastModified = 0;
    int32_t minFill = 0;
    uint16_t flags = 0;
    int16_t branch = 0;
    uint32_t userId = 0;
    std::string brokerId;
    std::string remarks;          // blanks and zeros removed
    uint32_t hostRef5 = 0;        // as the bytes lie
    std::string participant;
    uint16_t proCli = 0, settlement = 0;
    double hostRef4 = 0;          // as the bytes lie
    std::string recallMark;       // "RC", "RP" or "  "
};

// Entry (2000 ... 2080), modification (2040), cancellation (2070) and quick cancellation (2060).
// False with the reason in `problem` when the message breaks the host's rules, and in `error`
// (when given) the host's error code whose text names what is wrong.
bool DecodeOrderRequest(const uint8_t* data, std::size_t size, OrderRequest& out, std::string& problem,
                        int16_t* error = nullptr);

// The host's error codes of a refused order request.
namespace refusal {
constexpr int16_t kProgramError = 16056;          // "Program Error.": the message itself is wrong
constexpr int16_t kFunctionNotAvailable = 16052;  // "Function Not Available"
constexpr int16_t kNoSuchOrder = 16273;           // "not found." after the key's name
constexpr int16_t kNoValidity = 16465;            // "GTC / GTD Orders are not allowed"
constexpr int16_t kSuspensionMark = 16459;        // "Invalid Security Suspended Indicator"
constexpr int16_t kDisclosed = 16460;             // "Invalid Disclosed Quantity"
constexpr int16_t kRemaining = 16461;             // "Invalid Total Volume Remaining"
constexpr int16_t kVolume = 16462;                // "Invalid Volume"
} // namespace refusal

struct Inquiry {
    int16_t code = 0;
    std::string alpha;
    uint16_t userType = 0, branch = 0;
    std::string brokerId;
    double orderNumber = 0;       // 1710, 1720
    uint32_t tradeNumber = 0;     // 1700
    uint16_t auctionNumber = 0, side = 0; // 1740; side also 1730
    // 1730
    std::string symbol, series, recallMark, account;
    uint32_t expiry = 0, userId = 0;
    uint16_t book = 0, proCli = 0;
};

// 1700, 1710, 1720, 1730 and 1740: false with the reason when the length or a field is wrong.
bool DecodeInquiry(const uint8_t* data, std::size_t size, Inquiry& out, std::string& problem);

} // namespace testhost::orders
