// The options calculator: Black-Scholes figures against worked values, the implied volatility
// found back from a price, the rows and report it shows, and a contract priced from the local
// database.
#include "localdb/LdbFixture.h"
#include "localdb/CKovaPlusDB.h"
#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "orderentry/COptionsCalc.h"
#include "orderentry/COptionsCalcSheet.h"
#include "orderentry/OrderEntryInstall.h"
#include "core/CommandIds.h"
#include "shell/CAppCommands.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// S = 100, K = 100, r = 10 %, sigma = 0.20, T = 1.
TEST(OptionsCalc, BlackScholesGivesTheWorkedFigures)
{
    // Arguments are spot, strike, rate in percent, volatility as a fraction, years and a put flag;
    // here d1 = (ln 1 + 0.10 + 0.02) / 0.20 = 0.6 and d2 = 0.4, so delta is N(0.6) ≈ 0.7257 and
    // the price is 72.57 − 90.48 × N(0.4) ≈ 13.27.
    const UtilText::OptionValues call = UtilText::BlackScholes(100, 100, 10, 0.20, 1, false);
    EXPECT_NEAR(call.price, 13.2697, 5e-4);
    EXPECT_NEAR(call.delta, 0.7257, 5e-4);
    EXPECT_NEAR(call.gamma, 0.0167, 5e-4);
    EXPECT_NEAR(call.theta, -9.2627, 5e-3);
    EXPECT_NEAR(call.vega, 33.3225, 5e-3);
    EXPECT_NEAR(call.rho, 59.3050, 5e-3);
    // Put-call parity gives the put: 13.2697 − (100 − 100·e^−0.1 ≈ 9.516) ≈ 3.7534.
    const UtilText::OptionValues put = UtilText::BlackScholes(100, 100, 10, 0.20, 1, true);
    EXPECT_NEAR(put.price, 3.7534, 5e-4);
    // The tight tolerance holds because both deltas come from the same N(d1), and the put's is
    // that value minus one.
    EXPECT_NEAR(put.delta, call.delta - 1.0, 1e-12);
    // Nothing to price without volatility, spot or time.
    for (const auto& v : {UtilText::BlackScholes(100, 100, 10, 0, 1, false), UtilText::BlackScholes(0, 100, 10, 0.2, 1, false),
                          UtilText::BlackScholes(100, 100, 10, 0.2, 0, false)})
        EXPECT_EQ(v.price, 0.0);

    // The strike goes in hundredths here, 10000 for 100.00, while spot and rate match the call
    // above, so the search must land back on the 0.20 the price came from.
    EXPECT_NEAR(UtilText::ComputeImpliedVolatility(call.price, 10, 100, 10000, 1, "CE"), 0.2000, 5e-5);
    EXPECT_NEAR(UtilText::ComputeImpliedVolatility(put.price, 10, 100, 10000, 1, "PE"), 0.2000, 5e-5);
}

// A strike with a fraction prices with that fraction, as the implied volatility found from the
// price does: the price found back from the volatility is the premium it came from.
TEST(OptionsCalc, TheStrikeKeepsItsFractionEverywhere)
{
    // Strike 102.5 priced directly, then passed as 10250 to the implied volatility search; the
    // round trip only returns 0.25 if neither path drops the .5.
    const double premium = UtilText::BlackScholes(100, 102.5, 10, 0.25, 0.5, false).price;
    const double sigma = UtilText::ComputeImpliedVolatility(premium, 10, 100, 10250, 0.5, "CE");
    EXPECT_NEAR(sigma, 0.25, 5e-5);
    // FormatRow takes the contract's text fields, the strike in hundredths, spot, rate, sigma,
    // premium, years and the put flag; column 4 is the strike text and column 9 the price.
    const COptionsCalc::CalDispData row = COptionsCalc::FormatRow({"OPTSTK", "IDZO", "", "30JUN2027", "102.50", "CE"},
                                                                  10250, 100, 10, sigma, premium, 0.5, false);
    EXPECT_EQ(row[4], QStringLiteral("102.50"));
    // The price is rounded half up to two places, e.g. 3.456 becomes floor(346.1) / 100 = 3.46.
    EXPECT_EQ(row[9], QString::asprintf("%.2f", std::floor((premium + 0.005) * 100) / 100));
}

