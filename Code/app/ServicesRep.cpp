#include "app/TerminalServices.h"

#include "logon/RepReportRequests.h"
#include "platform/KzServices.h"
#include "reports/CReportWnd.h"

namespace kz::app {
namespace {

// The logon window's report request goes to the hidden report window, which sends it and
// receives the day's reports.
class ReportWindowRequests final : public ReportRequests {
public:
    bool RequestReports(int market, const QString& userId, const QString& memberId, const QString& password) override
    {
        return CReportWnd::PostReportRequest(market, userId, memberId, password);
    }
};

class RepServiceGroup final : public ServiceGroup {
    ReportWindowRequests m_Requests;
    Installed<ReportRequests> m_RequestsIn{&m_Requests};
};

} // namespace

std::unique_ptr<ServiceGroup> MakeRepServices() { return std::make_unique<RepServiceGroup>(); }

} // namespace kz::app
