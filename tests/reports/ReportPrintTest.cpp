// Printing of written reports: the print choice settled at every trailer, the broadcast reports
// laid out page by page on the printer's drawing surface and then printed raw, the interactive
// reports printed raw at the end of a download (spool copies beside them), and the reprint of a
// stored copy. The fixture is the printer: nothing reaches a real one.
#include "ReportFixture.h"

#include "platform/KzMessageBox.h"
#include "printing/COTPrintHelper.h"
#include "printing/CPrinterAccess.h"
#include "reports/ReportPrinter.h"
#include "session/CAppSession.h"
#include "shell/CConfig.h"
#include "shell/WindowServices.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

using testhost::ReportService;

// One scripted reply to AskPrintChoice: the answer is returned and save is copied to the caller's
// flag.
struct Question {
    int answer = 0;
    bool save = false;
};

// One DrawText call, kept with the font selected when it was made.
struct Drawn {
    int x = 0, y = 0;
    QString text;
    PrintFontSpec font;
};

// One document opened through the canvas, with its pages in drawing order; ended turns true only
// when EndDoc arrives.
struct Doc {
    std::vector<std::vector<Drawn>> pages;
    bool ended = false;
    // A page's lines by print line number (y / line height).
    std::map<int, QString> Lines(std::size_t page, int lineHeight) const
    {
        std::map<int, QString> lines;
        for (const Drawn& d : pages.at(page))
            lines[d.y / lineHeight] = d.text;
        return lines;
    }
    QString AllText() const
    {
        // Every drawn string of every page, each followed by a newline, in drawing order.
        QString all;
        for (const auto& page : pages)
            for (const Drawn& d : page)
                all += d.text + QLatin1Char('\n');
        return all;
    }
};

// The printing subsystem's drawing road, as the terminal hands it to the report engines.
class HelperPrinter final : public kz::ReportPrinter {
public:
    // Fails as soon as the helper cannot create its device context; otherwise the geometry comes
    // from the helper's character width, line height, lines per page and horizontal dots per inch.
    bool OpenDevice(Geometry* g) override
    {
        if (!m_Helper.CreatePrinterDC())
            return false;
        *g = {m_Helper.m_nCharWidth, m_Helper.m_nLineHeight, m_Helper.m_nLinesPerPage, m_Helper.GetDeviceCaps().logPixelsX};
        return true;
    }
    bool StartDoc(const QString& title) override { return m_Helper.StartDoc(title) != 0; }
    bool StartPage() override { return m_Helper.StartPage() != 0; }
    bool EndPage() override { return m_Helper.EndPage() != 0; }
    bool EndDoc() override { return m_Helper.EndDoc() != 0; }
    void DrawText(int x, int y, const QString& text, int fontHeight) override
    {
        // Every string goes out at weight 400, and only the height varies with the caller.
        m_Helper.TextOutWithFont(x, y, text, PrintFontSpec{400, fontHeight, 0});
    }

private:
    COTPrintHelper m_Helper;
};

} // namespace

// The fixture stands in for both the printing service and the printer device, so every job,
// question and drawn page is recorded in its members.
class ReportPrint : public ReportFixture, public kz::Printing, public kz::PrinterDevice
{
protected:
    // kz::Printing: raw jobs, the print view (reprint), the page length and the question.
    bool Available() override { return true; }
    // Each call stores the whole list of lines; the reprint test expects one entry per copy.
    bool PrintLines(const QStringList& lines, bool) override
    {
        m_viewed.push_back(lines);
        return true;
    }
    // Preview is always refused.
    bool PreviewLines(const QStringList&, bool) override { return false; }
    bool PrintRaw(const std::string& title, const std::string& text, int copies) override
    {
        m_raw.push_back({title, text, copies});
        return true;
    }
    int PageLength() override { return 0; }
    // The question is recorded before the answer is chosen. With no scripted answers left, it
    // returns 0 and leaves the save flag untouched. Otherwise the oldest answer is consumed first.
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