TEST(OptionsCalc, RowsShowStarsWhenNothingCanBePriced)
{
    // Each case gives the volatility and years fed in, the volatility text expected in column 8,
    // and whether a price can be computed.
    struct Case {
        double sigma, years;
        const char* volatility;
        bool priced;
    };
    // Zero volatility shows stars for the volatility itself; zero or negative years still shows
    // 20.00 (sigma × 100) but leaves nothing to price.
    for (const Case& c : {Case{0.0, 1.0, "***", false}, Case{0.2, 0.0, "20.00", false}, Case{0.2, -0.1, "20.00", false},
                          Case{0.2, 1.0, "20.00", true}}) {
        const COptionsCalc::CalDispData row =
            COptionsCalc::FormatRow({"OPTIDX", "NIZEX", "", "31DEC2027", "100.00", "CE"}, 10000, 100, 10, c.sigma, 7.5, c.years, false);
        // The spot column is padded to seven characters whatever the case.
        EXPECT_EQ(row[6], QStringLiteral(" 100.00"));
        EXPECT_EQ(row[8], QString::fromLatin1(c.volatility));
        if (c.priced) {
            // These inputs match the first test's call, so its 13.27 price and 0.7257 delta
            // appear.
            EXPECT_EQ(row[9], QStringLiteral("13.27"));
            EXPECT_EQ(row[10], QStringLiteral("0.7257"));
        } else {
            // When no price is found, the premium fills the price column and columns 10 to 14 are
            // starred.
            EXPECT_EQ(row[9], QStringLiteral("7.50")) << "the premium stands for the price";
            for (int i = 10; i < 15; ++i)
                EXPECT_EQ(row[i], QStringLiteral("***"));
        }
    }
}

TEST(OptionsCalc, KeysMoveTheSelectionWithinTheList)
{
    struct Case {
        int key, row, top, count, expected;
    };
    // Up and Down move one row; PageUp goes to the top visible row, or from that row further up,
    // clamped at 0; PageDown from row 8 stops at 9, the last of ten rows.
    for (const Case& c : {Case{Qt::Key_Up, 3, 0, 10, 2}, Case{Qt::Key_Down, 3, 0, 10, 4}, Case{Qt::Key_PageUp, 0, 0, 10, 0},
                          Case{Qt::Key_PageUp, 8, 2, 10, 2}, Case{Qt::Key_PageUp, 3, 3, 10, 0},
                          Case{Qt::Key_PageDown, 2, 0, 10, 5}, Case{Qt::Key_PageDown, 8, 0, 10, 9}})
        EXPECT_EQ(COptionsCalc::RowAfterKey(c.key, c.row, c.top, c.count), c.expected) << c.key << " from " << c.row;
}

// The calculator key of the frame opens the sheet; pressed again it shows the same one.
TEST(OptionsCalc, TheCalculatorCommandOpensOneSheet)
{
    // Registers the order entry commands so the frame command below has a handler.
    InstallOrderEntry();
    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::ArbitrageCalculator));
    // Running the command twice must still leave a single visible sheet, counted below.
    ASSERT_TRUE(CAppCommands::OnCommand(CommandId::ArbitrageCalculator));
    int shown = 0;
    COptionsCalcSheet* sheet = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<COptionsCalcSheet*>(w); s && s->isVisible()) {
            ++shown;
            sheet = s;
        }
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(sheet->Page()->findChild<QLineEdit*>(QStringLiteral("1079"))->text(), QStringLiteral("10.00"));
    // Closing it keeps the sheet from being found by later tests.
    sheet->close();
}

// Stores one call option on IDZO in the local database and makes that database the one the session
// and the calculator read.
class OptionsCalcPage : public LdbTest {
protected:
    void SetUp() override
    {
        LdbTest::SetUp();
        SetKovaPlusDB(&db);
        // Both pointers are reset in TearDown before the fixture's database goes away.
        gApp.m_pDB = &db;
        ldb_security_info option{};
        option.token = 45001;
        option.asset_token = 27100;
        std::strcpy(option.instrument_name, "OPTSTK");
        std::strcpy(option.symbol, "IDZO");
        std::strcpy(option.option_type, "CE");
        // Strike in hundredths, 100.00, matching the strikes passed to the implied volatility
        // search.
        option.strike_price = 10000;
        // Expiry about a year from today, so the contract has positive time left whenever the test
        // runs.
        option.expiry_date = static_cast<int32_t>(UtilTime::ParseHostDateText(NextYear().constData()));
        for (auto& m : option.market)
            m.status = 2;
        ASSERT_EQ(db.UpdtSecInLDB(option, 0), 0);
    }
    void TearDown() override
    {
        gApp.m_pDB = nullptr;
        SetKovaPlusDB(nullptr);
        LdbTest::TearDown();
    }
    // Keeps the first five characters of today's host date and adds one to the year after them,
    // e.g. 12JAN2025 gives 12JAN2026.
    static QByteArray NextYear()
    {
        char today[16] = {};
        UtilTime::FormatHostDate(0, today);
        QByteArray text(today);
        return text.left(5) + QByteArray::number(text.mid(5).toInt() + 1);
    }
    template <typename T>
    T* Control(COptionsCalc& page, const char* id)
    {
        // Controls are found by an object name equal to their numeric id.
        return page.findChild<T*>(QString::fromLatin1(id));
    }
};

