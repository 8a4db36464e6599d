// The auction windows' context menu and report: the menu's lines for the grid's state, the
// commands on the grid, and the page as the clipboard, an export file and the print view get it.
#include "AuctionFixture.h"

#include "controls/CGStatic.h"
#include "depth/CAucGridTools.h"
#include "platform/KzMessageBox.h"
#include "support/FakeServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>

namespace kztest {
namespace auction_report_test {

using testhost::AuctionService;

// Fixture for the report tests: ShownPage fills the inquiry with a two-auction page, and Items
// flattens a built menu so that a single list comparison checks it.
class AuctionReportTest : public AuctionTest {
protected:
    // The auction inquiry's list with auctions 1 and 2.
    CGridCtrl* ShownPage()
    {
        // Empty criteria ask for every auction. The window answers 1 for that kind and sends one
        // request.
        EXPECT_EQ(Ask("", ""), 1);
        const std::vector<testhost::Auction> two = AuctionService::DemoAuctions(2);
        // Give returns 1 when the window takes the host reply and shows the page.
        EXPECT_EQ(Give(AuctionService::Reply(two)), 1);
        return Window()->Grid();
    }
    static QStringList Items(QMenu* menu)
    {
        // Each entry becomes "<command id> <text>", with " (greyed)" when it is disabled, and each
        // separator becomes "-". One comparison therefore checks ids, order, labels and enabled
        // state together.
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : QStringLiteral("%1 %2%3")
                                           .arg(a->data().toInt())
                                           .arg(a->text())
                                           .arg(a->isEnabled() ? QString() : QStringLiteral(" (greyed)")));
        return out;
    }
};

TEST_F(AuctionReportTest, TheMenuNamesWhatEachToggleWouldDo)
{
    CGridCtrl* grid = ShownPage();
    // Each toggle's label names the change it would make. Grid lines start off, so the entry reads
    // "Show". Header and caption start shown, so they read "Hide".
    std::unique_ptr<QMenu> menu(CAucGridTools::BuildMenu(Window(), grid, true));
    EXPECT_EQ(Items(menu.get()),
              (QStringList{"51 System Config&uration", "54 Show &Grid Lines", "53 Hide &Header", "52 Hide &Caption", "-",
                           "55 Print P&review (greyed)", "56 &Print (greyed)", "-", "57 &Export", "58 &Copy"}));

    // Turning grid lines on and hiding the header flips those two labels in the next menu built.
    Window()->SendMessage(WM_COMMAND, CAucGridTools::GridLines, 0);
    Window()->SendMessage(WM_COMMAND, CAucGridTools::Header, 0);
    // A RecordedPrinting exists for the second menu, and in that menu Print Preview and Print are
    // no longer greyed.
    kztest::RecordedPrinting printer;
    menu.reset(CAucGridTools::BuildMenu(Window(), grid, false));
    EXPECT_EQ(Items(menu.get()),
              (QStringList{"51 System Config&uration", "54 Hide &Grid Lines", "53 Show &Header", "52 Show &Caption", "-",
                           "55 Print P&review", "56 &Print", "-", "57 &Export", "58 &Copy"}));
    // Under the title line (2..17 at a font of 15 pixels a line) the grid starts at 20, and a
    // heading's height lower without its headings (35).
    const int title = Window()->GetStatic(CAucInquiry::kTitleLine)->geometry().bottom() + 1;
    // While the header is hidden, the grid's top is three pixels under the title line plus the
    // header's height, and that height is at least 15.
    EXPECT_EQ(grid->geometry().top(), title + 3 + std::max(15, grid->GetHeaderCtrl()->sizeHint().height()))
        << "the grid moves down under a hidden header";
    // The second Header command shows the headings again, and the grid goes back to three pixels
    // under the title.
    Window()->SendMessage(WM_COMMAND, CAucGridTools::Header, 0);
    EXPECT_EQ(grid->geometry().top(), title + 3);
    ASSERT_TRUE(Window()->IsCaptionShown());
    // The caption toggle goes through the same WM_COMMAND path. Its result is read from the
    // inquiry window's own flag.
    Window()->SendMessage(WM_COMMAND, CAucGridTools::Caption, 0);
    EXPECT_FALSE(Window()->IsCaptionShown()) << "the inquiry keeps its caption flag with the frame";
}

TEST_F(AuctionReportTest, PrintLinesCarryTheTitlesAndIndentedGridLines)
{
    CGridCtrl* grid = ShownPage();
    kztest::RecordedPrinting printer;
    // Print sends the page straight to the recorded printer, with no preview first.
    Window()->SendMessage(WM_COMMAND, CAucGridTools::Print, 0);
    ASSERT_EQ(printer.printed.size(), 1u);
    const QStringList printed = printer.printed.back();
    // The two-space separator matches the print layout. n is the header line plus one line per
    // auction.
    const int n = int(CAucGridTools::ReportGridLines(grid, QStringLiteral("  ")).size());
    ASSERT_GE(n, 3) << "the header line and two auctions at least";
    // The page is the title, the end line, then each grid line after a blank line. With n = 3 that
    // is 2 + 6 = 8 lines, and the header lands at index 3.
    ASSERT_EQ(printed.size(), 2 + 2 * n);
    EXPECT_EQ(printed[0], QStringLiteral("AUCTION  INQUIRY  REPORT"));
    EXPECT_EQ(printed[1], QStringLiteral("End of AUCTION  INQUIRY  REPORT"));
    EXPECT_EQ(printed[2], QString());
    // The default print indent is exactly four spaces. The next check rules out a fifth.
    EXPECT_TRUE(printed[3].startsWith(QStringLiteral("    Auc. No.  "))) << printed[3].toStdString();
    EXPECT_FALSE(printed[3].startsWith(QStringLiteral("     ")));
    // Index 5 is the first auction's line and index 7 the second's. "ATA" is a value in the second
    // auction's row.
    EXPECT_TRUE(printed[5].trimmed().startsWith(QStringLiteral("1 "))) << printed[5].toStdString();
    EXPECT_TRUE(printed[7].contains(QStringLiteral("ATA")));

    // The details window prints the same page after twelve blanks.
    const QStringList details = CAucGridTools::PrintLines(grid, 12);
    // The second argument of PrintLines is the indent, so twelve spaces come before the heading.
    EXPECT_TRUE(details[3].startsWith(QString(12, QLatin1Char(' ')) + QStringLiteral("Auc. No.")));
}

TEST_F(AuctionReportTest, PrintPreviewShowsThePreviewAndPrintPrints)
{
    ShownPage();
    kztest::RecordedPrinting printer;
    Window()->SendMessage(WM_COMMAND, CAucGridTools::PrintPreview, 0);
    ASSERT_EQ(printer.previewed.size(), 1u);
    // A preview only records the lines. Nothing is printed until a separate Print command.
    EXPECT_TRUE(printer.printed.empty()) << "the user prints from the preview";
    Window()->SendMessage(WM_COMMAND, CAucGridTools::Print, 0);
    ASSERT_EQ(printer.printed.size(), 1u);
    EXPECT_EQ(printer.printed[0], printer.previewed[0]) << "the preview shows the lines that print";
}

TEST_F(AuctionReportTest, TheClipboardCentresTheTitlesOverTheHeaderLine)
{
    CGridCtrl* grid = ShownPage();
    Window()->SendMessage(WM_COMMAND, CAucGridTools::Copy, 0);
    // Every line ends with CR LF, so splitting leaves an empty last element after the final one.
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    const int n = int(CAucGridTools::ReportGridLines(grid, QStringLiteral("\t")).size());
    ASSERT_GE(n, 3);
    // Title at 0, a blank at 1, the header at 2, then grid and blank lines, the end line at 2n + 2
    // and the empty tail at 2n + 3.
    ASSERT_EQ(lines.size(), 1 + 2 * n + 2 + 1) << "each line ends with CR LF";
    const QString header = lines[2];
    EXPECT_TRUE(header.startsWith(QStringLiteral("Auc. No.\t")));
    // Each tab counts as five columns. For example, a 60-character header with 10 tabs is 100
    // wide.
    const int width = int(header.size() + 4 * header.count(QLatin1Char('\t')));
    const QString title = QStringLiteral("AUCTION  INQUIRY  REPORT");
    // The title is centred by integer division. With a width of 100 and a 24-character title, that
    // gives (100 − 24) / 2 = 38 spaces.
    EXPECT_EQ(lines[0], QString((width - int(title.size())) / 2, QLatin1Char(' ')) + title);
    // Only the end line's text is checked here, not how much it is indented.
    EXPECT_TRUE(lines[2 * n + 2].endsWith(QStringLiteral("End of AUCTION  INQUIRY  REPORT")));
    EXPECT_EQ(lines[2 * n + 3], QString());
}

TEST_F(AuctionReportTest, ExportSeparatesByTheFilesKind)
{
    CGridCtrl* grid = ShownPage();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QString separator;
    };
    // The last suffix picks the separator. A ".csv.txt" file still gets seven spaces, while ".csv"
    // gets six spaces and a comma.
    for (const Case& c : {Case{"page.csv.txt", QString(7, QLatin1Char(' '))}, Case{"page.csv", QStringLiteral("      ,")}}) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(CAucGridTools::ExportTo(grid, path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // The file is opened in text mode, so its line ends come back as plain "\n".
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        const int n = int(CAucGridTools::ReportGridLines(grid, c.separator).size());
        ASSERT_EQ(lines.size(), 1 + 2 * n + 2 + 1) << c.name;
        // Unlike the clipboard, the export indents both titles by a fixed 47 spaces, whatever the
        // header's width.
        EXPECT_EQ(lines[0], QString(47, QLatin1Char(' ')) + QStringLiteral("AUCTION  INQUIRY  REPORT"));
        EXPECT_EQ(lines[1], QString());
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Auc. No.") + c.separator)) << lines[2].toStdString();
        EXPECT_EQ(lines[2 * n + 2], QString(47, QLatin1Char(' ')) + QStringLiteral("End of AUCTION  INQUIRY  REPORT"));
    }
}

TEST_F(AuctionReportTest, AnExportThatCannotBeWrittenSaysSo)
{
    // The recorder is set up before the page is shown, so every box raised during the test is
    // counted.
    kz::MessageBoxRecorder boxes;
    CGridCtrl* grid = ShownPage();
    // The folder does not exist, so ExportTo returns false and raises exactly one box.
    EXPECT_FALSE(CAucGridTools::ExportTo(grid, QStringLiteral("/nonexistent-folder/page.txt")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("could not be created")));
}

} // namespace auction_report_test
} // namespace kztest
