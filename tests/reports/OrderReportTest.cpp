// The open orders and order log reports of both markets, written from test-host streams and
// compared byte for byte with golden files, with the rules of their layout checked line by line.
#include "ReportFixture.h"

#include "reports/CRRQData.h"
#include "support/FakeServices.h"

#include <QDir>

namespace {

using testhost::ReportService;
using OrderBlock = ReportService::OrderBlock;

// Lines without their CR LF.
QList<QByteArray> TextLines(const QByteArray& bytes)
{
    // Splitting at LF leaves an empty last element after the final line end, which the page checks
    // further down subtract.
    QList<QByteArray> lines = bytes.split('\n');
    // Strips the CR of each CR LF pair.
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

} // namespace

class OrderReportFixture : public ReportFixture
{
protected:
    // Writes a report and returns its report file; the data files are left for the caller.
    QByteArray Write(int market, int16_t code, uint16_t level, const std::vector<OrderBlock>& blocks, int linesPerPage = 60)
    {
        // Each Write makes a new engine and clears m_posts, so in the loops one call's settings
        // and posts do not carry into the next.
        m_engine = Engine(market);
        // The page length is set before the stream is fed. The printer test further down shows
        // that the engine may still replace it.
        m_engine->m_nLinesPerPage = linesPerPage;
        m_posts.clear();
        // Records every status post as its two numbers, in the order they arrive.
        m_engine->m_ReportStatus = [this](int w, int l) { m_posts.emplace_back(w, l); };
        Feed(*m_engine, ReportService::OrderReport(code, Header(42, level), blocks));
        m_folder = QDir(m_engine->GetReportFolder());
        // The pattern wants exactly one character between the dot and OO or OL, so only names with
        // a level letter are found. value(0) gives an empty name when nothing matches.
        const QString name = m_folder.entryList({QStringLiteral("*.?") + (code == 1821 ? "OO" : "OL")}, QDir::Files).value(0);
        m_reportName = name;
        return Read(m_folder.filePath(name));
    }
    QByteArray DataFile(const QString& ext) const
    {
        // The data files share the report's base name and differ only in their extension.
        return Read(m_folder.filePath(QFileInfo(m_reportName).completeBaseName() + QLatin1Char('.') + ext));
    }

