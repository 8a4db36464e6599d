#pragma once
// What the files of the report engine share (private to the reports library): the captions of
// every page heading and which codes are the market statistics report.
#include "hostcomm/TransactionCodes.h"

namespace kz::reportwriting {

inline constexpr const char* kExchangeHeading = "VELDMARK EXCHANGE LIMITED";
inline constexpr const char* kPageCaption = "PAGE        :";
inline constexpr const char* kDateCaption = "REPORT DATE :";

inline bool IsStatistics(int code, int market)
{
    return code == TC_MARKET_STATISTICS_REPORT ||
           code == (market == 1 ? TC_REPORT_1833 : TC_REPORT_MARKET_STATISTICS_2);
}

} // namespace kz::reportwriting
