#pragma once
// A window's report goes to the print view through here, so that every window can print without
// linking the printing library: printing installs the printer at start-up. The report is the
// view's list of lines: with `headerLines` its first three are the title, the end text and the
// column heading line, then the body.
#include <QStringList>
#include <functional>

namespace reportprint {

using Printer = std::function<bool(const QStringList& lines, bool headerLines)>;
using BusyProbe = std::function<bool()>;

void Install(Printer printer, BusyProbe busy);
// A printer is installed and not printing now.
bool Available();
// False when there is no printer, it is busy, or no job ran (cancelled, no printer).
bool Print(const QStringList& lines, bool headerLines = true);

} // namespace reportprint
