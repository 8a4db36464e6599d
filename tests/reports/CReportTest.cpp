// Names, folders, price texts and the clean-up of old report files.
#include "ReportFixture.h"

#include "platform/KzMessageBox.h"

#include <cerrno>

#include "reports/ReportLine.h"
#include "reports/ReportMessage.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>

TEST(ReportNames, FileNamesKeysAndLetters)
{
    // The time is 13 December 2026 plus 3600 seconds, turned into host time, so every name starts
    // with its day and month, 1312.
    const uint32_t t = uint32_t(UtilTime::UnixToHost(UtilTime::CalendarSeconds(2026, 12, 13, 3600)));
    struct Case
    {
        int code, market, user, level;
        const char* report;
        const char* data;
        const char* key;
    } cases[] = {
        {1821, 0, 42, 0, "13120042.DOO", "13120042.DOD", "TRPT00042.A01"},
        {1821, 0, 42, 3, "13120042.OO", "13120042.OD", "TRPT00042.A01"},
        {1824, 1, 7, 4, "13120007.COL", "13120007.CLD", "TRPT00007.A02"},
        {1827, 0, 9, 5, "13120009.BTD", "13120009.BTT", "TRPT00009.A03"},
        // Users from 10000 up keep their whole id, so no two of them share a file.
        {1821, 0, 12345, 0, "131212345.DOO", "131212345.DOD", "TRPT12345.A01"},
        {1821, 0, 12346, 0, "131212346.DOO", "131212346.DOD", "TRPT12346.A01"},
        {1824, 1, 32767, 4, "131232767.COL", "131232767.CLD", "TRPT32767.A02"},
        {18201, 0, 42, 0, "13120042.DMS", "13120042.DMD", "TRPT00000.A04"},
        {1833, 1, 42, 0, "13120042.DMS", "13120042.DMD", "TRPT00000.A04"},
        {1062, 1, 42, 0, "13120042.DMS", "13120042.DMD", "TRPT00000.A04"},
        {1836, 0, 42, 0, "13120042.DIN", "13120042.DID", "TRPT00000.A05"},
        // Codes without a kind of the market have no key.
        {18201, 1, 42, 0, "13120042.D", "13120042.D", ""},
        {1992, 0, 42, 0, "13120042.D", "13120042.D", ""},
    };
    // A name is the day, the month, the user padded to four digits, a dot, the level letter and
    // two kind letters; the data file uses other kind letters. The level letter is D for level 0,
    // C for 4, B for 5 and none for 3. A key is TRPT, the user padded to five digits, and .A plus
    // the kind; the statistics and index kinds use user 00000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CReport::ReportFileName(c.code, c.market, t, c.user, c.level, false), QString::fromLatin1(c.report));
        EXPECT_EQ(CReport::ReportFileName(c.code, c.market, t, c.user, c.level, true), QString::fromLatin1(c.data));
        EXPECT_EQ(CReport::ReportKey(c.code, c.market, c.user), QString::fromLatin1(c.key));
    }
}

TEST(ReportNames, TitlesArePaddedToThirtyOneCharacters)
{
    // 18 letters plus 13 spaces make 31. Code 1833 has a file name in market 1 but no title.
    EXPECT_EQ(CReport::GetReportTitle(1821, 0), "OPEN ORDERS REPORT" + std::string(13, ' '));
    EXPECT_EQ(CReport::GetReportTitle(1836, 1).size(), 31u);
    EXPECT_EQ(CReport::GetReportTitle(1833, 1), "");
    EXPECT_EQ(CReport::GetReportTitle(1992, 0), "");
}

TEST_F(ReportFixture, FolderFallsBackToTheLogDrive)
{
    CCMReport cm;
    // An empty report drive falls back to the log drive C. The folder text keeps its drive-letter
    // form, while GetReportFolder resolves under the fixture's root.
    cm.SetDrives(QString(), QStringLiteral("C"));
    EXPECT_EQ(cm.GetReportFolderText(), QStringLiteral("C:\\KovaZoraData-DSK\\CMReports\\"));
    CZORAReport zora;
    zora.SetDrives(QStringLiteral("D"), QStringLiteral("C"));
    EXPECT_EQ(zora.GetReportFolderText(), QStringLiteral("D:\\KovaZoraData-DSK\\ZoraReports\\"));
    EXPECT_EQ(QDir(zora.GetReportFolder()).absolutePath(),
              QDir(m_root.filePath("drive/KovaZoraData-DSK/ZoraReports")).absolutePath());
}

