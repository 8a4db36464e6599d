// A whole logon of each market against the test host: the real interactive window carries the
// requests and routes every reply to a window of the logon window's kind, which hands it to the
// market's conversation, as the logon window does.
#include "test_logonconv_fixture.h"

#include "NetworkWindows.h"
#include "TestHost.h"
#include "core/WindowTypes.h"
#include "shell/CKOVAMain.h"
#include "shell/CKPlusThread.h"
#include "shell/CThreadWnd.h"
#include "platform/KzWindowMessages.h"

namespace {

using namespace logonconv;
using testhost::ReceivedRequest;
using testhost::TestHost;

// The bound passed to each kz::PumpUntil while waiting for the logon to complete or finish.
constexpr int kWait = 15000;

// Stands in for the logon window: every data block goes to the conversation of its market.
class LogonStandIn : public KzWindow
{
public:
    // Keeps the two conversation pointers, market 0 then market 1, without owning them; the test
    // keeps them alive for as long as this window exists.
    explicit LogonStandIn(CLogonHelper* helpers[2]) : m_helpers{helpers[0], helpers[1]}
    {
        CreateEndpoint(QStringLiteral("logon stand-in"));
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DATA_BLOCK)
            return KzWindow::WindowProc(message, wParam, lParam);
        // Only a low byte of 1 selects market 1, and every other value selects market 0; the
        // 0x0101 used elsewhere in these tests gives low byte 1, so it reaches the market-1
        // conversation.
        const int market = (wParam & 0xFF) == 1 ? 1 : 0;
        // The bytes are copied into a vector of their own before ProcessReply gets them, and the
        // code, the result and any status text are recorded for each block.
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* p, std::size_t n) {
            Bytes copy(p, p + n);
            codes.push_back(hostmsg::GetTransactionCode(copy.data()));
            results.push_back(m_helpers[market]->ProcessReply(copy.data(), copy.size()));
            // A status whose text pointer is null is recorded as an empty string, so statusTexts
            // still gets one entry for every status seen.
            if (m_helpers[market]->HasStatus())
                statusTexts.push_back(m_helpers[market]->GetStatusText() ? m_helpers[market]->GetStatusText() : "");
        });
        return 1;
    }

    // Read by the test: codes gives the count printed when the logon does not complete, and
    // statusTexts has to stay empty for the whole logon.
    std::vector<int16_t> codes;
    std::vector<int> results;
    std::vector<std::string> statusTexts;

private:
    CLogonHelper* m_helpers[2];
};

// A participant record of 81 bytes with code 7306: a 12-character id at 38, a 25-character name at
// 50, 'A' at 75, `time` as a big-endian 32-bit value at 76, and 'N' at 80.
Bytes Participant(const char* id, uint32_t time)
{
    Bytes m = Reply(7306, 81);
    Text(&m[38], 12, id);
    Text(&m[50], 25, "HOST PARTICIPANT");
    m[75] = 'A';
    hostmsg::PutU32BE(&m[76], time);
    m[80] = 'N';
    return m;
}

// The two markets lay this record out differently: market 0 uses code 18720 and 256 bytes, market
// 1 uses code 7305 and 246 bytes. Its four 4-byte entries begin at 90 or 88, and the later fields
// sit 10 bytes apart between the two layouts.
Bytes SecurityRecord(int market, int32_t token)
{
    const int length = market == 0 ? 256 : 246;
    Bytes m = Reply(market == 0 ? 18720 : 7305, length);
    hostmsg::PutU32BE(&m[38], static_cast<uint32_t>(token));
    Text(&m[42], 10, "HOSTSEC");
    Text(&m[52], 2, "EQ");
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
        ConvTest::SetUp();
        ASSERT_TRUE(host.Start());
        gApp.BuildRoutingTables();
        // Both markets' interactive links are pointed at the host's own port for that market on
        // 127.0.0.1.
        for (int m = 0; m < 2; ++m) {
            CONNECTION_SETTINGS& s = gApp.m_Config[m].m_ConnectionSettings;
            SetRecordField(s.InteractiveProtocol, QStringLiteral("TCP"));
            SetRecordField(s.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
            SetRecordField(s.InteractiveTCPPort, QString::number(host.InteractivePort(m)));
            SetRecordField(s.LocalIPAddress, QStringLiteral("127.0.0.1"));
            host.SetInvitationPolicy(m, 5, 1);
        }
        // Both slots are emptied before the network windows are installed, so the ASSERT below can
        // only pass if the worker, once told to start its interactive window, put a live window
        // into the slot of the market under test.
        gApp.SetNetworkWindow(0, nullptr);
        gApp.SetNetworkWindow(1, nullptr);
        InstallNetworkWindows();
        CKPlusThread* worker = CKPlusThread::StartWorker(2);
        ASSERT_NE(worker, nullptr);
        kz::SendMessage(gApp.GetThreadWindow(2), WM_THREAD_START_INTERACTIVE, 0, 0);
        ASSERT_TRUE(kz::IsWindow(gApp.GetNetworkWindow(GetParam()).hWnd));
    }

    // Every worker slot from 1 upward that has a thread is stopped before the creators and the
    // lookup are cleared and the host is stopped.
    void TearDown() override
    {
        for (int i = 1; i < kThreadSlotCount; ++i)
            if (gApp.GetThread(i))
                CKPlusThread::StopWorker(i);
        CThreadWnd::ClearCreators();
        CUtilBlocks::SetInteractiveWindowLookup(nullptr);
        host.Stop();
        ConvTest::TearDown();
    }
};

