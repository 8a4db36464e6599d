#pragma once
// The shown page of the outstanding orders window as a report: the lines handed to the print
// view, written to an export file, or copied to the clipboard. The grids' texts are rebuilt from
// the page: each line of a grid is its cells, each padded to its column's widest text.
#include "inquiries/OutstandingOrderRow.h"

#include <array>
#include <string>
#include <vector>

class COSOrdersReport
{
public:
    static constexpr int kColumns = 8;
    using Cells = std::vector<std::vector<std::string>>;

    explicit COSOrdersReport(const OO_DISPLAY_PAGE& page);
    // A hidden column of a side's grid stays out of every report.
    void SetColumnVisible(int side, int column, bool visible);
    // Column 7 of a shown row: the system cancelled the order.
    void MarkCancelled(double orderNo);

    std::vector<std::string> PrintLines() const;
    // The file form by the chosen path: text when it ends in "txt" (any case), else comma separated.
    std::vector<std::string> ExportLines(const std::string& path) const;
    std::string ClipboardText() const;

    Cells SideCells(int side, bool withHeading) const;
    Cells HeaderCells() const;
    Cells TotalCells(int side) const;

private:
    std::vector<std::string> SideBySide(const std::string& title, const std::string& end, const std::string& cellSep,
                                        const std::string& sideSep) const;
    static std::vector<std::string> Lines(const Cells& cells, const std::string& separator);

    OO_DISPLAY_PAGE m_page;
    std::array<std::array<bool, kColumns>, 2> m_visible{};
    std::array<std::array<bool, 4>, 2> m_cancelled{};
};
