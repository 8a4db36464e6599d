/*
 * Sends raw bytes, or opens a drawing canvas, on whichever printer target applies, checked in
 * order. An installed kz::PrinterDevice service comes first, then a folder from the platform
 * settings, then a CUPS queue: raw bytes go through lp, canvases through QPrinter. Folder file
 * names combine the exchange-time stamp, a process-wide counter and a cleaned document name, so
 * documents written in the same second stay distinct.
 */
#include "printing/CPrinterAccess.h"
#include "core/UtilTime.h"

#include "printing/QPainterCanvas.h"
#include "platform/KzAppLog.h"
#include "platform/KzPrinterDefaultsUi.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <atomic>

namespace {

// Numbers the files this process writes; the increment is atomic, so concurrent jobs get distinct
// numbers.
std::atomic<int> g_FileCounter{0};

QString PlatformValue(const char* name)
{
    return kz::Settings::readValue(QString::fromLatin1(kz::reg::kPlatformKey), QString::fromLatin1(name)).trimmed();
}

// A document name as a spooler title or a file name: no control characters, no separators.
QString CleanName(const QString& name)
{
    QString out;
    // Example: "Order\tSlip/2" becomes "Order Slip 2" after simplified(). An empty result falls
    // back to the fixed name, and the name is cut to 80 characters.
    for (const QChar c : name)
        out += (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\')) ? QLatin1Char(' ') : c;
    out = out.simplified();
    return out.isEmpty() ? QStringLiteral("KOVAZORA") : out.left(80);
}

QString NextFileName(const QString& folder, const QString& name, const char* suffix)
{
    const QString stamp = QString::fromStdString(UtilTime::ExchangeNowText("%Y%m%d-%H%M%S"));
    // Example: stamp S, counter 7 and name "Trade Slip" give "S-00007-Trade_Slip.prn" in the
    // folder.
    return QDir(folder).filePath(QStringLiteral("%1-%2-%3%4")
                                     .arg(stamp)
                                     .arg(++g_FileCounter, 5, 10, QLatin1Char('0'))
                                     .arg(CleanName(name).replace(QLatin1Char(' '), QLatin1Char('_')).left(40))
                                     .arg(QLatin1String(suffix)));
}

} // namespace

QString CPrinterAccess::ConfiguredQueue() { return PlatformValue(kz::reg::kPrinterName); }
QString CPrinterAccess::ConfiguredFolder() { return PlatformValue(kz::reg::kPrintToFolder); }

bool CPrinterAccess::SpoolWithLp(const QString& queue, const QString& documentName, const QByteArray& bytes)
{
    // -s keeps lp quiet and -o raw passes the bytes without filtering; with no queue given, lp
    // uses its default destination.
    QStringList args{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("raw"), QStringLiteral("-t"),
                     CleanName(documentName)};
    if (!queue.isEmpty())
        args << QStringLiteral("-d") << queue;
    QProcess lp;
    lp.start(QStringLiteral("lp"), args);
    if (!lp.waitForStarted(10000)) {
        kz::WriteAppLog(QStringLiteral("Printing: lp could not be started"));
        return false;
    }
    // The document goes in on standard input; closing the write channel ends it, without which lp
    // would keep waiting for input.
    lp.write(bytes);
    lp.closeWriteChannel();
    // A spooler that does not answer must not hold the print thread for ever.
    if (!lp.waitForFinished(60000)) {
        // After the kill, a short wait collects the process before false is returned.
        lp.kill();
        lp.waitForFinished(2000);
        kz::WriteAppLog(QStringLiteral("Printing: lp did not finish"));
        return false;
    }
    // A crash or a non-zero exit both count as failure, logged with lp's error output.
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        kz::WriteAppLog(QStringLiteral("Printing: lp failed: %1")
                            .arg(QString::fromLocal8Bit(lp.readAllStandardError()).trimmed()));
        return false;
    }
    return true;
}

bool CPrinterAccess::SendRaw(const QString& documentName, const QByteArray& bytes)
{
    // An installed device takes every raw document, ahead of the folder and queue settings.
    if (kz::PrinterDevice* device = kz::Service<kz::PrinterDevice>())
        return device->SendRaw(documentName, bytes);
    const QString folder = ConfiguredFolder();
    if (!folder.isEmpty()) {
        QFile file(NextFileName(folder, documentName, ".prn"));
        // Folder output succeeds only if the whole buffer was written and flushed; the file closes
        // when it goes out of scope.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }
    return SpoolWithLp(ConfiguredQueue(), documentName, bytes);
}

std::unique_ptr<PrintCanvas> CPrinterAccess::OpenCanvas(const QString& queue)
{
    if (kz::PrinterDevice* device = kz::Service<kz::PrinterDevice>())
        return device->OpenCanvas(queue);
    const QString folder = ConfiguredFolder();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!folder.isEmpty()) {
        // In folder mode every canvas becomes a numbered PDF file instead of a printer job.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(NextFileName(folder, QStringLiteral("page"), ".pdf"));
    } else {
        const QString name = queue.isEmpty() ? ConfiguredQueue() : queue;
        // A queue passed in wins over the configured one; with neither, the system default printer
        // is used, and when no printer is found the result is null.
        const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
        if (info.isNull())
            return nullptr;
        printer->setPrinterName(info.printerName());
    }
    if (!printer->isValid())
        return nullptr;
    // After the device is chosen: a new output format or printer starts from its own set-up.
    kz::ApplyPrinterDefaults(*printer);
    QPrinter* raw = printer.get();
    return std::make_unique<QPainterCanvas>(std::move(printer), raw);
}
