// The net position's text file, its save folder and its printed report.
#include "platform/TestClocks.h"
#include "NetPositionFixture.h"

#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "support/FakeServices.h"

#include <QDir>
#include <QListWidget>

namespace {

using namespace netpostest;

// Fixes the wall clock so that the saved file's header shows a known date and time.
class NetPositionFile : public NetPositionFixture
{
protected:
    void SetUp() override
    {
        NetPositionFixture::SetUp();
        // Tuesday 15 December 2026, 10:05:09 on the exchange's clock.
        kztest::FixWallClock([] {
            // The value is in milliseconds and set 5 h 30 min (330 minutes) before the exchange's
            // reading, which the header prints back as 10:05:09.
            return (UtilTime::CalendarSeconds(2026, 12, 15, 10 * 3600 + 5 * 60 + 9) - 330 * 60) * 1000;
        });
    }
    void TearDown() override
    {
        // Clears the fixed clock so that later tests read the real time.
        kztest::FixWallClock(nullptr);
        NetPositionFixture::TearDown();
    }

    // One client in two securities, one of them settling on two days.
    void SeedClient()
    {
        // ABC: buys 1000 at 1500.00 and sells 400 at 1600.00, both settling on the default day 17.
        // XYZ: the buy settles on day 17 and the sell on day 18.
        AddTrade({"C1", 1, "ABC", 1, 1000, 150000});
        AddTrade({"C1", 1, "ABC", 2, 400, 160000});
        AddTrade({"C1", 1, "XYZ", 1, 200, 5000, 11, 1, 17});
        AddTrade({"C1", 1, "XYZ", 2, 50, 5500, 12, 1, 18});
    }
};

// Values are in lacs. ABC: 1000 × 1500.00 = 15.00 and 400 × 1600.00 = 6.40, so the net value is
// -8.60 on a net quantity of 600. XYZ: 200 × 50.00 = 0.10 and 50 × 55.00 = 0.0275, printed as
// 0.03, with a net value of -0.0725, printed as -0.07. The header's last column follows a tab.
const char* const kClientFile =
    "\r\n"
    "                         NET POSITION BACKUP                     Tue 15 Dec 2026 10:05:09\r\n"
    "\r\n"
    "---------|----------|----------|------|---------------|---------|-------|--------|---------|--------|---------|-------|---------\r\n"
    "ProCli   | ClientNo |  Symbol  |Series|Settlement Date| BuyValue| BuyQty|BuyAvPrc|SellAvPrc| SellQty|SellValue| NetQty|\tNetValue\r\n"
    "---------|----------|----------|------|---------------|---------|-------|--------|---------|--------|---------|-------|---------\r\n"
    "CLI      |C1        |ABC       |EQ    |17DEC2026      |    15.00|   1000| 1500.00|  1600.00|     400|     6.40|    600|    -8.60\r\n"
    "CLI      |C1        |XYZ       |EQ    |17DEC2026      |     0.10|    200|   50.00|    55.00|      50|     0.03|    150|    -0.07\r\n"
    "---------|----------|----------|------|---------------|---------|-------|--------|---------|--------|---------|-------|---------\r\n"
    "\r\n";

// Unlike the detail, the summary gives XYZ one row per settlement day: the day-17 buy and the
// day-18 sell each have their own row.
const char* const kClientSummary =
    "----------|------|---------|-------|--------|---------|---------\r\n"
    "  Symbol  |Series| BuyValue| BuyQty| SellQty|SellValue| NetValue\r\n"
    "----------|------|---------|-------|--------|---------|---------\r\n"
    "ABC       |EQ    |    15.00|   1000|     400|     6.40|    -8.60\r\n"
    "XYZ       |EQ    |     0.10|    200|       0|     0.00|    -0.10\r\n"
    "XYZ       |EQ    |     0.00|      0|      50|     0.03|     0.03\r\n"
    "----------|------|---------|-------|--------|---------|---------\r\n";

// With no type chosen, the no-records line has two spaces where a type name would go.
const char* const kEmptySummary =
    "----------|------|---------|-------|--------|---------|---------\r\n"
    "  Symbol  |Series| BuyValue| BuyQty| SellQty|SellValue| NetValue\r\n"
    "----------|------|---------|-------|--------|---------|---------\r\n"
    "           There Are No  Records To Be Displayed \r\n"
    "----------|------|---------|-------|--------|---------|---------\r\n";

// The rule texts are wider than some columns' minimum widths and widen them.
TEST_F(NetPositionFile, AllClientTypesWriteDetailsAndThreeSummaries)
{
    SeedClient();
    CNetPosSheet sheet;
    CNetPositionCM& e = sheet.Page()->Engine();
    const QString path = dir.filePath("np.txt");
    ASSERT_EQ(e.SaveToFile(path), 1);
    // The detail comes first, then the client, proprietary and overall totals. The proprietary
    // block is empty because every seeded trade is a client's.
    const QByteArray expected = QByteArray(kClientFile) + "CLIENT GRAND TOTAL\r\n" + kClientSummary + "\r\n"
                                + "PRO GRAND TOTAL\r\n" + kEmptySummary + "\r\n" + "GRAND TOTAL\r\n" + kClientSummary
                                + "\r\n";
    const QByteArray got = ReadFile(path);
    EXPECT_EQ(got.toStdString(), expected.toStdString());
    // Each line must end in exactly one CRLF.
    EXPECT_FALSE(got.contains("\r\r\n"));
    EXPECT_EQ(e.ClientType(), CNetPositionCM::All);
}

TEST_F(NetPositionFile, OneTypeWritesOneSummaryAndItsNoRecordsLine)
{
    SeedClient();
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    page.SelectClientType("CLI");
    page.TypeAccount("ZZ9");
    sheet.OnRefresh(); // an account without trades: nothing listed, the file lists no group
    ASSERT_EQ(page.Engine().SaveToFile(dir.filePath("cli.txt")), 1);
    QByteArray cli = ReadFile(dir.filePath("cli.txt"));
    EXPECT_TRUE(cli.endsWith("CLIENT GRAND TOTAL\r\n"
                             "----------|------|---------|-------|--------|---------|---------\r\n"
                             "  Symbol  |Series| BuyValue| BuyQty| SellQty|SellValue| NetValue\r\n"
                             "----------|------|---------|-------|--------|---------|---------\r\n"
                             "           There Are No CLI Records To Be Displayed \r\n"
                             "----------|------|---------|-------|--------|---------|---------\r\n"))
        << cli.toStdString();

    // Changing the type alone, without a refresh, is enough to change the saved summary.
    page.SelectClientType("PRO");
    ASSERT_EQ(page.Engine().SaveToFile(dir.filePath("pro.txt")), 1);
    EXPECT_TRUE(ReadFile(dir.filePath("pro.txt")).endsWith(QByteArray("PRO GRAND TOTAL\r\n") + kEmptySummary));
}

TEST_F(NetPositionFile, SaveReportsEachOutcomeAndRemembersTheFolder)
{
    {
        // A sheet with no trades refuses to save before any file dialog is shown.
        CNetPosSheet sheet;
        sheet.OnSave();
        EXPECT_EQ(sheet.Page()->Status(), "No Data Available for Saving.....");
    }
    SeedClient();
    const QString other = dir.filePath("other");
    ASSERT_TRUE(QDir().mkpath(other));
    kztest::AnsweredFileDialogs files;
    QString& answer = files.answer;
    {
        CNetPosSheet sheet;
        CNetPosPageCM& page = *sheet.Page();
        // The dialog's answer starts empty, so the first save has no name. The second names a
        // missing folder. The third has no extension and is saved with ".txt" added.
        sheet.OnSave();
        EXPECT_EQ(page.Status(), "File not saved ");
        answer = dir.filePath("missing/np.txt");
        sheet.OnSave();
        EXPECT_EQ(page.Status(), "File not saved ");
        answer = other + "/np";
        sheet.OnSave();
        EXPECT_EQ(page.Status(), " Net Position  details saved in file successfully ");
        EXPECT_TRUE(QFile::exists(other + "/np.txt"));
        EXPECT_EQ(page.Engine().SaveFolder(), other);
        // Closing the sheet stores the folder of the last save, which the setting read below
        // shows.
        sheet.OnExit();
    }
    QString stored;
    CAppRegistry(gApp).ReadSettingValue(QString::fromLatin1(kz::reg::kNetPosZORA), stored, 1);
    EXPECT_EQ(stored, other);
    // A new sheet suggests the stored folder, ending in a slash, as the place to save.
    CNetPosSheet again;
    again.OnSave();
    ASSERT_FALSE(files.asked.empty());
    EXPECT_TRUE(files.asked.back().save);
    EXPECT_EQ(files.asked.back().suggested, other + "/");
}

TEST_F(NetPositionFile, PrintedReportHoldsTheListAndTheTotals)
{
    kztest::RecordedPrinting printer;
    {
        CNetPosSheet sheet;
        sheet.OnPrint();
        EXPECT_EQ(sheet.Page()->Status(), "No Data avilable for Printing");
        EXPECT_TRUE(printer.printed.empty());
    }
    // One buy of 12345678 at 1 paise is priced locally at 12.00. The buy value is 123456.78
    // rupees, or 1.23 lacs. MtoM is 12345678 × (12.00 - 0.01) = 148024679.22 rupees, printed as
    // 1480.25 lacs.
    AddTrade({"C1", 1, "ABC", 1, 12345678, 1});
    CNetPosSheet sheet;
    CNetPosPageCM& page = *sheet.Page();
    // With no printer available nothing is printed.
    printer.available = false;
    sheet.OnPrint();
    EXPECT_TRUE(printer.printed.empty());
    printer.available = true;
    sheet.OnPrint();
    ASSERT_EQ(printer.printed.size(), 1u);
    const QStringList printed = printer.printed.back();
    ASSERT_EQ(printed.size(), 13);
    // The title line is seven spaces, the time, 23 spaces, the title, 23 spaces and a date in the
    // form 15DEC2026.
    EXPECT_TRUE(QRegularExpression("^       \\d\\d:\\d\\d:\\d\\d {23}Today's Net Position {23}\\d\\d[A-Z]{3}\\d{4}$")
                    .match(printed[0])
                    .hasMatch())
        << printed[0].toStdString();
    EXPECT_EQ(printed[1], "END OF REPORT");
    EXPECT_EQ(printed[2], "");
    EXPECT_EQ(printed[3], "PRO/CLI Client No. Symbol     Ser  Settlement   Buy    Buy      Buy    Sell     Sell   Sell     "
                          "Net    Net    Net   ");
    EXPECT_EQ(printed[4], "                                    Date       Value   Qty      Avg    Avg       Qty   Value    "
                          "Qty   Value   MtoM    ");
    EXPECT_EQ(printed[5], "                                             (in lacs)         Price  Price          (in lacs)  "
                          "   (in lacs)(in lacs)    ");
    EXPECT_EQ(printed[6], "");
    // The printed row is the same text the page lists.
    EXPECT_EQ(printed[7], page.Rows()[0]);
    EXPECT_EQ(printed[8], "");
    EXPECT_EQ(printed[9], "GRAND  Buy value     Buy Qty   Sell Qty     Sell Value   Net Value    Net Value MtoM");
    EXPECT_EQ(printed[10], "TOTAL  (in lacs)                            (in lacs)   (in lacs)     (in lacs)   ");
    EXPECT_EQ(printed[11], "");
    // The quantity "12345678" is cut to seven characters.
    EXPECT_EQ(printed[12].toStdString(), "          1.23     1234567           0        0.00       -1.23        1480.25");
}

} // namespace