TEST(ReportPrices, LimitsOfBothMarkets)
{
    CCMReport cm;
    CZORAReport zora;
    struct Case
    {
        const CReport* engine;
        int64_t value;
        const char* text;
    } cases[] = {
        {&cm, 99999999, "999999.99"}, {&cm, 100000000, "***"},          {&cm, -125, "-1.25"},
        {&zora, 999999999, "9999999.99"}, {&zora, 1000000000, "***"}, {&zora, 0, "0.00"},
    };
    // Values are hundredths. The capital market prints up to 99999999 (999999.99) and the lending
    // market up to 999999999 (9999999.99); one more prints ***.
    for (const Case& c : cases)
        EXPECT_EQ(c.engine->FormatPrice(c.value), c.text) << c.value;
}

TEST(ReportLines, PlacingAndRightAligning)
{
    ReportLine line(12);
    // Place overwrites from its column and drops whatever passes the line width of 12, so LONG
    // placed at 10 leaves LO.
    line.Place(2, "ABCD");
    line.Place(4, "xy");
    EXPECT_EQ(line.Text(), "  ABxy      ");
    line.Place(10, "LONG");
    EXPECT_EQ(line.Text(), "  ABxy    LO");
    // The text starts at start + width - length, here 6 + 3 - 5 = 4, so 12345 fills columns 4 to
    // 8.
    line.RightAlign(6, 3, "12345");
    EXPECT_EQ(line.Text(), "  AB12345 LO") << "a longer text extends to the left";
    // Here 0 + 2 - 7 = -5, so the first five characters are dropped and NG lands in columns 0 and
    // 1.
    line.RightAlign(0, 2, "TOOLONG");
    EXPECT_EQ(line.Text(), "NGAB12345 LO") << "nothing is written before column 0";
    // The offset is start + width - length: 10 + 8 - 3 = 15.
    EXPECT_EQ(ReportLine::GetRightAlignOffset(10, 8, 3), 15);
}

