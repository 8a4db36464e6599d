// The market-by-order report: what the six grids show, as text for the clipboard, a file or the
// print view.
#include "depth/CMBO.h"

#include "controls/CGridCtrl.h"
#include "platform/KzMessageBox.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>

namespace {

// The title and closing line frame every copy and export; the print view puts both lines first.
const QString kMboReportTitle = QStringLiteral("MARKET  BY  ORDER  REPORT");
const QString kMboReportEnd = QStringLiteral("End of MARKET  BY  ORDER  REPORT");

QString MboBlanks(int n) { return QString(n, QLatin1Char(' ')); }

// The grid from its first visible row and column to its last, one line per row (headings first
// when asked), each cell padded to its column's width. Hidden columns (width 0) and those
// scrolled out to the left are left out.
QStringList MboRender(const CGridCtrl* grid, bool headings, const QString& separator)
{
    // The cast lets the grid's accessors be called through the const pointer.
    auto* g = const_cast<CGridCtrl*>(grid);
    // Rows run from the top visible row to the last, plus one for headings; for example, 7 rows
    // with top row 2 and headings give 6 lines.
    const int rows = g->GetRowCount() - g->GetTopRow() + (headings ? 1 : 0);
    if (rows <= 0)
        return {};
    std::vector<QStringList> lines(static_cast<std::size_t>(rows));
    for (int q = g->GetLeftColumn(); q < g->GetColumnCount(); ++q) {
        // The width is checked on the column that the order array puts at position q, while the
        // text is read by position q itself.
        const int col = g->GetColumnOrderArray()[std::size_t(q)];
        if (g->GetColumnWidth(col) == 0)
            continue;
        QStringList cells;
        g->GetRangeText(&cells, g->GetTopRow(), q, g->GetRowCount() - 1, q, headings ? 1 : 0, 1, separator);
        // Each column adds one cell to each line; a column that returns fewer cells leaves later
        // lines shorter, and extra cells are ignored.
        for (int r = 0; r < rows && r < cells.size(); ++r)
            lines[std::size_t(r)] << cells[r];
    }
    QStringList out;
    for (const QStringList& l : lines)
        out << l.join(separator);
    return out;
}

} // namespace

QStringList CMBO::ReportLines(ReportKind kind) const
{
    // cell joins cells within one grid, book joins a buy line to its sell line, and totals joins
    // the two totals. Copy uses tabs, text export uses blanks with a bar between the sides, and
    // comma export uses six blanks before each comma.
    QString cell, book, totals;
    switch (kind) {
    case ReportKind::Copy:
        cell = QStringLiteral("\t");
        book = QStringLiteral(" \t");
        totals = QStringLiteral("\t");
        break;
    case ReportKind::ExportText:
        cell = MboBlanks(7);
        book = QStringLiteral(" ") + MboBlanks(6) + QStringLiteral("|") + MboBlanks(6);
        totals = MboBlanks(6) + QStringLiteral("|") + MboBlanks(6);
        break;
    case ReportKind::ExportComma:
        cell = MboBlanks(6) + QStringLiteral(",");
        book = QStringLiteral(" ") + MboBlanks(6) + QStringLiteral(",");
        totals = MboBlanks(6) + QStringLiteral(",");
        break;
    }
    const QStringList h = MboRender(m_pHeaderGrid, false, cell), a = MboRender(m_pAuctionGrid, false, cell);
    const QStringList b = MboRender(m_pBuyGrid, true, cell), s = MboRender(m_pSellGrid, true, cell);
    const QStringList t = MboRender(m_pBuyTotalGrid, false, cell), u = MboRender(m_pSellTotalGrid, false, cell);
    QStringList out;
    out << MboBlanks(47) + kMboReportTitle;
    // Each header line follows a blank line and is indented by 12; each auction line is indented
    // by 4 and followed by a blank line.
    for (const QString& line : h)
        out << QString() << MboBlanks(12) + line;
    for (const QString& line : a)
        out << MboBlanks(4) + line << QString();
    // Buy and sell lines pair by index and stop at the shorter list, so extra rows on one side are
    // left out; the totals pair the same way.
    for (int i = 0; i < b.size() && i < s.size(); ++i)
        out << QString() << b[i] + book + s[i];
    for (int i = 0; i < t.size() && i < u.size(); ++i)
        out << QString() << QString() << MboBlanks(9) + t[i] + totals + u[i];
    out << QString() << MboBlanks(47) + kMboReportEnd;
    return out;
}

// Uses fixed blank separators of its own rather than the ReportKind ones, with a bar between the
// sides.
QStringList CMBO::PrintLines() const
{
    QStringList out;
    out << kMboReportTitle << kMboReportEnd;
    for (const QString& line : MboRender(m_pHeaderGrid, false, MboBlanks(5)))
        out << QString() << line;
    for (const QString& line : MboRender(m_pAuctionGrid, false, MboBlanks(8)))
        out << MboBlanks(11) + line << QString();
    const QStringList b = MboRender(m_pBuyGrid, true, MboBlanks(2)), s = MboRender(m_pSellGrid, true, MboBlanks(2));
    for (int i = 0; i < b.size() && i < s.size(); ++i)
        out << QString() << b[i] + QStringLiteral("   |   ") + s[i];
    const QStringList t = MboRender(m_pBuyTotalGrid, false, MboBlanks(5)), u = MboRender(m_pSellTotalGrid, false, MboBlanks(5));
    for (int i = 0; i < t.size() && i < u.size(); ++i)
        out << QString() << QString()
            << QStringLiteral("\t") + MboBlanks(4) + t[i] + QStringLiteral("\t\t") + MboBlanks(10) + QStringLiteral("|   ") + u[i];
    return out;
}

void CMBO::CopyToClipboard()
{
    QString text;
    for (const QString& line : ReportLines(ReportKind::Copy))
        text += line + QStringLiteral("\r\n");
    if (QClipboard* clip = QApplication::clipboard())
        clip->setText(text);
}

void CMBO::ExportData()
{
    const QString path = kz::ChooseSaveFile(this, QString(), QStringLiteral("MBODataExport.csv.txt"),
                                            QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
    // An empty path means the dialog was cancelled, so nothing is written.
    if (!path.isEmpty())
        ExportTo(path);
}

bool CMBO::ExportTo(const QString& path)
{
    // The last three characters decide the layout: "a.TXT" gets the blank-padded text, while
    // "a.csv" or any other ending gets the comma layout.
    const bool text = path.right(3).compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    const QStringList lines = ReportLines(text ? ReportKind::ExportText : ReportKind::ExportComma);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // A report that silently went nowhere would be taken for saved.
        kz::MessageBox(QStringLiteral("The file %1 could not be created.").arg(path), QStringLiteral("KOVAZORA"),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    // Only a write of every byte counts as success; a shorter write shows the same kind of message
    // as a failed open.
    if (file.write(bytes) != bytes.size()) {
        kz::MessageBox(QStringLiteral("The file %1 could not be written.").arg(path), QStringLiteral("KOVAZORA"),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CMBO::PreparePrint(bool preview)
{
    // Without report printing, false is returned and nothing is built.
    if (!reportprint::Available())
        return false;
    return preview ? reportprint::Preview(PrintLines(), true) : reportprint::Print(PrintLines(), true);
}
