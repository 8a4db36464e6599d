/*
 * Shared actions of the auction list windows on their CGridCtrl: the context menu, whose chosen
 * command id goes back to the caller; header and grid-line toggles; report lines for the
 * clipboard, an export file or the print view; keys forwarded to the topmost order window; and an
 * order record filled from a grid row. Every report starts from ReportGridLines, which fetches the
 * grid's text with a chosen separator. Each report form then wraps those lines with the title and
 * end texts in its own layout. All members are static and keep no state besides the three report
 * texts.
 */
#include "depth/CAucGridTools.h"

#include "controls/CGridCtrl.h"
#include "depth/DepthFrameLock.h"
#include "core/WindowTypes.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "shell/CMDIChildView.h"
#include "shell/ReportPrinting.h"
#include "shell/UtilityUi.h"
#include "shell/WindowServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

#include <algorithm>
#include <cstring>

const QString CAucGridTools::kReportTitle = QStringLiteral("AUCTION  INQUIRY  REPORT");
const QString CAucGridTools::kReportEnd = QStringLiteral("End of AUCTION  INQUIRY  REPORT");
const QString CAucGridTools::kExportName = QStringLiteral("Auction Inquiry Data Export");

namespace {

// Negative counts give an empty string, so a title wider than the report gets no padding.
QString AucBlanks(int n) { return QString(std::max(0, n), QLatin1Char(' ')); }

// Trims the text, converts it to Latin-1 and copies at most size - 1 bytes into a zeroed buffer,
// so the result always ends in a NUL. For example, a 12-byte field holds at most 11 characters;
// size must be at least 1.
void AucCopyText(char* to, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    std::memset(to, 0, size);
    std::memcpy(to, bytes.constData(), std::min<std::size_t>(size - 1, std::size_t(bytes.size())));
}


} // namespace

