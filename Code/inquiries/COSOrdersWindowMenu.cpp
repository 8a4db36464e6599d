// The outstanding orders window's menus and what they do: the columns shown, the headers and grid
// lines, and the print, export and copy of the orders.
#include "inquiries/COSOrdersWindow.h"
#include "inquiries/COSOrdersWindowShared.h"

#include "inquiries/COSOrdersReport.h"
#include "platform/KzMessageBox.h"
#include "shell/FrameFit.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTextStream>

#include <iterator>

using namespace kz::osorderswindow;

namespace {

// Items of the "&Columns Visible" submenu: the column, and its text for the buy and sell grid
// (the Cxl Ind columns have none).
struct ColumnItem {
    int column;
    const char* buy;
    const char* sell;
};
// One item for each of columns 0 to 6, in column order; the grid's last column, which holds the
// "CXL" marks, has no item.
constexpr ColumnItem kColumnItems[] = {
    {0, "&Buy Book Type", "&Sell Book Type"},           {1, "&Buy User Id", "&Sell User Id"},
    {2, "&Order Type", "&Order Type"},                   {3, "&Buy Account Number", "&Sell Account Number"},
    {4, "&Buy Order Number", "&Sell Order Number"},     {5, "&Buy Order Quantity", "&Sell Order Quantity"},
    {6, "&Buy Order Price", "&Sell Order Price"},
};

// Each line is read as Latin-1.
QStringList ToQt(const std::vector<std::string>& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << QString::fromLatin1(l.c_str());
    return out;
}

} // namespace

// Truncates any existing file and writes the lines the report gives for the page and this path,
// each ended by a newline; false when the file cannot be opened or the stream reports an error.
bool COSOrdersWindow::ExportTo(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const auto& line : COSOrdersReport(m_Page).ExportLines(path.toStdString()))
        out << QString::fromLatin1(line.c_str()) << '\n';
    return out.status() == QTextStream::Ok;
}

int COSOrdersWindow::MapColumnToCommand(int gridId, int column)
{
    if ((gridId != BuyGridId && gridId != SellGridId) || column < 0 || column >= COSOrdersReport::kColumns)
        return -1;
    // Columns from 3 on are shifted by one, so the command between a grid's columns 2 and 3 is
    // never produced: buy column 2 gives 61, buy column 3 gives 63, sell column 0 gives 68 and
    // sell column 3 gives 72.
    return (gridId == BuyGridId ? 59 : 68) + column + (column >= 3 ? 1 : 0);
}

// Only columns 0 to 6 have names, so a grid's own column menu leaves out the last column.
QString COSOrdersWindow::GetColumnName(int column)
{
    static const char* const kNames[] = {"Book Type", "User Id", "Order Type", "Account No.", "Order No.",
                                         "Order Qty.", "Order Price"};
    return column >= 0 && column < int(std::size(kNames)) ? QString::fromLatin1(kNames[column]) : QString();
}

bool COSOrdersWindow::IsColumnShown(int side, int column) const
{
    // Side 1 is the buy grid; any other value reads the sell grid.
    const QTableWidget* grid = m_pGrid[side == 1 ? 0 : 1];
    // A column set to zero width counts as hidden too.
    return !grid->isColumnHidden(column) && grid->columnWidth(column) > 0;
}

bool COSOrdersWindow::HasGridHeaders() const
{
    // True only when both grids show their header.
    return !m_pGrid[0]->horizontalHeader()->isHidden() && !m_pGrid[1]->horizontalHeader()->isHidden();
}

void COSOrdersWindow::ToggleColumn(int command)
{
    // The command is looked up over every column of both grids; an id that no column maps to
    // changes nothing.
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < COSOrdersReport::kColumns; ++c) {
            if (MapColumnToCommand(s == 0 ? BuyGridId : SellGridId, c) != command)
                continue;
            QTableWidget* grid = m_pGrid[s];
            if (IsColumnShown(s + 1, c)) {
                grid->setColumnHidden(c, true);
            } else {
                grid->setColumnHidden(c, false);
                // A shown column gets back its shown width, since it may have been narrowed to
                // zero before.
                grid->setColumnWidth(c, ShownWidth(c));
            }
            // The frame is fitted again to the view's new width.
            GrowToOrdersView();
            return;
        }
}

void COSOrdersWindow::ToggleHeaders()
{
    // Both grids lose their headers together, even when only one had one.
    const bool hide = !m_pGrid[0]->horizontalHeader()->isHidden() || !m_pGrid[1]->horizontalHeader()->isHidden();
    for (QTableWidget* grid : m_pGrid)
        grid->horizontalHeader()->setVisible(!hide);
    GrowToOrdersView();
}

void COSOrdersWindow::ToggleGridLines()
{
    // Any value other than 1 turns the lines on.
    m_bGridLines = m_bGridLines != 1 ? 1 : 0;
    for (QTableWidget* grid : m_pGrid)
        grid->setShowGrid(m_bGridLines == 1);
}

