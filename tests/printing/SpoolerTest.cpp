// One slip through the real CUPS spooler, when this machine has CUPS and a PDF queue.
#include "printing/COTPrintHandler.h"
#include "printing/CPrinterAccess.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kzt_spooler_test {

namespace {

// The first queue whose name says PDF (the CUPS PDF printer's is "PDF"), or empty.
QString PdfQueue()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p")});
    if (!lpstat.waitForFinished(10000))
        return {};
    const QRegularExpression line(QStringLiteral("^printer (\\S+)"), QRegularExpression::MultilineOption);
    auto it = line.globalMatch(QString::fromLocal8Bit(lpstat.readAllStandardOutput()));
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (name.contains(QLatin1String("PDF"), Qt::CaseInsensitive))
            return name;
    }
    return {};
}

} // namespace

TEST(Spooler, OneLineSlipGoesThroughThePdfQueue)
{
    if (QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty())
        GTEST_SKIP() << "CUPS is not installed here (no lpstat or lp)";
    const QString queue = PdfQueue();
    if (queue.isEmpty())
        GTEST_SKIP() << "no PDF queue is configured in CUPS";
    OT_SLIP_RECORD slip;
    slip.transactionCode = 2073;
    slip.symbol = "ABC";
    slip.series = "EQ";
    slip.buySell = 1;
    slip.quantity = 500;
    slip.price = 1250;
    const auto lines = COTPrintHandler::OrderSlipLines(slip);
    QByteArray bytes;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        bytes.append(lines[i].c_str());
    EXPECT_TRUE(CPrinterAccess::SpoolWithLp(queue, QString::fromStdString(lines[0]), bytes));
}

} // namespace kzt_spooler_test
