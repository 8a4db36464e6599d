// The previous trades window's context menu and its outputs: print, export and copy all take the
// page as the three grids show it, so a hidden column is left out of each of them.
#include "inquiries/CPreviousTradesInq.h"

#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/ReportPrinting.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTextStream>

namespace prevtrd_report {

// Every grid line of the print, export and copy starts with this twelve-space indent; the copy and
// the export also frame their lines with the two title lines below, each pushed right by 47
// spaces.
const QString kPtIndent = QString(12, QLatin1Char(' '));
const QString kPtFirstLine = QString(47, QLatin1Char(' ')) + QStringLiteral("PREVIOUS TRADES  REPORT");
const QString kPtLastLine = QString(47, QLatin1Char(' ')) + QStringLiteral("End of PREVIOUS TRADES  REPORT");

// Indexed by TradeColumn: entry c is the menu text of column c, and kPtColumnCommand[c] is its
// command. The ids do not rise with the column, e.g. column 2 (CParticipant) gets 22416 and column
// 4 (CAccount) gets 22417.
const char* const kPtColumnItems[] = {"&Buy Sell Indicator", "&Pro/Cli Indicator", "&Participant", "&Order Number",
                                    "B&roker Number", "&Trade Number", "&Trade Qty", "&Trade Price", "&Trade Time"};
const int kPtColumnCommand[] = {22408, 22410, 22416, 22411, 22417, 22412, 22413, 22414, 22415};

// The visible cells of a grid, each padded to its column's widest text, joined by the separator.
QStringList PtRangeText(const QTableWidget* grid, const QString& separator)
{
    // A column counts only when it is not hidden and has a width above zero, the same test
    // ToggleColumn and the menus use, so a zero-width column is left out of every output.
    QList<int> columns;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c) && grid->columnWidth(c) > 0)
            columns << c;
    // A cell without an item reads as empty and is still padded to its column's width.
    auto text = [grid](int r, int c) {
        const QTableWidgetItem* item = grid->item(r, c);
        return item ? item->text() : QString();
    };
    // Widths run over all rows, e.g. cells "12" and "1234" both become four characters;
    // leftJustified pads but never cuts.
    QList<int> widths;
    for (int c : columns) {
        int w = 0;
        for (int r = 0; r < grid->rowCount(); ++r)
            w = std::max(w, int(text(r, c).size()));
        widths << w;
    }
    QStringList lines;
    // A grid with no rows adds no lines.
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << text(r, columns[i]).leftJustified(widths[i]);
        lines << cells.join(separator);
    }
    return lines;
}

} // namespace prevtrd_report

using namespace prevtrd_report;

// Grids go in order security, trades, totals, and an empty line precedes each of their lines, so
// three trade rows give six lines.
QStringList CPreviousTradesInq::GridReportLines(const QString& separator) const
{
    QStringList out;
    for (const QTableWidget* grid : {m_pSecurityGrid, m_pTradesGrid, m_pTotalsGrid})
        for (const QString& line : PtRangeText(grid, separator))
            out << QString() << kPtIndent + line;
    return out;
}

QStringList CPreviousTradesInq::PrintLines() const
{
    QStringList lines;
    lines << QStringLiteral("PREVIOUS TRADES REPORT") << QStringLiteral("End of PREVIOUS TRADES  REPORT");
    // The print separates columns with six spaces; its two titles are not indented.
    lines << GridReportLines(QString(6, QLatin1Char(' ')));
    return lines;
}

