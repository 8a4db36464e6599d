#include "securities/CSecurityPrint.h"

#include "shell/WindowServices.h"

namespace {

bool g_bSecurityPrinting = false;

} // namespace

bool CSecurityPrint::IsPrinting() { return g_bSecurityPrinting; }

bool CSecurityPrint::Print(const Job& job)
{
    kz::Printing* printing = kz::Service<kz::Printing>();
    if (g_bSecurityPrinting || !printing)
        return false;
    g_bSecurityPrinting = true;
    // The print view's report: title, closing line, an empty heading line, then the body.
    QStringList lines{job.title, job.closing, QString()};
    lines += job.lines;
    const bool printed = printing->PrintLines(lines, true);
    g_bSecurityPrinting = false;
    return printed;
}
