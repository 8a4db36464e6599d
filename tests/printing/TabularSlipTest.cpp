// Tabular slips: the one-page forms, checked as the texts, cells and fonts they draw (cells of
// 30 x 45 pixels from the test printer's font).
#include "PrintingFixture.h"

#include "core/UtilTime.h"
#include "printing/COTPrintHandler.h"

namespace kzt_tabular_slip_test {

using namespace kztest;

namespace {

// An order with every field the order form shows filled in, so each checked cell has a value; the
// tests expect code 2074 to print as a modification slip.
OT_SLIP_RECORD Order()
{
    OT_SLIP_RECORD s;
    s.transactionCode = 2074;
    s.symbol = "ABC";
    s.series = "EQ";
    s.securityDate = kDate15Jan2010;
    s.orderNumber = 1000000123.0;
    s.quantity = 500;
    // Prices are in hundredths: 1250 is expected in the form as "12.50".
    s.price = 1250;
    s.buySell = 2;
    s.account = "ACC1";
    s.bookType = 7;
    s.orderTime = kTime091530;
    s.settlor = "SETL";
    s.remarks = "note";
    s.orderTerms = slipterms::kDay | slipterms::kAON;
    s.auctionNumber = 12;
    s.participantType = 'B';
    s.settlementPeriod = 3;
    s.proCli = 2;
    s.disclosedQty = 100;
    return s;
}

class TabularSlipTest : public PrinterFixture {
protected:
    // The text drawn in (row, column) of the 30 x 45 cells, with its weight; empty when none.
    std::pair<QString, int> At(int row, int column) const
    {
        for (const DrawnText& t : canvas->texts)
            if (t.x == column * 30 && t.y == row * 45)
                return {t.text, t.font.weight};
        return {};
    }
    static QString Today()
    {
        // The buffer is zeroed so the helper's output always ends in a terminator; the date comes
        // from the same helper the engine uses, with 0 passed to it.
        char today[32] = {};
        UtilTime::FormatHostDate(0, today);
        return QString::fromLatin1(today);
    }
};

} // namespace

TEST_F(TabularSlipTest, OrderFormCellsLabelsBoldValuesLight)
{
    // A single call is expected to give one document, with exactly one page started and ended.
    COTPrintHandler engine;
    ASSERT_EQ(engine.PrintOrderSlipTabular(Order()), 1);
    EXPECT_EQ(canvas->documents, std::vector<QString>{QStringLiteral("KOVAZORA - Order Confirmation Slip")});
    EXPECT_EQ(canvas->pagesStarted, 1);
    EXPECT_EQ(canvas->pagesEnded, 1);
    EXPECT_EQ(canvas->docsEnded, 1);

    const DrawnText* title = canvas->Find(QStringLiteral("ORDER MODIFICATION SLIP"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 604);
    EXPECT_EQ(title->y, 2 * 45);
    EXPECT_EQ(title->font.weight, 700);
    // The rule under the title is 23 underscores, drawn in the bold font with spec {700, 2, 27}.
    const DrawnText* rule = canvas->Find(QString(23, QLatin1Char('_')));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->y, 3 * 45);
    EXPECT_EQ(rule->font, (PrintFontSpec{700, 2, 27}));

    struct Cell {
        int row, column;
        QString text;
        int weight;
    };
    // Labels are expected in weight 700 and values in weight 300. The empty text at (22, 74)
    // checks that an empty value is still drawn in the light weight.
    const Cell cells[] = {
        {4, 54, QStringLiteral("DATE"), 700},        {4, 59, QStringLiteral(" : ") + Today(), 300},
        {5, 14, QStringLiteral(" : 1000000123"), 300}, {6, 14, QStringLiteral(" : 09:15:30"), 300},
        {7, 14, QStringLiteral(" : PRO"), 300},      {7, 31, QStringLiteral(" : ACC1"), 300},
        {12, 70, QStringLiteral("DURATION"), 700},   {14, 4, QStringLiteral("LEND"), 300},
        {14, 14, QStringLiteral("ABC EQ 15JAN2010"), 300}, {14, 40, QStringLiteral("12.50"), 300},
        {14, 50, QStringLiteral("500"), 300},        {14, 60, QStringLiteral("AU"), 300},
        {14, 69, QStringLiteral("DAY"), 300},        {18, 74, QStringLiteral("CP ID"), 700},
        {19, 64, QStringLiteral("PERIOD"), 700},     {22, 4, QStringLiteral("None "), 300},
        {22, 14, QStringLiteral("100"), 300},        {22, 24, QStringLiteral("None "), 300},
        {22, 34, QStringLiteral("YES"), 300},        {22, 44, QStringLiteral("12"), 300},
        {22, 54, QStringLiteral("B"), 300},          {22, 64, QStringLiteral("3"), 300},
        {22, 74, QString(), 300},                    {26, 4, QStringLiteral("SETL"), 300},
        {26, 24, QStringLiteral("note"), 300},
    };
    for (const Cell& c : cells) {
        const auto [text, weight] = At(c.row, c.column);
        EXPECT_EQ(text, c.text) << c.row << "," << c.column;
        EXPECT_EQ(weight, c.weight) << c.row << "," << c.column;
    }
}

TEST_F(TabularSlipTest, TradeFormCellsAndTimeLabelByCode)
{
    OT_SLIP_RECORD s = Order();
    s.transactionCode = 2282;
    s.tradeNumber = 42;
    // Sixty seconds after 09:15:30 is expected to show as 09:16:30.
    s.tradeTime = kTime091530 + 60;
    s.quantity = 1000000;
    // The value 1000000 × 500000 / 100 = 5000000000 is expected at (13, 60) as "5000000000.00".
    s.price = 500000;
    s.bookType = 6;
    s.buySell = 1;
    s.recallRepay = "RC";
    s.counterPartyId = "CP1";
    COTPrintHandler engine;
    ASSERT_EQ(engine.PrintTradeSlipTabular(s), 1);
    EXPECT_EQ(canvas->documents, std::vector<QString>{QStringLiteral("KOVAZORA - Trade Confirmation Slip")});
    const DrawnText* title = canvas->Find(QStringLiteral("TRADE CANCELLATION SLIP"));
    ASSERT_NE(title, nullptr);
    // The trade title is one row higher than the order title, which sits at 2 × 45.
    EXPECT_EQ(title->y, 45);
    EXPECT_EQ(At(6, 50), std::make_pair(QStringLiteral("TRADE CXL TIME"), 700));
    EXPECT_EQ(At(6, 14).first, QStringLiteral(" : 42"));
    EXPECT_EQ(At(6, 65).first, QStringLiteral(" : 09:16:30"));
    EXPECT_EQ(At(7, 31).first, QStringLiteral("ACC1"));
    EXPECT_EQ(At(7, 65).first, QStringLiteral("CP1"));
    EXPECT_EQ(At(13, 4).first, QStringLiteral("RECALL"));
    EXPECT_EQ(At(13, 60).first, QStringLiteral("5000000000.00"));
    EXPECT_EQ(At(13, 76).first, QStringLiteral("D"));
    EXPECT_EQ(At(3, 65).first, QStringLiteral(" : ") + Today());

    // Clearing the log between prints makes At see only the cells of the next slip.
    canvas->texts.clear();
    // The time label at (6, 50) follows the code: 2282 gives the cancel label, 2287 the modify
    // label and 2222 the plain one.
    s.transactionCode = 2287;
    engine.PrintTradeSlipTabular(s);
    EXPECT_EQ(At(6, 50).first, QStringLiteral("TRADE MOD TIME"));
    canvas->texts.clear();
    s.transactionCode = 2222;
    engine.PrintTradeSlipTabular(s);
    EXPECT_EQ(At(6, 50).first, QStringLiteral("TRADE TIME"));
}

TEST_F(TabularSlipTest, NoPrinterIsReportedOncePerSlipAndDrawsNothing)
{
    // With no printer, each slip returns 0 and adds one error box; the trade call is given an
    // order record and still reports.
    printerPresent = false;
    COTPrintHandler engine;
    EXPECT_EQ(engine.PrintOrderSlipTabular(Order()), 0);
    EXPECT_EQ(engine.PrintTradeSlipTabular(Order()), 0);
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_TRUE(canvas->texts.empty());
}

} // namespace kzt_tabular_slip_test
