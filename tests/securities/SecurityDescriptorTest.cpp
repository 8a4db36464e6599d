// The security details band: the market's layout, the value cells the common database fills,
// the dates it leaves empty, Esc, and one band per owner.
#include "securities/CSecurityDescriptorWnd.h"
#include "securities/SecuritiesInstall.h"
#include "controls/CGridCtrl.h"
#include "core/UtilTime.h"
#include "session/CAppSession.h"

#include "SecuritiesFixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kztest;

namespace {

// Host seconds of a calendar date at noon on the exchange's clock.
int32_t HostDate(int year, int month, int day)
{
    // Calendar seconds at noon, less the host epoch's wall-clock seconds.
    return int32_t(UtilTime::CalendarSeconds(year, month, day, 12 * 3600) - UtilTime::kHostEpochWallSeconds);
}

QString DateText(int32_t host)
{
    // Expected date texts come from the same formatter the band is expected to use, so the tests
    // compare dates without spelling out their format.
    char text[16] = {};
    UtilTime::FormatHostDate(uint32_t(host), text);
    return QString::fromLatin1(text);
}

class SecurityDescriptorTest : public ::testing::Test {
protected:
    // Each test installs a SecuritiesDb with one capital market contract, token 11, whose fields
    // fill every value cell of that layout, and one lending contract, token 150001, with a
    // settlement date and flags.
    void SetUp() override
    {
        gApp.ResetForTest();
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        // The owner is 300 high, which the placement test relies on to leave no room for a band
        // below a row ending at 296.
        m_owner.resize(800, 300);
        ldb_security_info& cm = m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        std::strcpy(cm.company_name, "ALPHA INDUSTRIES LIMITED");
        std::strcpy(cm.remarks, "NEW LISTING");
        std::strcpy(cm.isin, "INE000A01001");
        std::strcpy(cm.dpr, "90.00-110.00");
        // Stored values are in hundredths: rate 525 shows as 5.25, face value 1000 as 10.00,
        // margin 1250 as 12.50 and tick 5 as 0.05, while the lot of 5 shows as " 5".
        cm.rate = 525;
        cm.face_value = 1000;
        cm.initial_margin = 1250;
        cm.regular_lot = 5;
        cm.tick_size = 5;
        cm.maturity_date = HostDate(2030, 6, 30);
        cm.ex_date = HostDate(2026, 8, 3);
        cm.ip_date = HostDate(2026, 9, 1);
        ldb_security_info& zora = m_db.Add(150001, "SLBINS", "ZALPHA", "SL");
        std::strcpy(zora.company_name, "ZALPHA LENDING");
        zora.expiry_date = HostDate(2026, 12, 24);
        zora.recall_allowed = '1';
        zora.repay_allowed = '0';
    }
    void TearDown() override { SetKovaPlusDB(m_old); }

    std::unique_ptr<CSecurityDescriptorWnd> Band(int market, int32_t token)
    {
        // The band is created for the market under the owner and then filled from the token.
        auto band = std::make_unique<CSecurityDescriptorWnd>(market, &m_owner);
        band->ShowSecurity(token);
        return band;
    }

