// The report window: broadcast status texts, the per-market download and replay store, the
// trailer count, and messages too long for a store record.
#include "ReportFixture.h"

#include "platform/KzMessageBox.h"
#include "reports/CReportWnd.h"
#include "session/CAppSession.h"
#include "settings/AppSettingsFields.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QFile>

using testhost::ReportService;

// Captures everything the window would otherwise send out: status texts with their values, the
// market of each acknowledged trailer, and each request bound for a report channel, which is
// reported as sent.
class RecordingReportWnd : public CReportWnd
{
public:
    std::vector<QString> texts;
    std::vector<int> values;
    std::vector<int> acks;
    std::vector<std::pair<int, testhost::Bytes>> sent;

protected:
    void PostReportStatusText(const QString& text, int value) override
    {
        texts.push_back(text);
        values.push_back(value);
    }
    // Only the market is kept; the trailer bytes are not checked by these tests.
    void AcknowledgeTrailer(int market, const uint8_t*) override { acks.push_back(market); }
    bool SendToReportChannel(int market, const uint8_t* request, std::size_t length) override
    {
        sent.emplace_back(market, testhost::Bytes(request, request + length));
        return true;
    }
};

namespace {

// An interactive report message of the code: header, records or trailer.
testhost::Bytes Interactive(int16_t code, char letter, int length = 200)
{
    testhost::Bytes m = testhost::TestHost::MakeMessage(code, length);
    // Byte 38 carries the letter the tests use to tell a header ('H'), a record ('R') and a
    // trailer ('T') apart.
    m[38] = uint8_t(letter);
    return m;
}

} // namespace

class ReportWindow : public ReportFixture
{
protected:
    // Same reset as the request tests: default connection settings and log drive "D" for both
    // markets, reset again on TearDown.
    void SetUp() override
    {
        ReportFixture::SetUp();
        gApp.ResetForTest();
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
        }
    }
    void TearDown() override { gApp.ResetForTest(); }

    void Send(int market, const std::vector<testhost::Bytes>& messages)
    {
        // Every message must be accepted; a refused one stops the test at that message.
        for (const auto& m : messages)
            ASSERT_TRUE(m_wnd.Dispatch(market, m.data(), m.size()));
    }
    // Each stored message takes a 512-byte record, so the file size divided by 512 gives the
    // number of messages that have reached the store.
    qint64 StoreSize(int market) { return QFileInfo(m_wnd.StorePath(market)).size(); }

    RecordingReportWnd m_wnd;
};

TEST_F(ReportWindow, BroadcastIndexReportPostsItsTextsAndIsWritten)
{
    struct Case
    {
        int market;
        std::vector<QString> texts;
    } cases[] = {
        {0,
         {"Index Bhav copy is being broadcasted now.Dir:D:\\KovaZoraData-DSK\\CMReports.Please Wait....",
          "Index Bhav copy broadcasted successfully."}},
        // The lending market's index report ends without a text.
        {1, {"Index Bhav copy is being broadcasted now.Dir:D:\\KovaZoraData-DSK\\ZoraReports.Please Wait...."}},
    };
    // Both markets get the same index report and both must write 13120000.DIN; only their status
    // texts differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.market);
        m_wnd.texts.clear();
        Send(c.market, ReportService::IndexReport(Header(0, 0), ReportService::DemoIndexRows(), 2));
        EXPECT_EQ(m_wnd.texts, c.texts);
        EXPECT_TRUE(QFile::exists(QDir(m_wnd.Engine(c.market).GetReportFolder()).filePath("13120000.DIN")));
    }
}