    std::unique_ptr<CReport> m_engine;
    QDir m_folder;
    QString m_reportName;
    std::vector<std::pair<int, int>> m_posts;
};

struct GoldenCase
{
    int market;
    int16_t code;
    uint16_t level;
    const char* name;
};

class OrderReportGolden : public OrderReportFixture, public ::testing::WithParamInterface<GoldenCase>
{
};

TEST_P(OrderReportGolden, MatchesGoldenFiles)
{
    const GoldenCase c = GetParam();
    // The demo blocks are built around the fixture's report time.
    const QByteArray report = Write(c.market, c.code, c.level, ReportService::DemoOrderBlocks(ReportTime()));
    const QString base = QString::fromLatin1(c.name);
    const QString letters = c.code == 1821 ? QStringLiteral("OO") : QStringLiteral("OL");
    const QString dataLetters = c.code == 1821 ? QStringLiteral("OD") : QStringLiteral("LD");
    // Level 0 uses D, 4 uses C and 5 uses B, in report and data names alike.
    const QChar levelLetter = c.level == 0 ? 'D' : c.level == 4 ? 'C' : 'B';
    EXPECT_EQ(m_reportName, QStringLiteral("13120042.") + levelLetter + letters);
    EXPECT_EQ(report, Golden(base + ".report", report));
    const QByteArray data = DataFile(levelLetter + dataLetters);
    // The second data file always begins its extension with N, whatever the level.
    const QByteArray alt = DataFile(c.code == 1821 ? QStringLiteral("NOD") : QStringLiteral("NLD"));
    EXPECT_EQ(data, Golden(base + ".data", data));
    EXPECT_EQ(alt, Golden(base + ".alt", alt));
    // Every LF in the report belongs to a CR LF pair.
    EXPECT_EQ(report.count('\n'), report.count("\r\n")) << "every line ends in CR LF";
}

INSTANTIATE_TEST_SUITE_P(
    KindsLevelsMarkets, OrderReportGolden,
    ::testing::Values(GoldenCase{0, 1821, 0, "open-orders-cm-dealer"}, GoldenCase{0, 1821, 4, "open-orders-cm-corporate"},
                      GoldenCase{0, 1821, 5, "open-orders-cm-branch"}, GoldenCase{1, 1821, 0, "open-orders-zora-dealer"},
                      GoldenCase{1, 1821, 4, "open-orders-zora-corporate"}, GoldenCase{1, 1821, 5, "open-orders-zora-branch"},
                      GoldenCase{0, 1824, 0, "order-log-cm-dealer"}, GoldenCase{0, 1824, 4, "order-log-cm-corporate"},
                      GoldenCase{0, 1824, 5, "order-log-cm-branch"}, GoldenCase{1, 1824, 0, "order-log-zora-dealer"},
                      GoldenCase{1, 1824, 4, "order-log-zora-corporate"}, GoldenCase{1, 1824, 5, "order-log-zora-branch"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) {
        // Googletest parameter names allow only letters, digits and underscores, so each hyphen is
        // replaced.
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '-')
                ch = '_';
        return n;
    });

namespace {

// A price of 45050 hundredths prints as 450.50. The balance of 80 gives the value 80 x 450.50 =
// 36040.00 seen in the price test.
ReportService::OrderRow Order(const char* symbol = "VELDSTEEL", int16_t book = 1, int32_t price = 45050)
{
    ReportService::OrderRow r;
    r.symbol = symbol;
    r.series = "EQ";
    r.bookType = book;
    r.orderNo = 1234567890123456.0;
    r.quantity = 100;
    r.balance = 80;
    r.price = price;
    r.account = "CL0042";
    r.participant = "PART01";
    r.entryTime = 1000000;
    r.dealerId = 42;
    return r;
}

// Builds one branch block, with id 1 and the name NORTH BRANCH, whose rows the report groups under
// branch and dealer headings.
std::vector<OrderBlock> OneBlock(std::vector<ReportService::OrderRow> rows, int16_t branch = 1)
{
    return {OrderBlock{branch, "NORTH BRANCH", std::move(rows)}};
}

// The line that follows the first line starting with prefix (offset 0: that line itself).
QByteArray LineAfter(const QList<QByteArray>& lines, const QByteArray& prefix, int offset = 0)
{
    // The loop stops before i + offset would leave the list. A miss returns "<no line>", so any
    // comparison against it fails.
    for (int i = 0; i + offset < lines.size(); ++i)
        if (lines[i].startsWith(prefix))
            return lines[i + offset];
    return QByteArray("<no line>");
}

} // namespace

TEST_F(OrderReportFixture, FirstPageHeaderOfBothMarkets)
{
    for (int market : {0, 1}) {
        SCOPED_TRACE(market);
        // At level 4 the user line shows CORPORATE MANAGER.
        const QList<QByteArray> lines = TextLines(Write(market, 1821, 4, OneBlock({Order()})));
        ASSERT_GT(lines.size(), 20);
        const QByteArray blank(80, ' ');
        EXPECT_EQ(lines[0], "") << "the file begins with an empty line";
        // The exchange name is centred in an 80-column line: 20 spaces, 25 characters, then 35
        // spaces.
        EXPECT_EQ(lines[1], QByteArray(20, ' ') + "VELDMARK EXCHANGE LIMITED" + QByteArray(35, ' '));
        EXPECT_EQ(lines[2], blank);
        EXPECT_EQ(lines[3].mid(30, 18), "OPEN ORDERS REPORT");
        EXPECT_EQ(lines[4], "") << "the title line is followed by an empty line";
        // The page number is followed by a dot.
        EXPECT_EQ(lines[5], "TM ID  :    10001" + QByteArray(33, ' ') + "PAGE        : 1." + QByteArray(14, ' '));
        EXPECT_EQ(lines[6].left(36), "TM NAME:    DEMO BROKING            ");
        EXPECT_EQ(lines[6].mid(50), "REPORT DATE : 13 DEC 2026     ");
        EXPECT_EQ(lines[7].left(36), "USER ID:    42   (CORPORATE MANAGER)");
        EXPECT_EQ(lines[8], blank);
        EXPECT_TRUE(lines[9].startsWith("ORDER NO          B/S"));
        EXPECT_TRUE(lines[11].startsWith("DISCL QTY  DISPL QTY          REMARKS"));
        // The lending market's headings run straight into the branch and dealer sub-heading.
        const int at = market == 0 ? 13 : 12;
        if (market == 0) {
            EXPECT_EQ(lines[12], blank);
        }
        // The branch and dealer ids are left-justified in short fields, and both lines are padded
        // to 80 columns.
        EXPECT_EQ(lines[at], "BRANCH ID:  1  " + QByteArray(65, ' '));
        EXPECT_EQ(lines[at + 1], "DEALER ID:  42   " + QByteArray(63, ' '));
        EXPECT_EQ(lines[at + 2], blank);
        EXPECT_EQ(lines[at + 3].left(13), "VELDSTEEL EQ ");
        // The book line follows the symbol and series line.
        EXPECT_EQ(lines[at + 4].left(14), "NORMAL MARKET ");
    }
}

TEST_F(OrderReportFixture, PriceColumnShowsTheOrderTypeInPlaceOfThePrice)
{
    struct Case
    {
        int market;
        int16_t book;
        int32_t price;
        uint8_t flags;
        const char* column; // columns 49 to 57 of line 1
        const char* value;  // columns 63 to 72
        const char* field;  // price field of the data lines
    } cases[] = {
        {0, 4, 0, 0, "   ATA   ", "          ", "ATA      "},
        {0, 1, 45050, 0x80, "   ATO   ", "          ", "ATO      "},
        {0, 1, 0, 0x40, "   MKT   ", "          ", "MKT      "},
        {0, 1, 45050, 0x40, "   MKT   ", "  36040.00", "MKT      "},
        {0, 1, 0, 0, "     0.00", "      0.00", "0.00     "},
        {0, 4, 45050, 0, "   450.50", "  36040.00", "450.50   "},
        // Past the capital market's limit; within the lending market's, cut to its field.
        {0, 1, 100000000, 0, "      ***", "80000000.00", "***      "},
        {1, 1, 100000000, 0, "000000.00", "80000000.00", "1000000.0"},
        {1, 3, 45050, 0, "   450.50", "  36040.00", "450.50   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.market << " book " << c.book << " price " << c.price << " flags " << int(c.flags));
        ReportService::OrderRow r = Order("VELDSTEEL", c.book, c.price);
        r.flags = c.flags;
        // Only dealer level 0 is written here, so the data file is DOD.
        const QList<QByteArray> lines = TextLines(Write(c.market, 1821, 0, OneBlock({r})));
        // The order number begins the first record line, and the later lines are read relative to
        // it.
        const QByteArray line1 = LineAfter(lines, "1234567890123456");
        ASSERT_EQ(line1.size(), 80);
        // With book 4 and price 0 the column shows ATA, with flag 0x80 ATO and with flag 0x40 MKT,
        // each centred in nine columns. A capital-market price of 100000000 prints ***. The
        // lending market prints 1000000.00, starting at column 48, so columns 49 to 57 hold
        // 000000.00.
        EXPECT_EQ(line1.mid(49, 9), c.column);
        // Even with MKT or ***, the value uses the price and balance: 80 x 450.50 = 36040.00, and
        // 80 x 1000000.00 = 80000000.00.
        EXPECT_EQ(line1.mid(63, int(std::strlen(c.value))), c.value);
        const QList<QByteArray> data = TextLines(DataFile("DOD"));
        ASSERT_GE(data.size(), 1);
        // The data file's price field is nine wide, so 1000000.00 is cut to 1000000.0.
        EXPECT_EQ(data[0].mid(87, 9), c.field);
        // The order log puts the order type one column further right.
        const QByteArray log = LineAfter(TextLines(Write(c.market, 1824, 0, OneBlock({r}))), "1234567890123456");
        // Only cases whose column holds an order type (a letter at index 3) are checked in the
        // log, where the type sits at columns 53 to 55.
        if (std::string(c.column).find_first_of("AMK") != std::string::npos && c.column[3] != ' ') {
            EXPECT_EQ(log.mid(53, 3), QByteArray(c.column + 3, 3));
        }
    }
}

TEST_F(OrderReportFixture, OrderDurationAndDaysOfValidity)
{
    struct Case
    {
        uint8_t flags;
        uint32_t goodTillDays; // days after the entry time, 0 none
        const char* duration;
        const char* days;
    } cases[] = {
        {0x08 | 0x10, 0, "GTC", "0"},
        {0x10, 0, "DAY", "0"},
        {0x04, 2, "IOC", "2"},
        {0, 0, "   ", "0"},
        {0, 5, "DATE", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " " << c.goodTillDays);
        ReportService::OrderRow r = Order();
        r.flags = c.flags;
        // goodTill lies the given number of whole days plus 100 seconds after the entry time. The
        // days column counts whole days, so 2 days and 100 seconds give 2.
        r.goodTill = c.goodTillDays ? r.entryTime + c.goodTillDays * 86400 + 100 : 0;
        const QList<QByteArray> lines = TextLines(Write(0, 1821, 0, OneBlock({r})));
        const QByteArray line2 = LineAfter(lines, "1234567890123456", 1);
        // DATE only marks the case. The line then shows the good-till date, as
        // FormatHostDateTimeSpaced formats it, in columns 59 to 69.
        if (std::string(c.duration) == "DATE") {
            char date[64] = {};
            UtilTime::FormatHostDateTimeSpaced(r.goodTill, date, nullptr, 1);
            EXPECT_EQ(line2.mid(59, 11), QByteArray(date));
        } else {
            // GTC wins when both 0x08 and 0x10 are set, and 0x04 gives IOC even with a good-till
            // date. With no flag and no date, three spaces remain.
            EXPECT_EQ(line2.mid(59, 3), c.duration);
        }
        const QByteArray data = TextLines(DataFile("DOD")).value(0);
        // The data line keeps the days of validity in columns 141 to 146 and the entry time from
        // column 161.
        EXPECT_EQ(data.mid(141, 6).trimmed(), c.days);
        EXPECT_EQ(data.mid(161, 8), line2.mid(30, 8)) << "the entry time, whatever the duration";
    }
}

TEST_F(OrderReportFixture, MemberOwnAccountAndParticipantAreLeftOutOfLineTwoButKeptInTheData)
{
    ReportService::OrderRow r = Order();
    // The account and the participant both begin with the member id 10001 shown in the page
    // header.
    r.account = "10001     ";
    r.participant = "10001 X";
    const QList<QByteArray> lines = TextLines(Write(0, 1821, 0, OneBlock({r})));
    const QByteArray line2 = LineAfter(lines, "1234567890123456", 1);
    // Line two then shows only CLI in its first 30 columns.
    EXPECT_EQ(line2.left(30), QByteArray(14, ' ') + "CLI" + QByteArray(13, ' '));
    const QByteArray data = TextLines(DataFile("DOD")).value(0);
    EXPECT_EQ(data.mid(111, 10), "10001     ");
    EXPECT_EQ(data.mid(148, 12), "10001 X     ");
    // The second data file: the last 13 characters of the order number, the rest 2 columns left.
    const QByteArray alt = TextLines(DataFile("NOD")).value(0);
    EXPECT_EQ(alt.size(), 167);
    EXPECT_EQ(alt.mid(25, 14), "4567890123456,");
    EXPECT_EQ(alt.mid(109, 10), "10001     ");
    // The first data file is 169 characters and holds all 16 digits of the order number, from
    // column 24 up to the comma at 40.
    EXPECT_EQ(data.size(), 169);
    EXPECT_EQ(data.mid(25, 16), "234567890123456,");
}

TEST_F(OrderReportFixture, BranchManagerReportEndsWithTheTotalsOfEveryGroup)
{
    ReportService::OrderRow buy = Order();
    ReportService::OrderRow sell = Order();
    sell.buySell = 2;
    sell.quantity = 30;
    // The sell row gives 30 x 100.00 = 3000.00. The buy row's total uses its quantity, 100 x
    // 450.50 = 45050.00, not its balance.
    sell.price = 10000;
    // Level 5 is the branch manager's report.
    const QList<QByteArray> lines = TextLines(Write(0, 1821, 5, OneBlock({buy, sell})));
    int end = 0;
    while (end < lines.size() && !lines[end].contains("END OF OPEN ORDER"))
        ++end;
    ASSERT_LT(end, lines.size());
    // From the last record line on: eight totals lines, each buy line after a blank line and
    // each sell line before one.
    QList<QByteArray> block = lines.mid(end - 17, 16);
    const QByteArray blank(80, ' ');
    // The groups come in this order: account, symbol and series, dealer id right-aligned in five
    // columns, then branch name.
    const char* labels[] = {"CL0042", "VELDSTEEL EQ", "   42", "NORTH BRANCH"};
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(labels[g]);
        EXPECT_EQ(block[g * 4], blank);
        EXPECT_TRUE(block[g * 4 + 1].startsWith(labels[g]));
        EXPECT_EQ(block[g * 4 + 1].mid(27), "BUY  QTY:          100  BUY  VALUE:        45050.00  ");
        EXPECT_TRUE(block[g * 4 + 2].startsWith(labels[g]));
        EXPECT_EQ(block[g * 4 + 2].mid(27), "SELL QTY:           30  SELL VALUE:         3000.00  ");
        EXPECT_EQ(block[g * 4 + 3], blank);
    }
    // At level 5 no whole-report TOTAL lines are written.
    EXPECT_FALSE(QByteArray(lines.join('\n')).contains("TOTAL  ")) << "no whole-report lines at level 5";
}

TEST_F(OrderReportFixture, CorporateTotalsQuantityLimitDiffersByMarket)
{
    ReportService::OrderRow r = Order();
    // A quantity of 1,500,000,000 fits the capital market's totals field but not the lending
    // market's.
    r.quantity = 1500000000;
    for (int market : {0, 1}) {
        SCOPED_TRACE(market);
        const QList<QByteArray> lines = TextLines(Write(market, 1821, 4, OneBlock({r})));
        const QByteArray total = LineAfter(lines, "TOTAL                      BUY  QTY:");
        EXPECT_EQ(total.mid(40, 10), market == 0 ? QByteArray("1500000000") : QByteArray("***       "));
        // For this quantity the record line's quantity field prints *** in both markets.
        EXPECT_EQ(LineAfter(lines, "1234567890123456").mid(24, 9), "      ***") << "the record line prints *** in both";
    }
}

TEST_F(OrderReportFixture, PagesBreakWithAFormFeedAndANewPageHeader)
{
    std::vector<ReportService::OrderRow> rows;
    const char* symbols[] = {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH"};
    // Eight symbols with three orders each make 24 records, enough for several pages of 30 lines.
    for (const char* s : symbols)
        for (int i = 0; i < 3; ++i)
            rows.push_back(Order(s));
    for (int16_t code : {int16_t(1821), int16_t(1824)}) {
        SCOPED_TRACE(code);
        const QByteArray report = Write(0, code, 0, OneBlock(rows), 30);
        // Pages are separated by form feeds.
        const QList<QByteArray> pages = report.split('\f');
        ASSERT_GE(pages.size(), 3);
        for (int p = 1; p < pages.size(); ++p) {
            const QList<QByteArray> lines = TextLines(pages[p]);
            EXPECT_EQ(lines[0], QByteArray(80, ' ')) << "a form feed is followed by the page header, not a line end";
            EXPECT_EQ(lines[3].mid(50, 16), QByteArray("PAGE        : ") + QByteArray::number(p + 1) + '.');
        }
        // Each page holds at most the page length and the few lines a record may run over.
        for (const QByteArray& page : pages)
            EXPECT_LE(TextLines(page).size(), 30 + 6);
    }
}

TEST_F(OrderReportFixture, RecordCountIsCutToTheRecordsTheMessageHolds)
{
    auto engine = Engine(0);
    auto stream = ReportService::OrderReport(1824, Header(42, 0), OneBlock({Order(), Order()}));
    // Bytes 68 and 69 of the first record message hold its record count, high byte first. The test
    // writes 90 there while only two records follow.
    stream[1][68] = 0;
    stream[1][69] = 90; // claims 90 records, holds 2
    Feed(*engine, stream);
    const QDir folder(engine->GetReportFolder());
    // Both data files get one line per record actually present.
    EXPECT_EQ(Read(folder.filePath("13120042.DLD")).count('\n'), 2);
    EXPECT_EQ(Read(folder.filePath("13120042.NLD")).count('\n'), 2);
}

TEST_F(OrderReportFixture, FinishedReportIsToldStoredAndRecorded)
{
    struct Case
    {
        int16_t code;
        int kind;
        const char* key;
    } cases[] = {{1821, 1, "TRPT00042.A01"}, {1824, 2, "TRPT00042.A02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Written for the lending market at dealer level.
        const QByteArray report = Write(1, c.code, 0, OneBlock({Order()}));
        // A finished report posts its kind with 0 as the second number; the empty report further
        // down posts 1.
        EXPECT_EQ(m_posts, (std::vector<std::pair<int, int>>{{c.kind, 0}}));
        // The copy under the key holds the same bytes as the report file.
        EXPECT_EQ(Read(m_folder.filePath(c.key)), report);
        CRRQData resume(1, m_folder.path(), 42);
        ASSERT_TRUE(resume.Load());
        // The resume time of kind k lies at entry k - 1.
        EXPECT_EQ(resume.GetTime(c.kind - 1), ReportTime());
    }
}

TEST_F(OrderReportFixture, OrderLogThirdLineCarriesTheActivity)
{
    struct Case
    {
        int16_t activity;
        uint8_t secondFlags;
        const char* remarks;
        const char* tail; // columns 53 to 79, or "" when there is no third line
    } cases[] = {
        {3, 0x40, "", "OCXL        BY EXCHANGE    "},
        {4, 0, "", "OMOD        77             "},
        {8, 0, "", "SYS CXL                    "},
        {0, 0, " LATE", ""},
        {0, 0, "NOTE", "                           "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activity);
        ReportService::OrderRow r = Order();
        r.activity = c.activity;
        r.secondFlags = c.secondFlags;
        r.modifiedBy = 77;
        r.remarks = c.remarks;
        // Activity 3 with 0x40 in the second flags prints OCXL BY EXCHANGE, 4 prints OMOD with the
        // modifier 77, and 8 prints SYS CXL. With no activity, remarks " LATE" give no third line,
        // while "NOTE" gives one with a blank tail.
        const QList<QByteArray> lines = TextLines(Write(0, 1824, 0, OneBlock({r})));
        const QByteArray third = LineAfter(lines, "1234567890123456", 2);
        if (*c.tail == '\0') {
            EXPECT_EQ(third, QByteArray(80, ' ')) << "no third line: the blank line before the end line follows";
        } else {
            EXPECT_EQ(third.mid(53), c.tail);
            // The remarks fill columns 26 to 46 of the third line.
            EXPECT_EQ(third.mid(26, 21), QByteArray(c.remarks).leftJustified(21, ' '));
        }
        const QByteArray data = TextLines(DataFile("DLD")).value(0);
        // Every order log data line is 181 characters, with the activity text in its last ten.
        EXPECT_EQ(data.size(), 181);
        EXPECT_EQ(data.mid(171, 10), QByteArray(c.activity == 3 ? "OCXL" : c.activity == 4 ? "OMOD" : c.activity == 8 ? "SYS CXL" : "")
                                         .leftJustified(10, ' '));
    }
}

TEST_F(OrderReportFixture, LargeDealerIdsKeepTheirGroup)
{
    ReportService::OrderRow a = Order();
    // 40000 is past 32767, the largest signed 16-bit value, yet both orders must fall under one
    // dealer heading that shows the whole id.
    a.dealerId = 40000;
    ReportService::OrderRow b = a;
    b.orderNo = 2;
    const QByteArray report = Write(0, 1824, 0, OneBlock({a, b}));
    EXPECT_EQ(report.count("DEALER ID:"), 1) << "one dealer group for both orders";
    EXPECT_TRUE(report.contains("DEALER ID:  40000"));
}

TEST_F(OrderReportFixture, ReportWithoutRecordsHoldsThePageHeaderAndTheNoRecordsLine)
{
    // The stream holds no blocks at all.
    const QByteArray report = Write(0, 1821, 0, {});
    EXPECT_TRUE(report.contains("**** NO OPEN ORDER RECORDS FOR THIS REPORT ****"));
    EXPECT_FALSE(report.contains("END OF OPEN ORDER"));
    // An empty report posts kind 1 with 1 as its second number.
    EXPECT_EQ(m_posts, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// ---------------------------------------------------------------------------------------------
// The trades done today report

namespace {

struct TradeCase
{
    int market;
    uint16_t level;
    const char* name;
};

// With status 2 and the member 10001 as participant, a trade gets no second line.
ReportService::TradeRow Trade(int16_t status = 2)
{
    ReportService::TradeRow r;
    r.symbol = "VELDSTEEL";
    r.series = "EQ";
    r.quantity = 100;
    r.price = 45050;
    r.orderNo = 1234567890123456.0;
    r.dealerId = 42;
    r.account = "CL0042";
    r.participant = "10001";
    r.status = status;
    r.tradeNo = 77;
    r.tradeTime = 1000000;
    return r;
}

} // namespace

class TradeReportGolden : public OrderReportFixture, public ::testing::WithParamInterface<TradeCase>
{
};

TEST_P(TradeReportGolden, MatchesGoldenFiles)
{
    const TradeCase c = GetParam();
    m_engine = Engine(c.market);
    // Feeds a trade report with the header at the parametrised level.
    Feed(*m_engine, ReportService::TradeReport(Header(42, c.level), ReportService::DemoTradeBlocks(ReportTime())));
    const QDir folder(m_engine->GetReportFolder());
    const QChar levelLetter = c.level == 0 ? 'D' : c.level == 4 ? 'C' : 'B';
    const QString base = QString::fromLatin1(c.name);
    // Trades use TD for the report and TT for the data. The alt file puts N in place of the level
    // letter.
    const QByteArray report = Read(folder.filePath(QStringLiteral("13120042.") + levelLetter + "TD"));
    const QByteArray data = Read(folder.filePath(QStringLiteral("13120042.") + levelLetter + "TT"));
    const QByteArray alt = Read(folder.filePath(QStringLiteral("13120042.NTT")));
    EXPECT_EQ(report, Golden(base + ".report", report));
    EXPECT_EQ(data, Golden(base + ".data", data));
    EXPECT_EQ(alt, Golden(base + ".alt", alt));
    // Every data or alt line that is not empty is 152 characters long.
    for (const QByteArray& line : TextLines(data) + TextLines(alt))
        EXPECT_TRUE(line.isEmpty() || line.size() == 152) << line.constData();
    // Seven elements: six trade lines, plus the empty one after the last line end.
    EXPECT_EQ(TextLines(data).size(), 7) << "six trades, status 7 left out, and the end";
}

INSTANTIATE_TEST_SUITE_P(LevelsMarkets, TradeReportGolden,
                         ::testing::Values(TradeCase{0, 0, "trades-cm-dealer"}, TradeCase{0, 4, "trades-cm-corporate"},
                                           TradeCase{0, 5, "trades-cm-branch"}, TradeCase{1, 0, "trades-zora-dealer"},
                                           TradeCase{1, 4, "trades-zora-corporate"}, TradeCase{1, 5, "trades-zora-branch"}),
                         [](const ::testing::TestParamInfo<TradeCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = '_';
                             return n;
                         });

TEST_F(OrderReportFixture, TradeStatusDecidesTheSecondLineAndTheTotals)
{
    struct Case
    {
        int16_t status;
        const char* participant;
        bool secondLine;
        const char* statusText;
        const char* gross;
    } cases[] = {
        {2, "10001", false, "", "     0.00"},
        {2, "CUSTODIAN1", true, "    ", "     0.00"},
        {5, "10001", true, "TMOD", "     0.00"},
        {6, "10001", true, "TCXL", "     0.00"},
        {9, "10001", false, "", "     0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ReportService::TradeRow r = Trade(c.status);
        r.participant = c.participant;
        r.quantity = 1;
        m_engine = Engine(0);
        // One branch block holding one trade of quantity 1, fed for a dealer at level 0.
        Feed(*m_engine, ReportService::TradeReport(Header(42, 0), {{1, "NORTH", {r}}}));
        const QDir folder(m_engine->GetReportFolder());
        const QList<QByteArray> lines = TextLines(Read(folder.filePath("13120042.DTD")));
        // The trade line starts with B and the order number. The line after it is either the
        // second line or, when there is none, a blank.
        const QByteArray second = LineAfter(lines, "B   1234567890123456", 1);
        // Status 2 gets a second line only when the participant is not the member 10001, with four
        // spaces for the status. Status 5 gives TMOD, 6 gives TCXL, and 9 gets no second line.
        if (c.secondLine) {
            EXPECT_EQ(second.mid(0, 10), "CL0042    ");
            EXPECT_EQ(second.mid(25, 4), c.statusText);
        } else {
            EXPECT_EQ(second, QByteArray(80, ' ')) << "no second line: a blank line follows";
        }
        // A dealer's report: no totals lines, and a gross total of 0.00 whatever its trades.
        EXPECT_EQ(LineAfter(lines, "GROSS TOTAL VALUE").mid(60, 9), c.gross);
        EXPECT_FALSE(QByteArray(lines.join('\n')).contains("BUY  QTY:"));
        const QByteArray data = TextLines(Read(folder.filePath("13120042.DTT"))).value(0);
        // Columns 150 and 151 of the data line hold a comma, then T for TMOD or TCXL and a space
        // otherwise.
        EXPECT_EQ(data.mid(150, 2), QByteArray(",") + (c.statusText[0] == 'T' ? 'T' : ' '));
    }
}

TEST_F(OrderReportFixture, TradeLineAndDataLineColumns)
{
    m_engine = Engine(1);
    Feed(*m_engine, ReportService::TradeReport(Header(42, 4), {{1, "NORTH", {Trade()}}}));
    const QDir folder(m_engine->GetReportFolder());
    const QList<QByteArray> lines = TextLines(Read(folder.filePath("13120042.CTD")));
    const QByteArray line = LineAfter(lines, "B   ");
    char time[64] = {};
    char date[64] = {};
    // The expected date and time are what FormatHostDateTimeShort gives for the trade time
    // 1000000.
    UtilTime::FormatHostDateTimeShort(1000000, date, time, 0);
    // The trade line holds B, the order number, 15 spaces and trade number 77. Then come the
    // quantity right-aligned in 9 columns and the price 450.50 in 10. Last are the value 100 x
    // 450.50 = 45050.00 and the time.
    EXPECT_EQ(line, "B   1234567890123456" + QByteArray(15, ' ') + "77" + "      100" + "    450.50" + QByteArray(5, ' ') +
                        "  45050.00  " + QByteArray(time) + "  ");
    const QByteArray data = TextLines(Read(folder.filePath("13120042.CTT"))).value(0);
    // The data fields are comma-separated: participant, branch, dealer, book name, trade number,
    // order number, then side.
    EXPECT_EQ(data.left(60), "10001,   1,  42 ,NORMAL ,              77,1234567890123456,B");
    EXPECT_EQ(data.mid(95, 14), "  45050.00   ,");
    EXPECT_EQ(data.mid(139, 11), date);
    const QByteArray alt = TextLines(Read(folder.filePath("13120042.NTT"))).value(0);
    // The alt line keeps only the last 13 digits of the order number.
    EXPECT_EQ(alt.mid(42, 17), "4567890123456   ,");
    // The alt date keeps the first seven and the last two characters of the data file's date.
    EXPECT_EQ(alt.mid(139, 12), QByteArray(date).left(7) + QByteArray(date).right(2) + "  ,");
    // Corporate manager: the end block and the gross total of bought and sold.
    EXPECT_EQ(LineAfter(lines, "TOTAL                      BUY  QTY:").mid(40), "      100  BUY  VALUE:        45050.00  ");
    // The corporate gross total shows the trade's value, 45050.00.
    EXPECT_EQ(LineAfter(lines, "GROSS TOTAL VALUE").mid(60, 9), " 45050.00");
}

TEST_F(OrderReportFixture, PagesAreAsLongAsThePrintersAndSixtyLinesWithoutOne)
{
    std::vector<ReportService::OrderRow> rows;
    // Twelve symbols with three orders each make 36 records.
    for (const char* s : {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH", "III", "JJJ", "KKK", "LLL"})
        for (int i = 0; i < 3; ++i)
            rows.push_back(Order(s));
    struct Case
    {
        int printerLines; // the printer's lines per page (ten more than its page holds); 0: no printer
        int pageLength;
    } cases[] = {{0, 60}, {76, 66}, {40, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printerLines);
        kztest::RecordedPrinting printer;
        // A printer of 76 lines gives pages of 66 and one of 40 gives 30; with no printer the
        // length is 60.
        printer.pageLength = c.printerLines;
        const QByteArray report = Write(0, 1824, 0, OneBlock(rows), 60);
        // Whatever length Write set, the engine now holds the one derived from the printer, or 60
        // without one.
        EXPECT_EQ(m_engine->m_nLinesPerPage, c.pageLength);
        const QList<QByteArray> pages = report.split('\f');
        ASSERT_GE(pages.size(), 2);
        // A full page ends once its lines pass the page length (and before the next record's
        // four lines would).
        const int lines = int(TextLines(pages[0]).size()) - 1;
        EXPECT_LE(lines, c.pageLength);
        // A page ends once its lines would pass the length, so it holds at least pageLength - 7
        // lines.
        EXPECT_GT(lines, c.pageLength - 8);
    }
}
