#include "reports/ReportsInstall.h"

#include "reports/CReportWnd.h"

void InstallReports() { RegisterReportWindowView(); }
