// Asking for the reports: the request record posted to the report window, and the whole road to
// the test host's report service on 127.0.0.1 and back into the lending market's report files.
#include "ReportFixture.h"

#include "hostcomm/HostCommServices.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "reports/CReportWnd.h"
#include "session/CAppSession.h"
#include "settings/AppSettingsFields.h"
#include "support/HostLink.h"

#include <cstring>

using testhost::ReportService;

namespace {

// Stands in for the real report window: each request bound for a report channel is stored here as
// its market and a copy of its bytes and is reported as sent, and status texts are dropped, so the
// tests can read back exactly what a posted record produced.
class RequestRecordingWnd : public CReportWnd
{
public:
    // One entry per send, in order, as market number and request bytes; tests clear it between
    // cases.
    std::vector<std::pair<int, testhost::Bytes>> sent;

protected:
    void PostReportStatusText(const QString&, int) override {}
    bool SendToReportChannel(int market, const uint8_t* request, std::size_t length) override
    {
        sent.emplace_back(market, testhost::Bytes(request, request + length));
        return true;
    }
};

class ReportRequestRecord : public ReportFixture
{
protected:
    // Each test starts from a reset session, with default connection settings and log drive "D"
    // for both markets, and TearDown resets again so no configuration or registered state leaks
    // into the next test.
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
};

} // namespace

TEST_F(ReportRequestRecord, APostedRecordSendsItsMarketsRequestAndStartsTheDownload)
{
    // Posting fails while no window of kWindowType is registered, so this call must come before
    // RegisterWindow.
    EXPECT_FALSE(CReportWnd::PostReportRequest(1, QStringLiteral("42"), QStringLiteral("10001"), QString()))
        << "no report window is open";
    RequestRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEndpoint(QStringLiteral("report window")));
    gApp.RegisterWindow(CReportWnd::kWindowType, &wnd);
    for (int market : {0, 1}) {
        SCOPED_TRACE(market);
        wnd.sent.clear();
        // The record is delivered to the registered window asynchronously, so the event loop is
        // pumped until the send shows up in sent.
        ASSERT_TRUE(CReportWnd::PostReportRequest(market, QStringLiteral("42"), QStringLiteral("10001"),
                                                  QStringLiteral("secret1")));
        ASSERT_TRUE(kz::PumpUntil([&] { return !wnd.sent.empty(); }, 60000));
        ASSERT_EQ(wnd.sent.size(), 1u);
        EXPECT_EQ(wnd.sent[0].first, market);
        // The last field of the expected request is empty because the local address was left at
        // its default by SetUp.
        EXPECT_EQ(wnd.sent[0].second, CReport::BuildReportRequest(market, "42", "10001", "secret1", ""));
        EXPECT_TRUE(wnd.DownloadInProgress(market));
        // Ending the download here lets the next market's pass start with no download in progress.
        EXPECT_TRUE(wnd.EndDownload(market));
    }
    // Unregistering before wnd goes out of scope keeps the session from holding a pointer to a
    // destroyed window.
    gApp.RemoveRegisteredWindow(CReportWnd::kWindowType, &wnd);
}

TEST_F(ReportRequestRecord, ARecordThatIsShortOrNamesNoMarketSendsNothing)
{
    RequestRecordingWnd wnd;
    const std::vector<uint8_t> good = CReportWnd::BuildRequestRecord(0, QStringLiteral("42"), QStringLiteral("10001"), {});
    // A record one byte shorter than a valid one must be refused whole, not read partly.
    std::vector<uint8_t> shortRecord(good.begin(), good.end() - 1);
    std::vector<std::vector<uint8_t>> bad{shortRecord};
    for (int16_t market : {int16_t(-1), int16_t(2), int16_t(256)}) {
        std::vector<uint8_t> r = good;
        // The market field is overwritten in place with a raw int16 at kRecordMarketAt; only 0 and
        // 1 are accepted, so -1, 2 and 256 must all be refused.
        std::memcpy(r.data() + CReportWnd::kRecordMarketAt, &market, sizeof market);
        bad.push_back(r);
    }
    for (const auto& record : bad) {
        EXPECT_FALSE(wnd.OnReportData(record.data(), record.size()));
        EXPECT_FALSE(wnd.DownloadInProgress(0));
        EXPECT_FALSE(wnd.DownloadInProgress(1));
    }
    // A null pointer is refused even when the length given is that of a valid record.
    EXPECT_FALSE(wnd.OnReportData(nullptr, good.size()));
    EXPECT_TRUE(wnd.sent.empty());

    // Texts that fill their fields are cut, never run into the next field.
    const std::vector<uint8_t> full = CReportWnd::BuildRequestRecord(1, QStringLiteral("123456789"),
                                                                     QStringLiteral("ABCDEFGHIJ"),
                                                                     QStringLiteral("p").repeated(40));
    // Long texts do not grow the record; every field has a fixed width inside kRequestRecordSize.
    ASSERT_EQ(full.size(), CReportWnd::kRequestRecordSize);
    ASSERT_TRUE(wnd.OnReportData(full.data(), full.size()));
    ASSERT_EQ(wnd.sent.size(), 1u);
    // Each text keeps only what fits its field: "123456789" becomes "1234567", "ABCDEFGHIJ"
    // becomes "ABCDEFG", and 40 'p' become 15.
    EXPECT_EQ(wnd.sent[0].second, CReport::BuildReportRequest(1, "1234567", "ABCDEFG", std::string(15, 'p'), ""));
}

