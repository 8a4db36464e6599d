// The market index report of both markets, written from a test-host stream and compared byte
// for byte with golden files; the structure checks below hold whatever the golden files say.
#include "ReportFixture.h"

#include "reports/CRRQData.h"

#include <QDir>

namespace {

using testhost::ReportService;

std::vector<ReportService::IndexRow> Rows()
{
    auto rows = ReportService::DemoIndexRows();
    // A close of 1,000,000.00: past the capital market's price limit, within the lending market's.
    rows.push_back({"VELDMARK LARGE", 99999999, 100000000, 100000000, 99000000, 100000000, -125, 100000000, 1});
    return rows;
}

QList<QByteArray> Lines(const QByteArray& bytes) { return bytes.split('\n'); }

} // namespace

class IndexReport : public ReportFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(IndexReport, MatchesGoldenFilesAndKeepsFixedLines)
{
    const int market = GetParam();
    auto engine = Engine(market);
    // Two rows a message: the heading and page header come once, before the first.
    Feed(*engine, ReportService::IndexReport(Header(42, 0), Rows(), 2));

    const QDir folder(engine->GetReportFolder());
    const QByteArray report = Read(folder.filePath("13120042.DIN"));
    const QByteArray data = Read(folder.filePath("13120042.DID"));
    const QString tag = market == 0 ? QStringLiteral("cm") : QStringLiteral("zora");
    EXPECT_EQ(report, Golden(QStringLiteral("index-%1-dealer.DIN").arg(tag), report));
    EXPECT_EQ(data, Golden(QStringLiteral("index-%1-dealer.DID").arg(tag), data));

    EXPECT_EQ(report.count("VELDMARK EXCHANGE LIMITED"), 1);
    EXPECT_EQ(report.count("MARKET INDICES REPORT"), 1);
    EXPECT_FALSE(report.contains('\f'));
    EXPECT_EQ(report.count('\n'), report.count("\r\n")) << "every line ends in CR LF";

    const QList<QByteArray> dataLines = Lines(data);
    ASSERT_EQ(dataLines.size(), 5); // four lines and what follows the last line end
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dataLines[i].size(), 117) << "116 characters, CR before the LF";
    const QByteArray large = dataLines[3];
    EXPECT_EQ(large.mid(77, 9), QByteArray("   -1.25%"));
    if (market == 0) {
        EXPECT_EQ(large.mid(67, 9), QByteArray("***      "));
    } else {
        EXPECT_EQ(large.mid(66, 11), QByteArray(",1000000.0,")) << "the tenth character gives way to the comma";
    }

    // The line of the large index in the report: the close ends in column 75.
    const QList<QByteArray> lines = Lines(report);
    QByteArray line;
    for (const QByteArray& l : lines)
        if (l.startsWith("VELDMARK LARGE"))
            line = l;
    ASSERT_EQ(line.size(), 135);
    EXPECT_EQ(line.mid(67, 9), market == 0 ? QByteArray("      ***") : QByteArray("1000000.00").right(9));
    if (market == 1) {
        EXPECT_EQ(line.mid(66, 10), QByteArray("1000000.00"));
    }
    EXPECT_EQ(line.mid(77, 9), QByteArray("   -1.25%"));
}

TEST_P(IndexReport, StoresTheCopyUnderTheSharedKeyAndRecordsTheTime)
{
    const int market = GetParam();
    auto engine = Engine(market);
    Feed(*engine, ReportService::IndexReport(Header(42, 0), Rows(), 10));
    const QDir folder(engine->GetReportFolder());
    // Broadcast reports are stored for everyone, where the reprint looks for them.
    EXPECT_EQ(Read(folder.filePath("TRPT00000.A05")), Read(folder.filePath("13120042.DIN")));
    EXPECT_FALSE(QFile::exists(folder.filePath("TRPT00042.A05")));

    CRRQData resume(market, folder.path(), 42);
    ASSERT_TRUE(resume.Load());
    // The user's file holds the index time at entry 4, but the broadcast kinds are read from
    // the shared file: user 42's report did not touch it.
    EXPECT_EQ(resume.GetTime(4), 0u);
    ASSERT_TRUE(QFile::exists(folder.filePath("TRPT00042.RRQ")));
    EXPECT_FALSE(QFile::exists(folder.filePath("temp.rrq")));
}

