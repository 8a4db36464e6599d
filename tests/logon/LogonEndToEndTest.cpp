// Both markets' logon conversations end to end against the test host's logon service: the real
// interactive window carries every request and routes every reply to a window of the logon
// window's kind, which hands it to the market's conversation as the logon window does. The
// session record and the local database end up holding what the host sent.
#include "session/SessionDatabase.h"
#include "LogonConversationFixture.h"

#include "LogonMessages.h"
#include "LogonService.h"
#include "hostcomm/ThreadWindowMakers.h"
#include "TestHost.h"
#include "TestUsers.h"
#include "core/WindowTypes.h"
#include "shell/CKOVAMain.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "platform/KzWindowMessages.h"
#include "support/HostLink.h"

#include <memory>
#include <string>
#include <vector>

namespace kzt_logon_end_to_end_test {

namespace {

using namespace logonconv;
using testhost::LogonService;
using testhost::ReceivedRequest;
using testhost::TestHost;
using testhost::TestUser;
namespace hostlogon = testhost::logon;

// Bound handed to every pump and host-log wait below; a reply that never comes fails the test at
// its assertion instead of hanging it.
constexpr int kWait = 20000;
// Securities the host sets up per market; the first test expects the host to report sending
// exactly this many, and finds each one stored.
constexpr int kSecurities = 120;
constexpr int kParticipants = 25;

// Runs every test once per market index, 0 or 1. Both conversations and both markets are always
// set up, but only the parameter's market is driven.
class LogonEndToEnd : public ConvTest, public ::testing::WithParamInterface<int>
{
protected:
    TestHost host{2};
    testhost::TestUsers users;
    std::unique_ptr<LogonService> service;
    // cm serves market 0 and zora market 1; Helper() picks between them by the parameter.
    std::unique_ptr<CLogonHelper> cm = CreateLogonHelper(0);
    std::unique_ptr<CLogonHelper> zora = CreateLogonHelper(1);
    // Registered as the Logon window in SetUp, so replies reach it. The tests read its codes count
    // and last status to see what a reply did.
    std::unique_ptr<LogonStandIn> logon;
    int market = 0;
    // First user id of the market: 1000 for market 0, 2000 for market 1, so market 1's plain user
    // is 2001.
    int32_t base = 0;

    void SetUp() override
    {
        InstallRestoreHooks();
        ConvTest::SetUp();
        market = GetParam();
        base = market == 0 ? 1000 : 2000;
        // The host must be running before the logon service is attached to it.
        ASSERT_TRUE(host.Start());
        service = std::make_unique<LogonService>(host, users);
        // Four users per market above its base: +1 plain, +2 must change its password (each market
        // with its own default), +3 of user type 1 (the manager of the dealer test), +4 the
        // dealer.
        for (int m = 0; m < 2; ++m) {
            AddUser(m, (m == 0 ? 1000 : 2000) + 1, "Demo@123", 0, false);
            AddUser(m, (m == 0 ? 1000 : 2000) + 2, m == 0 ? "QWPRZD" : "Bimo@TR4", 0, true);
            AddUser(m, (m == 0 ? 1000 : 2000) + 3, "Mgr@1234", 1, false);
            AddUser(m, (m == 0 ? 1000 : 2000) + 4, "Deal@123", 0, false);
            service->ChangeMarket(m, [m](LogonService::MarketSetup& s) {
                s.securities = LogonService::MakeSecurities(m, kSecurities, 700000000);
                // This one security's status list differs; the first test checks its stored market
                // entries 0 and 2 hold 3.
                s.securities[5].status = {3, 3, 3, 1};
                s.participants = LogonService::MakeParticipants(kParticipants, 700000000);
                // Makes the host wrap its stream in envelopes, so the first test can require
                // envelopesSent above zero.
                s.envelopeEvery = 5;
                // Arrives in the session as m_nMarketStatus, checked for 2 in all four entries.
                s.systemInfo.marketStatus = {2, 2, 2, 2};
                // One limit row per market whose buy limit, 100, the first test reads back from
                // the local database.
                s.suoql = {{m == 0 ? "DEMO00002" : "ZDEMO00002", {100, 200, 300, 400}, 'N'}};
            });
        }
        gApp.BuildRoutingTables();
        for (int m = 0; m < 2; ++m)
            kztest::RouteInteractiveToHost(host, m);
        gApp.SetNetworkWindow(0, nullptr);
        gApp.SetNetworkWindow(1, nullptr);
        kztest::UseNetworkWindows();
        // The worker must give the parameter's market a live network window, or nothing can carry
        // the requests.
        ASSERT_NE(kztest::StartInteractiveWorker(), nullptr);
        ASSERT_TRUE(kz::IsWindow(gApp.GetNetworkWindow(market).hWnd));
        logon = std::make_unique<LogonStandIn>(cm.get(), zora.get());
        // A negative index means the registration failed, and replies would then have no Logon
        // window to reach.
        ASSERT_GE(gApp.RegisterWindow(WindowType::Logon, logon.get()), 0);
    }

