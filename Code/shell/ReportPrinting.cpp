#include "shell/ReportPrinting.h"

namespace reportprint {
namespace {
struct Installed {
    Printer printer;
    BusyProbe busy;
};
Installed& Store()
{
    static Installed installed;
    return installed;
}
} // namespace

void Install(Printer printer, BusyProbe busy) { Store() = {std::move(printer), std::move(busy)}; }

bool Available() { return Store().printer && !(Store().busy && Store().busy()); }

bool Print(const QStringList& lines, bool headerLines)
{
    if (!Available())
        return false;
    return Store().printer(lines, headerLines);
}

} // namespace reportprint
