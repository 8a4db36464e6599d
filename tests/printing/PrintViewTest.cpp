// The print view: pages of a report with their header ("PageNo:=n ", title, column heading
// line), body lines, footer ("Continued" or the end text, and "p of M"), and lines wider than a
// page spread over page columns. The test printer: 300 pixels per inch, printable 2400 x 3300,
// lines of 60 pixels (50 per page) and characters of 24 (100 per line).
#include "PrintingFixture.h"

#include "printing/CPrintView.h"
#include "printing/QPainterCanvas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <thread>

namespace kzt_print_view_test {

using namespace kztest;

// The print dialog answered by the test: the canvas it returns, or a cancel.
class AnsweredView : public CPrintView {
public:
    std::function<std::unique_ptr<PrintCanvas>()> dialog;

protected:
    std::unique_ptr<PrintCanvas> RunPrintDialog(QWidget*) override { return dialog ? dialog() : nullptr; }
};

class PrintViewTest : public PrinterFixture {
protected:
    void SetUp() override
    {
        PrinterFixture::SetUp();
        caps = PrintDeviceCaps{2400, 3300, 300, 300, 2550, 3500, 75, 100};
        metrics = PrintTextMetrics{56, 4, 24, 30};
    }
    static QStringList Report(int bodyLines, int width = 10)
    {
        QStringList lines{QStringLiteral("TITLE"), QStringLiteral("END OF REPORT"), QStringLiteral("HEADING")};
        for (int i = 0; i < bodyLines; ++i)
            lines << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')).leftJustified(width, QLatin1Char('.'));
        return lines;
    }
    bool Print(const QStringList& lines, bool headerLines = true)
    {
        view.m_PrintLines = lines;
        view.m_bHeaderLines = headerLines ? 1 : 0;
        return view.OnCmdMsg(CPrintView::ID_FILE_PRINT_DIRECT);
    }
    // Body lines of a page: the texts drawn at x 0 from y 150 down, one line height apart.
    std::vector<QString> Body(int page) const
    {
        std::vector<QString> out;
        for (const DrawnText& t : canvas->OnPage(page))
            if (t.x == 0 && t.y >= 150 && (t.y - 150) % 60 == 0 && t.y < 150 + 50 * 60)
                out.push_back(t.text);
        return out;
    }
    const DrawnText* OnPage(int page, const QString& text) const
    {
        for (const DrawnText& t : canvas->texts)
            if (t.page == page && t.text == text)
                return &t;
        return nullptr;
    }

