// The activity log window's context menu and its three reports (print, export, copy), all made
// from the text of the two grids as they are on view.
#include "inquiries/CActivityLogInq.h"

#include "core/CommandIds.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

namespace {

// Twelve spaces put in front of every header line in all three reports.
const QString kLogTwelve(12, QLatin1Char(' '));
// Forty-seven spaces put in front of the title line of the export and copy reports.
const QString kLogFortySeven(47, QLatin1Char(' '));

} // namespace

// Two passes: the first finds the widest text at each column index over all rows, growing the
// width list as longer rows turn up; the second pads every cell, the last included, to that width.
// leftJustified only pads and never cuts. Example: rows {"A","BBB"} and {"CC","D"} with separator
// "|" give widths 2 and 3, so the lines are "A |BBB" and "CC|D  ". An empty row yields an empty
// line.
QStringList CActivityLogInq::GridLines(const QList<QStringList>& rows, const QString& separator)
{
    QList<int> widths;
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c) {
            if (c >= widths.size())
                widths << 0;
            widths[c] = std::max(widths[c], int(row[c].size()));
        }
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (int c = 0; c < row.size(); ++c)
            cells << row[c].leftJustified(widths[c], QLatin1Char(' '));
        lines << cells.join(separator);
    }
    return lines;
}

// A single row made of every header column's cell text.
QList<QStringList> CActivityLogInq::HeaderRows() const
{
    QStringList row;
    for (int c = 0; c < kHeaderColumns; ++c)
        row << HeaderCell(c);
    return {row};
}

// A heading row followed by kResultRows data rows. A column whose width is 0 is left out of the
// heading and of every data row alike, so the headings stay above their cells.
QList<QStringList> CActivityLogInq::ResultRows() const
{
    QList<QStringList> rows;
    QStringList heading;
    for (int c = 0; c < kResultColumns; ++c)
        if (m_nWidths[c] > 0)
            heading << ResultHeading(c);
    rows << heading;
    for (int r = 0; r < kResultRows; ++r) {
        QStringList row;
        for (int c = 0; c < kResultColumns; ++c)
            if (m_nWidths[c] > 0)
                row << ResultCell(r, c);
        rows << row;
    }
    return rows;
}

// Both title lines come first. Then come the header line, joined with six spaces, and the result
// lines, joined with two spaces, each preceded by an empty line.
QStringList CActivityLogInq::PrintLines() const
{
    QStringList lines;
    lines << QStringLiteral("ACTIVITY LOG  REPORT") << QStringLiteral("End of ACTIVITY LOG  REPORT");
    const QStringList result = GridLines(ResultRows(), QStringLiteral("  "));
    for (QString line : GridLines(HeaderRows(), QString(6, QLatin1Char(' ')))) {
        // The header line is padded out to the width of the result heading line so both blocks end
        // level; a longer header line is left as it is.
        if (!result.isEmpty() && result.first().size() > line.size())
            line = line.leftJustified(result.first().size(), QLatin1Char(' '));
        lines << QString() << kLogTwelve + line;
    }
    for (const QString& line : result)
        lines << QString() << line;
    return lines;
}

// Export and copy share this body. The copy report puts its end line, indented like the title,
// straight after the last grid line. The export report adds an empty line first and indents the
// end line by two spaces.
QStringList CActivityLogInq::ReportLines(const QString& separator, bool copy) const
{
    QStringList lines;
    lines << kLogFortySeven + QStringLiteral("ACTIVITY  LOG  REPORT");
    for (const QString& line : GridLines(HeaderRows(), separator))
        lines << QString() << kLogTwelve + line;
    for (const QString& line : GridLines(ResultRows(), separator))
        lines << QString() << line;
    if (copy) {
        lines << kLogFortySeven + QStringLiteral("End of ACTIVITY  LOG  REPORT");
    } else {
        lines << QString() << QStringLiteral("  End of ACTIVITY  LOG  REPORT");
    }
    return lines;
}

QStringList CActivityLogInq::ExportLines(const QString& path) const
{
    // Only the last three characters are compared, case-insensitively, so "log.TXT" counts as text
    // and every other ending gets the comma separator.
    const bool text = path.right(3).compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
    return ReportLines(text ? QString(7, QLatin1Char(' ')) : QStringLiteral("      ,"), false);
}

