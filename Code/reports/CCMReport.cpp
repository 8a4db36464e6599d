#include "reports/CCMReport.h"

int CCMReport::SecondStatisticsCode() const { return TC_REPORT_MARKET_STATISTICS_2; }

// Prices above this many hundredths print as "***".
int64_t CCMReport::PriceLimit() const { return 99999999LL; }
