#pragma once
// The report engine of the capital market (market 0).
#include "reports/CReport.h"

class CCMReport : public CReport
{
public:
    CCMReport() : CReport(0) {}
    int SecondStatisticsCode() const override;
    int64_t PriceLimit() const override;
};
