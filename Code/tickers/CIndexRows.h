#pragma once
// The rows of the index window, apart from any widget: one INDEX_DATA per index, the map from
// name to row number, and the display order of the rows (rotation moves rows, never renumbers
// them). Any number of indices may arrive: rows, positions and commands grow with them.
#include "tickers/INDEX_DATA.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class CIndexRows {
public:
    // Highlight pairs of the value cells: 0 neutral, 1 down, 2 up.
    enum Pair { Neutral = 0, Down = 1, Up = 2 };
    struct Cells {
        std::string name;
        std::string value;     // "%.2f"
        std::string sign;      // "+", "-" or empty against the previous close
        std::string change;    // |value - previous close| "%.2f"
        int pair = Neutral;
    };

    // The rows known at creation, in the order given (all zero but the name).
    void Load(const std::vector<std::string>& names);
    // A converted index broadcast (processor order). Returns the number of records applied;
    // `added` is the number of rows that were new.
    int ApplyBroadcast(const unsigned char* message, std::size_t length, int* added = nullptr);

    int Count() const { return int(m_rows.size()); }
    const INDEX_DATA& Row(int row) const { return m_rows[std::size_t(row)]; }
    // The number of broadcasts that updated a row, and the most any row had.
    int UpdatesOf(int row) const { return row >= 0 && row < Count() ? m_updates[std::size_t(row)] : 0; }
    int MostUpdates() const;
    // Every row, in row order, for the database (which reads each row's name and updated flag).
    std::vector<INDEX_DATA*> RowPointers();
    int RowOf(const std::string& name) const;
    Cells CellsOf(int row) const;

    // Display order: the row number at each display position.
    const std::vector<int>& Order() const { return m_order; }
    int RowAt(int position) const;
    void MoveLastToTop();
    void MoveFirstToBottom();
    void MoveToTop(int position);
    void MoveToBottom(int position);
    // A display order from elsewhere (a theme): the row numbers given come first in their order;
    // unknown and repeated numbers are passed over, and the rows not named follow as they were.
    void SetOrder(const std::vector<int>& rowsFirst);

private:
    int AddRow(const std::string& name);

    std::vector<INDEX_DATA> m_rows;
    std::vector<int> m_updates;
    std::map<std::string, int> m_rowOf;
    std::vector<int> m_order;
};
