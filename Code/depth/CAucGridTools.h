#pragma once
// What the two auction list windows (the auction inquiry and its details window) do alike with
// their auction grid: the context menu and its commands, the report they copy, export and print,
// the keys they pass on to an open order window, and the order they start from a row.
#include "core/ORDER_INIT_DATA.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class CGridCtrl;
class CMDIChildView;
class QMenu;

class CAucGridTools {
public:
    // Context menu and command ids (WM_COMMAND 51 to 58).
    enum Command { SysConfig = 51, Caption = 52, Header = 53, GridLines = 54, PrintPreview = 55, Print = 56,
                   Export = 57, Copy = 58 };

    static const QString kReportTitle;
    static const QString kReportEnd;
    static const QString kExportName;

    // The menu's items for the grid's state; owned by the caller.
    static QMenu* BuildMenu(QWidget* parent, const CGridCtrl* grid, bool hasCaption);
    // Opens the menu at `at` and returns the chosen command, 0 for none.
    static int RunMenu(QWidget* parent, const CGridCtrl* grid, bool hasCaption, const QPoint& at);

    // Commands 53 and 54 on the grid; the grid spans the view's client width.
    static void ToggleHeader(CGridCtrl* grid, int clientWidth);
    static void ToggleGridLines(CGridCtrl* grid);

    // The grid's visible rows and columns, the header line first, cells padded to their column.
    static QStringList ReportGridLines(CGridCtrl* grid, const QString& separator);
    // The clipboard text: the title and end line centred over the header line.
    static QString ClipboardText(CGridCtrl* grid);
    // The export file's lines: seven blanks between cells for a ".txt" path, else "      ,".
    static QStringList ExportLines(CGridCtrl* grid, const QString& path);
    // The print view's lines: title, end, then each grid line after `leading` blanks.
    static QStringList PrintLines(CGridCtrl* grid, int leading);

    static void CopyToClipboard(CGridCtrl* grid);
    // Asks for a file and writes the report into it.
    static void ExportData(QWidget* parent, CGridCtrl* grid);
    // Writes the report into `path`; false (with a message) when the file cannot be written.
    static bool ExportTo(CGridCtrl* grid, const QString& path);
    // False when no printer is free or no job ran.
    static bool PrintReport(CGridCtrl* grid, int leading, bool preview = false);

    // A key typed in the grid while an order window is the topmost visible one. Returns -1 when
    // no order window takes it (the auction window handles the key itself), else the answer to
    // the grid: 0 the grid drops the key, 1 it acts on it.
    static int PassKeyToOrderWindow(CGridCtrl* grid, int key, bool keypadEnter);

    // The order initial data of grid row `row` (side 0: none).
    static ORDER_INIT_DATA OrderRecord(const CGridCtrl* grid, int row, int side);
    // Hands an order to the order starter.
    static void InitiateOrder(const ORDER_INIT_DATA& record);
};
