/*
 * Reads one snapshot of the defaults, then sets A4 and the chosen orientation on the device. Any
 * other paper value, and kPrinterOrientation, leave the device's own setting as it is.
 */
#include "platform/KzPrinterDefaultsUi.h"

#include "platform/KzPrinterDefaults.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>

namespace kz {

void ApplyPrinterDefaults(QPagedPaintDevice& device)
{
    const PrinterDefaults d = PrinterDefaults::Current();
    if (d.paper == PrinterDefaults::kPaperA4)
        device.setPageSize(QPageSize(QPageSize::A4));
    if (d.orientation == PrinterDefaults::kLandscape)
        device.setPageOrientation(QPageLayout::Landscape);
    else if (d.orientation == PrinterDefaults::kPortrait)
        device.setPageOrientation(QPageLayout::Portrait);
}

} // namespace kz