    // kz::PrinterDevice: drawn pages are kept; raw documents never come this way.
    class Canvas final : public PrintCanvas {
    public:
        explicit Canvas(ReportPrint& log) : m_log(log) {}
        bool StartDoc(const QString&) override
        {
            // Setting m_docWorks to false makes every document fail to start and records nothing.
            if (!m_log.m_docWorks)
                return false;
            // StartPage and DrawText write to the last document and page, so the engine must start
            // a document and then a page before drawing.
            m_log.m_docs.emplace_back();
            return true;
        }
        bool StartPage() override
        {
            m_log.m_docs.back().pages.emplace_back();
            return true;
        }
        bool EndPage() override { return true; }
        bool EndDoc() override
        {
            m_log.m_docs.back().ended = true;
            return true;
        }
        PrintDeviceCaps Caps() const override { return m_log.m_caps; }
        void SelectFont(const PrintFontSpec& font) override { m_font = font; }
        PrintFontSpec SelectedFont() const override { return m_font; }
        PrintTextMetrics Metrics() const override { return {50, 2, 24, 30}; }
        // A fixed 30 pixels for each character, so the widths seen by the engine are simply the
        // length times 30.
        int TextWidth(const QString& text) const override { return int(text.size()) * 30; }
        void DrawText(int x, int y, const QString& text) override
        {
            m_log.m_docs.back().pages.back().push_back({x, y, text, m_font});
        }

    private:
        ReportPrint& m_log;
        PrintFontSpec m_font;
    };
    // Raw text never arrives here; it is recorded through PrintRaw instead.
    bool SendRaw(const QString&, const QByteArray&) override { return false; }
    std::unique_ptr<PrintCanvas> OpenCanvas(const QString& queue) override
    {
        // The queue is recorded even when no printer is present, so tests can check which output
        // the engine asked for.
        m_queues << queue;
        if (!m_printerPresent)
            return nullptr;
        return std::make_unique<Canvas>(*this);
    }

    void SetUp() override
    {
        // The base SetUp runs first so the settings folder and drive D exist before any profile is
        // stored.
        ReportFixture::SetUp();
        gApp.ResetForTest();
        // The three installations are built only after the application state is reset. TearDown
        // destroys them in the reverse order.
        m_printing.emplace(this);
        m_device.emplace(this);
        m_printer.emplace(&m_helperPrinter);
    }
    void TearDown() override
    {
        m_printer.reset();
        m_device.reset();
        m_printing.reset();
        gApp.ResetForTest();
    }

    // Stores the interactive and broadcast print choices in the given market's profile for that
    // user. The engine later reads them back from the settings folder in the temporary root.
    static void SaveChoices(const QString& user, int market, int interactive, int broadcast)
    {
        CConfig& config = CConfig::Profile(market);
        config.UserSettings().IntRptPrint = interactive;
        config.UserSettings().BstRptPrint = broadcast;
        ASSERT_EQ(config.StoreUserSettings(user, u16(market)), 1);
    }

    void IndexReport(CReport& engine, const std::vector<ReportService::IndexRow>& rows = ReportService::DemoIndexRows())
    {
        // All index reports come from user 42 at level 0.
        Feed(engine, ReportService::IndexReport(Header(42, 0), rows, 2));
    }
    void StatsReport(CReport& engine, int16_t code)
    {
        Feed(engine, ReportService::StatsReport(code, engine.GetMarket(), Header(42, 0),
                                                ReportService::DemoStatsMessages(ReportTime())));
    }
    QString File(CReport& engine, const char* name) const { return QDir(engine.GetReportFolder()).filePath(name); }

    // Cells of 30 x 45 (widest character 30, height 50 + leading 2 - 7); a sheet of
    // 4900 x 6700 with 50-pixel margins prints 6600 / 52 + 10 - 7 = 129 lines a page.
    static constexpr int kLineHeight = 45;
    // physicalHeight, here 6700, is the field the page-break test shrinks. The dots per inch of
    // 600 give the one-eighth-inch font height of 75.
    PrintDeviceCaps m_caps{4800, 6600, 600, 600, 4900, 6700, 50, 50};
    bool m_printerPresent = true;
    bool m_docWorks = true;
    std::vector<Doc> m_docs;
    QStringList m_queues;
    struct RawJob {
        std::string title, text;
        int copies;
    };
    std::vector<RawJob> m_raw;
    std::vector<QStringList> m_viewed;
    std::vector<QString> m_asked;
    std::vector<Question> m_answers;
    // Held in optionals so that their lifetimes are exactly SetUp to TearDown.
    std::optional<kz::Installed<kz::Printing>> m_printing;
    std::optional<kz::Installed<kz::PrinterDevice>> m_device;
    // Declared before m_printer, so the installation that refers to it is destroyed first.
    HelperPrinter m_helperPrinter;
    std::optional<kz::Installed<kz::ReportPrinter>> m_printer;
};

