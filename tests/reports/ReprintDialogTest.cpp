// The "Report Reprint Selector": which rows each market shows, the copies kept in the resume
// file, and the raw reprint of the stored copies.
#include "ReportFixture.h"

#include "core/CommandIds.h"
#include "platform/KzMessageBox.h"
#include "printing/COTPrintHelper.h"
#include "printing/CPrinterAccess.h"
#include "reports/CRRQData.h"
#include "reports/CReportReprintDialog.h"
#include "reports/ReportsInstall.h"
#include "session/CAppSession.h"
#include "settings/AppSettingsFields.h"
#include "shell/CAppCommands.h"
#include "shell/WindowServices.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

// Each test starts from a reset session with log drive "D" and user id 42 on both markets, and
// with raw printing routed through COTPrintHelper to a device that records every job in m_jobs.
class ReprintDialog : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Resetting before the market fields are set gives each test the default session, so logon
        // flags and copies from an earlier test cannot leak in.
        gApp.ResetForTest();
        for (int m = 0; m < 2; ++m) {
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
            // The resume file the tests reopen with CRRQData(…, 42) is keyed by this user id, so
            // the two must stay equal.
            gApp.m_MarketSession[m].m_lUserId = 42;
        }
        // Raw documents through the printing library's helper, as the program prints them, to a
        // printer that keeps them.
        m_printing.emplace(&m_helperPrinting);
        m_device.emplace(&m_jobDevice);
    }
    void TearDown() override
    {
        // The device and the printing hook are uninstalled in the reverse of the order SetUp
        // installed them, before the session is reset.
        m_device.reset();
        m_printing.reset();
        gApp.ResetForTest();
    }

    // Only PrintRaw does real work: it hands the title and text to COTPrintHelper, with copies
    // narrowed to short and the text length as unsigned, and reports success when the helper
    // returns nonzero. The line-based calls fail, so a reprint that does not go raw prints
    // nothing.
    class HelperPrinting final : public kz::Printing {
    public:
        bool Available() override { return true; }
        bool PrintLines(const QStringList&, bool) override { return false; }
        bool PreviewLines(const QStringList&, bool) override { return false; }
        bool PrintRaw(const std::string& title, const std::string& text, int copies) override
        {
            COTPrintHelper helper;
            return helper.PrintRaw({title, text}, short(copies), unsigned(text.size()), text) != 0;
        }
        int PageLength() override { return 0; }
        int AskPrintChoice(const QString&, bool*) override { return 0; }
    };
    // Stands in for the printer: each raw job the helper sends is appended to the fixture's
    // m_jobs, and the return value follows m_printerWorks so a test can make printing fail. With
    // copies set to 3, the helper sends three jobs here.
    class JobDevice final : public kz::PrinterDevice {
    public:
        explicit JobDevice(ReprintDialog& test) : m_test(test) {}
        bool SendRaw(const QString& name, const QByteArray& bytes) override
        {
            m_test.m_jobs.emplace_back(name, bytes);
            return m_test.m_printerWorks;
        }
        // No canvas is offered, so only raw jobs can reach this device.
        std::unique_ptr<PrintCanvas> OpenCanvas(const QString&) override { return nullptr; }

    private:
        ReprintDialog& m_test;
    };

    // Builds a short-lived engine for the market only to ask it for its report folder; the engine
    // is destroyed on return.
    QString Folder(int market) const
    {
        auto engine = Engine(market);
        return engine->GetReportFolder();
    }
    // A stored copy of a broadcast report and its time in the shared resume file.
    QByteArray Store(int market, const char* key, int kindId, uint32_t time)
    {
        QDir().mkpath(Folder(market));
        // The stored copy holds a CRLF and a form feed, so a reprint test can tell whether the
        // bytes reach the printer unchanged.
        const QByteArray bytes = QByteArray("STORED ") + key + "\r\n\fPAGE 2\r\n";
        QFile f(QDir(Folder(market)).filePath(key));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Records the report's time under its kind id in the resume file; the dialog fills a row's
        // date and time from this entry, and a row without one shows them blank.
        EXPECT_TRUE(CRRQData::UpdateResumeFile(Folder(market), 0, kindId, time));
        return bytes;
    }

    static QTreeWidget* List(CReportReprintDialog& d)
    {
        // Yields null if the control with this id is not a QTreeWidget.
        return qobject_cast<QTreeWidget*>(d.GetDlgItem(CReportReprintDialog::IDC_LIST));
    }
    // Returns the four column texts of a top-level row, or an empty list when the row does not
    // exist, so a comparison fails instead of crashing.
    static QStringList Row(CReportReprintDialog& d, int row)
    {
        QStringList texts;
        if (QTreeWidgetItem* item = List(d)->topLevelItem(row))
            for (int c = 0; c < 4; ++c)
                texts << item->text(c);
        return texts;
    }
    // The selection is set first and the click handler is then called directly, because the
    // handler reads the current item. A row past the end makes the current item null.
    static void Click(CReportReprintDialog& d, int row)
    {
        List(d)->setCurrentItem(List(d)->topLevelItem(row));
        d.OnClickList();
    }
    static bool Enabled(CReportReprintDialog& d, int id) { return d.GetDlgItem(id)->isEnabled(); }
    // Only edits the field; the dialog stores the value when OnBnClickedChange runs.
    static void SetCopies(CReportReprintDialog& d, const QString& text)
    {
        qobject_cast<QLineEdit*>(d.GetDlgItem(CReportReprintDialog::IDC_COPIES))->setText(text);
    }
    static void Key(QWidget* w, int key)
    {
        // Only a press is sent, and sendEvent delivers it synchronously, so its effect can be
        // checked on the next line.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }

    // One entry per raw job, as (job name, bytes), in the order the device received them.
    std::vector<std::pair<QString, QByteArray>> m_jobs;
    // Returned by every SendRaw; set to false to make the printer fail.
    bool m_printerWorks = true;
    HelperPrinting m_helperPrinting;
    // Holds only a reference to the fixture, so it can be built before the fixture's body runs.
    JobDevice m_jobDevice{*this};
    // Optional so a test can uninstall the hook early, as WithoutAPrinterNothingIsPrinted does
    // with m_printing.
    std::optional<kz::Installed<kz::Printing>> m_printing;
    std::optional<kz::Installed<kz::PrinterDevice>> m_device;
};