    void TearDown() override
    {
        gApp.RemoveRegisteredWindow(WindowType::Logon, logon.get());
        kztest::StopWorkers();
        host.Stop();
        service.reset();
        logon.reset();
        ConvTest::TearDown();
    }

    // All users share member DEMO1 and branch 3. The quantity and value limits, 2500 and 99000000,
    // come back as the session's m_dReply5134 fields.
    void AddUser(int m, int32_t id, const char* password, int16_t type, bool mustChange)
    {
        TestUser u;
        u.market = m;
        u.userId = id;
        u.memberId = "DEMO1";
        u.password = password;
        u.name = "TRADER " + std::to_string(id);
        u.userType = type;
        u.branchId = 3;
        u.mustChangePassword = mustChange;
        u.quantityLimit = 2500;
        u.valueLimit = 99000000;
        users.Add(u);
    }

    CLogonHelper& Helper() { return market == 0 ? *cm : *zora; }

    // True once the frame has recorded any WM_LOGON_COMPLETE; a refused logon never posts one.
    bool Completed() { return !frame.Only(WM_LOGON_COMPLETE).empty(); }
};

INSTANTIATE_TEST_SUITE_P(BothMarkets, LogonEndToEnd, ::testing::Values(0, 1));

TEST_P(LogonEndToEnd, LogonFillsTheSessionAndTheLocalDatabaseWithWhatTheHostSent)
{
    const int32_t user = base + 1;
    // Returns 1 when the sign-on went out. The empty last argument means no new password.
    ASSERT_EQ(Helper().SendSignOn(std::to_string(user).c_str(), "DEMO1", "Demo@123", ""), 1);
    // On timeout the message shows how far the conversation got and what the host logged.
    ASSERT_TRUE(kz::PumpUntil([&] { return Completed(); }, kWait))
        << "replies handled: " << logon->codes.size() << ", status " << logon->lastStatusCode << " "
        << logon->lastStatusText << ", host error " << service->Log(market).lastError;
    // The completion message names the market in its wParam.
    EXPECT_EQ(frame.Only(WM_LOGON_COMPLETE)[0].wParam, static_cast<WPARAM>(market));

    // The order limits follow once the logon window has finished the logon.
    ASSERT_EQ(Helper().SendUserDataRequest(), 1);
    // The order-limit request is sent only after completion. The test waits for the host to log
    // its reply, then pumps until the session holds the limit.
    ASSERT_TRUE(service->WaitForLog(market, [](const LogonService::MarketLog& l) { return l.orderLimitReplies == 1; },
                                    kWait));
    const CMarketSession& s = gApp.m_MarketSession[market];
    ASSERT_TRUE(kz::PumpUntil([&] { return s.m_dReply5134.dMaxQuantity == 2500.0; }, kWait));

    std::vector<int16_t> sent;
    // Every request the host got must have passed its length, checksum and sequence checks, and
    // the codes must come in this exact order, ending with the user-data request.
    for (const ReceivedRequest& r : host.Received(market)) {
        sent.push_back(r.code);
        EXPECT_TRUE(r.lengthOk && r.checksumOk && r.sequenceOk) << r.code;
    }
    EXPECT_EQ(sent, (std::vector<int16_t>{2300, 1600, 7300, 7323, 1110, 5133}));
    const LogonService::MarketLog log = service->Log(market);
    EXPECT_EQ(log.lastError, 0) << testhost::LogonErrorText(log.lastError);
    EXPECT_EQ(log.securitiesSent, size_t(kSecurities));
    EXPECT_EQ(log.participantsSent, size_t(kParticipants));
    EXPECT_GT(log.envelopesSent, 0u);
    ASSERT_TRUE(log.lastUpdate2Request);
    // The update request asks for a single stream, matching the session's m_nStreams of 1.
    EXPECT_EQ(log.lastUpdate2Request->length, hostlogon::kLdbUpdate2SingleStream);
    EXPECT_EQ(log.lastUpdate2Request->userId, user);
    EXPECT_TRUE(users.Find(market, user)->signedOn);

    // The session record.
    EXPECT_EQ(s.m_lUserId, static_cast<uint32_t>(user));
    EXPECT_EQ(s.m_lSignOnUserId, static_cast<uint32_t>(user));
    EXPECT_STREQ(s.m_szBrokerId, "DEMO1");
    EXPECT_EQ(s.m_nUserType, 0);
    EXPECT_EQ(s.m_nBranchId, 3);
    EXPECT_EQ(s.m_llMsgAreaStart, 1000u);
    EXPECT_EQ(s.m_chBrokerStatus, 'A');
    EXPECT_EQ(s.m_nStreams, 1);
    EXPECT_EQ(s.m_nAutoLockPeriod, 900);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.m_nMarketStatus[k], 2);
    EXPECT_EQ(s.m_dReply5134.dMaxValue, 99000000.0);

