/*
 * Tests COSOrdersReport on one fixed page: the cells it hands to the grids, the print lines, the
 * export lines, and how a hidden column changes the cells and the clipboard text. Each test builds
 * a report from Page(), optionally changes it (a cancel mark, a hidden column), then checks the
 * produced text by index or by searching for a known line.
 */
#include "inquiries/COSOrdersReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// One buy row and one sell row, with totals equal to their quantities; the header holds
// tab-separated fields and "RC" is the buy row's recall/repay code.
OO_DISPLAY_PAGE Page()
{
    OO_DISPLAY_PAGE p{};
    std::strcpy(p.HeaderText, "ZORINS\tBOND1\tGS\t25DEC2027\tNormal\t\tO\t");
    p.BuyCount = 1;
    p.BuyRows[0].UserId = 202;
    std::strcpy(p.BuyRows[0].RecallRepay, "RC");
    std::strcpy(p.BuyRows[0].BookText, "RL");
    std::strcpy(p.BuyRows[0].Account, "AC1");
    p.BuyRows[0].OrderNo = 1234567;
    p.BuyRows[0].Qty = 100;
    std::strcpy(p.BuyRows[0].PriceText, "     99.90");
    p.SellCount = 1;
    p.SellRows[0].UserId = 202;
    p.SellRows[0].OrderNo = 7654321;
    p.SellRows[0].Qty = 75;
    std::strcpy(p.SellRows[0].PriceText, "ATO");
    p.TotalBuyQty = 100;
    p.TotalSellQty = 75;
    return p;
}
} // namespace

TEST(OutstandingOrdersReport, RowsReadAsTheGridsShowThem)
{
    COSOrdersReport report(Page());
    report.MarkCancelled(7654321);
    // Five rows come back: the headings, then four page rows, of which only the first is filled.
    const auto buy = report.SideCells(1, true);
    ASSERT_EQ(buy.size(), 5u);
    EXPECT_EQ(buy[0][4], "Buy Order No.");
    // The code "RC" reads as "RECALL", and the order number is right-aligned in thirteen
    // characters.
    EXPECT_EQ(buy[1], (std::vector<std::string>{"RL", "202", "RECALL", "AC1", "      1234567", "100", "     99.90", ""}));
    EXPECT_EQ(buy[2], std::vector<std::string>(8));
    // With false there is no heading row, so sell[0] is the order itself: its type reads "LEND",
    // and after MarkCancelled it carries "CXL" in the last cell.
    const auto sell = report.SideCells(2, false);
    EXPECT_EQ(sell[0][2], "LEND");
    EXPECT_EQ(sell[0][7], "CXL");
    EXPECT_EQ(report.TotalCells(2), (COSOrdersReport::Cells{{"Total Sell", "75"}}));
}

TEST(OutstandingOrdersReport, PrintListsTitleEndHeadingThenBothSides)
{
    const auto lines = COSOrdersReport(Page()).PrintLines();
    // The title, its end line and a blank come first, then the header text, the "BUY DATA:- "
    // title at index 8 and the column headings at index 11.
    ASSERT_GE(lines.size(), 40u);
    EXPECT_EQ(lines[0], "OUTSTANDING ORDERS  REPORT");
    EXPECT_EQ(lines[1], "End of OUTSTANDING ORDERS  REPORT");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "ZORINS\tBOND1\tGS\t25DEC2027\tNormal\t\tO\t");
    EXPECT_EQ(lines[8], "BUY DATA:- ");
    EXPECT_EQ(lines[11].rfind("Book  User  Order Type", 0), 0u) << lines[11];
    // Counting from the buy total, a 101-dash rule lies two lines on and the sell title seven
    // lines on.
    const auto total = std::find(lines.begin(), lines.end(), "Total Buy   100");
    ASSERT_NE(total, lines.end());
    EXPECT_EQ(*(total + 2), std::string(101, '-'));
    EXPECT_EQ(*(total + 7), "SELL DATA:- ");
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(*(lines.end() - 5), std::string(101, '-'));
}

TEST(OutstandingOrdersReport, ExportFormFollowsTheFileEnding)
{
    // ".TXT" takes the same bar form as ".txt", and "a.csv.dat" takes the comma form just as
    // ".csv" does.
    struct Case
    {
        const char* path;
        const char* sideSeparator;
    } cases[] = {{"/tmp/a.txt", "      |      "}, {"/tmp/a.TXT", "      |      "},
                 {"/tmp/a.csv", "      ,"},       {"/tmp/a.csv.dat", "      ,"}};
    for (const auto& c : cases)
    {
        const auto lines = COSOrdersReport(Page()).ExportLines(c.path);
        // The export indents the title by 47 spaces and the header text by 12.
        EXPECT_EQ(lines.front(), std::string(47, ' ') + "OUTSTANDING  ORDERS  REPORT");
        EXPECT_EQ(lines.back(), std::string(47, ' ') + "End of OUTSTANDING  ORDERS  REPORT");
        EXPECT_EQ(lines[2], std::string(12, ' ') + "ZORINS\tBOND1\tGS\t25DEC2027\tNormal\t\tO\t");
        // Heading line: the buy headings, one blank, the side separator, the sell headings.
        EXPECT_NE(lines[4].find(std::string("Cxl Ind ") + c.sideSeparator + "Book"), std::string::npos)
            << c.path << ": " << lines[4];
        // The buy total stands third from the end, after nine spaces.
        EXPECT_NE(lines[lines.size() - 3].find(std::string(9, ' ') + "Total Buy"), std::string::npos) << c.path;
    }
}

TEST(OutstandingOrdersReport, HiddenColumnLeavesOnlyItsSide)
{
    COSOrdersReport report(Page());
    // Column 5 is the buy side's "Qty"; the sell side keeps its own.
    report.SetColumnVisible(1, 5, false);
    const auto buy = report.SideCells(1, true);
    EXPECT_EQ(buy[0].size(), 7u);
    EXPECT_EQ(std::find(buy[0].begin(), buy[0].end(), "Qty"), buy[0].end());
    EXPECT_EQ(report.SideCells(2, true)[0][5], "Qty");
    const std::string clip = report.ClipboardText();
    // The clipboard title reads "ORDER" in the singular, and every line ends in CRLF.
    EXPECT_EQ(clip.rfind(std::string(47, ' ') + "OUTSTANDING  ORDER  REPORT\r\n", 0), 0u);
    // Cells are tab-separated, and with Qty hidden "Order Price" is followed directly by the
    // cancel column and then the sell headings.
    EXPECT_NE(clip.find("Order Price\tCxl Ind \tBook\tUser"), std::string::npos);
    EXPECT_EQ(clip.substr(clip.size() - 2), "\r\n");
}
