#pragma once
// Where printed documents go. Raw documents are handed to the CUPS queue as they are through
// `lp -o raw` (no CUPS development files are needed, and the bytes reach the printer unchanged);
// drawn pages go through QPrinter to the same queue. The platform settings may name the queue
// (kPrinterName; empty: CUPS's default) and may send every document to files in a folder
// instead (kPrintToFolder). Where a printer device service is installed (kz::PrinterDevice, a
// test's recording printer), every document goes there instead.
#include "printing/PrintCanvas.h"
#include "platform/KzServices.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kz {

// The printer as the program reaches it: raw documents and drawing surfaces.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // One raw document; false when it could not be spooled.
    virtual bool SendRaw(const QString& documentName, const QByteArray& bytes) = 0;
    // A drawing surface on the printer (or the queue given); null when there is no printer.
    virtual std::unique_ptr<PrintCanvas> OpenCanvas(const QString& queue) = 0;
};

} // namespace kz

class CPrinterAccess {
public:
    // One raw document; false when it could not be spooled (no printer, lp failed).
    static bool SendRaw(const QString& documentName, const QByteArray& bytes);
    // A drawing surface on the printer (or the queue given); null when there is no printer.
    static std::unique_ptr<PrintCanvas> OpenCanvas(const QString& queue = QString());

    // The platform's own roads, for the spooler test.
    static bool SpoolWithLp(const QString& queue, const QString& documentName, const QByteArray& bytes);
    static QString ConfiguredQueue();
    static QString ConfiguredFolder();
};