    CKovaPlusDB* m_old = nullptr;
    SecuritiesDb m_db;
    QWidget m_owner;
};

TEST_F(SecurityDescriptorTest, EachMarketHasItsLayoutLabels)
{
    // A cell is addressed by line, which also names the grid Grid returns, and by column within
    // that line; each market puts its labels at fixed positions.
    struct Cell { int line, column; const char* text; };
    const Cell cm[] = {{0, 1, "Rate"}, {0, 3, "Face Value"}, {1, 0, "Initial Margin"}, {1, 2, "RLOT"}, {1, 4, "Tick"},
                       {1, 6, "DPR"}, {1, 8, "Mat Date"}, {1, 10, "Ex Date"}, {2, 0, "IP Date"}, {2, 10, "Rec Date"},
                       {3, 0, "Remarks"}, {3, 2, "ISIN"}};
    const Cell zora[] = {{0, 1, "Settlement Date"}, {0, 3, "Rate"}, {0, 5, "Face Value"}, {1, 6, "DPR"},
                         {2, 0, "Recall Allowed"}, {2, 2, "Repay Allowed"}, {2, 4, "Rec Date"}, {3, 2, "ISIN"}};
    CSecurityDescriptorWnd cmBand(0, &m_owner), zoraBand(1, &m_owner);
    for (const Cell& c : cm)
        EXPECT_EQ(cmBand.CellText(c.line, c.column), QString::fromLatin1(c.text)) << c.line << "," << c.column;
    for (const Cell& c : zora)
        EXPECT_EQ(zoraBand.CellText(c.line, c.column), QString::fromLatin1(c.text)) << c.line << "," << c.column;
    // Labels the fill writes with their dates are not there before it.
    for (int col : {2, 4, 6, 8})
        EXPECT_TRUE(cmBand.CellText(2, col).isEmpty()) << col;
    EXPECT_EQ(cmBand.Grid(1)->GetColumnCount(), 12);
    EXPECT_EQ(cmBand.Grid(3)->GetColumnCount(), 11);
    EXPECT_EQ(cmBand.Grid(0)->GetRowCount(), 1);
}

TEST_F(SecurityDescriptorTest, CapitalMarketValuesAndFormats)
{
    auto band = Band(0, 11);
    EXPECT_EQ(band->CellText(0, 0), QStringLiteral("ALPHA INDUSTRIES LIMITED"));
    EXPECT_EQ(band->CellText(0, 2), QStringLiteral("5.25"));
    EXPECT_EQ(band->CellText(0, 4), QStringLiteral("10.00"));
    EXPECT_EQ(band->CellText(1, 1), QStringLiteral("12.50"));
    EXPECT_EQ(band->CellText(1, 3), QStringLiteral(" 5"));
    EXPECT_EQ(band->CellText(1, 5), QStringLiteral("0.05"));
    EXPECT_EQ(band->CellText(1, 7), QStringLiteral("90.00-110.00"));
    EXPECT_EQ(band->CellText(1, 9), DateText(HostDate(2030, 6, 30)));
    EXPECT_EQ(band->CellText(1, 11), DateText(HostDate(2026, 8, 3)));
    EXPECT_EQ(band->CellText(2, 1), DateText(HostDate(2026, 9, 1)));
    EXPECT_EQ(band->CellText(3, 1), QStringLiteral("NEW LISTING"));
    EXPECT_EQ(band->CellText(3, 3), QStringLiteral("INE000A01001"));
    // Values are highlighted and labels are not, so the two can be told apart in the same grid.
    EXPECT_TRUE(band->Grid(1)->IsCellHighlighted(0, 1)) << "values are written highlighted";
    EXPECT_FALSE(band->Grid(1)->IsCellHighlighted(0, 0)) << "labels are not";
}

TEST_F(SecurityDescriptorTest, ZeroAndNegativeValuesAndAnEmptyPriceRangeStayEmpty)
{
    // Rate and lot of 0, a negative face value, an empty DPR and a maturity of 0 must leave each
    // of those five value cells empty rather than showing a number or a date.
    ldb_security_info& s = m_db.securities[11];
    s.rate = 0;
    s.face_value = -100;
    s.regular_lot = 0;
    s.dpr[0] = '\0';
    s.maturity_date = 0;
    auto band = Band(0, 11);
    for (auto [line, col] : {std::pair{0, 2}, {0, 4}, {1, 3}, {1, 7}, {1, 9}})
        EXPECT_TRUE(band->CellText(line, col).isEmpty()) << line << "," << col;
}

TEST_F(SecurityDescriptorTest, CapitalMarketRecordBookClosureAndNoDeliveryDates)
{
    struct Case {
        const char* name;
        int32_t record, bcStart, bcEnd, ndStart, ndEnd;
        QStringList line3; // columns 2 to 11
    };
    const int32_t rec = HostDate(2026, 7, 10), bs = HostDate(2026, 7, 11), be = HostDate(2026, 7, 15),
                  ns = HostDate(2026, 7, 1), ne = HostDate(2026, 7, 9);
    const QString R = DateText(rec), BS = DateText(bs), BE = DateText(be), NS = DateText(ns), NE = DateText(ne);
    const Case cases[] = {
        {"record date only", rec, 0, 0, 0, 0, {"", "", "", "", "", "", "", "", "Rec Date", R}},
        {"record date and book closure", rec, bs, be, 0, 0, {"BC Start", BS, "BC End", BE, "", "", "", "", "Rec Date", R}},
        {"book closure without record date", 0, bs, be, 0, 0, {"", "", "", "", "", "", "", "", "Rec Date", ""}},
        {"book closure with no end", rec, bs, 0, 0, 0, {"BC Start", BS, "", "", "", "", "", "", "Rec Date", R}},
        {"no delivery", 0, 0, 0, ns, ne, {"", "", "", "", "ND Start ", NS, "ND End", NE, "Rec Date", ""}},
        {"no delivery with no end", 0, 0, 0, ns, 0, {"", "", "", "", "ND Start ", NS, "", "", "Rec Date", ""}},
    };
    for (const Case& c : cases) {
        ldb_security_info& s = m_db.securities[11];
        s.record_date = c.record;
        s.bc_start = c.bcStart;
        s.bc_end = c.bcEnd;
        s.nd_start = c.ndStart;
        s.nd_end = c.ndEnd;
        auto band = Band(0, 11);
        QStringList got;
        for (int col = 2; col <= 11; ++col)
            got << band->CellText(2, col);
        EXPECT_EQ(got, c.line3) << c.name;
    }
}

TEST_F(SecurityDescriptorTest, LendingMarketSettlementDateAndFlags)
{
    struct Case { char recall, repay; const char* recallText; const char* repayText; };
    // Recall shows Y only for '1', and a space or zero shows N; repay shows Y for '1' and N for
    // both '0' and '2'.
    for (const Case& c : {Case{'1', '0', "Y", "N"}, Case{' ', '1', "N", "Y"}, Case{'\0', '2', "N", "N"}}) {
        m_db.securities[150001].recall_allowed = c.recall;
        m_db.securities[150001].repay_allowed = c.repay;
        auto band = Band(1, 150001);
        EXPECT_EQ(band->CellText(0, 0), QStringLiteral("ZALPHA LENDING"));
        // The settlement date comes from the record's expiry date.
        EXPECT_EQ(band->CellText(0, 2), DateText(HostDate(2026, 12, 24)));
        EXPECT_EQ(band->CellText(2, 1), QString::fromLatin1(c.recallText));
        EXPECT_EQ(band->CellText(2, 3), QString::fromLatin1(c.repayText));
        EXPECT_TRUE(band->CellText(2, 5).isEmpty()) << "no record date";
    }
}

TEST_F(SecurityDescriptorTest, UnknownTokenLeavesTheLabelsOnly)
{
    // Token 99 is not in the database, so only the labels show.
    auto band = Band(0, 99);
    EXPECT_EQ(band->CellText(0, 1), QStringLiteral("Rate"));
    for (auto [line, col] : {std::pair{0, 0}, {0, 2}, {0, 4}, {1, 1}, {1, 3}, {1, 5}, {2, 1}, {3, 1}, {3, 3}})
        EXPECT_TRUE(band->CellText(line, col).isEmpty()) << line << "," << col;
}

TEST_F(SecurityDescriptorTest, OpeningReplacesTheOwnersBandAndEscHidesIt)
{
    m_owner.show();
    // The last two arguments give the row's top and bottom, and the band is placed just under the
    // row.
    CSecurityDescriptorWnd* first = OpenSecurityDescriptor(&m_owner, 0, 11, 40, 56);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->geometry().top(), 56) << "under the row";
    // A band under a row ending at 296 would run past the owner's 300, so it ends at the row's top
    // of 280 instead.
    CSecurityDescriptorWnd* second = OpenSecurityDescriptor(&m_owner, 1, 150001, 280, 296);
    // Opening again for the same owner leaves one band, now showing the new market.
    EXPECT_EQ(m_owner.findChildren<CSecurityDescriptorWnd*>().size(), 1);
    EXPECT_EQ(second->GetMarket(), 1);
    EXPECT_EQ(second->geometry().top(), 280 - CSecurityDescriptorWnd::kBandHeight) << "above the row when no room below";
    EXPECT_TRUE(second->isVisible());
    second->Grid(2)->setFocus();
    // Esc pressed in any of its grids hides the band.
    QTest::keyClick(second->Grid(2), Qt::Key_Escape);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(m_owner.findChildren<CSecurityDescriptorWnd*>().size(), 1) << "hidden, not destroyed";
}

// Writes the picture the documentation shows when KZ_SCREENSHOT_DIR names a folder.
TEST_F(SecurityDescriptorTest, Screenshot)
{
    const QByteArray dir = qgetenv("KZ_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KZ_SCREENSHOT_DIR not set";
    ldb_security_info& s = m_db.securities[11];
    s.record_date = HostDate(2026, 7, 10);
    s.bc_start = HostDate(2026, 7, 11);
    s.bc_end = HostDate(2026, 7, 15);
    m_owner.resize(800, 70);
    m_owner.show();
    CSecurityDescriptorWnd* band = OpenSecurityDescriptor(&m_owner, 0, 11);
    // Waiting until the window is exposed lets the grab capture the drawn band.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(band->window()));
    EXPECT_TRUE(band->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("security-descriptor.png"))));
}

} // namespace
