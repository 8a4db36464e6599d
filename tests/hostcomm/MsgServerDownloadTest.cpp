// The message-area download end to end: the message server asks the test host over the
// interactive TCP channel, the host's replies are routed to the message-server thread handler,
// the market's store writes every message once into a real individual database, and a download
// started again after a restart asks from the last stored message and stores no duplicate.
#include "session/CAppSession.h"
#include "hostcomm/CInteractive.h"
#include "hostmsg/CMessage.h"
#include "hostmsg/CMessageServer.h"
#include "hostmsg/CMsgServerTH.h"
#include "localdb/CRDMDB.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "localdb/LdbHooks.h"
#include "MessageAreaDownload.h"
#include "MsgServerFixture.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "TestHost.h"
#include "platform/recordstore/Task.h"
#include "core/WindowTypes.h"
#include "settings/AppSettingsFields.h"
#include "settings/UtilLog.h"
#include "settings/KzSettings.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "shell/CUtilSession.h"
#include "platform/KzWindowMessages.h"
#include "ordertrade/OrderTradeHooks.h"
#include "support/HostLink.h"
#include "support/TempDatabases.h"

#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <set>

namespace kzt_msg_server_download_test {

namespace {

using testhost::MessageAreaDownload;
using testhost::TestHost;

// The longest each PumpUntil in the test waits for a download to end before the assertion fails.
constexpr int kWait = 15000;
// The session's message-area start: the first run's request must ask from here, and the host's
// messages are numbered from kAreaStart + 1 upward.
constexpr u64 kAreaStart = 5000;

// A host text (5295) of the message area: kept, shown, and it moves the last internal sequence.
MessageAreaDownload::Stored HostText(u64 sequence, const std::string& text)
{
    // The message length is a 48-byte head plus the text, so "fourth" (6 characters) gives 54.
    auto s = MessageAreaDownload::MakeStored(5295, int(48 + text.size()), sequence);
    // The three letters at byte 42 are copied as they stand; the text's length follows at 46 as a
    // big-endian 16-bit number, and the text itself starts at 48.
    std::memcpy(s.message.data() + 42, "OTH", 3);
    hostmsg::PutU16BE(s.message.data() + 46, uint16_t(text.size()));
    std::memcpy(s.message.data() + 48, text.data(), text.size());
    return s;
}

// Runs once per market index, 0 and 1, so both markets' download paths go through the same steps.
class MsgServerDownload : public ::testing::TestWithParam<int> {
protected:
    QTemporaryDir dir;
    TestHost host{2};
    std::unique_ptr<MessageAreaDownload> area;
    CRDMDB db;
    kztest::TempDatabases dbs{db};
    FakeMessageWindow windows[2];
    // The database that was active before SetUp, put back in TearDown.
    CKovaPlusDB* oldDb = nullptr;
    long long blocksBefore = 0;
    int market = 0;

    void SetUp() override
    {
        market = GetParam();
        ASSERT_TRUE(dir.isValid());
        RegisterDataBlockMessages();
        kz::Settings::setStorageFolder(dir.path());
        UtilLog::SetAppLogFile(dir.filePath("appln.log"));
        gApp.ResetForTest();
        // The host must be listening before the message area and the interactive routes are
        // attached to it.
        ASSERT_TRUE(host.Start());
        area = std::make_unique<MessageAreaDownload>(host);
        // Routing tables are built before both markets' interactive channels are pointed at the
        // host.
        gApp.BuildRoutingTables();
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            kztest::RouteInteractiveToHost(host, m, 20, 5);
        }
        // The databases, opened for this thread, which stands in for worker 3.
        ASSERT_TRUE(dbs.Open(dir.path().toStdString(), std::chrono::milliseconds(500)));
        oldDb = GetKovaPlusDB();
        // This thread takes worker slot 3 and its user databases are marked open under the
        // registry lock, so stores made here land in the real individual database.
        SetKovaPlusDB(&db);
        gApp.m_pDB = &db;
        gApp.SetThreadSlot(3, QThread::currentThread(), kz::GetCurrentThreadId());
        {
            auto lk = gApp.LockRegistry();
            gApp.m_ThreadUserDBOpen[3][0] = gApp.m_ThreadUserDBOpen[3][1] = 1;
        }
        // A logged-on session of the market.
        CMarketSession& session = gApp.m_MarketSession[market];
        session.m_lUserId = 101 + market;
        session.m_bLoggedOn = 1;
        session.m_bDownloadDone = 0;
        // With nothing stored yet, the first request asks from this start.
        session.m_llMsgAreaStart = kAreaStart;
        session.m_nStreams = 1;
        gApp.m_nMessageStreams[market] = 1;
        gApp.m_bMultiStream[market] = 0;
        gApp.m_nCurrentMarket = market;
        // Both message windows are registered so the test can check that each shows the download
        // banner.
        gApp.RegisterWindow(WindowType::MessageWindow, &windows[0]);
        gApp.RegisterWindow(WindowType::MessageWindow, &windows[1]);
        InstallMessageWindowHooks();
        kztest::UseNetworkWindows();
        InstallOrderTradeHooks();
        blocksBefore = kz::LiveBlockCount();
    }

    void TearDown() override
    {
        // Workers stop before the host so none is left writing to a closed connection; pending
        // messages are pumped before hooks and databases go.
        kztest::StopWorkers();
        host.Stop();
        area.reset();
        kz::PumpMessages();
        CMessage::SetMessageWindowHooks({});
        dbs.Close();
        SetKovaPlusDB(oldDb);
        gApp.ResetForTest();
        gApp.m_pDB = oldDb;
        UtilLog::SetAppLogFile(QString());
        kz::Settings::setStorageFolder(QString());
    }

