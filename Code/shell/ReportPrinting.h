#pragma once
// A window's report goes to the print view through here, so that every window can print without
// linking the printing library: the lines go to the program's printing service (kz::Printing,
// shell/WindowServices.h). The report is the view's list of lines: with `headerLines` its first
// three are the title, the end text and the column heading line, then the body. Both set the
// application's printer defaults to landscape A4 first (CKOVAPLUSApp::SetPrinterLandscape).
#include <QStringList>

namespace reportprint {

// A printer service is there and not printing now.
bool Available();
// False when there is no printer, it is busy, or no job ran (cancelled, no printer).
bool Print(const QStringList& lines, bool headerLines = true);
// Shows the report in the print preview, from which the user may print it; false when there is
// no printer service, it is busy, or no preview could be shown.
bool Preview(const QStringList& lines, bool headerLines = true);

} // namespace reportprint
