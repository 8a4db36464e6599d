#include "reports/CZORAReport.h"

int CZORAReport::SecondStatisticsCode() const { return TC_REPORT_1833; }

// Prices above this many hundredths print as "***".
int64_t CZORAReport::PriceLimit() const { return 999999999LL; }