TEST_F(ReportPrint, SavedBroadcastChoiceDecidesWithoutAsking)
{
    // Covers all four pairs of market and saved broadcast choice.
    for (int market : {0, 1})
        for (int choice : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("market %1 choice %2").arg(market).arg(choice).toStdString());
            // The recorders persist across iterations, so each pass clears them before counting.
            m_docs.clear();
            m_raw.clear();
            m_asked.clear();
            // The interactive choice is set opposite to the broadcast one, so only the broadcast
            // choice can explain the outcome.
            SaveChoices(QStringLiteral("0"), market, 1 - choice, choice);
            auto engine = Engine(market);
            IndexReport(*engine);
            // With the choice saved, AskPrintChoice must not be called at all.
            EXPECT_TRUE(m_asked.empty());
            EXPECT_EQ(m_docs.size(), std::size_t(choice)) << "laid out on the printer";
            // The capital market prints its index report raw as well; the lending market does not.
            EXPECT_EQ(m_raw.size(), std::size_t(choice && market == 0 ? 1 : 0));
        }
}

TEST_F(ReportPrint, IndexReportIsLaidOutAndThenPrintedRawFromItsSpoolCopy)
{
    SaveChoices(QStringLiteral("0"), 0, 0, 1);
    auto engine = Engine(0);
    IndexReport(*engine);
    ASSERT_EQ(m_docs.size(), 1u);
    const Doc& doc = m_docs[0];
    EXPECT_TRUE(doc.ended);
    ASSERT_EQ(doc.pages.size(), 1u);
    // An empty queue name on every canvas request selects the default printer.
    EXPECT_TRUE(std::all_of(m_queues.begin(), m_queues.end(), [](const QString& q) { return q.isEmpty(); }))
        << "the default printer, never the report file as the output";
    for (const Drawn& d : doc.pages[0]) {
        EXPECT_EQ(d.x, 30) << "the left margin is the widest character";
        EXPECT_EQ(d.font.heightPx, 600 / 8) << "an eighth of an inch at 600 dots per inch";
    }
    // Lines are keyed by y divided by 45, so the keys are the engine's own print line numbers.
    const std::map<int, QString> lines = doc.Lines(0, kLineHeight);
    EXPECT_EQ(lines.at(1).mid(25, 25), "VELDMARK EXCHANGE LIMITED");
    EXPECT_EQ(lines.at(2).trimmed(), "");
    EXPECT_EQ(lines.at(3).mid(35, 21), "MARKET INDICES REPORT");
    // Seventy-eight spaces, then the page caption; the exact equality also proves nothing trails
    // the page number.
    EXPECT_EQ(lines.at(4), QString(78, ' ') + "PAGE        :   1") << "the page line ends after the number";
    EXPECT_EQ(lines.at(5).mid(78, 13), "REPORT DATE :");
    EXPECT_EQ(lines.at(5).mid(94, 11), "13 DEC 2026");
    EXPECT_EQ(lines.at(7).mid(1, 10), "INDEX NAME");
    EXPECT_EQ(lines.at(10).mid(1, 11), "VELDMARK 50");
    // Data lines keep their full width of 134 characters when drawn.
    EXPECT_EQ(lines.at(10).size(), 134);
    EXPECT_TRUE(lines.at(10).contains("18340.50")) << lines.at(10).toStdString();
    EXPECT_EQ(lines.at(12).mid(1, 19), "VELDMARK MIDCAP 100");
    EXPECT_EQ(lines.at(14).mid(20, 45), "******   END OF MARKET INDICES  REPORT ******");

    // Then the report file goes raw, through its spool copy beside it.
    ASSERT_EQ(m_raw.size(), 1u);
    EXPECT_EQ(m_raw[0].title, "MARKET INDEX REPORT");
    EXPECT_EQ(m_raw[0].copies, 1);
    // The raw text must equal the stored report byte for byte, line endings included.
    const QByteArray report = Read(File(*engine, "13120042.DIN"));
    EXPECT_EQ(QByteArray::fromStdString(m_raw[0].text), report) << "the file's CR LF lines go unchanged";
    // The spool copy is a byte-for-byte duplicate of the report.
    EXPECT_EQ(Read(File(*engine, "13120042.pr5")), report);
}

