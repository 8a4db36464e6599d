#include "app/TerminalServices.h"

#include "logon/CLogon.h"
#include "platform/KzServices.h"
#include "printing/COTPrintHelper.h"
#include "reports/CReportWnd.h"
#include "reports/ReportPrinter.h"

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

// The page print of the broadcast reports draws through the printing subsystem's printer helper.
class PrintHelperReportPrinter final : public ReportPrinter {
public:
    bool OpenDevice(Geometry* g) override
    {
        if (!m_Helper.CreatePrinterDC())
            return false;
        *g = {m_Helper.m_nCharWidth, m_Helper.m_nLineHeight, m_Helper.m_nLinesPerPage, m_Helper.GetDeviceCaps().logPixelsX};
        return true;
    }
    bool StartDoc(const QString& title) override { return m_Helper.StartDoc(title) != 0; }
    bool StartPage() override { return m_Helper.StartPage() != 0; }
    bool EndPage() override { return m_Helper.EndPage() != 0; }
    bool EndDoc() override { return m_Helper.EndDoc() != 0; }
    void DrawText(int x, int y, const QString& text, int fontHeight) override
    {
        m_Helper.TextOutWithFont(x, y, text, PrintFontSpec{400, fontHeight, 0});
    }

private:
    COTPrintHelper m_Helper;
};

class RepServiceGroup final : public ServiceGroup {
    Provided<ReportRequests, ReportWindowRequests> m_Requests;
    Provided<ReportPrinter, PrintHelperReportPrinter> m_Printer;
};

} // namespace

std::unique_ptr<ServiceGroup> MakeRepServices() { return std::make_unique<RepServiceGroup>(); }

} // namespace kz::app