TEST_F(ReportWindow, DownloadsKeepTheirOwnMarketsStore)
{
    // 300 messages of a capital-market order log: two full runs of buffers reach the store, the
    // remaining 46 wait for the end of the download.
    std::vector<testhost::Bytes> cm = {Interactive(1824, 'H')};
    // One header plus 298 records is 299 messages; 254 of them, two runs of 127, are already in
    // the store, 45 are held, and the trailer below makes 46.
    for (int i = 0; i < 298; ++i)
        cm.push_back(Interactive(1824, 'R'));
    Send(0, cm);
    EXPECT_EQ(StoreSize(0), 254 * 512);
    // A lending-market download and a capital-market broadcast meanwhile touch neither.
    Send(1, {Interactive(1821, 'H'), Interactive(1821, 'R')});
    Send(0, ReportService::IndexReport(Header(0, 0), ReportService::DemoIndexRows(), 5));
    Send(0, {Interactive(1824, 'T')});
    // The trailer is acknowledged for market 0 only, yet the download stays in progress until
    // EndDownload or the quiet time.
    EXPECT_EQ(m_wnd.acks, std::vector<int>{0});
    EXPECT_TRUE(m_wnd.DownloadInProgress(0));
    EXPECT_TRUE(m_wnd.DownloadInProgress(1));

    EXPECT_TRUE(m_wnd.EndDownload(0));
    // Ending writes the 46 held messages: 254 plus 46 gives 300 records of 512 bytes.
    EXPECT_EQ(StoreSize(0), 300 * 512);
    EXPECT_FALSE(m_wnd.DownloadInProgress(0));
    EXPECT_TRUE(m_wnd.DownloadInProgress(1));
    // A second end for the same market fails and leaves market 1's download untouched.
    EXPECT_FALSE(m_wnd.EndDownload(0)) << "no download of that market in progress";
    EXPECT_TRUE(m_wnd.EndDownload(1));
    EXPECT_EQ(StoreSize(1), 2 * 512);
    EXPECT_NE(m_wnd.StorePath(0), m_wnd.StorePath(1));
}

TEST_F(ReportWindow, TrailerCountDecidesCompleteness)
{
    struct Case
    {
        int records;
        int announced;
        bool complete;
    } cases[] = {{9, 11, true}, {9, 12, false}, {0, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced);
        // Each case starts a fresh download so its counts are not added to those of the case
        // before.
        m_wnd.StartDownload(0);
        std::vector<testhost::Bytes> report = {Interactive(1827, 'H')};
        for (int i = 0; i < c.records; ++i)
            report.push_back(Interactive(1827, 'R'));
        report.push_back(ReportService::TrailerMessage(1827, c.announced));
        Send(0, report);
        EXPECT_EQ(m_wnd.ReportComplete(0, 2), c.complete);
        EXPECT_TRUE(m_wnd.EndDownload(0));
    }
}

TEST_F(ReportWindow, MessagesLongerThanAStoreRecordAreNotStoredCut)
{
    // The 513-byte message is not stored, so only the header and the 512-byte message fill
    // records, and the report is not complete.
    Send(0, {Interactive(1821, 'H'), Interactive(1821, 'R', 513), Interactive(1821, 'R', 512)});
    EXPECT_FALSE(m_wnd.ReportComplete(0, 0));
    EXPECT_TRUE(m_wnd.EndDownload(0));
    EXPECT_EQ(StoreSize(0), 2 * 512);
}

