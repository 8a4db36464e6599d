#include "securities/CSecurityPrint.h"

#include <QPrinter>
#include <QTextDocument>

namespace {

CSecurityPrint::Sink& InstalledPrintSink()
{
    static CSecurityPrint::Sink sink;
    return sink;
}

bool g_bSecurityPrinting = false;

void PrintOnSystemPrinter(const CSecurityPrint::Job& job)
{
    QPrinter printer;
    printer.setPageOrientation(job.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QTextDocument doc;
    QStringList all{job.title};
    all += job.lines;
    all << QString() << job.closing;
    doc.setPlainText(all.join(QLatin1Char('\n')));
    doc.print(&printer);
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
        PrintOnSystemPrinter(job);
    g_bSecurityPrinting = false;
}
