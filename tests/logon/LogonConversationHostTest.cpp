// A whole logon of each market against the test host: the real interactive window carries the
// requests and routes every reply to a window of the logon window's kind, which hands it to the
// market's conversation, as the logon window does.
#include "LogonConversationFixture.h"

#include "hostcomm/ThreadWindowMakers.h"
#include "TestHost.h"
#include "core/WindowTypes.h"
#include "shell/CKOVAMain.h"
#include "session/CKPlusThread.h"
#include "session/CThreadWnd.h"
#include "platform/KzWindowMessages.h"
#include "support/HostLink.h"

namespace kzt_logon_conversation_host_test {

namespace {

using namespace logonconv;
using testhost::ReceivedRequest;
using testhost::TestHost;

// The limit handed to every kz::PumpUntil wait in this file; a wait that reaches it fails the
// assertion around it.
constexpr int kWait = 15000;

// A 7306 participant update of 81 bytes: the id at 38 (12 bytes), the name at 50 (25), status 'A'
// at 75, the time big-endian at 76 and 'N' at 80, the byte the update test sets to 'Y' to remove a
// participant.
Bytes Participant(const char* id, uint32_t time)
{
    Bytes m = HostMessage(7306, 81);
    PutText(&m[38], 12, id);
    PutText(&m[50], 25, "HOST PARTICIPANT");
    m[75] = 'A';
    hostmsg::PutU32BE(&m[76], time);
    m[80] = 'N';
    return m;
}

// A security record in the market's own layout: 18720 of 256 bytes for market 0, 7305 of 246 for
// market 1. The four type blocks start at 90 or 88, four bytes apart, each with flag 0x80 and
// status 1; the update time 6000 and the remove byte 'N' sit where kCMLayout and kZORALayout put
// them.
Bytes SecurityRecord(int market, int32_t token)
{
    const int length = market == 0 ? 256 : 246;
    Bytes m = HostMessage(market == 0 ? 18720 : 7305, length);
    hostmsg::PutU32BE(&m[38], static_cast<uint32_t>(token));
    PutText(&m[42], 10, "HOSTSEC");
    PutText(&m[52], 2, "EQ");
    const int types = market == 0 ? 90 : 88;
    for (int k = 0; k < 4; ++k) {
        m[static_cast<std::size_t>(types + 4 * k)] = 0x80;
        hostmsg::PutU16BE(&m[static_cast<std::size_t>(types + 4 * k + 2)], 1);
    }
    hostmsg::PutU32BE(&m[static_cast<std::size_t>(market == 0 ? 202 : 192)], 6000);
    m[static_cast<std::size_t>(market == 0 ? 206 : 196)] = 'N';
    return m;
}

class ConvHost : public ConvTest, public ::testing::WithParamInterface<int>
{
protected:
    TestHost host{2};
    std::unique_ptr<CLogonHelper> cm = CreateLogonHelper(0);
    std::unique_ptr<CLogonHelper> zora = CreateLogonHelper(1);

    void SetUp() override
    {
        // The fixture's recording interactive windows in slots 0 and 1 are dropped after routing
        // is built, so UseNetworkWindows can put the real interactive windows there; the broadcast
        // recorders in slots 2 and 3 stay. The worker must run and the tested market's window must
        // exist before any request is sent.
        ConvTest::SetUp();
        ASSERT_TRUE(host.Start());
        gApp.BuildRoutingTables();
        for (int m = 0; m < 2; ++m)
            kztest::RouteInteractiveToHost(host, m);
        gApp.SetNetworkWindow(0, nullptr);
        gApp.SetNetworkWindow(1, nullptr);
        kztest::UseNetworkWindows();
        ASSERT_NE(kztest::StartInteractiveWorker(), nullptr);
        ASSERT_TRUE(kz::IsWindow(gApp.GetNetworkWindow(GetParam()).hWnd));
    }