TEST_P(IndexReport, WithoutRecordsHoldsThePageHeaderAndTheNoRecordsLine)
{
    const int market = GetParam();
    auto engine = Engine(market);
    std::vector<std::pair<int, int>> posts;
    engine->m_ReportStatus = [&](int w, int l) { posts.emplace_back(w, l); };
    Feed(*engine, {ReportService::HeaderMessage(1836, Header(0, 3)), ReportService::TrailerMessage(1836, 2)});

    const QDir folder(engine->GetReportFolder());
    // Level 3 has no level letter.
    const QByteArray report = Read(folder.filePath("13120000.IN"));
    const QString tag = market == 0 ? QStringLiteral("cm") : QStringLiteral("zora");
    EXPECT_EQ(report, Golden(QStringLiteral("index-%1-empty.IN").arg(tag), report));
    EXPECT_TRUE(report.contains("****** NO MARKET INDICES  RECORDS FOR THIS REPORT ******"));
    EXPECT_FALSE(report.contains("END OF MARKET INDICES"));
    EXPECT_FALSE(report.contains("VELDMARK EXCHANGE LIMITED"));
    EXPECT_EQ(posts, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_TRUE(QFile::exists(folder.filePath("TRPT00000.A05")));

    // User 0 records the broadcast time in the shared file.
    CRRQData shared(market, folder.path(), 7);
    ASSERT_TRUE(shared.Load());
    EXPECT_EQ(shared.GetTime(4), ReportTime());
}

INSTANTIATE_TEST_SUITE_P(BothMarkets, IndexReport, ::testing::Values(0, 1));

TEST_F(ReportFixture, RecordCountIsCutToTheRecordsTheMessageHolds)
{
    auto engine = Engine(0);
    auto stream = ReportService::IndexReport(Header(5, 0), ReportService::DemoIndexRows(), 10);
    // The record message claims 200 records but carries 3.
    testhost::Bytes& records = stream[1];
    records[40] = 0;
    records[41] = 200;
    Feed(*engine, stream);
    const QByteArray data = Read(QDir(engine->GetReportFolder()).filePath("13120005.DID"));
    EXPECT_EQ(data.count('\n'), 3);
}

TEST_F(ReportFixture, RecordsAndTrailerWithoutHeaderAreIgnored)
{
    auto engine = Engine(0);
    auto stream = ReportService::IndexReport(Header(5, 0), ReportService::DemoIndexRows(), 10);
    stream.erase(stream.begin());
    Feed(*engine, stream);
    const QDir folder(engine->GetReportFolder());
    EXPECT_TRUE(!folder.exists() || folder.entryList(QDir::Files).isEmpty());
}

TEST_F(ReportFixture, AMessageMayBeHandedInTwice)
{
    auto once = Engine(0);
    auto twice = Engine(1);
    const auto stream = ReportService::IndexReport(Header(5, 0), ReportService::DemoIndexRows(), 10);
    Feed(*once, stream);
    // The same record message processed again reads the same numbers (nothing is swapped in place).
    std::vector<testhost::Bytes> doubled = {stream[0], stream[1], stream[1], stream[2]};
    Feed(*twice, doubled);
    const QList<QByteArray> a = Read(QDir(once->GetReportFolder()).filePath("13120005.DID")).split('\n');
    const QList<QByteArray> b = Read(QDir(twice->GetReportFolder()).filePath("13120005.DID")).split('\n');
    ASSERT_GE(b.size(), 7);
    EXPECT_EQ(b[0], a[0]);
    EXPECT_EQ(b[3], a[0]);
}