TEST_F(ReprintDialog, CapitalMarketShowsStatisticsAndIndices)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    // Only the statistics kind gets a stored copy and a time; the indices row stays without one.
    Store(0, "TRPT00000.A04", 4, ReportTime());
    CReportReprintDialog d;
    EXPECT_EQ(d.windowTitle(), "Report Reprint Selector");
    EXPECT_EQ(qobject_cast<QComboBox*>(d.GetDlgItem(CReportReprintDialog::IDC_MARKET))->currentText(), "CM");
    ASSERT_EQ(List(d)->topLevelItemCount(), 2);
    char date[64] = {};
    char time[64] = {};
    // Formats the stored time the way the dialog is expected to, so the cells can be compared as
    // text.
    UtilTime::FormatHostDateTimeSpaced(ReportTime(), date, time, 1);
    EXPECT_EQ(Row(d, 0), (QStringList{"MARKET STATISTICS", "1", date, time}));
    EXPECT_EQ(Row(d, 1), (QStringList{"MARKET INDICES", "1", "", ""})) << "no index report yet: no date and time";
    // Nothing is selected when the dialog opens, so the copy controls and Reprint start disabled.
    for (int id : {CReportReprintDialog::IDC_COPIES, CReportReprintDialog::IDC_SPIN, CReportReprintDialog::IDC_CHANGE,
                   CReportReprintDialog::IDC_REPRINT})
        EXPECT_FALSE(Enabled(d, id)) << id;

    Click(d, 1);
    EXPECT_EQ(d.StatusText(), "MARKET INDICES report has been selected");
    EXPECT_TRUE(Enabled(d, CReportReprintDialog::IDC_CHANGE));
    EXPECT_TRUE(Enabled(d, CReportReprintDialog::IDC_REPRINT));
    // Clearing the selection and running the handler again returns the status to "no report" and
    // disables Reprint.
    List(d)->setCurrentItem(nullptr);
    d.OnClickList();
    EXPECT_EQ(d.StatusText(), "No report has been selected");
    EXPECT_FALSE(Enabled(d, CReportReprintDialog::IDC_REPRINT));
}

// The four columns, "Last Generated Time" included, show their headings whole without scrolling
// across.
TEST_F(ReprintDialog, TheListShowsItsFourColumnsWhole)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Store(0, "TRPT00000.A04", 4, ReportTime());
    CReportReprintDialog d;
    // The dialog must be shown and events processed before the header and viewport have their real
    // sizes.
    d.show();
    QTreeWidget* list = List(d);
    QCoreApplication::processEvents();
    EXPECT_LE(list->header()->length(), list->viewport()->width());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const QFontMetrics fm(list->header()->font());
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(list->header()->sectionSize(c), fm.horizontalAdvance(list->headerItem()->text(c))) << c;
    d.hide();
}