TEST_F(ReportPrint, PrintedPagesBreakWhenFullAndRepeatTheHeading)
{
    // 724 / 52 + 10 - 7 = 16 printed lines a page.
    m_caps.physicalHeight = 824;
    SaveChoices(QStringLiteral("0"), 1, 0, 1);
    std::vector<ReportService::IndexRow> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back({"INDEX " + std::to_string(i), 100000 + i, 0, 0, 0, 0, 0, 0, 0});
    // Market 1 is used so no raw job follows the layout.
    auto engine = Engine(1);
    IndexReport(*engine, rows);
    ASSERT_EQ(m_docs.size(), 1u);
    const Doc& doc = m_docs[0];
    ASSERT_EQ(doc.pages.size(), 2u);
    const std::map<int, QString> first = doc.Lines(0, kLineHeight);
    const std::map<int, QString> second = doc.Lines(1, kLineHeight);
    // Page 1: data from line 10 while the line number is below 16.
    EXPECT_EQ(first.at(10).mid(1, 7), "INDEX 0");
    EXPECT_EQ(first.at(15).mid(1, 7), "INDEX 5");
    EXPECT_EQ(first.count(16), 0u);
    // Page 2: no exchange heading, no blank before the headings, data from line 8.
    EXPECT_TRUE(second.at(3).endsWith("PAGE        :   2"));
    EXPECT_EQ(second.at(5).mid(1, 10), "INDEX NAME");
    EXPECT_EQ(second.at(8).mid(1, 7), "INDEX 6");
    EXPECT_EQ(m_raw.size(), 0u) << "the lending market prints its index report once";
}

TEST_F(ReportPrint, MarketStatisticsPagesFollowBooksAndPartsWithTheirTotals)
{
    SaveChoices(QStringLiteral("0"), 0, 0, 1);
    auto engine = Engine(0);
    StatsReport(*engine, 18201);
    // Statistics report code 18201 from the capital market, with the broadcast choice saved as
    // print.
    ASSERT_EQ(m_docs.size(), 1u);
    const Doc& doc = m_docs[0];
    // Normal book; odd lot book; the second part's normal book; its retdebt book.
    ASSERT_EQ(doc.pages.size(), 4u);
    // Returns a page's lines keyed by print line number.
    const auto page = [&](std::size_t p) { return doc.Lines(p, kLineHeight); };
    // Returns the lowest line number whose text contains the search string, or -1 if none does.
    const auto find = [](const std::map<int, QString>& lines, const QString& text) {
        for (const auto& [n, line] : lines)
            if (line.contains(text))
                return n;
        return -1;
    };

    const std::map<int, QString> p1 = page(0);
    EXPECT_EQ(p1.at(3).mid(35, 24), "MARKET STATISTICS REPORT");
    EXPECT_EQ(p1.at(7).mid(1, 15), "MARKET :NORMAL ");
    EXPECT_EQ(p1.at(9).mid(1, 6), "SYMBOL");
    EXPECT_EQ(p1.at(12).mid(1, 8), "ADVANCES") << "data from line 12 on the first page";
    EXPECT_EQ(p1.at(14).trimmed(), "") << "one blank line before the first security";
    EXPECT_EQ(p1.at(15).mid(1, 9), "VELDSTEEL");
    // The starred security is located by name because its line number depends on the rows drawn
    // before it.
    const int starred = find(p1, "KOVAPOWER");
    ASSERT_GT(starred, 0);
    EXPECT_EQ(p1.at(starred).left(1), "*") << "high and low 0.00 with a quantity";
    EXPECT_EQ(p1.at(15).left(1), " ");
    // The book's totals come two lines after the last security, with one line between.
    EXPECT_EQ(p1.at(starred + 2).mid(1, 35), "TOTAL TRADED QTY  (NORMAL MARKET) :") << "the book's totals close its page";

    const std::map<int, QString> p2 = page(1);
    EXPECT_EQ(p2.at(5).mid(1, 15), "MARKET :ODDLOT ");
    EXPECT_EQ(p2.at(10).mid(1, 9), "VELDSTEEL") << "data from line 10 on a page begun by a book";
    EXPECT_GT(find(p2, "TOTAL TRADED QTY  (ODDLOT MARKET) :"), 10);

    // The second part starts on a page of its own with the part caption lines.
    const std::map<int, QString> p3 = page(2);
    EXPECT_EQ(p3.at(6).trimmed(), "");
    EXPECT_EQ(p3.at(8).mid(1, 15), "MARKET :NORMAL ");
    EXPECT_EQ(p3.at(13).mid(1, 9), "ZENITHOIL") << "data from line 13 on a page begun by a part";

    const std::map<int, QString> p4 = page(3);
    EXPECT_EQ(p4.at(5).mid(1, 15), "MARKET :RETDEBT");
    EXPECT_GT(find(p4, "TOTAL TRADED QTY  (RETDEBT MARKET)"), 10);
    const int grand = find(p4, "GRAND TOTAL QUANTITY  :");
    ASSERT_GT(grand, 0);
    const int footnote = find(p4, "* Indicates that the specified price is on account of trades");
    // Three lines after the grand total, leaving one line free between them.
    EXPECT_EQ(footnote, grand + 3) << "one line left free before the footnote";
    EXPECT_EQ(p4.at(footnote + 2).mid(20, 47), "******   END OF MARKET STATISTICS REPORT ******");

    ASSERT_EQ(m_raw.size(), 1u) << "then the report file raw";
    EXPECT_EQ(m_raw[0].title, "MARKET STATISTICS REPORT");
    // Both the spool copy and the stored copy are written alongside the printed report.
    EXPECT_TRUE(QFile::exists(File(*engine, "13120042.pr4")));
    EXPECT_TRUE(QFile::exists(File(*engine, "TRPT00000.A04")));
}

