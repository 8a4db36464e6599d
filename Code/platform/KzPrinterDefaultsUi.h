#pragma once
// Applies the application's default page set-up (platform/KzPrinterDefaults.h) to a paged device
// a print path has just opened: a QPrinter, or a PDF writer. What was never chosen is left as the
// device has it.
class QPagedPaintDevice;

namespace kz {

void ApplyPrinterDefaults(QPagedPaintDevice& device);

} // namespace kz
