/*
 * Holds the index window's rows without any widget. Load seeds rows from names, ApplyBroadcast
 * copies each readable record of a converted broadcast into the row of its name and adds rows for
 * new names, and CellsOf turns a row into display texts. Row numbers follow arrival order and
 * never change. The name map and update counters use that number, while m_order is a separate
 * permutation that the Move functions and SetOrder rearrange.
 */
#include "tickers/CIndexRows.h"

#include "tickers/IndexBroadcast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Rounds to two decimals: 1234.5 gives "1234.50".
std::string IndexFixed2(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}
} // namespace

// Every table is cleared first, so a second Load starts over. A name whose first 21 characters
// already map to a row is skipped.
void CIndexRows::Load(const std::vector<std::string>& names)
{
    m_rows.clear();
    m_updates.clear();
    m_rowOf.clear();
    m_order.clear();
    for (const std::string& n : names)
        if (m_rowOf.find(n.substr(0, 21)) == m_rowOf.end())
            AddRow(n);
}

// The new row's number is its index in m_rows, and it joins the end of the display order. The map
// key is the name as held in the fixed array, cut to fit with room for its terminator.
int CIndexRows::AddRow(const std::string& name)
{
    INDEX_DATA row;
    std::strncpy(row.name, name.c_str(), sizeof row.name - 1);
    const int number = int(m_rows.size());
    m_rows.push_back(row);
    m_updates.push_back(0);
    m_rowOf[row.name] = number;
    m_order.push_back(number);
    return number;
}

int CIndexRows::RowOf(const std::string& name) const
{
    auto it = m_rowOf.find(name);
    return it == m_rowOf.end() ? -1 : it->second;
}

// An unreadable record ends the loop, yet the usable count is still returned. Each record sets its
// row's updated flag and bumps its counter. Prices come in hundredths: a current of 1234567
// becomes 12345.67.
int CIndexRows::ApplyBroadcast(const unsigned char* message, std::size_t length, int* added)
{
    if (added)
        *added = 0;
    const int n = INDEX_BCAST_RECORD::UsableCount(message, length);
    for (int i = 0; i < n; ++i) {
        INDEX_BCAST_RECORD r;
        if (!INDEX_BCAST_RECORD::Read(message, length, i, &r))
            break;
        const std::string name = r.TrimmedName();
        int row = RowOf(name);
        if (row < 0) {
            row = AddRow(name);
            if (added)
                ++*added;
        }
        INDEX_DATA& d = m_rows[std::size_t(row)];
        d.updated = 1;
        ++m_updates[std::size_t(row)];
        // Clearing the array first leaves no tail of a longer earlier name.
        std::memset(d.name, 0, sizeof d.name);
        std::memcpy(d.name, name.data(), std::min(name.size(), sizeof d.name - 1));
        d.value = r.current / 100.0;
        d.high = r.high / 100.0;
        d.low = r.low / 100.0;
        d.open = r.open / 100.0;
        d.prevClose = r.prevClose / 100.0;
        d.percentChange = r.percentChange / 100.0;
        d.week52High = r.week52High / 100.0;
        d.week52Low = r.week52Low / 100.0;
        d.upMoves = r.upMoves;
        d.downMoves = r.downMoves;
        d.marketCap = r.marketCap / 10000000.0;
        d.indicator = r.indicator;
    }
    return n;
}

int CIndexRows::MostUpdates() const
{
    // Zero when there are no rows, since an empty range has no element to read.
    return m_updates.empty() ? 0 : *std::max_element(m_updates.begin(), m_updates.end());
}

std::vector<INDEX_DATA*> CIndexRows::RowPointers()
{
    std::vector<INDEX_DATA*> out;
    out.reserve(m_rows.size());
    for (INDEX_DATA& row : m_rows)
        out.push_back(&row);
    return out;
}

// An out-of-range row gives empty texts and the neutral pair. A value of 101.5 against a previous
// close of 100 gives sign "+" and change "1.50".
CIndexRows::Cells CIndexRows::CellsOf(int row) const
{
    Cells c;
    if (row < 0 || row >= Count())
        return c;
    const INDEX_DATA& d = m_rows[std::size_t(row)];
    c.name = d.name;
    c.value = IndexFixed2(d.value);
    c.sign = d.value > d.prevClose ? "+" : d.value < d.prevClose ? "-" : "";
    c.change = IndexFixed2(d.value >= d.prevClose ? d.value - d.prevClose : d.prevClose - d.value);
    c.pair = d.indicator == '+' ? Up : d.indicator == '-' ? Down : Neutral;
    return c;
}

int CIndexRows::RowAt(int position) const
{
    return position >= 0 && position < int(m_order.size()) ? m_order[std::size_t(position)] : -1;
}

// Rotating over reverse iterators brings the last entry to the front: 0,1,2 becomes 2,0,1.
void CIndexRows::MoveLastToTop()
{
    if (m_order.size() > 1)
        std::rotate(m_order.rbegin(), m_order.rbegin() + 1, m_order.rend());
}

void CIndexRows::MoveFirstToBottom()
{
    // 0,1,2 becomes 1,2,0.
    if (m_order.size() > 1)
        std::rotate(m_order.begin(), m_order.begin() + 1, m_order.end());
}

void CIndexRows::MoveToTop(int position)
{
    if (position <= 0 || position >= int(m_order.size()))
        return;
    const int row = m_order[std::size_t(position)];
    m_order.erase(m_order.begin() + position);
    m_order.insert(m_order.begin(), row);
}

void CIndexRows::MoveToBottom(int position)
{
    if (position < 0 || position >= int(m_order.size()) - 1)
        return;
    const int row = m_order[std::size_t(position)];
    m_order.erase(m_order.begin() + position);
    m_order.push_back(row);
}

// With three rows ordered 0,1,2, a rowsFirst of 2,2,7 gives 2,0,1.
void CIndexRows::SetOrder(const std::vector<int>& rowsFirst)
{
    std::vector<int> order;
    std::vector<bool> placed(m_rows.size(), false);
    for (int row : rowsFirst)
        if (row >= 0 && row < Count() && !placed[std::size_t(row)]) {
            placed[std::size_t(row)] = true;
            order.push_back(row);
        }
    for (int row : m_order)
        if (!placed[std::size_t(row)])
            order.push_back(row);
    m_order = std::move(order);
}