TEST_F(ReportPrint, WithoutAPrinterTheBroadcastReportIsToldAndStillStored)
{
    // OpenCanvas now returns null, so every attempt to lay out a page fails.
    m_printerPresent = false;
    SaveChoices(QStringLiteral("0"), 0, 0, 1);
    struct Case {
        bool stats;
        const char* text;
        const char* caption;
        const char* key;
    } cases[] = {{true, "MS Report cant be printed", "Report Printing Error", "TRPT00000.A04"},
                 {false, "Index Report cant be printed", "Report Error", "TRPT00000.A05"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh recorder for each case, so the two boxes counted belong to that case alone.
        kz::MessageBoxRecorder boxes;
        auto engine = Engine(0);
        if (c.stats)
            StatsReport(*engine, 18201);
        else
            IndexReport(*engine);
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, "Problem in starting the doc for MS Report");
        EXPECT_EQ(boxes.boxes()[0].caption, "Report Printing Error");
        EXPECT_EQ(boxes.boxes()[1].text, c.text);
        EXPECT_EQ(boxes.boxes()[1].caption, c.caption);
        EXPECT_TRUE(m_raw.empty()) << "a failed page print prints nothing raw";
        // Even when printing fails, the stored copy is still written.
        EXPECT_TRUE(QFile::exists(File(*engine, c.key)));
    }
}

TEST_F(ReportPrint, UnsavedAnswerIsAskedAgainAndSavedAnswerIsKept)
{
    auto engine = Engine(0);
    // No saved choice exists, so the engine must ask, and this answer is No without saving.
    m_answers = {{0, false}};
    IndexReport(*engine);
    EXPECT_EQ(m_asked, std::vector<QString>{"Do you want to print Broadcast Reports ?"});
    EXPECT_TRUE(m_docs.empty()) << "No prints nothing";
    // Loading returns 0 because no settings were stored for user "0" on market 0.
    EXPECT_EQ(CConfig::Profile(0).LoadUserSettings(QStringLiteral("0"), 0), 0) << "and writes nothing";

    m_asked.clear();
    // Yes with save; the third report has no scripted answer, so printing it again proves the
    // saved Yes was used rather than a fresh question.
    m_answers = {{1, true}};
    IndexReport(*engine);
    EXPECT_EQ(m_asked.size(), 1u) << "an answer not saved is asked again";
    EXPECT_EQ(m_docs.size(), 1u);

    m_asked.clear();
    IndexReport(*engine);
    EXPECT_TRUE(m_asked.empty()) << "a saved answer is not asked again";
    EXPECT_EQ(m_docs.size(), 2u);
}

