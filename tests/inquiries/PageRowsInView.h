#pragma once
// Whether a page of rows can be read: every row of a table, filled or not, lies whole inside the
// part of the table that shows rows (its viewport).
#include <QHeaderView>
#include <QTableView>

#include <string>

namespace kztest {

// The rows of `table` that do not lie whole in its viewport, as "row N at TOP..BOTTOM"; empty
// when every row does. The table is laid out first, as showing it does.
inline std::string RowsOutOfView(QTableView* table)
{
    std::string out;
    const int rows = table->model() ? table->model()->rowCount() : 0;
    const int height = table->viewport()->height();
    for (int r = 0; r < rows; ++r) {
        const int top = table->rowViewportPosition(r);
        const int bottom = top + table->rowHeight(r) - 1;
        if (table->isRowHidden(r) || (top >= 0 && bottom < height))
            continue;
        out += "row " + std::to_string(r) + " at " + std::to_string(top) + ".." + std::to_string(bottom) + " of a view " +
               std::to_string(height) + " high; ";
    }
    return out;
}

} // namespace kztest
