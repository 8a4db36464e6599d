// The market statistics report of both markets against golden files, and the rules of its books,
// parts, summary rows, star mark and totals.
#include "ReportFixture.h"

#include "reports/CRRQData.h"

#include <QDir>

namespace {

using testhost::ReportService;

// Splits on LF and drops a trailing CR, so each element is one line without its CRLF. A form feed
// stays at the start of the line after a page break, and a final CRLF leaves an empty last
// element.
QList<QByteArray> StatsLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

// One golden case: the market index, the message code fed to the report, and the base name of its
// .DMS and .DMD golden files.
struct StatsCase
{
    int market;
    int16_t code;
    const char* name;
};

} // namespace

class StatisticsReport : public ReportFixture
{
protected:
    // Each call builds a new engine for the market and replaces the previous one. Lines per page
    // must be set before feeding, since pagination happens while the messages are written; the
    // printable report is then read from the folder.
    QByteArray Write(int market, int16_t code, const std::vector<ReportService::StatsMessage>& messages, int linesPerPage = 60)
    {
        m_engine = Engine(market);
        m_engine->m_nLinesPerPage = linesPerPage;
        Feed(*m_engine, ReportService::StatsReport(code, market, Header(42, 0), messages));
        m_folder = QDir(m_engine->GetReportFolder());
        return Read(m_folder.filePath("13120042.DMS"));
    }
    // Reads the data file written beside the report, so Write must run first to set m_folder.
    QByteArray Data() const { return Read(m_folder.filePath("13120042.DMD")); }

    // Prices are held in hundredths: prevClose 44900 prints as 449.00. A value of 10000000.0
    // prints as 1.00 in the lakh column.
    static ReportService::StatsRow Row(const char* series = "EQ", int16_t book = 1)
    {
        ReportService::StatsRow r;
        r.symbol = "VELDSTEEL";
        r.series = series;
        r.book = book;
        r.settlement = ReportTime();
        r.prevClose = 44900;
        r.open = 45000;
        r.high = 45250;
        r.low = 44750;
        r.close = 45050;
        r.quantity = 1000;
        r.value = 45050000.0;
        r.yearHigh = 50050;
        r.yearLow = 40050;
        r.indicator = " +  ";
        return r;
    }

    // Kept after Write so Data and later reads use the same engine's folder.
    std::unique_ptr<CReport> m_engine;
    QDir m_folder;
};

class StatisticsGolden : public StatisticsReport, public ::testing::WithParamInterface<StatsCase>
{
};