TEST_F(ReportPrint, BroadcastChoiceIsTheUserOfTheMarketLoggedOnLast)
{
    // User "0" and user "55" of the capital market save "print nothing"; user "77" of the lending
    // market saves broadcast printing.
    SaveChoices(QStringLiteral("0"), 0, 0, 0);
    SaveChoices(QStringLiteral("55"), 0, 0, 0);
    SaveChoices(QStringLiteral("77"), 1, 0, 1);
    for (int m : {0, 1})
        gApp.m_MarketSession[m].m_bLoggedOn = 1;
    gApp.m_MarketSession[0].m_lSignOnUserId = 55;
    gApp.m_MarketSession[1].m_lSignOnUserId = 77;
    // Both markets are logged on; the current market decides whose saved choice applies.
    gApp.m_nCurrentMarket = 1;
    auto engine = Engine(0);
    IndexReport(*engine);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(m_docs.size(), 1u) << "user 77 of the lending market, logged on last, decides";

    gApp.m_nCurrentMarket = 0;
    IndexReport(*engine);
    // The count stays at 1 because user 55's choice prints no broadcast report.
    EXPECT_EQ(m_docs.size(), 1u) << "now user 55 of the capital market, who prints nothing";
}

TEST_F(ReportPrint, ThePrintChoiceIsAskedAtEveryTrailerAndTheInteractiveOneAtTheEnd)
{
    auto engine = Engine(0);
    // Broadcast: No to each of the three trailers; interactive: Yes.
    m_answers = {{0, false}, {0, false}, {0, false}, {1, false}};
    const ReportService::Header h = Header(42, 0);
    // Codes 1821 and 1824 feed the open orders and order log reports, followed by a trades report.
    Feed(*engine, ReportService::OrderReport(1821, h, ReportService::DemoOrderBlocks(ReportTime())));
    Feed(*engine, ReportService::OrderReport(1824, h, ReportService::DemoOrderBlocks(ReportTime())));
    Feed(*engine, ReportService::TradeReport(h, ReportService::DemoTradeBlocks(ReportTime())));
    EXPECT_EQ(m_asked, std::vector<QString>(3, "Do you want to print Broadcast Reports ?"));
    // Answering No to the broadcast question prints nothing when the reports arrive.
    EXPECT_TRUE(m_raw.empty());
    engine->PrintPendingReports(1);
    ASSERT_EQ(m_asked.size(), 4u);
    EXPECT_EQ(m_asked[3], "Do you want to print Interactive Reports ?");
    // The raw jobs come in the reverse of the feed order: trades, then order log, then open
    // orders.
    ASSERT_EQ(m_raw.size(), 3u);
    EXPECT_EQ(m_raw[0].title, "TRADES DONE TODAY REPORT");
    EXPECT_EQ(m_raw[1].title, "ORDER LOG REPORT");
    EXPECT_EQ(m_raw[2].title, "OPEN ORDERS REPORT");
    EXPECT_EQ(QByteArray::fromStdString(m_raw[2].text), Read(File(*engine, "13120042.DOO")));
    // Each of the three reports leaves its own spool copy.
    for (const char* spool : {"13120042.pr1", "13120042.pr2", "13120042.pr3"})
        EXPECT_TRUE(QFile::exists(File(*engine, spool))) << spool;

    m_raw.clear();
    m_answers = {{1, false}};
    engine->PrintPendingReports(1);
    // A second pending print finds nothing left to offer, although Yes is scripted.
    EXPECT_TRUE(m_raw.empty()) << "each report is offered once";
}

TEST_F(ReportPrint, LendingMarketKeepsTrptCopiesAndSpoolsEvenWhenNotPrinting)
{
    SaveChoices(QStringLiteral("0"), 1, 0, 0);
    // Choices for both user "0" and user "42" are "print nothing", so no question is asked for
    // either identity.
    SaveChoices(QStringLiteral("42"), 1, 0, 0);
    auto engine = Engine(1);
    // The header carries level 4 instead of the usual 0.
    Feed(*engine, ReportService::OrderReport(1821, Header(42, 4), ReportService::DemoOrderBlocks(ReportTime())));
    engine->PrintPendingReports(1);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_TRUE(m_raw.empty());
    const QByteArray report = Read(File(*engine, "13120042.COO"));
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(Read(File(*engine, "13120042.pr1")), report);
    // Both the spool copy and the Trpt copy equal the report, even though nothing was printed.
    EXPECT_EQ(Read(File(*engine, "Trpt0042.A01")), report);
}