    // The local database: every security and participant of the stream.
    for (const hostlogon::HostSecurity& h : service->Market(market).securities) {
        const auto stored = Security(h.token);
        ASSERT_TRUE(stored) << h.token;
        EXPECT_EQ(std::string(stored->symbol), h.symbol);
        EXPECT_EQ(std::string(stored->isin), h.isin);
        EXPECT_EQ(stored->update_time, h.lastUpdateTime);
    }
    const auto changed = Security(service->Market(market).securities[5].token);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->market[0].status, 3);
    EXPECT_EQ(changed->market[2].status, 3);
    for (const hostlogon::HostParticipant& p : service->Market(market).participants) {
        // Participant key: the market's four bytes first, then the id, zero-padded to 20 bytes.
        unsigned char key[20] = {};
        const int32_t m = market;
        std::memcpy(key, &m, 4);
        std::memcpy(key + 4, p.id.data(), p.id.size());
        ldb_participant_info stored{};
        ASSERT_EQ(db.GetParticpantInfo(key, &stored), 0) << p.id;
    }
    SUOQL_RECORD limit{};
    // Reads the first limit row of this market, whose buy limit was set to 100.
    ASSERT_EQ(db.ReadSUOQLFirstRecord(&limit, static_cast<int16_t>(market)), 0);
    EXPECT_EQ(limit.buy_set_limit, 100);
}