    AnsweredView view;
};

TEST_F(PrintViewTest, LongReportRunsDownThreePagesWithCountsAndFooters)
{
    ASSERT_TRUE(Print(Report(120)));
    EXPECT_EQ(view.LinesPerPage(), 50);
    EXPECT_EQ(view.MaxPage(), 3);
    EXPECT_EQ(canvas->pagesStarted, 3);
    EXPECT_EQ(canvas->documents, std::vector<QString>{QStringLiteral("TITLE")});
    for (int page = 1; page <= 3; ++page) {
        const auto body = Body(page);
        ASSERT_EQ(body.size(), page < 3 ? 50u : 20u) << page;
        EXPECT_EQ(body.front().left(4), QStringLiteral("L%1").arg((page - 1) * 50, 3, 10, QLatin1Char('0')));
        const DrawnText* label = OnPage(page, QStringLiteral("PageNo:=%1 ").arg(page));
        ASSERT_NE(label, nullptr) << page;
        EXPECT_EQ(label->x, 2400 - 10 * 24 - 75);
        EXPECT_EQ(label->y, 50);
        const DrawnText* title = OnPage(page, QStringLiteral("TITLE"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->x, (2400 - 5 * 24) / 2);
        EXPECT_EQ(title->y, 0);
        const DrawnText* heading = OnPage(page, QStringLiteral("HEADING"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->y, 50 + 60);
        const DrawnText* count = OnPage(page, QStringLiteral("%1 of 3").arg(page));
        ASSERT_NE(count, nullptr) << page;
        EXPECT_EQ(count->x, 0);
    }
    for (int page = 1; page <= 2; ++page) {
        const DrawnText* more = OnPage(page, QStringLiteral("Continued"));
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->y, 3300 - 75);
        EXPECT_EQ(more->x, (2400 - 9 * 24) / 2);
        EXPECT_EQ(OnPage(page, QStringLiteral("%1 of 3").arg(page))->y, 3300 - 75);
    }
    // The end text stands two text heights under the last line of the last page.
    const DrawnText* end = OnPage(3, QStringLiteral("END OF REPORT"));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->y, 150 + 19 * 60 + 2 * 56);
    EXPECT_EQ(OnPage(3, QStringLiteral("Continued")), nullptr);
    // A printed job leaves the list empty and the heading lines on for the next one.
    EXPECT_TRUE(view.m_PrintLines.isEmpty());
    EXPECT_EQ(view.m_bHeaderLines, 1);
    EXPECT_EQ(view.IsPrinting(), 0);
}

TEST_F(PrintViewTest, WideLinesSpreadOverPageColumnsDecidedByTheFirstLine)
{
    QStringList lines = Report(0);
    lines << QString(250, QLatin1Char('a'));
    for (int i = 1; i < 60; ++i)
        lines << (i == 1 ? QString(150, QLatin1Char('b')) : i == 2 ? QString(400, QLatin1Char('c')) : QStringLiteral("x"));
    lines[2] = QString(120, QLatin1Char('h'));
    ASSERT_TRUE(Print(lines));
    EXPECT_EQ(view.PagesAcross(), 3);
    EXPECT_EQ(view.MaxPage(), 6);
    // Pages 1-2 from character 0, 3-4 from 100, 5-6 from 200; the strips run down the report.
    EXPECT_EQ(Body(1)[0], QString(250, QLatin1Char('a')));
    EXPECT_EQ(Body(2).size(), 10u);
    EXPECT_EQ(Body(3)[0], QString(150, QLatin1Char('a')));
    EXPECT_EQ(Body(3)[1], QString(50, QLatin1Char('b')));
    EXPECT_EQ(Body(5)[0], QString(50, QLatin1Char('a')));
    EXPECT_EQ(Body(5)[1], QString()); // 150 characters: nothing from 200 on
    // A later, longer line is only cut at the page edge of each strip.
    EXPECT_EQ(Body(5)[2], QString(200, QLatin1Char('c')));
    EXPECT_NE(OnPage(3, QString(20, QLatin1Char('h'))), nullptr);
    EXPECT_NE(OnPage(5, QString()), nullptr); // heading shorter than the strip's start
    EXPECT_NE(OnPage(6, QStringLiteral("6 of 6")), nullptr);
    EXPECT_NE(OnPage(6, QStringLiteral("END OF REPORT")), nullptr);
    EXPECT_NE(OnPage(4, QStringLiteral("Continued")), nullptr);
}

TEST_F(PrintViewTest, TwoLinesAreBodyLinesAndTheFramesPrintTakesNoHeading)
{
    ASSERT_TRUE(Print({QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(Body(1), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
    canvas->texts.clear();
    ASSERT_TRUE(Print(Report(1), false));
    EXPECT_EQ(Body(1).size(), 4u);
    EXPECT_EQ(Body(1).front(), QStringLiteral("TITLE"));
}

TEST_F(PrintViewTest, AReportWithoutBodyLinesPrintsOnePageMarkedContinued)
{
    ASSERT_TRUE(Print(Report(0)));
    EXPECT_EQ(canvas->pagesStarted, 1);
    EXPECT_NE(OnPage(1, QStringLiteral("PageNo:=1 ")), nullptr);
    EXPECT_NE(OnPage(1, QStringLiteral("Continued")), nullptr);
    EXPECT_NE(OnPage(1, QStringLiteral("1 of 1")), nullptr);
    EXPECT_EQ(OnPage(1, QStringLiteral("TITLE")), nullptr);
    EXPECT_EQ(OnPage(1, QStringLiteral("END OF REPORT")), nullptr);
    EXPECT_EQ(view.IsPrinting(), 0);
}

TEST_F(PrintViewTest, CancelledDialogOrNoPrinterEmptiesTheList)
{
    view.m_PrintLines = Report(5);
    view.m_bHeaderLines = 0;
    EXPECT_FALSE(view.OnCmdMsg(CPrintView::ID_FILE_PRINT));
    EXPECT_TRUE(view.m_PrintLines.isEmpty());
    EXPECT_EQ(view.m_bHeaderLines, 1);

    printerPresent = false;
    EXPECT_FALSE(Print(Report(5)));
    EXPECT_TRUE(view.m_PrintLines.isEmpty());
    EXPECT_TRUE(canvas->texts.empty());
}

TEST_F(PrintViewTest, APreviewKeepsTheWholeReportForAPrintFromIt)
{
    view.m_PrintLines = Report(3);
    RecordingCanvas preview(canvas, caps, metrics);
    ASSERT_TRUE(view.RunJob(preview, true));
    EXPECT_EQ(view.m_PrintLines, Report(3));
    canvas->texts.clear();
    // Printing afterwards still has its title, end text and heading.
    ASSERT_TRUE(view.OnCmdMsg(CPrintView::ID_FILE_PRINT_DIRECT));
    EXPECT_NE(OnPage(1, QStringLiteral("TITLE")), nullptr);
    EXPECT_EQ(Body(1).size(), 3u);
    EXPECT_TRUE(view.m_PrintLines.isEmpty());
}

TEST_F(PrintViewTest, AReportFromAnotherThreadPrintsInTheViewsThread)
{
    QStringList lines = Report(2);
    bool printed = false;
    std::thread sender([&] { printed = view.PrintReport(lines, true, CPrintView::ID_FILE_PRINT_DIRECT); });
    for (int i = 0; i < 2000 && canvas->docsEnded == 0; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    sender.join();
    EXPECT_TRUE(printed);
    EXPECT_EQ(Body(1).size(), 2u);
}

TEST_F(PrintViewTest, PagesReachAPdfFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    {
        auto writer = std::make_unique<QPdfWriter>(file);
        writer->setResolution(300);
        QPainterCanvas pdf(std::move(writer));
        view.m_PrintLines = Report(0);
        for (int i = 0; i < 200; ++i)
            view.m_PrintLines << QStringLiteral("line %1").arg(i);
        ASSERT_TRUE(view.RunJob(pdf, false));
        EXPECT_GT(view.LinesPerPage(), 10);
        EXPECT_GT(view.MaxPage(), 1);
    }
    QFile pdfFile(file);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdfFile.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), static_cast<qsizetype>(view.MaxPage()));
}

TEST_F(PrintViewTest, ThePrintDialogsPrinterTakesTheJob)
{
    view.dialog = [this] { return std::unique_ptr<PrintCanvas>(new RecordingCanvas(canvas, caps, metrics)); };
    ASSERT_TRUE(view.PrintReport(Report(2), true, CPrintView::ID_FILE_PRINT));
    EXPECT_NE(OnPage(1, QStringLiteral("TITLE")), nullptr);
    EXPECT_EQ(Body(1).size(), 2u);
    EXPECT_TRUE(queues.empty()); // the default printer was not opened
}

// The preview command shows the report's pages in a modal preview, which a person closes.
class PrintPreviewTest : public PrintViewTest {
protected:
    // Runs the preview for real (dialogs are not recorded for its time) and calls `look` on it
    // while it is open, then closes it as a person would.
    bool RunPreview(const QStringList& lines, bool headerLines, const std::function<void(QPrintPreviewDialog*)>& look)
    {
        recorder.reset();
        const QByteArray scripted = qgetenv("KZ_SCRIPTED_DIALOGS");
        qunsetenv("KZ_SCRIPTED_DIALOGS");
        bool looked = false;
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
                if (dialog && dialog->isVisible()) {
                    closer.stop();
                    looked = true;
                    look(dialog);
                    dialog->reject();
                    return;
                }
            }
        });
        closer.start();
        const bool shown = view.PrintReport(lines, headerLines, CPrintView::ID_FILE_PRINT_PREVIEW);
        closer.stop();
        if (!scripted.isNull())
            qputenv("KZ_SCRIPTED_DIALOGS", scripted);
        return shown && looked;
    }
};

TEST_F(PrintPreviewTest, ShowsEveryPageAndKeepsTheReportForAPrint)
{
    int pagesShown = 0;
    QString caption;
    QStringList linesDuring;
    bool secondRefused = false;
    bool busyDuring = false;
    ASSERT_TRUE(RunPreview(Report(400), true, [&](QPrintPreviewDialog* dialog) {
        caption = dialog->windowTitle();
        if (auto* pages = dialog->findChild<QPrintPreviewWidget*>())
            pagesShown = pages->pageCount();
        busyDuring = view.IsPreviewing();
        secondRefused = !view.OnCmdMsg(CPrintView::ID_FILE_PRINT_PREVIEW);
        linesDuring = view.m_PrintLines;
    }));
    EXPECT_EQ(caption, QStringLiteral("Print Preview"));
    EXPECT_GT(view.MaxPage(), 1);
    EXPECT_EQ(pagesShown, view.MaxPage());
    EXPECT_TRUE(busyDuring);
    EXPECT_TRUE(secondRefused);
    EXPECT_FALSE(view.IsPreviewing());
    EXPECT_EQ(linesDuring, Report(400));
    EXPECT_EQ(view.m_PrintLines, Report(400));
    EXPECT_EQ(view.m_bHeaderLines, 1);
    EXPECT_TRUE(canvas->texts.empty()); // nothing reached the printer
}

// A preview repaints when the user changes the page set-up: every pass lays the report out as it
// was handed over, also a report without header lines.
TEST_F(PrintPreviewTest, EveryRepaintStartsFromTheReportAsHandedOver)
{
    QStringList names;
    ASSERT_TRUE(RunPreview(Report(5), false, [&](QPrintPreviewDialog* dialog) {
        names << dialog->printer()->docName();
        if (auto* pages = dialog->findChild<QPrintPreviewWidget*>())
            pages->updatePreview();
        names << dialog->printer()->docName();
    }));
    EXPECT_EQ(names, (QStringList{QStringLiteral("KOVAZORA"), QStringLiteral("KOVAZORA")}));
}

TEST_F(PrintPreviewTest, RecordedDialogsSeeThePreviewByName)
{
    ASSERT_TRUE(view.PrintReport(Report(3), true, CPrintView::ID_FILE_PRINT_PREVIEW));
    const std::vector<kz::RecordedBox> shown = recorder->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].dialog);
    EXPECT_EQ(shown[0].text, QStringLiteral("PrintPreview"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Print Preview"));
}

} // namespace kzt_print_view_test