TEST_F(ReprintDialog, BothMarketsLoggedOnOpensOnTheLendingMarket)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    CReportReprintDialog d;
    // With both markets logged on, the lending market (index 1) is chosen over the capital market.
    EXPECT_EQ(d.Market(), 1);
    EXPECT_EQ(qobject_cast<QComboBox*>(d.GetDlgItem(CReportReprintDialog::IDC_MARKET))->currentText(), "ZORA");
    ASSERT_EQ(List(d)->topLevelItemCount(), 1);
    EXPECT_EQ(Row(d, 0).value(0), "MARKET STATISTICS");
}

TEST_F(ReprintDialog, CopiesAreKeptUntilExitAndZeroCopiesPrintNothing)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    // Copies of the broadcast kinds are kept once the shared file of their times exists.
    Store(0, "TRPT00000.A04", 4, ReportTime());
    {
        CReportReprintDialog d;
        Click(d, 0);
        // Zero is an accepted copy count; it is stored, and Reprint then refuses to print.
        SetCopies(d, QStringLiteral("0"));
        d.OnBnClickedChange();
        EXPECT_EQ(Row(d, 0).value(1), "0");
        EXPECT_FALSE(Enabled(d, CReportReprintDialog::IDC_CHANGE));
        EXPECT_TRUE(Enabled(d, CReportReprintDialog::IDC_REPRINT)) << "Reprint stays enabled after Change";
        d.OnBnClickedExit();
    }
    CReportReprintDialog d;
    EXPECT_EQ(Row(d, 0).value(1), "0");
    Click(d, 0);
    d.OnBnClickedReprint();
    EXPECT_EQ(d.StatusText(), "Printing not done as number Of copies for the selected report is 0 ");
    EXPECT_TRUE(m_jobs.empty());
}

TEST_F(ReprintDialog, ReprintPrintsTheStoredCopyRawInCopies)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    const QByteArray stored = Store(0, "TRPT00000.A04", 4, ReportTime());
    CReportReprintDialog d;
    Click(d, 0);
    SetCopies(d, QStringLiteral("3"));
    // Change must run before Reprint, because the edit field alone does not set the row's copies.
    d.OnBnClickedChange();
    d.OnBnClickedReprint();
    ASSERT_EQ(m_jobs.size(), 3u);
    for (const auto& [name, bytes] : m_jobs) {
        EXPECT_EQ(name, "MARKET STATISTICS REPORT");
        EXPECT_EQ(bytes, stored) << "the report as stored, line ends and form feeds included";
    }
    EXPECT_EQ(d.StatusText(), "MARKET STATISTICS report has been spooled for Printing");
    // The dialog prints through a spool file in the report folder and removes it afterwards.
    EXPECT_FALSE(QFile::exists(QDir(Folder(0)).filePath("ReprintSpool.tmp")));
    EXPECT_FALSE(Enabled(d, CReportReprintDialog::IDC_REPRINT));
}

TEST_F(ReprintDialog, MissingCopyAndFailedPrintAreTold)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Store(0, "TRPT00000.A04", 4, ReportTime());
    kz::MessageBoxRecorder boxes;
    CReportReprintDialog d;
    // Row 1 (indices) has no stored copy, so reprinting it fails before any job is sent.
    Click(d, 1);
    d.OnBnClickedReprint();
    EXPECT_EQ(d.StatusText(), "File for Printing Not Found");
    EXPECT_TRUE(m_jobs.empty());

    // The second attempt finds the copy, but the device reports failure: one error box is shown
    // and the status carries the same text.
    m_printerWorks = false;
    Click(d, 0);
    d.OnBnClickedReprint();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error in Printing Report.");
    EXPECT_EQ(boxes.boxes()[0].caption, "Error");
    EXPECT_EQ(d.StatusText(), "Error in Printing Report.") << "a failed print is not reported as spooled";
}

