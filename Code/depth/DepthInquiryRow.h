#pragma once
// The criteria row a depth inquiry keeps: each text cut to its field and ended there, whatever
// the row it was given held past that.
#include "inquiries/CPrimaryInquiry.h"

#include <cstring>

inline INQUIRY_ROW KeptInquiryRow(const INQUIRY_ROW& row)
{
    INQUIRY_ROW kept{};
    const auto copy = [](auto& to, const auto& from) { std::memcpy(to, from, strnlen(from, sizeof to - 1)); };
    kept.token = row.token;
    copy(kept.marketType, row.marketType);
    copy(kept.instrument, row.instrument);
    copy(kept.symbol, row.symbol);
    copy(kept.series, row.series);
    copy(kept.settlementDate, row.settlementDate);
    copy(kept.strike, row.strike);
    copy(kept.optionType, row.optionType);
    copy(kept.reserved, row.reserved);
    copy(kept.bookType, row.bookType);
    copy(kept.auctionNo, row.auctionNo);
    copy(kept.interest, row.interest);
    copy(kept.dividend, row.dividend);
    return kept;
}
