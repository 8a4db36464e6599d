#pragma once
// One confirmation slip, whatever it was made from: every converter fills one and every slip
// format prints one. Texts are cut to their slip width when copied.
#include "platform/KzTypes.h"

#include <string>

struct OT_SLIP_RECORD {
    i16 transactionCode = 0;
    std::string symbol;        // 10
    std::string series;        // 2
    u32 securityDate = 0;      // host time
    double orderNumber = 0;
    u32 tradeNumber = 0;
    i32 disclosedQty = 0;
    i32 quantity = 0;
    i32 price = 0;             // hundredths
    i32 triggerPrice = 0;      // hundredths
    i32 goodTill = 0;          // above 999 a host time, else days
    i32 mfQty = 0;
    i16 buySell = 0;           // 1 borrow side, other lend side
    std::string account;       // 10
    i16 bookType = 0;          // 1..7
    u32 orderTime = 0;
    u32 tradeTime = 0;
    std::string remarks;       // 25
    std::string settlor;       // 12
    u16 orderTerms = 0;        // bits: 0 MF, 1 AON, 2 IOC, 3 other validity, 4 DAY, 5 stop loss, 6 market, 7 at the opening
    u16 auctionNumber = 0;
    char participantType = 0;
    u16 settlementPeriod = 0;
    std::string counterPartyId;  // 5
    std::string tradingMemberId; // 5
    i16 proCli = 0;            // 1 CLI, 2 PRO
    std::string recallRepay;   // "RC", "RP" or empty
};

namespace slipterms {
inline constexpr u16 kMF = 1u << 0;
inline constexpr u16 kAON = 1u << 1;
inline constexpr u16 kIOC = 1u << 2;
inline constexpr u16 kOtherValidity = 1u << 3;
inline constexpr u16 kDay = 1u << 4;
inline constexpr u16 kStopLoss = 1u << 5;
inline constexpr u16 kMarket = 1u << 6;
inline constexpr u16 kAtOpening = 1u << 7;
} // namespace slipterms