TEST_P(LogonEndToEnd, HostRefusalsReachTheConversationsStatus)
{
    struct Case
    {
        int32_t offset;
        const char* password;
        const char* newPassword;
        int16_t error;
    };
    // Offset 1 is a real user with the wrong password. Offset 9 was never added, so the host knows
    // no such user.
    const Case cases[] = {
        {1, "Wrong@12", "", testhost::logon_error::kWrongPassword},
        {9, "Demo@123", "", testhost::logon_error::kInvalidUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Counted before each sign-on, so each case waits for a reply of its own and not an
        // earlier one.
        const size_t before = logon->codes.size();
        ASSERT_EQ(Helper().SendSignOn(std::to_string(base + c.offset).c_str(), "DEMO1", c.password, c.newPassword), 1);
        ASSERT_TRUE(kz::PumpUntil([&] { return logon->codes.size() > before; }, kWait));
        EXPECT_EQ(logon->lastStatusCode, c.error);
        EXPECT_EQ(logon->lastStatusText, testhost::LogonErrorText(c.error));
        // Reset so the next case's sign-on is sent as a fresh one.
        gApp.m_MarketSession[market].m_bSignOnSent = 0;
    }
    // Neither refusal may finish the logon.
    EXPECT_FALSE(Completed());
}

TEST_P(LogonEndToEnd, NewPasswordCarriedInTheSignOnReplacesTheDefault)
{
    // The +2 user, who must change its password before the host lets it on.
    const int32_t user = base + 2;
    const char* defaultPassword = market == 0 ? "QWPRZD" : "Bimo@TR4";
    // Without a new password the host insists on one.
    ASSERT_EQ(Helper().SendSignOn(std::to_string(user).c_str(), "DEMO1", defaultPassword, ""), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return !logon->codes.empty(); }, kWait));
    EXPECT_EQ(logon->lastStatusCode, testhost::logon_error::kMustChangePassword);
    // Reset so the second sign-on can go out.
    gApp.m_MarketSession[market].m_bSignOnSent = 0;

    // The password left empty: the conversation sends the default initial password with the new one.
    ASSERT_EQ(Helper().SendSignOn(std::to_string(user).c_str(), "DEMO1", "", "Fresh@12"), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return Completed(); }, kWait))
        << "status " << logon->lastStatusCode << " " << logon->lastStatusText;
    // The host's record now holds the new password and no longer demands a change.
    EXPECT_EQ(users.Find(market, user)->password, "Fresh@12");
    EXPECT_FALSE(users.Find(market, user)->mustChangePassword);
}

TEST_P(LogonEndToEnd, ManagerSignsOnForADealerAndTheLogonGoesOn)
{
    ASSERT_EQ(Helper().SendSignOn(std::to_string(base + 3).c_str(), "DEMO1", "Mgr@1234", ""), 1);
    // The manager's sign-on has been handled once the session records manager type 1.
    ASSERT_TRUE(kz::PumpUntil([&] { return gApp.m_MarketSession[market].m_nManagerType == 1; }, kWait));
    // Signs on for the +4 dealer. The session, the acting user and the host's update request must
    // then all carry the dealer's id.
    ASSERT_EQ(Helper().SendSignOnVariant(0, std::to_string(base + 4).c_str()), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return Completed(); }, kWait))
        << "status " << logon->lastStatusCode << " " << logon->lastStatusText << ", host error "
        << service->Log(market).lastError;
    const CMarketSession& s = gApp.m_MarketSession[market];
    EXPECT_EQ(s.m_lSignOnUserId, static_cast<uint32_t>(base + 4));
    EXPECT_EQ(s.m_lActingUserId, static_cast<uint32_t>(base + 4));
    EXPECT_EQ(s.m_bDealerSignOn, 1u);
    ASSERT_TRUE(service->Log(market).lastUpdate2Request);
    EXPECT_EQ(service->Log(market).lastUpdate2Request->userId, base + 4);
}

TEST_P(LogonEndToEnd, UnchangedMarketStatusEndsTheLogonAndClosingTheLinkSignsTheUserOff)
{
    service->ChangeMarket(market, [](LogonService::MarketSetup& s) {
        // The host answers the market-status request as unchanged, which ends the logon with a
        // log-off and a message box instead of completion.
        s.statusReply = LogonService::MarketStatusReply::Unchanged;
    });
    ASSERT_EQ(Helper().SendSignOn(std::to_string(base + 1).c_str(), "DEMO1", "Demo@123", ""), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return !frame.Only(WM_LOGOFF).empty(); }, kWait));
    EXPECT_EQ(frame.Only(WM_LOGOFF)[0].wParam, static_cast<WPARAM>(market));
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_EQ(boxes.texts().back(), "Market Status is changing. Cannot logon for sometime.");

    // What the log-off does to the interactive window: the link closes and the host signs the
    // user off.
    kz::SendMessage(gApp.GetNetworkWindow(market).hWnd, WM_LOGOFF, 0, 0);
    // The host counts one sign-off, and its record shows the user signed off.
    ASSERT_TRUE(service->WaitForLog(market, [](const LogonService::MarketLog& l) { return l.signOffs == 1; }, kWait));
    EXPECT_FALSE(users.Find(market, base + 1)->signedOn);
}

} // namespace

} // namespace kzt_logon_end_to_end_test