TEST_F(ReprintDialog, EnterKeepsTheDialogOpenAndEscDiscardsTheCopies)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    // Copies of the broadcast kinds are kept once the shared file of their times exists.
    Store(0, "TRPT00000.A04", 4, ReportTime());
    CReportReprintDialog d;
    d.show();
    Click(d, 0);
    SetCopies(d, QStringLiteral("5"));
    d.OnBnClickedChange();
    // Return must not act as a default button that closes the dialog.
    Key(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    Key(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Reads back the resume file of market 0 for user 42 to see what the dialog wrote; copies are
    // kept as characters, '1' being the default.
    CRRQData resume(0, Folder(0), 42);
    ASSERT_TRUE(resume.Load());
    EXPECT_EQ(resume.GetCopies(3), '1') << "Esc writes nothing";

    CReportReprintDialog again;
    again.show();
    Click(again, 0);
    SetCopies(again, QStringLiteral("4"));
    again.OnBnClickedChange();
    // Closing through the window's close path saves the copies, unlike Esc.
    again.close();
    ASSERT_TRUE(resume.Load());
    EXPECT_EQ(resume.GetCopies(3), '4') << "closing the window saves";
}

TEST_F(ReprintDialog, DownArrowPastTheLastRowSelectsNothing)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    CReportReprintDialog d;
    Click(d, 1);
    // Down on the last row moves the selection index past the rows to 2, which matches no row,
    // while the status text keeps the earlier selection.
    Key(List(d), Qt::Key_Down);
    EXPECT_EQ(d.SelectedItem(), 2);
    EXPECT_EQ(d.StatusText(), "MARKET INDICES report has been selected") << "the status stays";
    SetCopies(d, QStringLiteral("7"));
    // With index 2 selected, Change writes to neither row and Reprint finds zero copies.
    d.OnBnClickedChange();
    EXPECT_EQ(Row(d, 0).value(1), "1");
    EXPECT_EQ(Row(d, 1).value(1), "1") << "Change stores nothing";
    d.OnBnClickedReprint();
    EXPECT_EQ(d.StatusText(), "Printing not done as number Of copies for the selected report is 0 ");

    Key(List(d), Qt::Key_Up);
    EXPECT_EQ(d.SelectedItem(), 0) << "up from the selected second row";
    EXPECT_EQ(d.StatusText(), "MARKET STATISTICS report has been selected");
}

TEST_F(ReprintDialog, ChangingTheMarketSavesTheShownMarketsCopies)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    // Copies of the broadcast kinds are kept once the shared file of their times exists.
    Store(0, "TRPT00000.A04", 4, ReportTime());
    CReportReprintDialog d;
    Click(d, 0);
    SetCopies(d, QStringLiteral("2"));
    d.OnBnClickedChange();
    // Switching the combo changes the market at once, rebuilds the list and clears the selection;
    // the copies of the market being left are written to its resume file first.
    qobject_cast<QComboBox*>(d.GetDlgItem(CReportReprintDialog::IDC_MARKET))->setCurrentIndex(1);
    EXPECT_EQ(d.Market(), 1);
    EXPECT_EQ(List(d)->topLevelItemCount(), 1);
    EXPECT_FALSE(Enabled(d, CReportReprintDialog::IDC_REPRINT));
    CRRQData resume(0, Folder(0), 42);
    ASSERT_TRUE(resume.Load());
    EXPECT_EQ(resume.GetCopies(3), '2');
}

TEST_F(ReprintDialog, NoMarketLoggedOnShowsTheCapitalMarket)
{
    CReportReprintDialog d;
    // With no market logged on, the dialog falls back to the capital market and its two rows.
    EXPECT_EQ(d.Market(), 0);
    EXPECT_EQ(List(d)->topLevelItemCount(), 2);
}

TEST_F(ReprintDialog, CtrlRCommandRunsTheDialog)
{
    // Registers the report commands, among them the reprint handler that OnCommand dispatches to.
    InstallReports();
    kz::MessageBoxRecorder boxes;
    ASSERT_TRUE(CAppCommands::HasCommandHandler(CommandId::ReportReprint));
    EXPECT_TRUE(CAppCommands::OnCommand(CommandId::ReportReprint));
    // The recorder also catches the dialog run by the command, as one entry flagged as a dialog
    // whose text is the window title.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].dialog);
    EXPECT_EQ(boxes.boxes()[0].text, "Report Reprint Selector");
}

TEST_F(ReprintDialog, ASpoolThatCannotBeMadePrintsNothingAndIsNotToldAsSpooled)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Store(0, "TRPT00000.A04", 4, ReportTime());
    // A folder in the spool file's place: the copy cannot be made.
    ASSERT_TRUE(QDir(Folder(0)).mkpath("ReprintSpool.tmp"));
    kz::MessageBoxRecorder boxes;
    CReportReprintDialog d;
    Click(d, 0);
    d.OnBnClickedReprint();
    EXPECT_TRUE(m_jobs.empty());
    EXPECT_TRUE(boxes.boxes().empty()) << "no box for the spool";
    EXPECT_EQ(d.StatusText(), "Error in Printing Report.");
}

TEST_F(ReprintDialog, WithoutAPrinterNothingIsPrinted)
{
    // With no Printing hook installed, the reprint fails with a box and leaves no spool file
    // behind.
    m_printing.reset();
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    Store(0, "TRPT00000.A04", 4, ReportTime());
    kz::MessageBoxRecorder boxes;
    CReportReprintDialog d;
    Click(d, 0);
    d.OnBnClickedReprint();
    EXPECT_TRUE(m_jobs.empty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Error in Printing Report.");
    EXPECT_FALSE(QFile::exists(QDir(Folder(0)).filePath("ReprintSpool.tmp")));
}