// Each test runs once for the capital market (0) and once for the lending market (1).
INSTANTIATE_TEST_SUITE_P(BothMarkets, ConvHost, ::testing::Values(0, 1));

TEST_P(ConvHost, WholeLogonFillsTheSessionAndTheLocalDatabase)
{
    const int market = GetParam();
    CLogonHelper* helpers[2] = {cm.get(), zora.get()};
    LogonStandIn logon(helpers);
    ASSERT_GE(gApp.RegisterWindow(WindowType::Logon, &logon), 0);
    for (int32_t token : {100, 27100, 750500})
        AddSecurity(token, ("S" + std::to_string(token)).c_str());
    AddSecurity(150100, "ZORA1", {1, 1, 1, 1}, 600);

    SignOnFields f;
    f.userId = 4711;
    // The sign-on reply carries user 4711; for market 1 it is enciphered before it is sent.
    host.SetHandler(2300, [&](const ReceivedRequest&) {
        Bytes reply = SignOnReply(f);
        return std::vector<Bytes>{market == 1 ? EncipherSignOnReply(reply) : reply};
    });
    host.SetHandler(1600, [](const ReceivedRequest&) {
        return std::vector<Bytes>{SystemInfoReply(' ', {0, 0, 0, 0})};
    });
    // One download request is answered with six replies: an opening 7307; an envelope 7304 that
    // wraps a participant whose length is set 2 above its size and whose header bytes are swapped;
    // a bare participant; a security; a status record; and a closing 7308.
    host.SetHandler(7300, [&](const ReceivedRequest&) {
        Bytes wrapped = Participant("WRAP1", 800);
        hostmsg::SetMessageLength(wrapped.data(), static_cast<int16_t>(wrapped.size() + 2));
        hostmsg::SwapHeaderBytes(wrapped.data());
        Bytes envelope = Reply(7304, static_cast<int>(40 + wrapped.size()));
        std::copy(wrapped.begin(), wrapped.end(), envelope.begin() + 40);
        Bytes status = Reply(market == 0 ? 18130 : 7320, 52);
        // One status entry for the token registered in this market (100 or 150100), with three
        // fields set to 2; the test checks below that the market status of that token became 2.
        hostmsg::PutU16BE(&status[38], 1);
        hostmsg::PutU32BE(&status[40], market == 0 ? 100 : 150100);
        hostmsg::PutU16BE(&status[44], 2);
        hostmsg::PutU16BE(&status[46], 2);
        hostmsg::PutU16BE(&status[48], 2);
        return std::vector<Bytes>{Reply(7307, 38), envelope, Participant("BARE1", 801),
                                  SecurityRecord(market, 160500), status, Reply(7308, 38)};
    });
    // Limits for user 4711 with one entry, "HOSTSEC" at a limit of 300, followed by the closing
    // 7325.
    host.SetHandler(7323, [](const ReceivedRequest&) {
        Bytes limits = Reply(7324, 62 + 28);
        hostmsg::PutU32BE(&limits[38], 4711);
        hostmsg::PutU16BE(&limits[50], 1);
        Text(&limits[62], 10, "HOSTSEC");
        hostmsg::PutU32BE(&limits[72], 300);
        return std::vector<Bytes>{limits, Reply(7325, 38)};
    });
    host.SetHandler(1110, [](const ReceivedRequest&) { return std::vector<Bytes>{Reply(1111, 40)}; });

    CLogonHelper& helper = *helpers[market];
    ASSERT_EQ(helper.SendSignOn("4711", "AB123", "secret", ""), 1);
    ASSERT_TRUE(kz::PumpUntil([&] { return !frame.Only(WM_LOGON_COMPLETE).empty(); }, kWait))
        << "codes handled: " << logon.codes.size();

    std::vector<int16_t> sent;
    for (const ReceivedRequest& r : host.Received(market)) {
        sent.push_back(r.code);
        EXPECT_TRUE(r.lengthOk && r.checksumOk && r.sequenceOk) << r.code;
    }
    // The exact order in which requests reached the host; each must also have passed the length,
    // checksum and sequence checks.
    EXPECT_EQ(sent, (std::vector<int16_t>{2300, 1600, 7300, 7323, 1110}));
    // The sign-on request is 210 bytes for market 0 and 214 for market 1.
    EXPECT_EQ(host.Received(market)[0].message.size(), market == 0 ? 210u : 214u);
    // gtest evaluates the streamed message only when the check fails, so front() is called only
    // when the vector is not empty.
    EXPECT_TRUE(logon.statusTexts.empty()) << logon.statusTexts.front();

    const CMarketSession& s = gApp.m_MarketSession[market];
    EXPECT_EQ(s.m_lUserId, 4711u);
    EXPECT_STREQ(s.m_szBrokerId, "AB123");
    EXPECT_EQ(s.m_nStreams, 1);
    EXPECT_EQ(frame.Only(WM_LOGON_COMPLETE)[0].wParam, static_cast<WPARAM>(market));
    ASSERT_TRUE(kz::PumpUntil([&] { return !frame.Only(WM_LOGON_FINISHED).empty(); }, kWait));

    // The participant key is 20 bytes: the market as a native 4-byte int, then the participant id,
    // with the rest left zero. Both the wrapped and the bare participant have to be stored.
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
    EXPECT_EQ(Security(market == 0 ? 100 : 150100)->market[0].status, 2);
    SUOQL_RECORD limit{};
    ASSERT_EQ(db.ReadSUOQLFirstRecord(&limit, static_cast<int16_t>(market)), 0);
    EXPECT_EQ(limit.buy_set_limit, 300);

    gApp.RemoveRegisteredWindow(WindowType::Logon, &logon);
}

} // namespace
