// The market inquiry window: the two label layouts, every figure's format, replies that do not
// answer the inquiry, the print lines and the settings text.
#include "MktInqFixture.h"

#include "controls/CKovaPlusTip.h"
#include "core/ORDER_INIT_DATA.h"
#include "session/CUtility.h"
#include "support/FakeServices.h"

#include <algorithm>
#include <limits>

namespace kztest {
namespace mktinq_window_test {

using mktinq::MKTINQ_FIGURES;

// Prices are in hundredths. For example, lastPrice 1234567 shows as 12345.67, percent 125 as 1.25,
// buyPrice 1150 as 11.50, and yearHigh 5000 as 50.00 in the lending layout.
MKTINQ_FIGURES Figures(uint32_t token)
{
    MKTINQ_FIGURES f;
    f.token = token;
    f.status = 3;
    f.tradedQty = 900;
    f.lastPrice = 1234567;
    f.changeInd = '+';
    f.percent = 125;
    f.lastQty = 10;
    f.close = 1000;
    f.open = 1100;
    f.high = 1200;
    f.low = 900;
    f.yearHigh = 5000;
    f.yearLow = 100;
    f.buyPrice = 1150;
    f.buyQty = 7;
    f.sellPrice = 1160;
    f.sellQty = 8;
    return f;
}

class MktInqWindowTest : public MktInqTest {};

TEST(MktInqFormat, PricesCountsAndQuantities)
{
    // A price shows up to 99999999 (999999.99); from 100000000 on it shows as stars. Negative and
    // small values keep two decimals: -5 shows as -0.05 and 7 as 0.07.
    const std::pair<int32_t, const char*> prices[] = {
        {99999999, "999999.99"}, {100000000, "***"}, {1234567, "12345.67"}, {-5, "-0.05"}, {0, "0.00"}, {7, "0.07"}};
    for (const auto& [v, text] : prices)
        EXPECT_EQ(CMktInq::FormatPrice(v), QString::fromLatin1(text)) << v;
    // Counts show up to nine digits. 1000000000 and above show as stars.
    EXPECT_EQ(CMktInq::FormatCount(999999999), QStringLiteral("999999999"));
    EXPECT_EQ(CMktInq::FormatCount(1000000000), QStringLiteral("***"));
    // An unsigned count above the signed range is too large, never a negative number.
    EXPECT_EQ(CMktInq::FormatCount(int64_t(3000000000u)), QStringLiteral("***"));
    const int64_t max = std::numeric_limits<int64_t>::max();
    // FormatQty64 turns only the int64_t maximum into stars; one below it still shows whole.
    EXPECT_EQ(CMktInq::FormatQty64(max), QStringLiteral("***"));
    EXPECT_EQ(CMktInq::FormatQty64(max - 1), QStringLiteral("9223372036854775806"));
}

TEST(MktInqFormat, StatusLetters)
{
    // Status 1 or 4 shows "p", 3 shows "S", and every other value tested shows nothing.
    const std::pair<int16_t, const char*> cases[] = {{1, "p"}, {4, "p"}, {3, "S"}, {2, ""}, {-1, ""}, {0, ""}};
    for (const auto& [status, letter] : cases)
        EXPECT_EQ(CMktInq::StatusLetter(status), QString::fromLatin1(letter)) << status;
}

TEST_F(MktInqWindowTest, ALendingReplyThenACapitalReplyReuseOneWindowWithTheirOwnLayouts)
{
    // The lending layout gives row 2 a settlement date pair and labels row 5 as lifetime figures.
    // So yearHigh 5000 appears as 50.00.
    ASSERT_EQ(Give(1, Figures(150001), MktRow(150001, "BOND1", "SL")), 1);
    EXPECT_EQ(Cell(2, 8), QStringLiteral("Settlement Date"));
    EXPECT_EQ(Cell(5, 2), QStringLiteral("Lft. High"));
    EXPECT_EQ(Cell(5, 3), QStringLiteral("50.00"));
    // The lending layout's width for the column, or what its label needs where that is more.
    EXPECT_EQ(Window()->Grid()->GetColumnWidth(8),
              std::max(int(70 * gApp.m_fXFactor), Window()->Grid()->CellFitWidth(8, QStringLiteral("Settlement Date"))));
    // The same window then takes a capital market reply. The settlement date pair is blanked, row
    // 5 gets the year labels, and column 8 goes back to 55 scaled by the screen factor.
    ASSERT_EQ(Give(0, Figures(11), MktRow(11, "ALPHA")), 1);
    EXPECT_EQ(Cell(2, 8), QString());
    EXPECT_EQ(Cell(2, 9), QString());
    EXPECT_EQ(Cell(5, 2), QStringLiteral("Yr High"));
    EXPECT_EQ(Cell(5, 3), QStringLiteral("***"));
    EXPECT_EQ(Window()->Grid()->GetColumnWidth(8), int(55 * gApp.m_fXFactor));
    // Status 3 shows as "S".
    EXPECT_EQ(Cell(3, 1), QStringLiteral("S"));
    EXPECT_EQ(Cell(4, 7), QStringLiteral("12345.67"));
    EXPECT_EQ(Cell(4, 11), QStringLiteral("1.25"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("EQ"));
    EXPECT_EQ(Cell(2, 5), QStringLiteral("ALPHA"));
    EXPECT_EQ(Cell(2, 7), QStringLiteral("EQ"));
    // The indicator look-up failed: three blanks.
    EXPECT_EQ(Cell(3, 3), QStringLiteral("   "));
    // Both replies' highs and lows were stored, each under its own token.
    ASSERT_EQ(db.stored.size(), 2u);
    EXPECT_EQ(+db.stored[1].token, 11);
    EXPECT_EQ(+db.stored[1].year_high, 5000);
    // Labels in the label pair, values in the value pair.
    EXPECT_EQ(Window()->Grid()->GetCellHighlightBk(4, 7), Window()->Grid()->GetCellHighlightBk(4, 6));
    EXPECT_EQ(Window()->Grid()->GetCellHighlightText(4, 7), Window()->Colours().clrValueText);
    EXPECT_EQ(Window()->Grid()->GetCellHighlightText(4, 6), Window()->Colours().clrLabelText);
}

// On a 1024-pixel screen the layout's widths come to more than the grid: every label and value
// still shows whole, and the columns together lie inside the grid.
TEST_F(MktInqWindowTest, EveryCellShowsWholeInsideTheGridOnASmallScreen)
{
    // A 1024-pixel screen's factor (the session's: the next test finds it as it was).
    struct Factor {
        // The struct restores the saved factor on leaving, even when an assertion returns early.
        float saved = gApp.m_fXFactor;
        Factor() { gApp.m_fXFactor = 1024.0f / 800.0f; }
        ~Factor() { gApp.m_fXFactor = saved; }
    } factor;
    CGridCtrl* grid = Window()->Grid();
    grid->resize(int(780 * gApp.m_fXFactor), 150);
    for (int market : {1, 0}) {
        SCOPED_TRACE(market == 1 ? "lending" : "capital market");
        ASSERT_EQ(market == 1 ? Give(1, Figures(150001), MktRow(150001, "BOND1", "SL")) : Give(0, Figures(11), MktRow(11, "ALPHA")), 1);
        int total = 0;
        for (int c = 0; c < CMktInq::kCols; ++c) {
            // A vertical line is added to each column's width only when the grid draws vertical
            // lines.
            total += grid->GetColumnWidth(c) + ((grid->GetOptions() & GC_VERTLINES) ? grid->GetVertLineWidth() : 0);
            for (int r = 0; r < CMktInq::kRows; ++r) {
                if (const QString text = Cell(r, c); !text.trimmed().isEmpty()) {
                    EXPECT_GE(grid->GetColumnWidth(c), grid->CellFitWidth(c, text)) << "row " << r << " \"" << text.toStdString() << "\"";
                }
            }
        }
        EXPECT_LE(total, grid->contentsRect().width());
    }
}

TEST_F(MktInqWindowTest, AReplyForAnotherTokenIsNeitherShownNorStored)
{
    ASSERT_EQ(Give(0, Figures(11), MktRow(11, "ALPHA")), 1);
    // The reply's token 12 does not match the row's 11. ApplyReply returns 0, the cells keep the
    // first reply, and nothing more is stored.
    EXPECT_EQ(Give(0, Figures(12), MktRow(11, "ALPHA")), 0);
    EXPECT_EQ(Cell(4, 7), QStringLiteral("12345.67"));
    EXPECT_EQ(db.stored.size(), 1u);
}

TEST_F(MktInqWindowTest, ShortBlocksAndUnknownMarketsAreFreedWithoutDrawing)
{
    // The market 0 block is one byte short of its 126, the market 1 block is far short, and market
    // 2 is unknown even at full size. TearDown's block count shows all three were freed.
    for (const auto& [market, size] : {std::pair{0, std::size_t(125)}, std::pair{1, std::size_t(40)}, std::pair{2, std::size_t(126)}}) {
        std::vector<uint8_t> block(size, 0);
        gApp.m_Utility.PostBlockToWindow(Window()->GetSafeHwnd(), static_cast<u16>(WM_DATA_BLOCK), u16(market), block.data(),
                                         int16_t(block.size()));
    }
    PumpAll();
    EXPECT_EQ(Cell(3, 0), QString());
    EXPECT_TRUE(db.stored.empty());
}

TEST_F(MktInqWindowTest, ALocalReplyIsTakenAsItIsAndTheNextHostReplyIsConverted)
{
    // A local reply goes in with SetInquiry's flag at 0 and is read without conversion; buyPrice
    // 1150 shows 11.50.
    ASSERT_EQ(Give(1, Figures(150001), MktRow(150001, "BOND1", "SL"), true), 1);
    EXPECT_EQ(Cell(6, 5), QStringLiteral("11.50"));
    EXPECT_EQ(Window()->FromHost(), 1);
    // The next reply is converted from the host's byte order and shows the same figure, so the
    // conversion ran once.
    ASSERT_EQ(Give(1, Figures(150001), MktRow(150001, "BOND1", "SL"), false), 1);
    EXPECT_EQ(Cell(6, 5), QStringLiteral("11.50"));
}

class MktInqPrintTest : public MktInqTest {
protected:
    kztest::RecordedPrinting printer;
};

TEST_F(MktInqPrintTest, PrintLinesAreTitleClosingHeadingThenEachRowAfterAnEmptyLine)
{
    ASSERT_EQ(Give(0, Figures(11), MktRow(11, "ALPHA")), 1);
    // true only previews, leaving nothing printed until PrintReport(false).
    Window()->PrintReport(true);
    ASSERT_EQ(printer.previewed.size(), 1u);
    EXPECT_TRUE(printer.printed.empty());
    Window()->PrintReport(false);
    ASSERT_EQ(printer.printed.size(), 1u);
    const QStringList printed = printer.printed.back();
    EXPECT_EQ(printed, printer.previewed.back());
    ASSERT_GE(printed.size(), 5);
    EXPECT_EQ(printed[0], QStringLiteral("MARKET  INQUIRY"));
    EXPECT_EQ(printed[1], QStringLiteral("End of Market Inquiry"));
    EXPECT_EQ(printed[2], QString());
    // The report has three opening lines, then for each grid row an empty line followed by the
    // row's line.
    EXPECT_EQ(printed.size(), 3 + 2 * CMktInq::kRows);
    for (int i = 3; i < printed.size(); i += 2) {
        EXPECT_EQ(printed[i], QString());
        EXPECT_TRUE(printed[i + 1].endsWith(QStringLiteral("  ")));
    }
    EXPECT_TRUE(printed.join('\n').contains(QStringLiteral("12345.67")));
    const QStringList before = Window()->PrintLines();
    // With no printer available, PreparePrint fails and the lines kept from ALPHA's reply are not
    // rebuilt from BETA's.
    printer.available = false;
    ASSERT_EQ(Give(0, Figures(11), MktRow(11, "BETA")), 1);
    EXPECT_FALSE(Window()->PreparePrint());
    EXPECT_EQ(Window()->PrintLines(), before);
}

TEST(MktInqSettings, TheTextHoldsTheRectangleTheCaptionFlagAndTheTitle)
{
    // The right and bottom are one past the rectangle's last pixel: (799,509) becomes 800,510, and
    // 5,6 with a 10 by 20 size becomes 15,26. Each field ends with '|'.
    EXPECT_EQ(CMktInq::SettingsText(QRect(QPoint(0, 340), QPoint(799, 509)), true, QStringLiteral("Market Inquiry")),
              QStringLiteral("0,340,800,510|1|Market Inquiry|"));
    EXPECT_EQ(CMktInq::SettingsText(QRect(5, 6, 10, 20), false, QStringLiteral("T")), QStringLiteral("5,6,15,26|0|T|"));
}

TEST_F(MktInqWindowTest, OrderKeysGetTheSeriesOrTheDerivativeFields)
{
    // Only "SLBINS" is known to the instrument master, so the lending row gets derivative fields
    // and no series.
    db.instruments["SLBINS"] = 201;
    Window()->SetInquiry(MktRow(150001, "BOND1", "SL"), 1);
    ORDER_INIT_DATA derivative{};
    ASSERT_EQ(Window()->GetOrderRecord(&derivative), 1);
    EXPECT_STREQ(derivative.szExpiryDate, "27JAN2027");
    EXPECT_STREQ(derivative.szOptionType, "XX");
    EXPECT_STREQ(derivative.szSeries, "");
    // An instrument the master does not know: a plain security.
    Window()->SetInquiry(MktRow(11, "ALPHA"), 1);
    ORDER_INIT_DATA plain{};
    ASSERT_EQ(Window()->GetOrderRecord(&plain), 1);
    EXPECT_STREQ(plain.szSeries, "EQ");
    EXPECT_STREQ(plain.szExpiryDate, "");
    EXPECT_STREQ(plain.szSymbol, "ALPHA");
}

TEST_F(MktInqWindowTest, TheCaptionLineCarriesTheInquiryTime)
{
    Window()->SetTitleTime();
    EXPECT_TRUE(Window()->TitleText().startsWith(QStringLiteral("Mkt  Inquiry  as  of  ")));
    // The inquiry time adds exactly eight characters after the prefix.
    EXPECT_EQ(Window()->TitleText().size(), QStringLiteral("Mkt  Inquiry  as  of  ").size() + 8);
}

} // namespace mktinq_window_test
} // namespace kztest

namespace kztest {
namespace mktinq_window_test {

TEST(MktInqToolTips, LabelAndValueShareTheTextAndTheMarketsDifferWhereTheyShould)
{
    // A label cell and its value cell give the same text. Cells that carry nothing in a layout,
    // such as the capital market's settlement date, give an empty string.
    const struct { int market, row, col; const char* text; } cases[] = {
        {0, 2, 0, "Instrument"}, {0, 2, 1, "Instrument"}, {0, 2, 9, ""}, {1, 2, 9, "Settlement Date"},
        {0, 5, 3, "Year High Price"}, {1, 5, 2, "Lifetime High Price"}, {1, 5, 5, "Lifetime Low Price"},
        {0, 7, 2, "Best Buy Quantity"}, {0, 7, 8, "Best Sell Quantity"}, {0, 7, 9, ""}, {0, 5, 7, ""},
        {0, 4, 9, "NetChgFromCPInd"}, {1, 4, 11, "NetChgFromCP"}, {0, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMktInq::ToolTipText(c.market, c.row, c.col), QString::fromLatin1(c.text)) << c.row << "," << c.col;
}

TEST_F(MktInqWindowTest, EachReplyRegistersTheToolsOfItsLayoutAlone)
{
    ASSERT_EQ(Give(1, Figures(150001), MktRow(150001, "BOND1", "SL")), 1);
    ASSERT_NE(Window()->ToolTips(), nullptr);
    const int zoraTools = Window()->ToolTips()->ToolCount();
    ASSERT_EQ(Give(0, Figures(11), MktRow(11, "ALPHA")), 1);
    // The capital market has no settlement date; the earlier reply's tools are gone.
    EXPECT_EQ(Window()->ToolTips()->ToolCount(), zoraTools - 2);
}

} // namespace mktinq_window_test
} // namespace kztest
