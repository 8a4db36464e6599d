// Printing of written reports: the print choice from the user's settings or the question, the
// broadcast report printed when written, the interactive reports at the end of a download, and
// the reprint of a stored copy.
#include "ReportFixture.h"

#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/CConfig.h"
#include "shell/WindowServices.h"

#include <optional>

namespace {

using testhost::ReportService;

struct Question {
    QString text;
    int answer = 0;
    bool save = false;
};

} // namespace

// The fixture is the program's printer: it keeps what the engines print and answers the print
// choice from the test's answers.
class ReportPrint : public ReportFixture, public kz::Printing
{
protected:
    bool Available() override { return true; }
    bool PrintLines(const QStringList& lines, bool headerLines) override
    {
        m_printed.push_back(lines);
        m_headerLines.push_back(headerLines);
        return m_printerWorks;
    }
    bool PreviewLines(const QStringList&, bool) override { return false; }
    bool PrintRaw(const std::string&, const std::string&, int) override { return false; }
    int PageLength() override { return 0; }
    int AskPrintChoice(const QString& question, bool* save) override
    {
        m_asked.push_back(question);
        if (m_answers.empty())
            return 0;
        const Question q = m_answers.front();
        m_answers.erase(m_answers.begin());
        *save = q.save;
        return q.answer;
    }

    void SetUp() override
    {
        ReportFixture::SetUp();
        m_installed.emplace(this);
    }
    void TearDown() override { m_installed.reset(); }

    static void SaveChoices(const QString& user, int market, int interactive, int broadcast)
    {
        CConfig& config = CConfig::Profile(market);
        config.UserSettings().IntRptPrint = interactive;
        config.UserSettings().BstRptPrint = broadcast;
        ASSERT_EQ(config.StoreUserSettings(user, u16(market)), 1);
    }

    void IndexReport(CReport& engine) { Feed(engine, ReportService::IndexReport(Header(42, 0), ReportService::DemoIndexRows(), 2)); }

    std::vector<QStringList> m_printed;
    std::vector<bool> m_headerLines;
    std::vector<QString> m_asked;
    std::vector<Question> m_answers;
    bool m_printerWorks = true;
    std::optional<kz::Installed<kz::Printing>> m_installed;
};

TEST_F(ReportPrint, SavedBroadcastChoiceDecidesWithoutAsking)
{
    for (int market : {0, 1})
        for (int choice : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("market %1 choice %2").arg(market).arg(choice).toStdString());
            m_printed.clear();
            m_asked.clear();
            SaveChoices(QStringLiteral("0"), market, 1 - choice, choice);
            auto engine = Engine(market);
            IndexReport(*engine);
            EXPECT_TRUE(m_asked.empty());
            EXPECT_EQ(m_printed.size(), std::size_t(choice));
        }
}

TEST_F(ReportPrint, PrintedLinesAreTheReportFileWithoutLineEnds)
{
    SaveChoices(QStringLiteral("0"), 0, 0, 1);
    auto engine = Engine(0);
    IndexReport(*engine);
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_FALSE(m_headerLines[0]) << "the report file carries its own headings";

    const QByteArray file = Read(QDir(engine->GetReportFolder()).filePath("13120042.DIN"));
    QStringList expected;
    for (const QByteArray& line : file.split('\n'))
        expected << QString::fromLatin1(line).remove(QLatin1Char('\r'));
    expected.removeLast(); // after the last line end
    EXPECT_EQ(m_printed[0], expected);
}

TEST_F(ReportPrint, UnsavedAnswerIsAskedAgainAndSavedAnswerIsKept)
{
    auto engine = Engine(0);
    m_answers = {{QString(), 0, false}};
    IndexReport(*engine);
    EXPECT_EQ(m_asked, std::vector<QString>{"Do you want to print Broadcast Reports ?"});
    EXPECT_TRUE(m_printed.empty()) << "No prints nothing";
    EXPECT_EQ(CConfig::Profile(0).LoadUserSettings(QStringLiteral("0"), 0), 0) << "and writes nothing";

    m_asked.clear();
    m_answers = {{QString(), 1, true}};
    IndexReport(*engine);
    EXPECT_EQ(m_asked.size(), 1u) << "an answer not saved is asked again";
    EXPECT_EQ(m_printed.size(), 1u);

    m_asked.clear();
    IndexReport(*engine);
    EXPECT_TRUE(m_asked.empty()) << "a saved answer is not asked again";
    EXPECT_EQ(m_printed.size(), 2u);
}

TEST_F(ReportPrint, SignedOnUserChoiceIsUsedForBroadcastReports)
{
    SaveChoices(QStringLiteral("0"), 1, 0, 0);
    SaveChoices(QStringLiteral("77"), 1, 0, 1);
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_lSignOnUserId = 77;
    auto engine = Engine(0);
    IndexReport(*engine);
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
    gApp.m_MarketSession[1].m_lSignOnUserId = 0;
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(m_printed.size(), 1u) << "the logged-on market's user decides";
}

