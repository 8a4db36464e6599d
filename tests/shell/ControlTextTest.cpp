/*
 * Exercises CUtilControlText on a small two-column Qt model and on a QLineEdit. The tests cover
 * rendering a list into text lines with a header and per-column alignment, refusing a negative
 * start row, and cutting decimal field text to what it may hold.
 */
#include "shell/CUtilControlText.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QStandardItemModel>

namespace kzt_control_text_test {

namespace {

// Column 0's header alignment role is left and column 1's is right. The caller owns the returned
// model, and r % 10 keeps every quantity one character wide.
QStandardItemModel* SymbolQtyList(int rows)
{
    auto* m = new QStandardItemModel(rows, 2);
    m->setHeaderData(0, Qt::Horizontal, "Symbol");
    m->setHeaderData(1, Qt::Horizontal, "Qty");
    m->setHeaderData(0, Qt::Horizontal, int(Qt::AlignLeft), Qt::TextAlignmentRole);
    m->setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight), Qt::TextAlignmentRole);
    for (int r = 0; r < rows; ++r) {
        m->setData(m->index(r, 0), "ABC");
        m->setData(m->index(r, 1), QString::number(r % 10));
    }
    return m;
}

TEST(ListLines, HeaderCentredLeftCellsPaddedBehindRightCellsInFront)
{
    std::unique_ptr<QStandardItemModel> m(SymbolQtyList(2));
    QStringList out;
    ASSERT_EQ(CUtilControlText::ListControlToLines(m.get(), out, 0, 0, 5000, 5000, 1, 1, "   ", 1), 1);
    ASSERT_EQ(out.size(), 3);
    // Widths come from the widest entry, so Symbol gives 6 and Qty gives 3. With the three-space
    // separator every line is 6+3+3=12 characters, and "0" sits right-aligned in the last column.
    EXPECT_EQ(out[0], "Symbol   Qty");
    EXPECT_EQ(out[1], "ABC        0");
    EXPECT_EQ(out[2], "ABC        1");
}

TEST(ListLines, RowRangeIsClippedAndNegativeStartRefused)
{
    std::unique_ptr<QStandardItemModel> m(SymbolQtyList(10));
    QStringList out{"kept"};
    EXPECT_EQ(CUtilControlText::ListControlToLines(m.get(), out, -1, 0, 5000, 5000, 0, 1, "   ", 1), 0);
    // A refused call returns 0 and leaves the earlier list as it was.
    EXPECT_EQ(out, QStringList{"kept"});
    ASSERT_EQ(CUtilControlText::ListControlToLines(m.get(), out, 0, 0, 5000, 5000, 0, 1, "   ", 1), 1);
    // Bounds of 5000 against a ten-row model still give exactly ten lines.
    EXPECT_EQ(out.size(), 10);
}

TEST(DecimalField, RemovesWhatTheFieldCannotHold)
{
    QLineEdit e;
    e.setText("12a");
    e.setCursorPosition(3);
    CUtilControlText::CheckDecimalText(&e, 5, 2);
    // The letter is dropped, leaving only digits.
    EXPECT_EQ(e.text(), "12");
    e.setText("12.345");
    e.setCursorPosition(6);
    CUtilControlText::CheckDecimalText(&e, 5, 2);
    // Only two digits may follow the point with these limits, so the trailing 5 is cut.
    EXPECT_EQ(e.text(), "12.34");
}

} // namespace

} // namespace kzt_control_text_test