COSOrdersReport COSOrdersWindow::Report() const
{
    COSOrdersReport report(m_Page);
    for (int s = 0; s < 2; ++s) {
        // The marks are matched by row: a "CXL" in a grid row marks the order in the same row of
        // the page kept in m_Page.
        const RECORD_DATA* rows = s == 0 ? m_Page.BuyRows : m_Page.SellRows;
        for (int c = 0; c < COSOrdersReport::kColumns; ++c)
            report.SetColumnVisible(s + 1, c, IsColumnShown(s + 1, c));
        for (int r = 0; r < 4; ++r)
            if (const QTableWidgetItem* cxl = m_pGrid[s]->item(r, COSOrdersReport::kColumns - 1);
                cxl && cxl->text() == QLatin1String("CXL"))
                report.MarkCancelled(rows[r].OrderNo);
    }
    return report;
}

QStringList COSOrdersWindow::PrintLines() const { return ToQt(Report().PrintLines()); }

void COSOrdersWindow::OnContextCommand(int id)
{
    // These two work in the criteria view as well; every other command needs the orders view.
    if (id == SysConfig || id == Caption) {
        CComInquiryWnd::OnContextCommand(id);
        return;
    }
    if (!m_bShowingOrders)
        return;
    if (id >= FirstColumnCommand && id <= LastColumnCommand) {
        ToggleColumn(id);
        return;
    }
    switch (id) {
    case Header: ToggleHeaders(); break;
    case GridLines: ToggleGridLines(); break;
    case Preview:
        // A preview the printer cannot show is not printed instead: the user asked to look.
        reportprint::Preview(PrintLines());
        break;
    case Print: reportprint::Print(PrintLines()); break;
    case Export: {
        // Repaints the grids before the file dialog opens over them.
        for (QTableWidget* grid : {m_pHeader, m_pGrid[0], m_pTotal[0], m_pGrid[1], m_pTotal[1]})
            grid->viewport()->update();
        QString path = kz::ChooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("OutStandingOrdersDataExport"),
                                          QStringLiteral("Text Files (*.txt);;Comma Separated Files (*.csv)"));
        // A name typed without an extension takes the default one.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".csv.txt");
        // A cancelled dialog gives an empty path and writes nothing.
        if (!path.isEmpty() && !ExportTo(path))
            kz::MessageBox(QStringLiteral("Unable to write ") + path);
        break;
    }
    case Copy:
        if (QClipboard* clip = QApplication::clipboard())
            clip->setText(QString::fromLatin1(Report().ClipboardText().c_str()));
        break;
    default: break;
    }
}

QStringList COSOrdersWindow::OrdersMenuTexts() const
{
    // Preview and print are greyed when printing is not available; export and copy never are.
    const bool busy = !reportprint::Available();
    QStringList texts;
    texts << QStringLiteral("System Config&uration");
    texts << (m_bGridLines == 1 ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"));
    // "Hide Header" is offered while either grid has a header, the same test ToggleHeaders uses.
    const bool anyHeader = !m_pGrid[0]->horizontalHeader()->isHidden() || !m_pGrid[1]->horizontalHeader()->isHidden();
    texts << (anyHeader ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"));
    texts << (IsCaptionShown() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    texts << QStringLiteral("&Columns Visible");
    // Seven column items for each grid, all of the buy grid's first.
    for (int s = 1; s <= 2; ++s)
        for (const ColumnItem& item : kColumnItems)
            texts << QString::fromLatin1(s == 1 ? item.buy : item.sell) +
                         (IsColumnShown(s, item.column) ? QStringLiteral(" [x]") : QString());
    const QString grey = busy ? QStringLiteral(" (disabled)") : QString();
    texts << QStringLiteral("Print P&review") + grey << QStringLiteral("&Print") + grey << QStringLiteral("&Export")
          << QStringLiteral("&Copy");
    return texts;
}

void COSOrdersWindow::contextMenuEvent(QContextMenuEvent* e)
{
    // In the criteria view the common inquiry window's menu is used instead.
    if (!m_bShowingOrders) {
        CComInquiryWnd::contextMenuEvent(e);
        return;
    }
    const bool anyHeader = !m_pGrid[0]->horizontalHeader()->isHidden() || !m_pGrid[1]->horizontalHeader()->isHidden();
    // Built with the same checks as OrdersMenuTexts; the chosen command goes to OnContextCommand.
    ResultMenuItems items{GridLines, Header, Preview, Print, Export, Copy, m_bGridLines == 1, anyHeader, {}};
    for (int s = 1; s <= 2; ++s)
        for (const ColumnItem& item : kColumnItems)
            items.columns.push_back({QString::fromLatin1(s == 1 ? item.buy : item.sell),
                                     MapColumnToCommand(s == 1 ? BuyGridId : SellGridId, item.column),
                                     IsColumnShown(s, item.column)});
    ExecResultMenu(items, [this](int id) { OnContextCommand(id); }, e->globalPos());
}

// One grid's own menu of named columns, each checked while shown; the menu lives only while exec
// blocks, and a chosen item toggles the column through OnContextCommand, which needs the orders
// view showing.
void COSOrdersWindow::ShowColumnMenu(int side, const QPoint& globalPos)
{
    QMenu menu(this);
    const int gridId = side == 1 ? BuyGridId : SellGridId;
    for (int c = 0; c < COSOrdersReport::kColumns; ++c) {
        const QString name = GetColumnName(c);
        if (name.isEmpty())
            continue;
        QAction* a = menu.addAction(name);
        a->setCheckable(true);
        a->setChecked(IsColumnShown(side, c));
        const int command = MapColumnToCommand(gridId, c);
        connect(a, &QAction::triggered, this, [this, command] { OnContextCommand(command); });
    }
    menu.exec(globalPos);
}
