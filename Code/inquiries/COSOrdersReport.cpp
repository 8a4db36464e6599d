/*
 * Turns one outstanding orders page into text lines for printing, export and the clipboard.
 * SideCells builds each side's grid of four rows, with an optional heading row, and drops hidden
 * columns. Lines pads every cell to its column's widest text and joins the cells with a separator.
 * PrintLines stacks the buy and sell grids one under the other, while SideBySide, used by
 * ExportLines and ClipboardText, puts each buy line beside its sell line. Column visibility and
 * cancelled marks must be set on the object before these calls.
 */
#include "inquiries/COSOrdersReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kBuyHeadings[] = {"Book", "User", "Order Type", "Account No.", "Buy Order No.", "Qty", "Order Price",
                                    "Cxl Ind"};
const char* const kSellHeadings[] = {"Book", "User", "Order Type", "Account No", "Sell Order No.", "Qty",
                                     "Order Price", "Cxl Ind"};
const std::string kTitleBlanks(47, ' ');
const std::string kRule(101, '-');

// Reads a fixed-size field that may lack a terminator: strnlen stops at size, so a full field
// gives exactly size characters.
std::string Text(const char* p, std::size_t size)
{
    return std::string(p, strnlen(p, size));
}

// The result is cut to the 64-byte buffer; e.g. "%13.0f" with 1234.0 gives nine blanks then
// "1234".
std::string Format(const char* format, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
} // namespace

// Every column starts visible on both sides; the cancelled marks all start false from their
// initializer.
COSOrdersReport::COSOrdersReport(const OO_DISPLAY_PAGE& page) : m_page(page)
{
    for (auto& side : m_visible)
        side.fill(true);
}

void COSOrdersReport::SetColumnVisible(int side, int column, bool visible)
{
    // Side 1 is buy and 2 is sell; any other side, or a column outside 0..kColumns-1, is ignored.
    if ((side == 1 || side == 2) && column >= 0 && column < kColumns)
        m_visible[side - 1][column] = visible;
}

// Only the first four rows of each side are searched, buy before sell, and only the first row with
// an exactly equal number is marked; an unknown number changes nothing. The mark is held by row
// position.
void COSOrdersReport::MarkCancelled(double orderNo)
{
    for (int s = 0; s < 2; ++s)
    {
        const int count = std::min<int>(s == 0 ? m_page.BuyCount : m_page.SellCount, 4);
        const RECORD_DATA* rows = s == 0 ? m_page.BuyRows : m_page.SellRows;
        for (int i = 0; i < count; ++i)
            if (rows[i].OrderNo == orderNo)
            {
                m_cancelled[s][i] = true;
                return;
            }
    }
}

COSOrdersReport::Cells COSOrdersReport::SideCells(int side, bool withHeading) const
{
    // Any side other than 1 is treated as sell.
    const int s = side == 1 ? 0 : 1;
    const int count = std::min<int>(s == 0 ? m_page.BuyCount : m_page.SellCount, 4);
    const RECORD_DATA* rows = s == 0 ? m_page.BuyRows : m_page.SellRows;
    Cells all;
    if (withHeading)
        all.emplace_back(std::begin(s == 0 ? kBuyHeadings : kSellHeadings),
                         std::end(s == 0 ? kBuyHeadings : kSellHeadings));
    // The grid always has four rows; rows past the page's count are blank.
    for (int i = 0; i < 4; ++i)
    {
        std::vector<std::string> cells(kColumns);
        if (i < count)
        {
            const RECORD_DATA& r = rows[i];
            const std::string rr = Text(r.RecallRepay, sizeof r.RecallRepay);
            cells[0] = Text(r.BookText, sizeof r.BookText);
            cells[1] = std::to_string(r.UserId);
            if (s == 0)
                cells[2] = rr == "RC" || rr == "rc" ? "RECALL" : "BORROW";
            else
                cells[2] = rr == "RP" || rr == "rp" ? "REPAY" : "LEND";
            cells[3] = Text(r.Account, sizeof r.Account);
            cells[4] = Format("%13.0f", r.OrderNo);
            cells[5] = std::to_string(r.Qty);
            cells[6] = Text(r.PriceText, sizeof r.PriceText);
            cells[7] = m_cancelled[s][i] ? "CXL" : "";
        }
        all.push_back(std::move(cells));
    }
    // The heading row goes through the same filter, so the headings stay over their cells; with
    // every column hidden, each line is empty.
    Cells shown;
    for (const auto& line : all)
    {
        std::vector<std::string> kept;
        for (int c = 0; c < kColumns; ++c)
            if (m_visible[s][c])
                kept.push_back(line[c]);
        shown.push_back(std::move(kept));
    }
    return shown;
}