TEST_F(ReportPrint, FailedPrintIsTold)
{
    SaveChoices(QStringLiteral("0"), 0, 0, 1);
    m_printerWorks = false;
    kz::MessageBoxRecorder boxes;
    auto engine = Engine(0);
    IndexReport(*engine);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Index Report cant be printed");
    EXPECT_EQ(boxes.boxes()[0].caption, "Report Error");
}

TEST_F(ReportPrint, StoredCopyIsReprintedInCopies)
{
    SaveChoices(QStringLiteral("0"), 1, 0, 0);
    auto engine = Engine(1);
    IndexReport(*engine);
    ASSERT_TRUE(m_printed.empty());
    ASSERT_TRUE(engine->ReprintStoredCopy(CReport::TC_REPORT_INDEX_DATA, 42, 2));
    ASSERT_EQ(m_printed.size(), 2u);
    QStringList written;
    ASSERT_TRUE(CReport::ReadReportLines(QDir(engine->GetReportFolder()).filePath("13120042.DIN"), written));
    EXPECT_EQ(m_printed[0], written);
    EXPECT_EQ(m_printed[1], written);

    kz::MessageBoxRecorder boxes;
    auto other = Engine(0);
    EXPECT_FALSE(other->ReprintStoredCopy(CReport::TC_REPORT_INDEX_DATA, 42, 1)) << "no copy stored on this market";
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("File Open Error for Reading: "));
}

TEST_F(ReportPrint, ReportFileLinesDropCarriageReturnsAndPageBreaks)
{
    const QString path = m_root.filePath("pages.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PAGE 1\r\n\r\nEND\r\n\fPAGE 2\r\nlast");
    f.close();
    QStringList lines;
    ASSERT_TRUE(CReport::ReadReportLines(path, lines));
    EXPECT_EQ(lines, QStringList({"PAGE 1", "", "END", "PAGE 2", "last"}));
    EXPECT_FALSE(CReport::ReadReportLines(m_root.filePath("missing.txt"), lines));
}

TEST_F(ReportPrint, PendingInteractiveReportsFollowChoiceAndCompleteness)
{
    SaveChoices(QStringLiteral("0"), 0, 1, 0);
    const QString path = m_root.filePath("orders.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("OPEN ORDERS\r\n");
    f.close();

    struct Case {
        bool complete;
        int answer;
        std::size_t printed;
    };
    for (const Case c : {Case{true, IDNO, 1}, Case{false, IDYES, 1}, Case{false, IDNO, 0}}) {
        SCOPED_TRACE(testing::Message() << "complete " << c.complete << " answer " << c.answer);
        m_printed.clear();
        auto engine = Engine(0);
        engine->m_szLastReport[0] = path;
        engine->m_bReportComplete[0] = c.complete;
        kz::MessageBoxRecorder boxes;
        boxes.pushAnswer(c.answer);
        engine->PrintPendingReports(1);
        EXPECT_TRUE(m_asked.empty()) << "the user 0 saved the interactive choice";
        EXPECT_EQ(m_printed.size(), c.printed);
        EXPECT_EQ(boxes.texts().size(), c.complete ? 0u : 1u);
        if (!c.complete)
            EXPECT_TRUE(boxes.texts()[0].startsWith("\n Open Order Report Not Complete"));
        EXPECT_TRUE(engine->m_szLastReport[0].isEmpty()) << "each report is offered once";
    }

    // Nothing pending: no question about printing, even without a saved choice.
    m_printed.clear();
    auto engine = Engine(1);
    engine->PrintPendingReports(1);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(m_printed.empty());
}

TEST_F(ReportPrint, MarketStatisticsAreBroadcastReportsToo)
{
    struct Case
    {
        int market;
        int16_t code;
        bool printerWorks;
    } cases[] = {{0, 1062, true}, {0, 18201, false}, {1, 1833, false}};
    SaveChoices(QStringLiteral("0"), 0, 0, 1);
    SaveChoices(QStringLiteral("0"), 1, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_printed.clear();
        m_printerWorks = c.printerWorks;
        kz::MessageBoxRecorder boxes;
        auto engine = Engine(c.market);
        Feed(*engine, ReportService::StatsReport(c.code, c.market, Header(42, 0), ReportService::DemoStatsMessages(ReportTime())));
        ASSERT_EQ(m_printed.size(), 1u) << "printed once, right after it was written";
        EXPECT_TRUE(m_printed[0].contains(QStringLiteral("* Indicates that the specified price is on account of trades in "
                                                         "segment(s) other than regular EQ/BE/AE segment.")));
        if (c.printerWorks) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, "MS Report cant be printed");
            EXPECT_EQ(boxes.boxes()[0].caption, "Report Printing Error");
        }
        EXPECT_TRUE(QFile::exists(QDir(engine->GetReportFolder()).filePath("TRPT00000.A04"))) << "stored whatever the print";
    }
}
