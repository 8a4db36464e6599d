#pragma once
// Where printed documents go. Raw documents are handed to the CUPS queue as they are through
// `lp -o raw` (no CUPS development files are needed, and the bytes reach the printer unchanged);
// drawn pages go through QPrinter to the same queue. The platform settings may name the queue
// (kPrinterName; empty: CUPS's default) and may send every document to files in a folder
// instead (kPrintToFolder). Tests install their own destinations.
#include "printing/PrintCanvas.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class CPrinterAccess {
public:
    using RawSink = std::function<bool(const QString& documentName, const QByteArray& bytes)>;
    using CanvasFactory = std::function<std::unique_ptr<PrintCanvas>(const QString& queue)>;

    // One raw document; false when it could not be spooled (no printer, lp failed).
    static bool SendRaw(const QString& documentName, const QByteArray& bytes);
    // A drawing surface on the printer (or the queue given); null when there is no printer.
    static std::unique_ptr<PrintCanvas> OpenCanvas(const QString& queue = QString());

    // Installed destinations replace the platform's (an empty function restores it).
    static void SetRawSink(RawSink sink);
    static void SetCanvasFactory(CanvasFactory factory);

    // The platform's own roads, for the spooler test.
    static bool SpoolWithLp(const QString& queue, const QString& documentName, const QByteArray& bytes);
    static QString ConfiguredQueue();
    static QString ConfiguredFolder();
};
