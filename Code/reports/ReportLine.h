#pragma once
// One fixed-column line of a report or data file: a run of blanks into which texts are copied
// at their columns without terminators, a text placed later overwriting what lies under it.
#include <string>
#include <string_view>

class ReportLine
{
public:
    explicit ReportLine(int width = 80) { Reset(width); }

    void Reset(int width) { m_text.assign(static_cast<std::size_t>(width > 0 ? width : 0), ' '); }
    // Copies the text in from column col; what would pass the end of the line is dropped.
    void Place(int col, std::string_view text);
    // Copies the text so that it ends in column start + width - 1; a longer text extends to the
    // left (never before column 0).
    void RightAlign(int start, int width, std::string_view text);
    // Copies at most width characters of the text from column col (a fixed field of a data line).
    void Field(int col, int width, std::string_view text);

    const std::string& Text() const { return m_text; }
    int Width() const { return static_cast<int>(m_text.size()); }

    // Where a text right-aligned in a field of width w from column s begins.
    static int GetRightAlignOffset(int start, int width, int length) { return start + width - length; }

private:
    std::string m_text;
};