class OldFiles : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        m_engine = Engine(0);
        m_folder = m_engine->GetReportFolder();
        // The folder of engine 0 must lie under the test root, so the removals below touch only
        // test files.
        ASSERT_TRUE(m_folder.startsWith(m_root.path()));
    }
    void Make(const QString& name, const QDateTime& when)
    {
        QDir().mkpath(m_folder);
        QFile f(QDir(m_folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // Setting the modification time needs an open file, so the file is reopened. The removal
        // ranks files by this time.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QStringList Left() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<CReport> m_engine;
    QString m_folder;
};

TEST_F(OldFiles, SevenAreKeptAndTheOldestByWholeDateGoes)
{
    // December's report of last year is older than January's, though 3112 sorts after 0101.
    Make("31120042.COO", QDateTime(QDate(2025, 12, 31), QTime(10, 0)));
    for (int day = 1; day <= 6; ++day)
        Make(QStringLiteral("0") + QString::number(day) + QStringLiteral("010042.COO"), QDateTime(QDate(2026, 1, day), QTime(10, 0)));
    // With seven files of the kind nothing is removed and the call returns false.
    EXPECT_FALSE(m_engine->RemoveOldestFile("COO", false)) << "seven files are kept";
    Make("07010042.COO", QDateTime(QDate(2026, 1, 7), QTime(10, 0)));
    // An eighth file makes the call remove the oldest by modification time, the one from 2025.
    EXPECT_TRUE(m_engine->RemoveOldestFile("COO", false));
    EXPECT_FALSE(Left().contains("31120042.COO"));
    EXPECT_EQ(Left().size(), 7);
}

TEST_F(OldFiles, BroadcastKindsMatchTheirLevelLetteredNames)
{
    // The eight files alternate between names with the level letter D and names without a level
    // letter. Passing true matches both forms.
    for (int i = 0; i < 8; ++i)
        Make(QString::number(i + 10) + QStringLiteral("120000.") + (i % 2 ? QStringLiteral("DIN") : QStringLiteral("IN")),
             QDateTime(QDate(2026, 12, i + 1), QTime(9, 0)));
    // This file is dated 2020, older than all eight, so its survival shows it is not matched.
    Make("01010000.XIN", QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
    // Of the eight, only the oldest by date, 10120000.IN, is removed.
    EXPECT_TRUE(m_engine->RemoveOldestFile("IN", true));
    EXPECT_FALSE(Left().contains("10120000.IN"));
    EXPECT_TRUE(Left().contains("01010000.XIN")) << "not a report's name";
}

TEST_F(OldFiles, TheLendingMarketsSecondStatisticsCodeRemovesNothing)
{
    auto zora = Engine(1);
    const QString folder = zora->GetReportFolder();
    QDir().mkpath(folder);
    for (int i = 0; i < 9; ++i) {
        QFile f(QDir(folder).filePath(QString::number(i + 10) + QStringLiteral("120042.DMS")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Code 1833 removes none of the nine .DMS files, whereas the market statistics code removes
    // one.
    zora->RemoveOldReportFiles(TC_REPORT_1833, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 9);
    zora->RemoveOldReportFiles(TC_MARKET_STATISTICS_REPORT, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 8) << "1062 thins the same files";
}

TEST_F(OldFiles, AReportFileThatCannotBeCreatedIsToldWithItsCause)
{
    // A folder where the report file should go: the file cannot be created.
    const QString name = CReport::ReportFileName(1836, 0, ReportTime(), 42, 0, false);
    // A directory with the report file's name makes opening the file fail with EISDIR.
    ASSERT_TRUE(QDir().mkpath(QDir(m_folder).filePath(name)));
    kz::MessageBoxRecorder boxes;
    Feed(*m_engine, testhost::ReportService::IndexReport(Header(42, 0), testhost::ReportService::DemoIndexRows()));
    // Two boxes appear: first the error number, then the general failure.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("File Creation Error : %1").arg(EISDIR));
    EXPECT_EQ(boxes.boxes()[0].caption, "File Error");
    EXPECT_EQ(boxes.boxes()[1].text, "Report file could not be created !");
    EXPECT_EQ(boxes.boxes()[1].caption, "File Creation Error");
    EXPECT_FALSE(QFile::exists(QDir(m_folder).filePath("TRPT00000.A05"))) << "its records and trailer are ignored";
}

TEST(ReportRequest, LayoutsOfBothMarkets)
{
    struct Case
    {
        int market;
        std::size_t size, password, member, address;
    } cases[] = {{0, 212, 42, 88, 166}, {1, 210, 40, 86, 164}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.market);
        // The capital market's user id at 38 takes 4 bytes and the lending market's takes 2. Every
        // later field therefore sits two bytes earlier, and the message is 210 bytes instead of
        // 212. The text fields are padded with spaces.
        const std::vector<uint8_t> m = CReport::BuildReportRequest(c.market, "42", "10001", "secret", "10.0.0.1");
        ASSERT_EQ(m.size(), c.size);
        const ReportMessage msg(m.data(), m.size());
        EXPECT_EQ(msg.Code(), 1900);
        EXPECT_EQ(c.market == 0 ? msg.U32(38) : uint32_t(msg.U16(38)), 42u);
        EXPECT_EQ(msg.Text(c.password, 8), "secret  ");
        EXPECT_EQ(msg.Text(c.member, 5), "10001");
        EXPECT_EQ(msg.Text(c.address, 14), "10.0.0.1      ");
        // Everything else is zero.
        std::vector<uint8_t> rest(m.begin() + 38, m.end());
        // The known fields are zeroed in a copy of the bytes after the header. If the copy then
        // holds only zeros, everything else was zero.
        for (std::size_t at : {c.password, c.member, c.address})
            std::fill_n(rest.begin() + std::ptrdiff_t(at - 38), at == c.password ? 8 : at == c.member ? 5 : 14, 0);
        // This zeroes the user id field at the start of the copy.
        std::fill_n(rest.begin(), c.market == 0 ? 4 : 2, 0);
        EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), std::ptrdiff_t(rest.size()));
    }
    // No password: its field stays zero; a user id that is no number goes as 0.
    const std::vector<uint8_t> m = CReport::BuildReportRequest(0, "4x", "1", "", "");
    EXPECT_EQ(ReportMessage(m.data(), m.size()).U32(38), 0u);
    // The empty password leaves bytes 42 to 49 zero rather than spaces.
    EXPECT_EQ(std::count(m.begin() + 42, m.begin() + 50, 0), 8);
}
