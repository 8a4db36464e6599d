/*
 * Keeps every copy inside the fixed-width line: Place trims a negative start off the text's front
 * and cuts whatever passes the end, while RightAlign and Field only work out a column or shorten
 * the text and then call Place.
 */
#include "reports/ReportLine.h"

void ReportLine::Place(int col, std::string_view text)
{
    if (col < 0) {
        // A negative column drops that many leading characters. For example, col -3 with "ABCDE"
        // places "DE" at column 0.
        const std::size_t skip = static_cast<std::size_t>(-static_cast<long long>(col));
        if (skip >= text.size())
            return;
        text.remove_prefix(skip);
        col = 0;
    }
    const std::size_t at = static_cast<std::size_t>(col);
    if (at >= m_text.size())
        return;
    const std::size_t n = std::min(text.size(), m_text.size() - at);
    m_text.replace(at, n, text.substr(0, n));
}

void ReportLine::RightAlign(int start, int width, std::string_view text)
{
    Place(GetRightAlignOffset(start, width, static_cast<int>(text.size())), text);
}

void ReportLine::Field(int col, int width, std::string_view text)
{
    if (width <= 0)
        return;
    Place(col, text.substr(0, static_cast<std::size_t>(width)));
}