// Joined with tabs, and every line, the last one included, ends with a carriage return and line
// feed.
QString CActivityLogInq::CopyText() const
{
    QString text;
    for (const QString& line : ReportLines(QStringLiteral("\t"), true))
        text += line + QStringLiteral("\r\n");
    return text;
}

bool CActivityLogInq::ExportTo(const QString& path) const
{
    QFile file(path);
    // Truncate empties an existing file before the new report goes in.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false; // nothing written, nothing said
    QByteArray bytes;
    for (const QString& line : ExportLines(path))
        bytes += line.toLatin1() + "\r\n";
    // True only when every byte of the report was written.
    return file.write(bytes) == bytes.size();
}

// The seven texts are in the order of the Command enum, so the text at index i belongs to command
// SysConfigItem + i. The caption state is read from the frame when there is one, otherwise from
// m_bCaptionShown.
QStringList CActivityLogInq::MenuTexts() const
{
    const CMDIChild* frame = GetParentFrame();
    const bool caption = frame ? frame->HasCaption() != 0 : m_bCaptionShown != 0;
    return {QStringLiteral("System Config&uration"),
            m_bResultHeaderShown ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"),
            caption ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"),
            QStringLiteral("Print P&review"),
            QStringLiteral("&Print"),
            QStringLiteral("&Export"),
            QStringLiteral("&Copy")};
}

void CActivityLogInq::contextMenuEvent(QContextMenuEvent* e)
{
    // In criteria mode the base window's shorter menu is shown instead.
    if (m_bCriteriaMode) {
        CComInquiryWnd::contextMenuEvent(e);
        return;
    }
    const QStringList texts = MenuTexts();
    kz::Printing* printer = kz::Service<kz::Printing>();
    // True when there is no printing service or it is not available; it then disables Print
    // Preview (index 3) and Print (index 4).
    const bool printing = !printer || !printer->Available();
    QMenu menu(this);
    for (int i = 0; i < texts.size(); ++i) {
        // The separators go before Print Preview and before Export.
        if (i == 3 || i == 5)
            menu.addSeparator();
        QAction* a = menu.addAction(texts[i], this, [this, i] { OnContextCommand(SysConfigItem + i); });
        if ((i == 3 || i == 4) && printing)
            a->setEnabled(false);
    }
    menu.exec(e->globalPos());
}

void CActivityLogInq::OnContextCommand(int id)
{
    switch (id) {
    case SysConfigItem: CComInquiryWnd::OnContextCommand(SysConfigCommand); break;
    case HeaderItem:
        m_bResultHeaderShown = !m_bResultHeaderShown;
        m_pResultGrid->horizontalHeader()->setVisible(m_bResultHeaderShown);
        // Clears the grid's current cell after the heading row is shown or hidden.
        m_pResultGrid->setCurrentCell(-1, -1);
        break;
    case CaptionItem: CComInquiryWnd::OnContextCommand(CaptionCommand); break;
    case PrintPreviewItem:
    case PrintItem: {
        // Without a preview the lines go to the printer, as Print would send them.
        kz::Printing* printing = kz::Service<kz::Printing>();
        if (!printing)
            break;
        const QStringList lines = PrintLines();
        // The report is wider than a portrait page.
        CKOVAPLUSApp::SetPrinterLandscape();
        // When the preview takes the lines, the command ends there. Otherwise both commands print,
        // but only while the printer is available.
        if (id == PrintPreviewItem && printing->PreviewLines(lines, true))
            break;
        if (printing->Available())
            printing->PrintLines(lines, true);
        break;
    }
    case ExportItem: {
        // Both grids are repainted before the file dialog opens.
        m_pHeaderGrid->viewport()->update();
        m_pResultGrid->viewport()->update();
        const QString path = kz::ChooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("Activity Log Data Export"),
                                                QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
        // An empty path, as from a cancelled dialog, writes nothing.
        if (!path.isEmpty())
            ExportTo(path);
        break;
    }
    case CopyItem:
        if (QClipboard* clip = QApplication::clipboard())
            clip->setText(CopyText());
        break;
    default: break;
    }
}
