#pragma once
// The trade record of the ticker broadcasts (18703 on the capital market, 7202 on the lending
// market): 18 bytes, every number most significant byte first.
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

#include <cstddef>
#include <cstdint>

struct TICKER_RECORD {
    static constexpr std::size_t kSize = 18;
    static constexpr std::size_t kToken = 0;      // u32
    static constexpr std::size_t kMarketType = 4; // i16: 1 normal, 2 odd lot, 3 retail debt, 4 auction
    static constexpr std::size_t kPrice = 6;      // i32, hundredths
    static constexpr std::size_t kQuantity = 10;  // i32
    static constexpr std::size_t kCountOffset = hostmsg::kOffBody;
    static constexpr std::size_t kFirstRecord = kCountOffset + 2;

    uint32_t token = 0;
    int16_t marketType = 0;
    int32_t price = 0;
    int32_t quantity = 0;

    // The record at `at` of a message of `length` bytes; false when it does not lie inside.
    static bool Read(const unsigned char* message, std::size_t length, std::size_t at, TICKER_RECORD* out);
    // The ticker flag bit of a market type (4, 2, 1, 8), 0 for any other type.
    static uint16_t MarketBit(int marketType);
    // "N", "O", "D", "A", a blank for any other type.
    static char MarketLetter(int marketType);
};