TEST_F(ReportWindow, QuietTimeAfterATrailerEndsTheDownload)
{
    CReportWnd::SetQuietTimeMs(20);
    // The quiet-time end is driven through the event loop, so the window needs its endpoint and
    // the loop is pumped for up to 5 s instead of calling EndDownload.
    ASSERT_TRUE(m_wnd.CreateEndpoint(QStringLiteral("report window")));
    Send(1, {Interactive(1824, 'H'), ReportService::TrailerMessage(1824, 2)});
    QElapsedTimer t;
    t.start();
    while (m_wnd.DownloadInProgress(1) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(m_wnd.DownloadInProgress(1));
    // Restores the static quiet time so later tests see the usual 2000 ms.
    CReportWnd::SetQuietTimeMs(2000);
}

TEST_F(ReportWindow, ReportRequestGoesToTheMarketsReportChannelAndStartsTheDownload)
{
    // The local address set here becomes the last field of the request, and the empty password
    // becomes an empty field.
    SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LocalAddress, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(m_wnd.RequestReports(1, QStringLiteral("7"), QStringLiteral("10001"), QString()));
    ASSERT_EQ(m_wnd.sent.size(), 1u);
    EXPECT_EQ(m_wnd.sent[0].first, 1);
    EXPECT_EQ(m_wnd.sent[0].second, CReport::BuildReportRequest(1, "7", "10001", "", "127.0.0.1"));
    EXPECT_TRUE(m_wnd.DownloadInProgress(1));
    EXPECT_FALSE(m_wnd.DownloadInProgress(0));
    kz::MessageBoxRecorder boxes;
    // A download that stored nothing still ends successfully and shows no message box.
    EXPECT_TRUE(m_wnd.EndDownload(1)) << "a download that brought nothing ends quietly";
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_FALSE(m_wnd.DownloadInProgress(1));
    // Requesting posts only the one status text naming market 1's report folder.
    EXPECT_EQ(m_wnd.texts, std::vector<QString>{"Downloading reports in Dir:D:\\KovaZoraData-DSK\\ZoraReports.Please Wait...."});
}

TEST_F(ReportWindow, StatusDialogFollowsTheDownload)
{
    CReportStatDialog& dlg = m_wnd.StatDialog();
    testhost::Bytes header = ReportService::HeaderMessage(1824, Header(42, 0));
    // A header for user 42 alone opens the dialog in a busy state with the market, user and member
    // filled in and the progress bar at 10.
    Send(1, {header});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsBusy());
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(CReportStatDialog::IDC_MARKET))->text(), "ZORA MARKET (ZORA)");
    // The user id appears right-aligned in four characters.
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(CReportStatDialog::IDC_USERID))->text(), "  42");
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(CReportStatDialog::IDC_MEMBERID))->text(), "10001");
    EXPECT_EQ(dlg.StatusText(), "Reports are being Downloaded.Please Wait....");
    EXPECT_FALSE(dlg.GetDlgItem(CReportStatDialog::IDOK_)->isEnabled());
    EXPECT_EQ(qobject_cast<QProgressBar*>(dlg.GetDlgItem(CReportStatDialog::IDC_PROGRESS))->value(), 10);
    dlg.reject();
    // While busy, reject is ignored and the dialog stays open.
    EXPECT_TRUE(dlg.isVisible()) << "Esc does nothing while busy";

    Send(1, {ReportService::TrailerMessage(1824, 2)});
    ASSERT_TRUE(m_wnd.EndDownload(1));
    // After the trailer and EndDownload the bar reaches 400.
    EXPECT_EQ(qobject_cast<QProgressBar*>(dlg.GetDlgItem(CReportStatDialog::IDC_PROGRESS))->value(), 400) << "the bar ends full";

    // The order log finished (as its engine posts it).
    dlg.OnReportStatus(2, 0);
    // Status 2 with 0 ticks only the order log box, shows the finished text and enables OK.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(CReportStatDialog::IDC_ORDER_LOG))->isChecked());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(CReportStatDialog::IDC_OPEN_ORDERS))->isChecked());
    EXPECT_EQ(dlg.StatusText(), "Report Download Finished Successfully....");
    EXPECT_TRUE(dlg.GetDlgItem(CReportStatDialog::IDOK_)->isEnabled());
    dlg.OnReportStatus(1, 1);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(CReportStatDialog::IDC_OPEN_ORDERS))->isChecked())
        << "a report without records ticks nothing";
    m_wnd.texts.clear();
    m_wnd.values.clear();
    // Once the download is no longer busy, reject closes the dialog and posts exactly one status
    // text with value 1.
    dlg.reject();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(m_wnd.texts, std::vector<QString>{"Reports downloaded successfully."});
    EXPECT_EQ(m_wnd.values, std::vector<int>{1});
}