COSOrdersReport::Cells COSOrdersReport::HeaderCells() const
{
    return {{Text(m_page.HeaderText, sizeof m_page.HeaderText)}};
}

COSOrdersReport::Cells COSOrdersReport::TotalCells(int side) const
{
    // E.g. side 1 with TotalBuyQty 1500 gives {"Total Buy", "1500"}; any other side gives the sell
    // total.
    return {{side == 1 ? "Total Buy" : "Total Sell", Format("%.0f", side == 1 ? m_page.TotalBuyQty : m_page.TotalSellQty)}};
}

std::vector<std::string> COSOrdersReport::Lines(const Cells& cells, const std::string& separator)
{
    // Widths are taken over all lines before any text is built, so the columns line up; e.g. "ab"
    // and "abcd" in column 0 both become 4 wide. The last cell is padded too, so lines can end in
    // blanks.
    std::vector<std::size_t> width;
    for (const auto& line : cells)
        for (std::size_t c = 0; c < line.size(); ++c)
        {
            if (width.size() <= c)
                width.resize(c + 1, 0);
            width[c] = std::max(width[c], line[c].size());
        }
    std::vector<std::string> out;
    for (const auto& line : cells)
    {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c)
        {
            if (c)
                text += separator;
            text += line[c] + std::string(width[c] - line[c].size(), ' ');
        }
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<std::string> COSOrdersReport::PrintLines() const
{
    std::vector<std::string> out = {"OUTSTANDING ORDERS  REPORT", "End of OUTSTANDING ORDERS  REPORT"};
    for (const auto& l : Lines(HeaderCells(), "      "))
    {
        // Each text line follows an empty line, which double-spaces the printed grids.
        out.emplace_back();
        out.push_back(l);
    }
    for (int side = 1; side <= 2; ++side)
    {
        out.insert(out.end(), 4, "");
        out.push_back(side == 1 ? "BUY DATA:- " : "SELL DATA:- ");
        out.emplace_back();
        for (const auto& l : Lines(SideCells(side, true), "  "))
        {
            out.emplace_back();
            out.push_back(l);
        }
        for (const auto& l : Lines(TotalCells(side), "   "))
        {
            out.insert(out.end(), 2, "");
            out.push_back(l);
        }
        out.emplace_back();
        out.push_back(kRule);
    }
    out.insert(out.end(), 4, "");
    return out;
}

std::vector<std::string> COSOrdersReport::SideBySide(const std::string& title, const std::string& end,
                                                     const std::string& cellSep, const std::string& sideSep) const
{
    std::vector<std::string> out = {title};
    for (const auto& l : Lines(HeaderCells(), cellSep))
    {
        out.emplace_back();
        out.push_back(std::string(12, ' ') + l);
    }
    const auto buy = Lines(SideCells(1, true), cellSep);
    const auto sell = Lines(SideCells(2, true), cellSep);
    // Each side always gives five lines, a heading and four rows, and Lines pads them alike, so
    // every sell line starts at the same position.
    for (std::size_t i = 0; i < buy.size() && i < sell.size(); ++i)
    {
        out.emplace_back();
        out.push_back(buy[i] + " " + sideSep + sell[i]);
    }
    const auto buyTotal = Lines(TotalCells(1), cellSep);
    const auto sellTotal = Lines(TotalCells(2), cellSep);
    for (std::size_t i = 0; i < buyTotal.size() && i < sellTotal.size(); ++i)
    {
        out.insert(out.end(), 2, "");
        out.push_back(std::string(9, ' ') + buyTotal[i] + sideSep + sellTotal[i]);
    }
    out.emplace_back();
    out.push_back(end);
    return out;
}

std::vector<std::string> COSOrdersReport::ExportLines(const std::string& path) const
{
    // Only the last three characters are compared after lowercasing, so "A.TXT" gives the text
    // form; a path shorter than three characters is compared whole.
    std::string tail = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool text = tail == "txt";
    // The text form separates cells with seven blanks and the sides with a bar; the other form
    // uses blanks then a comma for both.
    const std::string cellSep = text ? std::string(7, ' ') : "      ,";
    const std::string sideSep = text ? "      |      " : "      ,";
    return SideBySide(kTitleBlanks + "OUTSTANDING  ORDERS  REPORT", kTitleBlanks + "End of OUTSTANDING  ORDERS  REPORT",
                      cellSep, sideSep);
}

std::string COSOrdersReport::ClipboardText() const
{
    std::string text;
    // Cells and sides are separated by tabs, and each line ends in CR LF.
    for (const auto& l : SideBySide(kTitleBlanks + "OUTSTANDING  ORDER  REPORT",
                                    kTitleBlanks + "End of OUTSTANDING  ORDERS  REPORT", "\t", "\t"))
        text += l + "\r\n";
    return text;
}