TEST_F(ReportPrint, OnlyFinishedReportsWithRecordsArePrintedAndIncompleteOnesAreAskedAbout)
{
    // Interactive printing is saved as print for both user identities, so no question is asked.
    SaveChoices(QStringLiteral("42"), 0, 1, 0);
    SaveChoices(QStringLiteral("0"), 0, 1, 0);
    auto engine = Engine(0);
    const ReportService::Header h = Header(42, 0);

    // Open orders without records; an order log whose trailer has not come.
    Feed(*engine, ReportService::OrderReport(1821, h, {}));
    std::vector<testhost::Bytes> log = ReportService::OrderReport(1824, h, ReportService::DemoOrderBlocks(ReportTime()));
    // The order log's last message is held back to leave that report unfinished.
    const testhost::Bytes trailer = log.back();
    log.pop_back();
    Feed(*engine, log);
    engine->PrintPendingReports(1);
    EXPECT_TRUE(m_raw.empty());
    // Slot 1 keeps the unfinished order log pending instead of dropping it.
    EXPECT_FALSE(engine->m_szLastReport[1].isEmpty()) << "the unfinished report waits for its trailer";

    Feed(*engine, {trailer});
    // Once the trailer arrives, the next pending print sends exactly the order log.
    engine->PrintPendingReports(1);
    ASSERT_EQ(m_raw.size(), 1u);
    EXPECT_EQ(m_raw[0].title, "ORDER LOG REPORT");

    // A report whose download was incomplete: the question decides.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        m_raw.clear();
        Feed(*engine, ReportService::TradeReport(h, ReportService::DemoTradeBlocks(ReportTime())));
        // The completeness flag of slot 2, which holds the trades report, is cleared by hand to
        // model a broken download.
        engine->m_bReportComplete[2] = false;
        kz::MessageBoxRecorder boxes;
        boxes.pushAnswer(answer);
        // The recorder answers the "not complete" box with the scripted button, which decides
        // whether the raw job happens.
        engine->PrintPendingReports(1);
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_TRUE(boxes.texts()[0].startsWith("\n Trades Done Today Report Not Complete"));
        EXPECT_EQ(m_raw.size(), answer == IDYES ? 1u : 0u);
        // Whatever the answer, the pending slot is emptied.
        EXPECT_TRUE(engine->m_szLastReport[2].isEmpty());
    }
}

TEST_F(ReportPrint, StoredCopyIsReprintedInCopies)
{
    SaveChoices(QStringLiteral("0"), 1, 0, 0);
    auto engine = Engine(1);
    IndexReport(*engine);
    ASSERT_TRUE(m_viewed.empty());
    // Asking for two copies yields two print-view calls, each with the stored file's lines.
    ASSERT_TRUE(engine->ReprintStoredCopy(TC_REPORT_INDEX_DATA, 42, 2));
    ASSERT_EQ(m_viewed.size(), 2u);
    QStringList written;
    ASSERT_TRUE(CReport::ReadReportLines(QDir(engine->GetReportFolder()).filePath("13120042.DIN"), written));
    EXPECT_EQ(m_viewed[0], written);
    EXPECT_EQ(m_viewed[1], written);

    kz::MessageBoxRecorder boxes;
    auto other = Engine(0);
    // A capital-market engine has no index copy stored under user 42, so the reprint fails and
    // reports the open error.
    EXPECT_FALSE(other->ReprintStoredCopy(TC_REPORT_INDEX_DATA, 42, 1)) << "no copy stored on this market";
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("File Open Error for Reading: "));
}

TEST_F(ReportPrint, ReportFileLinesDropCarriageReturnsAndPageBreaks)
{
    const QString path = m_root.filePath("pages.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Carriage returns are stripped from each line, the form feed before "PAGE 2" is dropped, and
    // the final line without a newline is still returned.
    f.write("PAGE 1\r\n\r\nEND\r\n\fPAGE 2\r\nlast");
    f.close();
    QStringList lines;
    ASSERT_TRUE(CReport::ReadReportLines(path, lines));
    EXPECT_EQ(lines, QStringList({"PAGE 1", "", "END", "PAGE 2", "last"}));
    // A missing file makes the read return false.
    EXPECT_FALSE(CReport::ReadReportLines(m_root.filePath("missing.txt"), lines));
}
