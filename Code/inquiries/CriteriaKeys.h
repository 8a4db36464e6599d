#pragma once
// The database keys the inquiry models build from the contract the criteria name.
#include "inquiries/InquiryCriteria.h"
#include "localdb/ldb_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A criteria text (or none) into a fixed field of `size` bytes: at most size - 1 characters, the
// rest zero.
inline void CopyCriteriaText(char* dst, std::size_t size, const char* src)
{
    std::memset(dst, 0, size);
    if (src)
        std::strncpy(dst, src, size - 1);
}

// The security key of the contract the criteria name: its instrument, symbol and series, the
// settlement date as `expiry`, no strike price (-1) and the option type `optionType`.
inline ldb_security_key SecurityKeyOf(const INQUIRY_CRITERIA& c, int32_t expiry, const char* optionType)
{
    ldb_security_key key{};
    CopyCriteriaText(key.instrument_name, sizeof key.instrument_name, c.instrument);
    CopyCriteriaText(key.symbol, sizeof key.symbol, c.symbol);
    CopyCriteriaText(key.series, sizeof key.series, c.series);
    key.expiry_date = expiry;
    key.strike_price = -1;
    CopyCriteriaText(key.option_type, sizeof key.option_type, optionType);
    return key;
}
