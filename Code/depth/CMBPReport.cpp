// The market-by-price report: what the window shows, printed, exported or copied.
#include "depth/CMBP.h"

#include "controls/CGridCtrl.h"
#include "platform/KzMessageBox.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QSaveFile>

#include <algorithm>

namespace {

// Every column alignment in both reports is built from fixed runs of these blanks.
QString Blanks(int n) { return QString(n, QLatin1Char(' ')); }

// The lines of a grid's visible part; all of it while the window is not on the screen (a
// hidden grid has no visible part to measure).
QStringList LinesOf(const CGridCtrl* grid, bool headings, const QString& separator)
{
    QStringList lines;
    auto* g = const_cast<CGridCtrl*>(grid);
    const int bound = g->isVisible() ? -2 : -1;
    // When the first read fails or yields no lines, the whole grid is read instead, so a grid
    // still contributes its text.
    if (!g->GetRangeText(&lines, bound, bound, bound, bound, headings ? 1 : 0, 1, separator) || lines.isEmpty())
        g->GetRangeText(&lines, -1, -1, -1, -1, headings ? 1 : 0, 1, separator);
    return lines;
}

template <typename F>
void Pair(const QStringList& a, const QStringList& b, F&& each)
{
    // Pairing stops at the shorter list, and the extra lines of the longer one are dropped: 3
    // title lines and 5 contract lines give 3 output lines.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        each(a[i], b[i]);
}

const QString kTitle = QStringLiteral("MARKET  BY  PRICE  REPORT");
const QString kEnd = QStringLiteral("End of MARKET  BY  PRICE  REPORT");

} // namespace

QStringList CMBP::PrintLines() const
{
    const QString two = Blanks(2);
    // The closing text is placed second, straight after the title, rather than at the end as in
    // ReportText.
    QStringList out{kTitle, kEnd};
    Pair(LinesOf(m_pTitleGrid, true, two), LinesOf(m_pContractGrid, true, two),
         [&](const QString& a, const QString& b) { out << Blanks(23) + a + b; });
    Pair(LinesOf(m_pPriceGrid, true, two), LinesOf(m_pChangeGrid, true, two),
         [&](const QString& a, const QString& b) { out << Blanks(14) + a + QStringLiteral("\t") + Blanks(6) + b; });
    Pair(LinesOf(m_pBuyGrid, true, two), LinesOf(m_pSellGrid, true, two), [&](const QString& a, const QString& b) {
        out << QString();
        out << Blanks(9) + a + QStringLiteral("\t|") + Blanks(3) + b;
    });
    out << QString();
    // The cost-of-carry heading appears only when the first buy-total cell holds text. Otherwise
    // 13 blanks, the length of "Cost of Carry", keep the later headings in their columns.
    const bool cost = !m_pBuyTotalGrid->GetCellText(0, 0).isEmpty();
    const QString coc = cost ? QStringLiteral("Cost of Carry") : Blanks(13);
    out << Blanks(12) + coc + Blanks(5) + QStringLiteral("Total Buy") + Blanks(17) + QStringLiteral("|") + Blanks(7) + Blanks(1) +
               QStringLiteral("Total Sell") + Blanks(2) + coc;
    // Buy totals are joined with three blanks and sell totals with two.
    Pair(LinesOf(m_pBuyTotalGrid, false, Blanks(3)), LinesOf(m_pSellTotalGrid, false, two),
         [&](const QString& a, const QString& b) {
             out << QString();
             out << Blanks(17) + a + QStringLiteral("\t\t") + Blanks(8) + QStringLiteral("|") + Blanks(5) + b;
         });
    return out;
}

QStringList CMBP::ReportText(const QString& cellSeparator, const QString& sideSeparator) const
{
    const QString two = Blanks(2);
    // Here the title is indented by 47 blanks, and the closing line is added at the end.
    QStringList out{Blanks(47) + kTitle};
    Pair(LinesOf(m_pTitleGrid, true, two), LinesOf(m_pContractGrid, true, two),
         [&](const QString& a, const QString& b) { out << Blanks(23) + a + b; });
    Pair(LinesOf(m_pPriceGrid, true, two), LinesOf(m_pChangeGrid, true, two),
         [&](const QString& a, const QString& b) { out << Blanks(14) + a + QStringLiteral("\t") + Blanks(6) + b; });
    // The book sides use the caller's separators, so the same lines serve text export, CSV export
    // and the clipboard.
    Pair(LinesOf(m_pBuyGrid, true, cellSeparator), LinesOf(m_pSellGrid, true, cellSeparator),
         [&](const QString& a, const QString& b) {
             out << QString();
             out << a + QStringLiteral(" ") + sideSeparator + b;
         });
    Pair(LinesOf(m_pBuyTotalGrid, false, cellSeparator), LinesOf(m_pSellTotalGrid, false, cellSeparator),
         [&](const QString& a, const QString& b) {
             out << QString() << QString();
             out << Blanks(9) + a + sideSeparator + b;
         });
    out << QString() << Blanks(47) + kEnd;
    return out;
}

bool CMBP::PrintReport(bool preview)
{
    if (!reportprint::Available())
        return false;
    return preview ? reportprint::Preview(PrintLines(), true) : reportprint::Print(PrintLines(), true);
}

bool CMBP::ExportTo(const QString& path) const
{
    // The extension check ignores case, so "report.TXT" is written as text; any other extension,
    // .csv included, gets comma separators.
    const bool text = path.right(3).compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    const QString cell = text ? Blanks(7) : QStringLiteral("      ,");
    const QString side = text ? Blanks(6) + QStringLiteral("|") + Blanks(6) : QStringLiteral("      ,");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : ReportText(cell, side))
        file.write(line.toLatin1() + "\r\n");
    return file.commit();
}

void CMBP::ExportReport()
{
    const QString path = kz::ChooseSaveFile(this, QString(), QStringLiteral("MBPDataExport"),
                                            QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
    if (path.isEmpty())
        return;
    // The user learns that nothing was written, rather than finding no file later.
    if (!ExportTo(path))
        kz::MessageBox(QStringLiteral("Unable to write ") + path);
}

QString CMBP::ClipboardText() const
{
    QString text;
    // Tabs separate both cells and sides, so each line pastes as one row of columns.
    for (const QString& line : ReportText(QStringLiteral("\t"), QStringLiteral("\t")))
        text += line + QStringLiteral("\r\n");
    return text;
}

void CMBP::CopyReportToClipboard()
{
    // When no clipboard is available, nothing is copied.
    if (QClipboard* clip = QApplication::clipboard())
        clip->setText(ClipboardText());
}