namespace {

// Runs the full path for market 1: a local test host with a report service, the interactive route
// pointed at it, network windows, a registered report window and a running interactive worker.
class ReportRequestAgainstHost : public ReportRequestRecord
{
protected:
    testhost::TestHost host{2};
    ReportService reports;
    CReportWnd wnd;

    void SetUp() override
    {
        ReportRequestRecord::SetUp();
        // The interactive slot starts empty; the test waits below until market 1's network window
        // has a handle before it posts anything.
        gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA, nullptr);
        ASSERT_TRUE(host.Start());
        reports.Install(host);
        gApp.m_MarketSession[1].m_bDownloadDone = 1;
        kztest::RouteInteractiveToHost(host, 1);
        SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
        kztest::UseNetworkWindows();
        ASSERT_TRUE(wnd.CreateEndpoint(QStringLiteral("report window")));
        gApp.RegisterWindow(CReportWnd::kWindowType, &wnd);
        gApp.BuildRoutingTables();
        ASSERT_NE(kztest::StartInteractiveWorker(), nullptr);
        // A 50 ms quiet time lets the download end soon after the last message; it is a static
        // setting, so TearDown puts back 2000.
        CReportWnd::SetQuietTimeMs(50);
    }
    void TearDown() override
    {
        CReportWnd::SetQuietTimeMs(2000);
        // Workers stop before the window is unregistered and the host stops, so no message is
        // still being delivered to either.
        kztest::StopWorkers();
        gApp.RemoveRegisteredWindow(CReportWnd::kWindowType, &wnd);
        host.Stop();
        ReportRequestRecord::TearDown();
    }
};

} // namespace

TEST_F(ReportRequestAgainstHost, TheRequestBringsTheUsersReportsIntoTheMarketsFiles)
{
    // Posting before the network window exists would have no channel to carry the request.
    ASSERT_TRUE(kz::PumpUntil([] { return gApp.GetNetworkWindow(1).hWnd != nullptr; }, 10000));
    ASSERT_TRUE(CReportWnd::PostReportRequest(1, QStringLiteral("42"), QStringLiteral("10001"), QStringLiteral("pw")));
    const auto folder = [&] { return QDir(wnd.Engine(1).GetReportFolder()); };
    // All three conditions must hold together: exactly one request reached the host, the download
    // has ended, and the last report copy is on disk.
    const bool done = kz::PumpUntil(
        [&] {
            return reports.RequestsSeen() == 1 && !wnd.DownloadInProgress(1)
                   && QFile::exists(folder().filePath("TRPT00042.A03"));
        },
        15000);
    // On timeout the message shows every piece of state the wait depended on, including the folder
    // listing and how many messages the host received.
    ASSERT_TRUE(done) << "requests seen: " << reports.RequestsSeen() << ", downloading " << wnd.DownloadInProgress(1)
                      << ", in " << folder().path().toStdString() << ": "
                      << folder().entryList(QDir::Files).join(' ').toStdString() << ", host sent "
                      << host.Received(1).size();
    int requests = 0;
    // Of all messages the host received from market 1, exactly one is a report request, and it is
    // 210 bytes with valid length, checksum and sequence.
    for (const auto& r : host.Received(1))
        if (r.code == ReportService::kReportRequest) {
            ++requests;
            EXPECT_TRUE(r.lengthOk && r.checksumOk && r.sequenceOk);
            EXPECT_EQ(r.message.size(), 210u);
        }
    EXPECT_EQ(requests, 1);
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_TRUE(wnd.ReportComplete(1, kind)) << kind;
    // Each stored copy is the user's whole report file, named by the day of the reports.
    uint16_t year = 0, date[3] = {}, time[4] = {};
    UtilTime::SplitHostTime(wnd.Engine(1).ReportTime(), &year, date, time);
    // The dated name puts date[2] then date[1] as two digits each; with 13 and 12 it gives
    // "13120042.D", so the open-order copy is "13120042.DOO".
    const QString day = QString::asprintf("%02d%02d0042.D", date[2], date[1]);
    const struct {
        const char* key;
        const char* letters;
        const char* end;
    } copies[] = {{"TRPT00042.A01", "OO", "END OF OPEN ORDER  REPORT"},
                  {"TRPT00042.A02", "OL", "END OF ORDER LOG REPORT"},
                  {"TRPT00042.A03", "TD", "END OF TRADES DONE TODAY REPORT"}};
    // Each TRPT copy must hold its report's closing text and equal its dated copy byte for byte.
    for (const auto& c : copies) {
        SCOPED_TRACE(c.key);
        const QByteArray copy = Read(folder().filePath(c.key));
        EXPECT_TRUE(copy.contains(c.end));
        EXPECT_EQ(copy, Read(folder().filePath(day + c.letters)));
    }
    EXPECT_TRUE(folder().path().endsWith(QStringLiteral("ZoraReports"))) << folder().path().toStdString();
}