QString CPreviousTradesInq::ClipboardText() const
{
    QStringList lines;
    // Tab-separated, and every line, the last included, ends in CR LF.
    lines << kPtFirstLine << GridReportLines(QStringLiteral("\t")) << QString() << kPtLastLine;
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool CPreviousTradesInq::ExportTo(const QString& path) const
{
    // A path ending in "txt" in any case gets seven spaces between columns, e.g. "page.TXT"; any
    // other, e.g. "page.csv", gets six spaces and a comma.
    const QString separator = path.right(3).compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0
                                  ? QString(7, QLatin1Char(' '))
                                  : QStringLiteral("      ,");
    QFile file(path);
    // Truncate replaces an existing file's content; Text mode writes each '\n' as the platform's
    // line end.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    QStringList lines;
    lines << kPtFirstLine << GridReportLines(separator) << QString() << kPtLastLine;
    for (const QString& line : lines)
        out << line << '\n';
    // Flushed before the status check, so a failed write shows up in the result.
    out.flush();
    return out.status() == QTextStream::Ok;
}

void CPreviousTradesInq::ExportToFile()
{
    const QString path = ExportPath();
    if (path.isEmpty())
        return;
    // A file that cannot be written gets nothing; the user sees no file.
    ExportTo(path);
}

void CPreviousTradesInq::CopyToClipboard()
{
    // Without an application clipboard nothing is copied.
    if (QClipboard* clip = QApplication::clipboard())
        clip->setText(ClipboardText());
}

void CPreviousTradesInq::PrintReport(bool preview)
{
    // Without a printer facility both print and preview do nothing.
    if (!reportprint::Available())
        return;
    if (preview)
        reportprint::Preview(PrintLines(), true);
    else
        reportprint::Print(PrintLines(), true);
}

void CPreviousTradesInq::ToggleHeader()
{
    QHeaderView* header = m_pTradesGrid->horizontalHeader();
    // The flag flips between 0 and 1; the grids are then placed again so they follow the header's
    // changed height.
    m_bTradesHeader = m_bTradesHeader ? 0 : 1;
    header->setVisible(m_bTradesHeader != 0);
    PlaceGrids();
    m_pTradesGrid->update();
}

void CPreviousTradesInq::ToggleColumn(int column)
{
    // An index outside the trades columns is ignored.
    if (column < 0 || column >= kTradeColumns)
        return;
    // A zero-width column counts as hidden, so showing it restores its remembered width from
    // m_nShowWidth; hiding only hides it and keeps its width.
    const bool hidden = m_pTradesGrid->isColumnHidden(column) || m_pTradesGrid->columnWidth(column) == 0;
    if (hidden) {
        m_pTradesGrid->setColumnHidden(column, false);
        m_pTradesGrid->setColumnWidth(column, m_nShowWidth[column]);
    } else {
        m_pTradesGrid->setColumnHidden(column, true);
    }
}

void CPreviousTradesInq::OnContextCommand(int id)
{
    // The base window handles its own two commands; an id not named here is looked up in the
    // column command table, and an unknown id does nothing.
    switch (id) {
    case SysConfigCommand:
    case CaptionCommand: CComInquiryWnd::OnContextCommand(id); return;
    case HeaderCommand: ToggleHeader(); return;
    case GridLinesCommand:
        // Any value other than 1 turns the grid lines on.
        m_bGridLines = m_bGridLines == 1 ? 0 : 1;
        m_pTradesGrid->setShowGrid(m_bGridLines == 1);
        return;
    case ExportCommand: ExportToFile(); return;
    case CopyCommand: CopyToClipboard(); return;
    case PreviewCommand: PrintReport(true); return;
    case PrintCommand: PrintReport(false); return;
    default: break;
    }
    for (int c = 0; c < kTradeColumns; ++c)
        if (kPtColumnCommand[c] == id)
            ToggleColumn(c);
}

QStringList CPreviousTradesInq::TradesMenuTexts() const
{
    QStringList texts;
    texts << QStringLiteral("System Config&uration");
    texts << (m_bGridLines != 1 ? QStringLiteral("Show &Grid Lines") : QStringLiteral("Hide &Grid Lines"));
    texts << (m_bTradesHeader ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"));
    texts << (IsCaptionShown() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    texts << QStringLiteral("&Columns Visible");
    for (int c = 0; c < kTradeColumns; ++c) {
        const bool shown = !m_pTradesGrid->isColumnHidden(c) && m_pTradesGrid->columnWidth(c) > 0;
        // Pro/Cli is offered only for market 1; outside market 1 Participant is offered only while
        // it is shown, so a hidden one cannot be brought back there.
        if (c == CProCli && m_nMarket != 1)
            continue;
        if (c == CParticipant && !shown && m_nMarket != 1)
            continue;
        texts << QString::fromLatin1(kPtColumnItems[c]) + (shown ? QStringLiteral(" [x]") : QString());
    }
    texts << QStringLiteral("Print P&review") << QStringLiteral("&Print") << QStringLiteral("&Export")
          << QStringLiteral("&Copy");
    return texts;
}

void CPreviousTradesInq::contextMenuEvent(QContextMenuEvent* e)
{
    // The criteria view keeps the base menu; this menu exists only while trades are shown.
    if (!m_bShowingTrades) {
        CComInquiryWnd::contextMenuEvent(e);
        return;
    }
    ResultMenuItems items{GridLinesCommand, HeaderCommand, PreviewCommand, PrintCommand, ExportCommand, CopyCommand,
                          m_bGridLines == 1, m_bTradesHeader != 0, {}};
    for (int c = 0; c < kTradeColumns; ++c) {
        const bool shown = !m_pTradesGrid->isColumnHidden(c) && m_pTradesGrid->columnWidth(c) > 0;
        // The same filter as TradesMenuTexts, so the offered menu and the reported texts agree.
        if ((c == CProCli && m_nMarket != 1) || (c == CParticipant && !shown && m_nMarket != 1))
            continue;
        items.columns.push_back({QString::fromLatin1(kPtColumnItems[c]), kPtColumnCommand[c], shown});
    }
    // The chosen command goes through OnContextCommand like any other.
    ExecResultMenu(items, [this](int id) { OnContextCommand(id); }, e->globalPos());
}
