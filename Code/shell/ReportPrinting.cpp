#include "shell/ReportPrinting.h"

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
    return printing && printing->Available() && printing->PrintLines(lines, headerLines);
}

bool Preview(const QStringList& lines, bool headerLines)
{
    kz::Printing* printing = kz::Service<kz::Printing>();
    return printing && printing->Available() && printing->PreviewLines(lines, headerLines);
}

} // namespace reportprint