TEST_F(OptionsCalcPage, OneContractIsPricedAndReported)
{
    COptionsCalc page;
    page.Clear();
    Control<QLineEdit>(page, "1040")->setText(QStringLiteral("IDZO"));
    Control<QLineEdit>(page, "1042")->setText(QString::fromLatin1(NextYear()));
    Control<QLineEdit>(page, "1043")->setText(QStringLiteral("100"));
    auto* type = Control<QComboBox>(page, "1044");
    type->setCurrentIndex(type->findText(QStringLiteral("CE")));
    auto* instrument = Control<QComboBox>(page, "1047");
    // The instrument list may lack OPTSTK, so it is added before being chosen.
    if (instrument->findText(QStringLiteral("OPTSTK")) < 0)
        instrument->addItem(QStringLiteral("OPTSTK"));
    instrument->setCurrentIndex(instrument->findText(QStringLiteral("OPTSTK")));
    Control<QLineEdit>(page, "1076")->setText(QStringLiteral("100.00"));
    // Only a premium is given, so the page must find the volatility from it.
    Control<QLineEdit>(page, "1077")->setText(QStringLiteral("12.00"));
    page.Calculate();
    ASSERT_EQ(page.Rows().size(), 1u) << page.StatusText().toStdString();
    const COptionsCalc::CalDispData& row = page.Rows()[0];
    // Column 15 carries the years to expiry, just under or about one here.
    const double years = row[15].toDouble();
    ASSERT_GT(years, 0.9);
    const double sigma = UtilText::ComputeImpliedVolatility(12.0, 10, 100, 10000, years, "CE");
    // The volatility text is sigma × 100 + 0.005 printed and cut to the shown length, which rounds
    // half up by truncation.
    EXPECT_EQ(row[8], QString::asprintf("%f", sigma * 100 + 0.005).left(row[8].size()));
    EXPECT_EQ(row[9], QStringLiteral("12.00")) << "the implied volatility prices back to the premium";

    // The directory and the report inside it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Calculations_opt.txt"));
    ASSERT_TRUE(page.ExportTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray report = f.readAll();
    EXPECT_TRUE(report.startsWith("\t\t\tOPTIONS DATA\n-----------------------------------------------------------\n\t Data As Of\t Date: "));
    EXPECT_TRUE(report.contains("\tSymbol\t\t: IDZO\n\tExpiry Date\t: "));
    EXPECT_TRUE(report.contains("\tOption Price\t:   12.00\n\tDelta\t\t: 0."));
    EXPECT_TRUE(report.endsWith("\n\t\t\t-------------------------------------------\n\t\t\t\tEnd of Report\n\t\t\t-------------------------------------------"));
}

TEST_F(OptionsCalcPage, InputProblemsAreShownInTheStatusLine)
{
    COptionsCalc page;
    page.Clear();
    // With an empty form the symbol is checked first.
    page.Calculate();
    EXPECT_EQ(page.StatusText(), QStringLiteral("Symbol input is required"));

    Control<QLineEdit>(page, "1040")->setText(QStringLiteral("IDZO"));
    Control<QLineEdit>(page, "1077")->setText(QStringLiteral("12"));
    Control<QLineEdit>(page, "1078")->setText(QStringLiteral("20"));
    page.Calculate();
    // A premium and a volatility together are refused and no row is added.
    EXPECT_EQ(page.StatusText(), QStringLiteral("Both Premium and Volatility should not be entered"));
    EXPECT_TRUE(page.Rows().empty());

    Control<QLineEdit>(page, "1078")->clear();
    Control<QLineEdit>(page, "1042")->setText(QString::fromLatin1(NextYear()));
    Control<QLineEdit>(page, "1043")->setText(QStringLiteral("105"));
    auto* type = Control<QComboBox>(page, "1044");
    type->setCurrentIndex(type->findText(QStringLiteral("PE")));
    page.Calculate();
    // Every input is valid but no PE at strike 105 is stored, so the lookup fails with this
    // message.
    EXPECT_EQ(page.StatusText(), QStringLiteral("File Not Found"));
}

} // namespace
