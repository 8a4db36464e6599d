#pragma once
// The order status report: the texts of the window's five grids as they stand, laid out as
// lines for export, the clipboard and the print view.
#include <string>
#include <vector>

class OrderStatusReport
{
public:
    using Row = std::vector<std::string>;
    using Table = std::vector<Row>;

    // Security, order, terms, trades (heading row first) and quantities grids.
    Table grids[5];

    // One line per row, every cell padded to its column's widest text, joined by the separator.
    static std::vector<std::string> RangeText(const Table& table, const std::string& separator);
    // Export and clipboard lines.
    std::vector<std::string> BuildReportLines(const std::string& separator, const std::string& tradeLineEnd) const;
    // The print view's list: title, end text, then the body.
    std::vector<std::string> PrintLines() const;
    // Separator and trade line end of an export file: 7 and 12 blanks for a path ending in
    // "txt" (any case), "      ," otherwise.
    static void ExportSeparators(const std::string& path, std::string* separator, std::string* tradeLineEnd);
    // The text file of an export, lines ended by CR LF; false when it cannot be written.
    bool WriteExport(const std::string& path) const;
    // The clipboard text: tab separated, lines ended by CR LF.
    std::string ClipboardText() const;
};