TEST_F(ReportWindow, AStoreThatCannotBeReadBackIsToldAndTheDownloadReset)
{
    Send(0, {Interactive(1821, 'H'), Interactive(1821, 'R')});
    // Deleting the store after messages were stored makes reading it back at the end fail.
    ASSERT_TRUE(QFile::remove(m_wnd.StorePath(0)));
    kz::MessageBoxRecorder boxes;
    // The failure ends with false and one message box naming the file open error, and the download
    // is still cleared.
    EXPECT_FALSE(m_wnd.EndDownload(0));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("File Open Error for Reading: "));
    EXPECT_FALSE(m_wnd.DownloadInProgress(0)) << "no download is left hanging in progress";
}

TEST_F(ReportWindow, LendingMarketOutageIsToldOnlyWhileItIsNotLoggedOn)
{
    struct Case
    {
        bool loggedOn;
        int16_t value;
        std::vector<QString> texts;
    } cases[] = {
        {false, 1, {"Start of the outage - ZORA"}},
        {false, 0, {"End of the outage - ZORA"}},
        {false, 2, {}},
        {true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The lending market's logged-on flag decides, even though the message arrives on market
        // 0.
        gApp.m_MarketSession[1].m_bLoggedOn = c.loggedOn ? 1 : 0;
        m_wnd.texts.clear();
        testhost::Bytes m = testhost::TestHost::MakeMessage(5294, 42);
        // The value sits big-endian in bytes 40 and 41: 1 posts the start text, 0 the end text, 2
        // nothing, and any value posts nothing while logged on.
        m[40] = uint8_t(c.value >> 8);
        m[41] = uint8_t(c.value);
        Send(0, {m});
        EXPECT_EQ(m_wnd.texts, c.texts);
    }
    gApp.m_MarketSession[1].m_bLoggedOn = 0;
}

TEST_F(ReportWindow, InteractiveDownloadWritesEachReportOfItsMarketWhenItEnds)
{
    for (int market : {0, 1}) {
        SCOPED_TRACE(market);
        std::vector<testhost::Bytes> stream;
        // Two order reports and a trade report for user 42 form one stream, each message checked
        // to fit a 512-byte store record.
        for (int16_t code : {int16_t(1821), int16_t(1824)}) {
            auto report = ReportService::OrderReport(code, Header(42, 4), ReportService::DemoOrderBlocks(ReportTime()));
            stream.insert(stream.end(), report.begin(), report.end());
        }
        auto trades = ReportService::TradeReport(Header(42, 4), ReportService::DemoTradeBlocks(ReportTime()));
        stream.insert(stream.end(), trades.begin(), trades.end());
        for (const auto& m : stream)
            ASSERT_LE(m.size(), 512u) << "every message fits a store record";
        Send(market, stream);
        const QDir folder(m_wnd.Engine(market).GetReportFolder());
        // Nothing is written while messages arrive; the report files appear only once EndDownload
        // replays the store.
        EXPECT_FALSE(QFile::exists(folder.filePath("13120042.COO"))) << "written when the download ends";
        ASSERT_TRUE(m_wnd.EndDownload(market));
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_TRUE(m_wnd.ReportComplete(market, kind)) << kind;
        // Twelve files per market: nine dated ones and three TRPT copies, all in that market's
        // report folder.
        for (const char* name : {"13120042.COO", "13120042.COD", "13120042.NOD", "13120042.COL", "13120042.CLD",
                                 "13120042.NLD", "13120042.CTD", "13120042.CTT", "13120042.NTT", "TRPT00042.A01",
                                 "TRPT00042.A02", "TRPT00042.A03"})
            EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name;
        // The same bytes as a report written straight from the stream.
        auto engine = Engine(market);
        // A separate engine uses drive E, rooted in its own temporary folder, so its files cannot
        // overwrite the window's and the two sets can be compared byte for byte.
        engine->SetDrives(QString(), QStringLiteral("E"));
        QDir().mkpath(m_root.filePath("e"));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'E', m_root.filePath("e")));
        Feed(*engine, stream);
        EXPECT_EQ(Read(folder.filePath("13120042.CTD")), Read(QDir(engine->GetReportFolder()).filePath("13120042.CTD")));
        EXPECT_EQ(Read(folder.filePath("13120042.COO")), Read(QDir(engine->GetReportFolder()).filePath("13120042.COO")));
    }
}