TEST_P(StatisticsGolden, MatchesGoldenFiles)
{
    const StatsCase c = GetParam();
    const QByteArray report = Write(c.market, c.code, ReportService::DemoStatsMessages(ReportTime()));
    const QByteArray data = Data();
    // Golden receives the actual bytes along with the file name, and each output is compared with
    // its stored golden copy.
    EXPECT_EQ(report, Golden(QString::fromLatin1(c.name) + ".DMS", report));
    EXPECT_EQ(data, Golden(QString::fromLatin1(c.name) + ".DMD", data));
    // Every LF in the report must be part of a CRLF.
    EXPECT_EQ(report.count('\n'), report.count("\r\n"));
    // Book 1, book 2, book 1 again after the part mark, book 3: four blocks, three page breaks.
    EXPECT_EQ(report.count('\f'), 3);
    EXPECT_EQ(report.count("TOTAL TRADED QTY  (NORMAL MARKET) :"), 2);
    EXPECT_EQ(report.count("TOTAL TRADED QTY  (ODDLOT MARKET) :"), 1);
    EXPECT_EQ(report.count("GRAND TOTAL QUANTITY  :"), 1);
    EXPECT_TRUE(report.contains("\r\n* Indicates that the specified price is on account of trades in segment(s) other than "
                                "regular EQ/BE/AE segment.\r\n"));
    // The same bytes must also be written under the shared broadcast name that the reprint dialog
    // reads.
    EXPECT_EQ(Read(m_folder.filePath("TRPT00000.A04")), report) << "stored for everyone";
    if (c.market == 1) {
        // In the lending market the data file is fixed-width: every non-empty line is exactly 126
        // bytes.
        for (const QByteArray& line : StatsLines(data))
            EXPECT_TRUE(line.isEmpty() || line.size() == 126) << line.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, StatisticsGolden,
                         ::testing::Values(StatsCase{0, 1062, "statistics-cm-1062"}, StatsCase{0, 18201, "statistics-cm-18201"},
                                           StatsCase{1, 1062, "statistics-zora-1062"},
                                           StatsCase{1, 1833, "statistics-zora-1833"}),
                         [](const ::testing::TestParamInfo<StatsCase>& info) {
                             // Each test name is built from the market prefix and the code, for
                             // example zora_1833; a name must be unique within the suite.
                             return std::string(info.param.market == 0 ? "cm_" : "zora_") + std::to_string(info.param.code);
                         });

TEST_F(StatisticsReport, PageHeaderNamesTheBookAndCountsTheMarketLineTwice)
{
    // Two messages, book 1 then book 4, so the report has two pages whose headers name different
    // markets.
    const QList<QByteArray> lines = StatsLines(Write(0, 1062, {{0, {Row()}}, {0, {Row("EQ", 4)}}}));
    // The title line is padded to 80 columns: 20 spaces, the 25-character name and 35 spaces.
    EXPECT_EQ(lines[0], QByteArray(20, ' ') + "VELDMARK EXCHANGE LIMITED" + QByteArray(35, ' '));
    EXPECT_EQ(lines[4], QByteArray(50, ' ') + "PAGE        : 1") << "the page line ends right after its number";
    EXPECT_EQ(lines[6].left(16), " MARKET :NORMAL ");
    EXPECT_EQ(lines[7], QByteArray(80, ' ')) << "page 1: a blank line before the headings";
    EXPECT_TRUE(lines[8].startsWith(" SYMBOL    SER   PREV"));
    int second = 0;
    // Finds the line that begins page 2, the first one that starts with a form feed.
    while (second < lines.size() && !lines[second].startsWith('\f'))
        ++second;
    ASSERT_LT(second, lines.size());
    // On page 2 the market line sits five lines after the form-feed line, and the headings follow
    // it directly.
    EXPECT_EQ(lines[second + 5].left(16), " MARKET :AUCTION");
    EXPECT_TRUE(lines[second + 6].startsWith(" SYMBOL    SER")) << "no blank line on later pages";
    EXPECT_TRUE(QByteArray(lines.join('\n')).contains(" TOTAL TRADED QTY  (RETDEBT MARKET)   :")) << "book 4 has the retdebt labels";
}

TEST_F(StatisticsReport, RowsOfAMessageStayOnOnePage)
{
    // Forty rows per message against 30 lines per page: each message is larger than a page, yet
    // must not be split.
    std::vector<ReportService::StatsRow> rows(40, Row());
    const QByteArray report = Write(0, 18201, {{0, rows}, {0, rows}}, 30);
    const QList<QByteArray> pages = report.split('\f');
    // The page test comes once a message; the full page then ends before the totals of the
    // trailer, which follow a form feed without a page header.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].count("VELDSTEEL"), 40);
    EXPECT_EQ(pages[1].count("VELDSTEEL"), 40);
    // The third part begins with a blank 134-column line and then the totals, with no page header.
    EXPECT_TRUE(pages[2].startsWith(QByteArray(134, ' ') + "\r\n TOTAL TRADED QTY  (NORMAL MARKET) :"));
}

TEST_F(StatisticsReport, ValuesAreShownInLakhsAndStarsMarkRowsWithoutHighAndLow)
{
    struct Case
    {
        int market;
        int32_t high, low;
        int64_t quantity;
        double value;
        bool star;
        const char* valueText;
    } cases[] = {
        {0, 0, 0, 1, 10000000.0, true, "    1.00"},
        {0, 0, 0, 0, 10000000.0, false, "    1.00"},
        {0, 45250, 44750, 5, 1e13, false, "***"},
        {1, 0, 0, 1, 25000000.0, true, "    2.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.market << " " << c.quantity << " " << c.value);
        ReportService::StatsRow r = Row();
        r.high = c.high;
        r.low = c.low;
        r.quantity = c.quantity;
        r.value = c.value;
        const QByteArray report = Write(c.market, 1062, {{0, {r}}});
        const QList<QByteArray> lines = StatsLines(report);
        QByteArray line;
        for (const QByteArray& l : lines)
            if (l.mid(1, 9) == "VELDSTEEL")
                line = l;
        // A row line is 134 columns wide, with the star mark, if any, in column 0.
        ASSERT_EQ(line.size(), 134);
        EXPECT_EQ(line[0], c.star ? '*' : ' ');
        // The value is right-aligned so that it ends just before column 110.
        EXPECT_EQ(line.mid(110 - int(std::strlen(c.valueText)), int(std::strlen(c.valueText))), c.valueText);
        EXPECT_EQ(report.contains("* Indicates"), c.star);
    }
}

TEST_F(StatisticsReport, SummaryRowsShowPercentagesAndAddNothing)
{
    // A blank series and a summary symbol make this a summary row.
    ReportService::StatsRow summary = Row("  ");
    summary.symbol = "ADVANCES";
    // A summary quantity is printed as a percentage in hundredths: 6250 prints as 62.50%.
    summary.quantity = 6250;
    const QByteArray report = Write(0, 1062, {{0, {summary}}});
    const QList<QByteArray> lines = StatsLines(report);
    QByteArray line;
    for (const QByteArray& l : lines)
        if (l.startsWith(" ADVANCES"))
            line = l;
    EXPECT_EQ(line.mid(92, 9), "   62.50%");
    // The value column stays blank for a summary row.
    EXPECT_EQ(line.mid(102, 8), QByteArray(8, ' '));
    // Only summary rows: no separator line, totals without labels and the grand totals at 0.
    EXPECT_EQ(lines[lines.indexOf(line) - 1].left(1), " ");
    EXPECT_FALSE(report.contains("TOTAL TRADED QTY"));
    EXPECT_TRUE(report.contains(" GRAND TOTAL QUANTITY  :" + QByteArray(55, ' ') + "        0"));
    const QList<QByteArray> data = StatsLines(Data());
    // The data file is comma-separated, starting with the market name, with prices in rupees
    // (44900 gives 449.00) and the same percentage text.
    EXPECT_EQ(data[0], "NORMAL ,ADVANCES  ,  ,449.00   ,450.00   ,452.50   ,447.50   ,450.50   , +  ,   62.50%         "
                       ",         ,500.50   ,400.50");
}