    // One run of the terminal's message side: server and handler registered, the worker's
    // interactive windows started once.
    struct Run {
        std::unique_ptr<CMessageServer> server;
        std::unique_ptr<CMsgServerTH> handler;
    };
    // Server and handler get endpoints and are registered under their window types; the
    // interactive worker starts only if slot 2 has no thread yet, so a second run reuses the
    // worker started by the first.
    Run Start()
    {
        Run r;
        r.server = std::make_unique<CMessageServer>();
        r.server->CreateEndpoint(QStringLiteral("message server"));
        gApp.RegisterWindow(WindowType::MessageServer, r.server.get());
        r.handler = std::make_unique<CMsgServerTH>();
        r.handler->CreateEndpoint(QStringLiteral("message server handler"));
        gApp.RegisterWindow(WindowType::MsgServerTH, r.handler.get());
        if (!gApp.GetThread(2)) {
            EXPECT_NE(kztest::StartInteractiveWorker(), nullptr);
        }
        return r;
    }
    // Pending messages are pumped first, and both windows are unregistered before they are
    // destroyed, so the application never routes to a window that no longer exists.
    void Stop(Run& r)
    {
        kz::PumpMessages();
        gApp.RemoveRegisteredWindow(WindowType::MsgServerTH, r.handler.get());
        gApp.RemoveRegisteredWindow(WindowType::MessageServer, r.server.get());
        r.handler->DestroyWindow();
        r.server->DestroyWindow();
        r.handler.reset();
        r.server.reset();
    }

    bool DownloadEnded()
    {
        // The download counts as ended only when the market's done flag is set and the global
        // in-progress flag is cleared.
        return gApp.m_MarketSession[market].m_bDownloadDone.load() != 0 && gApp.m_bMsgDownloadInProgress.load() == 0;
    }

    // The sequences of the stored message lines, in store order.
    std::vector<u64> StoredSequences()
    {
        std::vector<MessageData> out;
        db.ReadLDBMessages(0, 1000, out, nullptr, 0, 0, 3, static_cast<int16_t>(market));
        std::vector<u64> seqs;
        for (const MessageData& d : out)
            if (!(d.seqLow == 0xFFFFFFFFu && d.seqHigh == 0xFFFFFFFFu))
                seqs.push_back((u64(d.seqHigh) << 32) | d.seqLow);
        return seqs;
    }
};

TEST_P(MsgServerDownload, StoresEveryMessageOnceAndResumesAfterARestart)
{
    area->SetMessages(market, {HostText(kAreaStart + 1, "first of the day"),
                               HostText(kAreaStart + 2, "second of the day"),
                               HostText(kAreaStart + 3, "third of the day")});
    Run run = Start();
    // WM_OPEN_TASK is handled synchronously and must return 1 before the banner is checked.
    ASSERT_EQ(run.server->SendMessage(WM_OPEN_TASK, 0, 0), 1);
    // While the download runs both message windows say so.
    const QString banner = QString::fromLatin1(market == 0 ? "CM" : "ZORA") + " - Message Area Download In Progress";
    for (FakeMessageWindow& w : windows) {
        ASSERT_GE(w.GetRowCount(), 1);
        EXPECT_EQ(w.GetRowText(0), banner);
    }
    EXPECT_EQ(gApp.m_bMsgDownloadInProgress.load(), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return DownloadEnded(); }, kWait));

    // Exactly one request was made, and it asked from the area start because the store was empty.
    ASSERT_EQ(area->RequestCount(), 1u);
    EXPECT_EQ(area->Requests()[0].market, market);
    EXPECT_EQ(area->Requests()[0].start, kAreaStart) << "an empty store asks from the start of the area";
    EXPECT_EQ(StoredSequences(), (std::vector<u64>{kAreaStart + 1, kAreaStart + 2, kAreaStart + 3}));
    Stop(run);

    // The terminal restarts; the host has two more messages meanwhile.
    area->AddMessage(market, HostText(kAreaStart + 4, "fourth"));
    area->AddMessage(market, HostText(kAreaStart + 5, "fifth"));
    // The done flag and stream count are reset so the second run starts a fresh download, as after
    // a restart.
    gApp.m_MarketSession[market].m_bDownloadDone = 0;
    gApp.m_nMessageStreams[market] = 1;
    Run again = Start();
    ASSERT_EQ(again.server->SendMessage(WM_OPEN_TASK, 0, 0), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return DownloadEnded(); }, kWait));
    ASSERT_EQ(area->RequestCount(), 2u);
    // The second request starts at 5003, the last stored message, so 5003 comes back again; five
    // distinct stored sequences show that it was not stored twice.
    EXPECT_EQ(area->Requests()[1].start, kAreaStart + 3) << "resumed from the last stored message";
    const std::vector<u64> stored = StoredSequences();
    EXPECT_EQ(stored.size(), 5u);
    EXPECT_EQ(std::set<u64>(stored.begin(), stored.end()).size(), stored.size()) << "no duplicate";
    // The store is not older than the message area, so the server does not empty it.
    EXPECT_FALSE(again.server->IsMsgInfoReset()) << "an up-to-date store is not emptied";
    Stop(again);
}

// Names each instance by its market, CM for 0 and ZORA for 1.
INSTANTIATE_TEST_SUITE_P(BothMarkets, MsgServerDownload, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? std::string("CM") : std::string("ZORA"); });

} // namespace

} // namespace kzt_msg_server_download_test
