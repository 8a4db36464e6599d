/*
 * Checks the text forms of an order status report built from five grids of cell strings: column
 * padding, the laid-out report lines, the separators picked by file ending, and the export, print
 * and clipboard outputs.
 */
#include "orderstatus/OrderStatusReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// Five grids, one per report section; grid 3 is a header row over two data rows and is the only
// grid with more than one row.
OrderStatusReport Sample()
{
    OrderStatusReport r;
    r.grids[0] = {{"RL", "", "ZORINS", "BOND1"}};
    r.grids[1] = {{"1001", "LEND"}};
    r.grids[2] = {{"AON", "DAY"}};
    r.grids[3] = {{"Trd Qty", "Trd No"}, {"10", "1"}, {"200", "3"}};
    r.grids[4] = {{"Qty. trd. today: ", "210"}};
    return r;
}
} // namespace

TEST(OrderStatusReportTest, RangeTextPadsEachColumnToItsWidestCell)
{
    const auto lines = OrderStatusReport::RangeText({{"a", "bbb"}, {"cc", "d"}}, "|");
    ASSERT_EQ(lines.size(), 2u);
    // Column 0 is widest at "cc" (2) and column 1 at "bbb" (3), so "a" gains one space and "d"
    // gains two; the last column is padded too.
    EXPECT_EQ(lines[0], "a |bbb");
    EXPECT_EQ(lines[1], "cc|d  ");
}

TEST(OrderStatusReportTest, ReportLinesLayTheGridsOutBetweenTitleAndEnd)
{
    const auto lines = Sample().BuildReportLines(",", "#");
    // The title and end line sit after 47 spaces. Grid 0 is indented 12, grids 1 and 2 by 4, and
    // grid 3 by 5 with a blank line before each row and the end mark after every row but its last.
    // Grid 4 is flush left.
    const std::vector<std::string> want = {
        std::string(47, ' ') + "Order Status",
        "", std::string(12, ' ') + "RL,,ZORINS,BOND1",
        "    1001,LEND", "",
        "    AON,DAY", "",
        "", "     Trd Qty,Trd No#",
        "", "     10     ,1     #",
        "", "     200    ,3     ",
        "", "", "Qty. trd. today: ,210",
        "", std::string(47, ' ') + "END OF REPORT",
    };
    EXPECT_EQ(lines, want);
}

TEST(OrderStatusReportTest, ExportSeparatorsFollowTheFileEnding)
{
    struct Case
    {
        const char* path;
        const char* sep;
        const char* end;
    } cases[] = {
        {"/tmp/a.txt", "       ", "            "},
        {"/tmp/a.TxT", "       ", "            "},
        {"/tmp/a.csv", "      ,", "      ,"},
        {"/tmp/a.csv.dat", "      ,", "      ,"},
        {"tx", "      ,", "      ,"},
    };
    // Only a final .txt ending, in any case, gets the spaces-only pair; any other ending, or none
    // as in "tx", gets the comma pair.
    for (const Case& c : cases) {
        std::string sep, end;
        OrderStatusReport::ExportSeparators(c.path, &sep, &end);
        EXPECT_EQ(sep, c.sep) << c.path;
        EXPECT_EQ(end, c.end) << c.path;
    }
}

TEST(OrderStatusReportTest, ExportWritesCrLfLinesAndPrintKeepsTitleEndAndBody)
{
    const std::string path = ::testing::TempDir() + "OSDataExport.csv";
    ASSERT_TRUE(Sample().WriteExport(path));
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string content = ss.str();
    EXPECT_NE(content.find("Order Status\r\n"), std::string::npos);
    // With the .csv pair the separator follows every cell, the last one included, and each line
    // ends in CRLF.
    EXPECT_NE(content.find("Trd Qty      ,Trd No      ,\r\n"), std::string::npos);
    std::remove(path.c_str());
    EXPECT_FALSE(Sample().WriteExport("/nonexistent-dir/x.txt"));

    const auto print = Sample().PrintLines();
    ASSERT_GE(print.size(), 4u);
    EXPECT_EQ(print[0], "Order Status");
    EXPECT_EQ(print[1], "END OF REPORT");
    EXPECT_EQ(print[2], "");
    // Print puts 17 spaces between the label and its value instead of a separator string.
    EXPECT_EQ(print.back(), "Qty. trd. today: " + std::string(17, ' ') + "210");

    // Clipboard text ends each cell with a tab and each line with CRLF.
    EXPECT_NE(Sample().ClipboardText().find("Trd Qty\tTrd No\t\r\n"), std::string::npos);
}