    void TearDown() override
    {
        // The reverse of SetUp's order: the workers, then the host, then the fixture.
        kztest::StopWorkers();
        host.Stop();
        ConvTest::TearDown();
    }
};

// Each test runs once for market 0 and once for market 1.
INSTANTIATE_TEST_SUITE_P(BothMarkets, ConvHost, ::testing::Values(0, 1));

TEST_P(ConvHost, WholeLogonFillsTheSessionAndTheLocalDatabase)
{
    const int market = GetParam();
    CLogonHelper* helpers[2] = {cm.get(), zora.get()};
    LogonStandIn logon(cm.get(), zora.get());
    ASSERT_GE(gApp.RegisterWindow(WindowType::Logon, &logon), 0);
    // Securities already in the common database; 100 and 150100 are the targets of the status list
    // for market 0 and market 1.
    for (int32_t token : {100, 27100, 750500})
        AddSecurity(token, ("S" + std::to_string(token)).c_str());
    AddSecurity(150100, "ZORA1", {1, 1, 1, 1}, 600);

    SignOnFields f;
    f.userId = 4711;
    host.SetHandler(2300, [&](const ReceivedRequest&) {
        Bytes reply = SignOnReply(f);
        // Market 1 receives the sign-on reply enciphered, market 0 in clear.
        return std::vector<Bytes>{market == 1 ? EncipherSignOnReply(reply) : reply};
    });
    host.SetHandler(1600, [](const ReceivedRequest&) {
        return std::vector<Bytes>{SystemInfoReply(' ', {0, 0, 0, 0})};
    });
    // The 7300 answer runs from 7307 to 7308. Between them come an envelope holding WRAP1, a bare
    // BARE1, the security 160500 and a one-entry status list. The wrapped message is built like
    // the update test's Envelope: its length counts two more bytes, and its header is in wire
    // order.
    host.SetHandler(7300, [&](const ReceivedRequest&) {
        Bytes wrapped = Participant("WRAP1", 800);
        hostmsg::SetMessageLength(wrapped.data(), static_cast<int16_t>(wrapped.size() + 2));
        hostmsg::SwapHeaderBytes(wrapped.data());
        Bytes envelope = HostMessage(7304, static_cast<int>(40 + wrapped.size()));
        std::copy(wrapped.begin(), wrapped.end(), envelope.begin() + 40);
        // 52 bytes is the 40 up to the first entry plus one 12-byte entry: the count 1, the token,
        // and status 2 for the first three types.
        Bytes status = HostMessage(market == 0 ? 18130 : 7320, 52);
        hostmsg::PutU16BE(&status[38], 1);
        hostmsg::PutU32BE(&status[40], market == 0 ? 100 : 150100);
        hostmsg::PutU16BE(&status[44], 2);
        hostmsg::PutU16BE(&status[46], 2);
        hostmsg::PutU16BE(&status[48], 2);
        return std::vector<Bytes>{HostMessage(7307, 38), envelope, Participant("BARE1", 801),
                                  SecurityRecord(market, 160500), status, HostMessage(7308, 38)};
    });
    host.SetHandler(7323, [](const ReceivedRequest&) {
        // One limit entry for user 4711 (count 1 at 50): symbol HOSTSEC with a buy set limit of
        // 300, then 7325 ends the list.
        Bytes limits = HostMessage(7324, 62 + 28);
        hostmsg::PutU32BE(&limits[38], 4711);
        hostmsg::PutU16BE(&limits[50], 1);
        PutText(&limits[62], 10, "HOSTSEC");
        hostmsg::PutU32BE(&limits[72], 300);
        return std::vector<Bytes>{limits, HostMessage(7325, 38)};
    });
    host.SetHandler(1110, [](const ReceivedRequest&) { return std::vector<Bytes>{HostMessage(1111, 40)}; });

    CLogonHelper& helper = *helpers[market];
    // Only the sign-on is sent here; the host's replies drive every later request until the frame
    // gets WM_LOGON_COMPLETE.
    ASSERT_EQ(helper.SendSignOn("4711", "AB123", "secret", ""), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return !frame.Only(WM_LOGON_COMPLETE).empty(); }, kWait))
        << "codes handled: " << logon.codes.size();

    std::vector<int16_t> sent;
    for (const ReceivedRequest& r : host.Received(market)) {
        sent.push_back(r.code);
        EXPECT_TRUE(r.lengthOk && r.checksumOk && r.sequenceOk) << r.code;
    }
    EXPECT_EQ(sent, (std::vector<int16_t>{2300, 1600, 7300, 7323, 1110}));
    // The sign-on request is 210 bytes for market 0 and 214 for market 1.
    EXPECT_EQ(host.Received(market)[0].message.size(), market == 0 ? 210u : 214u);
    // Empty means no reply left a status on its helper.
    EXPECT_TRUE(logon.statusTexts.empty()) << logon.statusTexts.front();

    const CMarketSession& s = gApp.m_MarketSession[market];
    EXPECT_EQ(s.m_lUserId, 4711u);
    EXPECT_STREQ(s.m_szBrokerId, "AB123");
    // The 1601's blank stream byte leaves the session with one stream.
    EXPECT_EQ(s.m_nStreams, 1);
    EXPECT_EQ(frame.Only(WM_LOGON_COMPLETE)[0].wParam, static_cast<WPARAM>(market));
    // The database is read only after WM_LOGON_FINISHED has also reached the frame.
    ASSERT_TRUE(kz::PumpUntil([&] { return !frame.Only(WM_LOGON_FINISHED).empty(); }, kWait));

    // A participant's key is the market as a 4-byte int, then the id, zero-filled to 20 bytes.
    unsigned char key[20] = {};
    const int32_t m = market;
    std::memcpy(key, &m, 4);
    ldb_participant_info p{};
    std::memcpy(key + 4, "WRAP1", 5);
    EXPECT_EQ(db.GetParticpantInfo(key, &p), 0);
    std::memcpy(key + 4, "BARE1", 5);
    EXPECT_EQ(db.GetParticpantInfo(key, &p), 0);
    ASSERT_TRUE(Security(160500));
    EXPECT_STREQ(Security(160500)->symbol, "HOSTSEC");
    // The status list set market type 0 of the market's listed security to 2.
    EXPECT_EQ(Security(market == 0 ? 100 : 150100)->market[0].status, 2);
    SUOQL_RECORD limit{};
    ASSERT_EQ(db.ReadSUOQLFirstRecord(&limit, static_cast<int16_t>(market)), 0);
    EXPECT_EQ(limit.buy_set_limit, 300);

    gApp.RemoveRegisteredWindow(WindowType::Logon, &logon);
}

} // namespace

} // namespace kzt_logon_conversation_host_test
