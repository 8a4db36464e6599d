#include "securities/CSecurityPrint.h"
#include "shell/ReportPrinting.h"


namespace {

CSecurityPrint::Sink& InstalledPrintSink()
{
    static CSecurityPrint::Sink sink;
    return sink;
}

bool g_bSecurityPrinting = false;

// The print view's report: title, closing line, an empty heading line, then the body.
void PrintOnPrintView(const CSecurityPrint::Job& job)
{
    QStringList lines{job.title, job.closing, QString()};
    lines += job.lines;
    reportprint::Print(lines);
}

} // namespace

void CSecurityPrint::SetSink(Sink sink) { InstalledPrintSink() = std::move(sink); }

bool CSecurityPrint::IsPrinting() { return g_bSecurityPrinting; }

void CSecurityPrint::Print(const Job& job)
{
    if (g_bSecurityPrinting)
        return;
    g_bSecurityPrinting = true;
    if (InstalledPrintSink())
        InstalledPrintSink()(job);
    else
        PrintOnPrintView(job);
    g_bSecurityPrinting = false;
}
