/*
 * Passes a window's report lines to the program's printing service, to print or to preview. Each
 * call looks the service up again and refuses when the service is missing or reports itself
 * unavailable.
 */
#include "shell/ReportPrinting.h"

#include "shell/CKOVAPLUSApp.h"
#include "shell/WindowServices.h"

namespace reportprint {

bool Available()
{
    kz::Printing* printing = kz::Service<kz::Printing>();
    return printing && printing->Available();
}

bool Print(const QStringList& lines, bool headerLines)
{
    kz::Printing* printing = kz::Service<kz::Printing>();
    if (!printing || !printing->Available())
        return false;
    // Reports are wider than a portrait page: every window's report prints on landscape A4.
    CKOVAPLUSApp::SetPrinterLandscape();
    return printing->PrintLines(lines, headerLines);
}

bool Preview(const QStringList& lines, bool headerLines)
{
    kz::Printing* printing = kz::Service<kz::Printing>();
    if (!printing || !printing->Available())
        return false;
    // This is set only after the check, so a refused preview leaves the printer defaults
    // unchanged.
    CKOVAPLUSApp::SetPrinterLandscape();
    return printing->PreviewLines(lines, headerLines);
}

} // namespace reportprint
