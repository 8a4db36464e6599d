#pragma once
// The report engine of the lending market (market 1).
#include "reports/CReport.h"

class CZORAReport : public CReport
{
public:
    CZORAReport() : CReport(1) {}
    int SecondStatisticsCode() const override;
    int64_t PriceLimit() const override;
};