QMenu* CAucGridTools::BuildMenu(QWidget* parent, const CGridCtrl* grid, bool hasCaption)
{
    auto* menu = new QMenu(parent);
    const auto add = [menu](const QString& text, int id) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        return a;
    };
    // Labels follow the grid's current state: with GC_VERTLINES set the item reads "Hide Grid
    // Lines". ToggleGridLines tests the same bit and sets both line kinds, so label and grid stay
    // in step.
    const std::uint32_t options = grid->GetOptions();
    add(QStringLiteral("System Config&uration"), SysConfig);
    add((options & GC_VERTLINES) ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"), GridLines);
    add((options & GC_HEADER) ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"), Header);
    add(hasCaption ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"), Caption);
    menu->addSeparator();
    // Greyed while the print view is busy with another report (or there is no printer).
    const bool canPrint = reportprint::Available();
    add(QStringLiteral("Print P&review"), PrintPreview)->setEnabled(canPrint);
    add(QStringLiteral("&Print"), Print)->setEnabled(canPrint);
    menu->addSeparator();
    add(QStringLiteral("&Export"), Export);
    add(QStringLiteral("&Copy"), Copy);
    return menu;
}

int CAucGridTools::RunMenu(QWidget* parent, const CGridCtrl* grid, bool hasCaption, const QPoint& at)
{
    QMenu* menu = BuildMenu(parent, grid, hasCaption);
    QAction* chosen = menu->exec(at);
    // Closing the menu without a choice gives a null action and so 0; the id is read before the
    // menu and its actions are deleted.
    const int id = chosen ? chosen->data().toInt() : 0;
    delete menu;
    return id;
}

void CAucGridTools::ToggleHeader(CGridCtrl* grid, int clientWidth)
{
    const bool shown = (grid->GetOptions() & GC_HEADER) != 0;
    grid->ShowHeader(shown ? 0 : 1);
    // The grid's bottom stays at 115: hiding the header sets the top to 35 and the height to 80,
    // and showing it sets 20 and 95. With a client width of 780, the grid is 776 wide with 2
    // pixels on each side.
    const int top = shown ? 35 : 20;
    grid->setGeometry(2, top, std::max(0, clientWidth - 4), 115 - top);
}

void CAucGridTools::ToggleGridLines(CGridCtrl* grid)
{
    const int on = (grid->GetOptions() & GC_VERTLINES) ? 0 : 1;
    grid->SetVertGridLines(on);
    grid->SetHorzGridLines(on);
}

QStringList CAucGridTools::ReportGridLines(CGridCtrl* grid, const QString& separator)
{
    QStringList lines;
    grid->GetRangeText(&lines, -2, -2, -2, -2, 1, 1, separator);
    return lines;
}

QString CAucGridTools::ClipboardText(CGridCtrl* grid)
{
    const QStringList lines = ReportGridLines(grid, QStringLiteral("\t"));
    // Each tab counts as five columns. A 40-character header line with 6 tabs is 64 wide, so the
    // 24-character title gets (64 - 24) / 2 = 20 leading blanks. With no lines, the width is 0 and
    // no padding is added.
    const int width = lines.isEmpty() ? 0 : int(lines.front().size() + 4 * lines.front().count(QLatin1Char('\t')));
    QStringList out;
    out << AucBlanks((width - int(kReportTitle.size())) / 2) + kReportTitle;
    for (const QString& line : lines)
        out << QString() << line;
    out << QString() << AucBlanks((width - int(kReportEnd.size())) / 2) + kReportEnd;
    QString text;
    for (const QString& line : out)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList CAucGridTools::ExportLines(CGridCtrl* grid, const QString& path)
{
    // Any path ending in "txt", in any case, counts as a text export, including the default
    // ".csv.txt" name from ExportData.
    const bool text = path.endsWith(QLatin1String("txt"), Qt::CaseInsensitive);
    const QStringList lines = ReportGridLines(grid, text ? AucBlanks(7) : AucBlanks(6) + QStringLiteral(","));
    QStringList out;
    // The export title and end line sit at a fixed indent of 47 blanks rather than centred.
    out << AucBlanks(47) + kReportTitle;
    for (const QString& line : lines)
        out << QString() << line;
    out << QString() << AucBlanks(47) + kReportEnd;
    return out;
}

QStringList CAucGridTools::PrintLines(CGridCtrl* grid, int leading)
{
    QStringList out;
    // The title and the end line both come first, before any grid line.
    out << kReportTitle << kReportEnd;
    for (const QString& line : ReportGridLines(grid, AucBlanks(2)))
        out << QString() << AucBlanks(leading) + line;
    return out;
}

void CAucGridTools::CopyToClipboard(CGridCtrl* grid)
{
    if (QClipboard* clip = QApplication::clipboard())
        clip->setText(ClipboardText(grid));
}

void CAucGridTools::ExportData(QWidget* parent, CGridCtrl* grid)
{
    // The default name is the export name plus ".csv.txt"; an empty path means the dialog was
    // cancelled, and nothing is written.
    const QString path =
        kz::ChooseSaveFile(parent, QString(), kExportName + QStringLiteral(".csv.txt"),
                           QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
    if (!path.isEmpty())
        ExportTo(grid, path);
}

bool CAucGridTools::ExportTo(CGridCtrl* grid, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        // A report that silently went nowhere would be taken for saved.
        kz::MessageBox(QStringLiteral("The file %1 could not be created.").arg(path), QStringLiteral("KOVAZORA"),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    QByteArray bytes;
    for (const QString& line : ExportLines(grid, path))
        bytes += line.toLatin1() + "\n";
    // A short write or a failed flush both report and return false; the file closes when it goes
    // out of scope.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        kz::MessageBox(QStringLiteral("The file %1 could not be written.").arg(path), QStringLiteral("KOVAZORA"),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CAucGridTools::PrintReport(CGridCtrl* grid, int leading, bool preview)
{
    // Checked here as well as in BuildMenu, so a direct call also returns false while printing is
    // unavailable.
    if (!reportprint::Available())
        return false;
    return preview ? reportprint::Preview(PrintLines(grid, leading), true) : reportprint::Print(PrintLines(grid, leading), true);
}

int CAucGridTools::PassKeyToOrderWindow(CGridCtrl* grid, int key, bool keypadEnter)
{
    CMDIChildView* order = ShellUtility().GetTopWindowOfType(WindowType::OrderWindow);
    if (!order)
        return -1;
    // The key goes on to the order window, which keeps the focus.
    auto* view = dynamic_cast<CMDIChildView*>(grid ? grid->parentWidget() : nullptr);
    if (key == VK_ESCAPE) {
        SetFrameResizeLock(view, 1);
        order->SendMessage(WM_ORDER_KEY_AUCTION, WPARAM(key), 0);
        return 0;
    }
    if (key == VK_UP || key == VK_DOWN) {
        // The row the grid is about to move to: the order window follows the grid.
        int row = std::max(0, grid->GetCurrentRow());
        if (key == VK_DOWN && row < grid->GetRowCount() - 1)
            ++row;
        else if (key == VK_UP && row > 0)
            --row;
        const int auctionNo = grid->GetCellText(row, 0).trimmed().toInt();
        order->SendMessage(WM_ORDER_KEY_AUCTION, WPARAM(key), LPARAM(auctionNo));
        return 1;
    }
    // Digits and keypad Enter go to the order window with no auction number. A main-keyboard Enter
    // returns -1, so the auction window handles it.
    if ((key >= '0' && key <= '9') || (key == VK_RETURN && keypadEnter)) {
        SetFrameResizeLock(view, 1);
        order->SendMessage(WM_ORDER_KEY_AUCTION, WPARAM(key), 0);
        return 0;
    }
    return -1;
}

ORDER_INIT_DATA CAucGridTools::OrderRecord(const CGridCtrl* grid, int row, int side)
{
    ORDER_INIT_DATA record{};
    std::memcpy(record.szBook, "A", 2);
    std::memcpy(record.szInstrument, "EQUITY", 7);
    // The symbol comes from column 3, the series from column 4 and the auction number from column
    // 0; text that is not a number gives auction number 0.
    AucCopyText(record.szSymbol, sizeof record.szSymbol, grid->GetCellText(row, 3));
    AucCopyText(record.szSeries, sizeof record.szSeries, grid->GetCellText(row, 4));
    record.nAuctionNumber = i16(grid->GetCellText(row, 0).trimmed().toInt());
    record.nMarket = 0;
    record.nMode = 5;
    record.nSource = 17;
    record.nSide = i16(side);
    return record;
}

void CAucGridTools::InitiateOrder(const ORDER_INIT_DATA& record) { kz::StartOrder(record); }
