/*
 * Lays out the texts of the window's five grids as fixed-width lines. RangeText pads each cell to
 * the widest text of its column and joins the cells with a separator. BuildReportLines stacks the
 * grids between a title and an end line, each grid with its own indent and blank lines, for both
 * export and the clipboard. PrintLines uses the same stacking but puts the title and end text
 * first and uses fixed, wider separators. WriteExport picks the separators from the file name's
 * ending before it writes.
 */
#include "orderstatus/OrderStatusReport.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace
{
const std::string kTitle = std::string(47, ' ') + "Order Status";
const std::string kEnd = std::string(47, ' ') + "END OF REPORT";
} // namespace

std::vector<std::string> OrderStatusReport::RangeText(const Table& table, const std::string& separator)
{
    // The column widths follow the widest cell over all rows, and a short row still gets every
    // column. For example, rows {"ab","c"} and {"d"} give widths {2,1}, so the second row becomes
    // "d " + separator + " ".
    std::vector<std::size_t> widths;
    for (const Row& row : table)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.resize(c + 1, 0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    std::vector<std::string> lines;
    for (const Row& row : table) {
        std::string line;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (c)
                line += separator;
            std::string cell = c < row.size() ? row[c] : std::string();
            // This only pads, never cuts, since each width is the column's maximum.
            cell.resize(widths[c], ' ');
            line += cell;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> OrderStatusReport::BuildReportLines(const std::string& separator,
                                                             const std::string& tradeLineEnd) const
{
    std::vector<std::string> out{kTitle};
    // Each security row is preceded by a blank line and indented 12 blanks.
    for (const std::string& l : RangeText(grids[0], separator)) {
        out.emplace_back();
        out.push_back(std::string(12, ' ') + l);
    }
    // Order and terms rows are indented 4 blanks, with a blank line after each.
    for (int g = 1; g <= 2; ++g)
        for (const std::string& l : RangeText(grids[g], separator)) {
            out.push_back(std::string(4, ' ') + l);
            out.emplace_back();
        }
    const std::vector<std::string> trades = RangeText(grids[3], separator);
    for (std::size_t i = 0; i < trades.size(); ++i) {
        out.emplace_back();
        // Every trades row except the last gets tradeLineEnd. With three rows, the first two end
        // with it.
        out.push_back(std::string(5, ' ') + trades[i] + (i + 1 < trades.size() ? tradeLineEnd : std::string()));
    }
    // Each quantities row has two blank lines before it and no indent.
    for (const std::string& l : RangeText(grids[4], separator)) {
        out.emplace_back();
        out.emplace_back();
        out.push_back(l);
    }
    out.emplace_back();
    out.push_back(kEnd);
    return out;
}

std::vector<std::string> OrderStatusReport::PrintLines() const
{
    // The print list begins with the bare title and end texts and has no end line after the body.
    std::vector<std::string> out{"Order Status", "END OF REPORT"};
    const std::string six(6, ' ');
    for (const std::string& l : RangeText(grids[0], six)) {
        out.emplace_back();
        out.push_back(std::string(12, ' ') + l);
    }
    for (int g = 1; g <= 2; ++g)
        for (const std::string& l : RangeText(grids[g], six)) {
            out.push_back(std::string(4, ' ') + l);
            out.emplace_back();
        }
    // Trades columns are joined by 21 blanks and quantities columns by 17, instead of the six used
    // for the other grids.
    for (const std::string& l : RangeText(grids[3], std::string(21, ' '))) {
        out.emplace_back();
        out.push_back(l);
    }
    for (const std::string& l : RangeText(grids[4], std::string(17, ' '))) {
        out.emplace_back();
        out.emplace_back();
        out.push_back(l);
    }
    return out;
}

void OrderStatusReport::ExportSeparators(const std::string& path, std::string* separator, std::string* tradeLineEnd)
{
    // Only the last three characters count, lowercased, so "a.TXT" gives "txt". A path shorter
    // than three characters takes the comma separators.
    std::string tail = path.size() >= 3 ? path.substr(path.size() - 3) : std::string();
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail == "txt") {
        *separator = std::string(7, ' ');
        *tradeLineEnd = std::string(12, ' ');
    } else {
        *separator = *tradeLineEnd = "      ,";
    }
}

bool OrderStatusReport::WriteExport(const std::string& path) const
{
    std::string sep, end;
    ExportSeparators(path, &sep, &end);
    // Binary mode writes the "\r\n" endings exactly as given, and trunc replaces any earlier file.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    for (const std::string& l : BuildReportLines(sep, end))
        f << l << "\r\n";
    // This is false if any write failed, not only the open.
    return static_cast<bool>(f);
}

std::string OrderStatusReport::ClipboardText() const
{
    std::string text;
    for (const std::string& l : BuildReportLines("\t", "\t"))
        text += l + "\r\n";
    return text;
}
