// The local-database update of a logon, committed in groups: the GUI thread that carries it out
// keeps serving its timers while the update runs, and a terminal killed in the middle of a group
// opens a sound database afterwards that the next logon's update brings up to date, each record
// once.
#include "LogonConversationFixture.h"

#include "LogonMessages.h"
#include "LogonService.h"
#include "TestHost.h"
#include "TestUsers.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "core/WindowTypes.h"
#include "localdb/LdbSchemas.h"
#include "localdb/LdbWriteGroup.h"
#include "logon/LogonLdbUpdate.h"
#include "platform/KzWindowMessages.h"
#include "support/HostLink.h"
#include "session/CUtility.h"

#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <set>

namespace kzt_logon_update_group_test {

namespace logonupdategroup {

using namespace logonconv;
using testhost::LogonService;
using testhost::TestHost;
namespace hostlogon = testhost::logon;

constexpr int kWait = 60000;

// The logon window as far as the update goes: each reply to the market's conversation, and the
// end of what has arrived told to it when no further reply waits, as the logon window does.
class UpdateWindow : public KzWindow
{
public:
    explicit UpdateWindow(CLogonHelper* helper) : m_helper(helper) { CreateEndpoint(QStringLiteral("logon window")); }
    ~UpdateWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DATA_BLOCK)
            return KzWindow::WindowProc(message, wParam, lParam);
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* p, std::size_t n) {
            Bytes copy(p, p + n);
            const int16_t code = hostmsg::GetTransactionCode(copy.data());
            if (code == hostlogon::kUpdateStart)
                updating = true;
            m_helper->ProcessReply(copy.data(), copy.size());
            if (code == hostlogon::kUpdateEnd) {
                updating = false;
                ended = true;
            }
        });
        kz::Msg next{};
        if (!kz::PeekPostedMessage(GetSafeHwnd(), WM_DATA_BLOCK, WM_DATA_BLOCK, &next))
            m_helper->EndOfDelivery();
        return 1;
    }

    bool updating = false;
    bool ended = false;

private:
    CLogonHelper* m_helper;
};

class LogonUpdateGroup : public ConvTest
{
protected:
    static constexpr int kSecurities = 3000;
    TestHost host{2};
    testhost::TestUsers users;
    std::unique_ptr<LogonService> service;
    std::unique_ptr<CLogonHelper> cm = CreateLogonHelper(0);
    std::unique_ptr<UpdateWindow> window;

    void SetUp() override
    {
        ConvTest::SetUp();
        ASSERT_TRUE(host.Start());
        service = std::make_unique<LogonService>(host, users);
        service->ChangeMarket(0, [](LogonService::MarketSetup& s) {
            s.securities = LogonService::MakeSecurities(0, kSecurities, 700000000);
            s.participants = LogonService::MakeParticipants(40, 700000000);
            s.envelopeEvery = 7;
        });
        gApp.BuildRoutingTables();
        kztest::RouteInteractiveToHost(host, 0);
        gApp.SetNetworkWindow(0, nullptr);
        kztest::UseNetworkWindows();
        ASSERT_NE(kztest::StartInteractiveWorker(), nullptr);
        window = std::make_unique<UpdateWindow>(cm.get());
        ASSERT_GE(gApp.RegisterWindow(WindowType::Logon, window.get()), 0);
    }

    void TearDown() override
    {
        gApp.RemoveRegisteredWindow(WindowType::Logon, window.get());
        kztest::StopWorkers();
        host.Stop();
        service.reset();
        window.reset();
        cm.reset();
        ConvTest::TearDown();
    }
};

TEST_F(LogonUpdateGroup, GuiThreadServesItsTimersWhileTheUpdateRuns)
{
    int ticks = 0, ticksWhileUpdating = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (window->updating)
            ++ticksWhileUpdating;
    });
    timer.start();

    hostlogon::LdbUpdateRequest request; // every record
    const Bytes message = hostlogon::BuildLdbUpdateRequest(request);
    ASSERT_EQ(gApp.m_Utility.PostBlockToWindow(gApp.GetNetworkWindow(0).hWnd, WM_HOST_REQUEST, 0, message.data(),
                                               i16(message.size())),
              1);
    ASSERT_TRUE(kz::PumpUntil([&] { return window->ended; }, kWait)) << "the update stream did not end";
    timer.stop();

    // One tick in the middle of the stream shows that the GUI thread went back to its event loop
    // between groups; how many is a matter of the machine's speed, not of the code.
    EXPECT_GE(ticksWhileUpdating, 1) << "the GUI thread's timer stood still during the update (" << ticks
                                     << " ticks in all)";
    // Every record arrived and is stored.
    for (int32_t token : {1, kSecurities / 2, kSecurities}) {
        ldb_security_info out{};
        EXPECT_EQ(db.GetSecurityInfo(token, &out), 0) << token;
    }
    EXPECT_EQ(db.GetSecUpdateTime(0), 700000000u);
}

