#pragma once
// Asking the exchange for a user's reports of the day from the logon window ("&Report", Alt+R):
// the report window sends the request on the market's report channel and receives the reports.
#include <QString>

namespace kz {

class ReportRequests {
public:
    virtual ~ReportRequests() = default;
    // False when the request could not be handed to the report window.
    virtual bool RequestReports(int market, const QString& userId, const QString& memberId, const QString& password) = 0;
};

} // namespace kz
