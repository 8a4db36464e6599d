#pragma once
// The default printer as the page print of the broadcast reports draws on it: a device made
// with its geometry in device units, a document of pages, text lines drawn at a point in a
// fixed-pitch font of a given height. The terminal gives the printing subsystem's drawing road;
// without one installed nothing is printed.
#include <QString>

namespace kz {

class ReportPrinter {
public:
    struct Geometry
    {
        int leftMargin = 0;   // the widest character of the device's font
        int lineHeight = 0;   // that font's height and leading, less 7
        int linesPerPage = 0; // the printable height in that font's lines, plus 10
        int dotsPerInch = 0;  // horizontal
    };
    virtual ~ReportPrinter() = default;
    // Makes the device of the default printer (again); false without a printer.
    virtual bool OpenDevice(Geometry* geometry) = 0;
    // Each false when the printer refused or no device is made.
    virtual bool StartDoc(const QString& title) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    virtual void DrawText(int x, int y, const QString& text, int fontHeight) = 0;
};

} // namespace kz