// ---- A terminal killed in the middle of a group ------------------------------------------------

class LogonUpdateCrash : public ::testing::Test
{
protected:
    static constexpr int kSecurities = 1000;
    static constexpr int kGroup = 100;
    static constexpr int kKilledAfter = 750; // in the eighth group
    static constexpr uint32_t kFirstTime = 800000000;

    QTemporaryDir dir;
    std::string folder;
    std::vector<hostlogon::HostSecurity> securities;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/db";
        securities = LogonService::MakeSecurities(0, kSecurities, 0);
        // The host sends its records in the order of their update times.
        for (int i = 0; i < kSecurities; ++i)
            securities[size_t(i)].lastUpdateTime = kFirstTime + uint32_t(i);
    }

    static int16_t Open(CRDMDB& db, const std::string& folder)
    {
        db.InitTFS(folder.c_str());
        const int16_t c = db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0",
                                          folder.c_str(), -1);
        const int16_t i = db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "User1001", "s", "x", folder.c_str(), 0);
        return c != 0 ? c : i;
    }

    // The update as the conversation carries it out: every record the host sends after `since`,
    // in groups.
    int Update(CRDMDB& db, uint32_t since, int killAfter = -1)
    {
        LdbWriteGroup group(db, {-1, 0}, kGroup, std::chrono::hours(1));
        int sent = 0;
        for (const auto& s : securities) {
            if (s.lastUpdateTime <= since)
                continue;
            if (sent == killAfter)
                raise(SIGKILL);
            const Bytes m = hostlogon::BuildSecurity(0, s);
            if (kz::logon::ApplySecurityUpdate(db, m.data(), m.size(), 0) != 0)
                return -1;
            group.MessageDone();
            ++sent;
        }
        return sent;
    }

    // Rows of the security file and their distinct tokens.
    std::pair<size_t, size_t> Rows()
    {
        kz::recordstore::Task t;
        EXPECT_EQ(t.Open(folder + "/ComKovaZoraDB/ComKovaZoraDB.db", &ldb::CommonSchema()), 0);
        size_t rows = 0;
        std::set<int32_t> tokens;
        for (int st = t.RecFirst(ldb::LDB_SECURITY); st == 0; st = t.RecNext()) {
            ldb_security_info r{};
            if (t.RecRead(&r) == 0) {
                ++rows;
                tokens.insert(r.token);
            }
        }
        return {rows, tokens.size()};
    }
};

TEST_F(LogonUpdateCrash, KilledInAGroupTheNextLogonBringsTheDatabaseUpToDateWithoutDuplicates)
{
    {
        // The databases exist before the logon that is cut off.
        CRDMDB db;
        ASSERT_EQ(Open(db, folder), 0);
        db.CloseThreadDatabases();
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CRDMDB db;
        if (Open(db, folder) != 0)
            _exit(2);
        Update(db, 0, kKilledAfter);
        _exit(3); // not reached: killed inside the update
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first logon ended with " << WEXITSTATUS(status);

    CRDMDB db;
    ASSERT_EQ(Open(db, folder), 0);
    for (const char* name : {"ComKovaZoraDB", "User1001"}) {
        kz::recordstore::Task t;
        ASSERT_EQ(t.Open(folder + "/" + name + "/" + name + ".db",
                         std::string(name) == "User1001" ? &ldb::IndividualSchema() : &ldb::CommonSchema()),
                  0);
        EXPECT_EQ(t.IntegrityCheck(), "ok") << name;
    }
    // Only whole groups survived: the stored update time says where the next logon resumes.
    const uint32_t stored = db.GetSecUpdateTime(0);
    const int committed = (kKilledAfter / kGroup) * kGroup;
    EXPECT_EQ(stored, kFirstTime + uint32_t(committed) - 1);
    EXPECT_EQ(Rows(), std::make_pair(size_t(committed), size_t(committed)));

    // The next logon asks for what came after the stored time.
    EXPECT_EQ(Update(db, stored), kSecurities - committed);
    EXPECT_EQ(db.GetSecUpdateTime(0), kFirstTime + uint32_t(kSecurities) - 1);
    db.CloseThreadDatabases();
    EXPECT_EQ(Rows(), std::make_pair(size_t(kSecurities), size_t(kSecurities)));
}

} // namespace logonupdategroup

} // namespace kzt_logon_update_group_test
