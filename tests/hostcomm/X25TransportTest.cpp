// The X.25 transports over XOT against the test host, and their dispatch table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/TestClocks.h"
#include "hostcomm/CX25Broadcast.h"
#include "hostcomm/CX25Interactive.h"
#include "LogCapture.h"
#include "TestHost.h"
#include "support/HostMessages.h"
#include "TestOwner.h"
#include "hostcomm/TransactionCodes.h"
#include "platform/KzGlobalMem.h"

namespace kzt_x25_transport_test {

namespace {

using Bytes = std::vector<uint8_t>;
using testhost::TestHost;

using kztest::Block;

// One row of the dispatch table: a call-event kind and status, and the CX25 member that
// FindHandler is expected to return for that pair, or nullptr where the pair is not dispatched at
// all.
struct RowCase
{
    int kind;
    int status;
    CX25::Handler handler;
};

class DispatchTableTest : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(DispatchTableTest, KindAndStatusChooseTheHandler)
{
    const RowCase c = GetParam();
    // The result is compared with == against the expected member pointer, so a nullptr row checks
    // that the pair finds no handler.
    EXPECT_TRUE(CX25::FindHandler(c.kind, c.status) == c.handler) << "kind " << c.kind << " status " << c.status;
}

// Status 0 picks Receive for kinds 0, 1, 3, 7 and 8, but other statuses depend on the kind: status
// 10 ends the call on kinds 0, 3 and 7 yet brings the circuit down on kinds 1 and 8. Kinds 2, 9
// and 15 have no handler even for status 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, DispatchTableTest,
    ::testing::Values(RowCase{0, 0, &CX25::Receive}, RowCase{0, 9, &CX25::OnCircuitError},
                      RowCase{0, 18, &CX25::OnCircuitError}, RowCase{0, 147, &CX25::OnCircuitError},
                      RowCase{0, 176, &CX25::OnCircuitError}, RowCase{0, 10, &CX25::OnCallEnded},
                      RowCase{0, 11, &CX25::OnCircuitDown}, RowCase{1, 0, &CX25::Receive},
                      RowCase{1, 10, &CX25::OnCircuitDown}, RowCase{3, 0, &CX25::Receive},
                      RowCase{3, 10, &CX25::OnCallEnded}, RowCase{7, 0, &CX25::Receive},
                      RowCase{7, 10, &CX25::OnCallEnded}, RowCase{7, 20, &CX25::OnCallEnded},
                      RowCase{7, 9, &CX25::OnCircuitDown}, RowCase{8, 0, &CX25::Receive},
                      RowCase{8, 20, &CX25::OnCallEnded}, RowCase{8, 144, &CX25::OnCallEnded},
                      RowCase{8, 10, &CX25::OnCircuitDown}, RowCase{2, 0, nullptr}, RowCase{9, 0, nullptr},
                      RowCase{15, 0, nullptr}));

// Each test runs against one test host whose first XOT port becomes the library's default gateway,
// so a transport built with an empty server string still reaches that host.
class X25Test : public ::testing::Test
{
protected:
    LogCapture capture;
    TestHost host{1};
    TestOwner owner;
    // Counts of live library buffers and blocks taken before each test; TearDown compares the
    // counts again, so a test that keeps either one fails.
    long long buffersBefore = 0;
    long long blocksBefore = 0;

    void SetUp() override
    {
        buffersBefore = kz::x25::LiveBufferCount();
        blocksBefore = kz::LiveBlockCount();
        // The time of day is pinned for the test and is released in TearDown by the call without
        // arguments.
        kztest::FixTimeOfDay(10, 1, 2, 3);
        ASSERT_TRUE(host.Start());
        kz::x25::SetDefaultGateway("127.0.0.1", host.XotPort(0));
    }

    void TearDown() override
    {
        // The transports are locals of the test body and no longer exist here, so the owner's
        // pointer to one is cleared before any further events are pumped.
        owner.protocol = nullptr;
        // Waits up to 2000 ms for every call to close before the host stops, so that the buffer
        // count below sees what closing gives back.
        kz::PumpUntil([] { return kz::x25::OpenCallCount() == 0; }, 2000);
        host.Stop();
        // The condition is never met, so this only runs pending events for 20 ms, letting the
        // stopped host's last events drain before the leak checks.
        kz::PumpUntil([] { return false; }, 20);
        kztest::FixTimeOfDay();
        EXPECT_EQ(kz::x25::LiveBufferCount(), buffersBefore) << "every library buffer is given back";
        EXPECT_EQ(kz::LiveBlockCount(), blocksBefore);
    }

    // Runs the event loop until done returns true or ms elapse, and returns whether done was
    // reached; tests wrap it in ASSERT_TRUE.
    bool Pump(const std::function<bool()>& done, int ms = 3000) { return kz::PumpUntil(done, ms); }
};

TEST_F(X25Test, InteractiveCallCarriesRequestsAndRepliesAndClearsWithItsClearData)
{
    const std::string server = "127.0.0.1:" + std::to_string(host.XotPort(0));
    // The request is sent before any call exists: Send places the call at once and holds the
    // request as pending until the call is up, and the host then sees the call data and called
    // address given here.
    CX25Interactive x25(&owner, "45300001", "4530099", "KZ_cm_int", server.c_str());
    owner.protocol = &x25;
    const Bytes request = kztest::Filled(TC_SIGN_ON_REQUEST, 210, 0x41);
    x25.Send(210, Block(request));
    EXPECT_EQ(x25.m_bSendPending, 1);
    EXPECT_EQ(x25.IsConnected(), 1) << "the call is placed at once";
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    EXPECT_EQ(x25.IsReady(), 1);
    EXPECT_EQ(host.LastCallData(0), "KZ_cm_int");
    EXPECT_EQ(host.LastCalledAddress(0), "45300001");

    const auto r = host.Received(0)[0];
    EXPECT_TRUE(r.viaXot);
    EXPECT_TRUE(r.lengthOk);
    // The 210-byte request arrives as 212 bytes on the wire; PrepareRequestWire builds that form,
    // and the host must have received it byte for byte.
    Bytes expected(212);
    ASSERT_TRUE(hostmsg::PrepareRequestWire(request.data(), 210, expected.data()));
    EXPECT_EQ(r.wire, expected);

    host.SendMessage(0, kztest::Filled(TC_SIGN_ON_RESPONSE, 300, 0x42));
    ASSERT_TRUE(Pump([&] { return owner.delivered.size() == 1; }));
    EXPECT_EQ(owner.delivered[0].code(), TC_SIGN_ON_RESPONSE);
    EXPECT_EQ(owner.delivered[0].size, 300);
    // Replies on the interactive call reach the owner with stream id -1.
    EXPECT_EQ(owner.delivered[0].streamId, -1);
    EXPECT_EQ(owner.delivered[0].message[299], 0x42);

    // A second request on the open call goes at once.
    x25.Send(38, Block(kztest::HostMessage(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 2; }));

    x25.Close();
    EXPECT_EQ(x25.IsConnected(), 0);
    ASSERT_TRUE(Pump([&] { return !host.LastClearUserData(0).empty(); }));
    // Close clears the call with two bytes of clear user data, each 100, and a call ended this way
    // is not reported as a lost link.
    EXPECT_EQ(host.LastClearUserData(0), (Bytes{100, 100}));
    EXPECT_EQ(owner.linkLost, 0);
}

TEST_F(X25Test, ReplyWhoseLengthDisagreesIsRefusedWithTheMessage)
{
    // An empty server string: the call goes through the default gateway set in SetUp.
    CX25Interactive x25(&owner, "45300001", "4530099", "KZ", "");
    owner.protocol = &x25;
    x25.Send(38, Block(kztest::HostMessage(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    Bytes wire = TestHost::ToWire(kztest::HostMessage(TC_SIGN_ON_RESPONSE, 100));
    // The length field at offset 38 now says 90 while 100 bytes are sent. The reply is dropped
    // with a notice, and the message sent after it still arrives, so the call stays usable.
    hostmsg::PutU16BE(wire.data() + 38, 90);
    host.SendCallData(0, wire);
    host.SendMessage(0, kztest::HostMessage(TC_SYSTEM_INFO_RESPONSE, 60));
    ASSERT_TRUE(Pump([&] { return owner.delivered.size() == 1; }));
    EXPECT_EQ(owner.delivered[0].code(), TC_SYSTEM_INFO_RESPONSE);
    EXPECT_TRUE(capture.Noticed("Application Message Length Incorrect"));
    x25.Close();
}

TEST_F(X25Test, CallDataOfSixteenCharactersIsRefused)
{
    // Sixteen characters of call data exceed the 15-character limit. The call is never placed, the
    // pending send is dropped, and the owner is told the link is lost.
    CX25Interactive x25(&owner, "45300001", "4530099", "0123456789ABCDEF", "");
    owner.protocol = &x25;
    x25.Send(38, Block(kztest::HostMessage(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return owner.linkLost > 0; }));
    EXPECT_EQ(x25.IsConnected(), 0);
    EXPECT_EQ(x25.m_bSendPending, 0);
    EXPECT_TRUE(capture.LoggedContaining("X25 call data longer than 15 characters"));
    // Gives the host 50 ms in which a connection would show up, before checking that none was
    // made.
    kz::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(host.ConnectionCount(0, true), 0);
}

TEST_F(X25Test, FifteenCharactersOfCallDataGoWhole)
{
    CX25Interactive x25(&owner, "45300001", "4530099", "0123456789ABCDE", "");
    owner.protocol = &x25;
    x25.Send(38, Block(kztest::HostMessage(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    EXPECT_EQ(host.LastCallData(0), "0123456789ABCDE");
    x25.Close();
}

TEST_F(X25Test, RefusedCallEndsTheCallAndReportsTheLoss)
{
    host.SetRefuseCalls(true);
    // Lets the host take up the refusal before the transport places its call.
    kz::PumpUntil([] { return false; }, 20);
    CX25Interactive x25(&owner, "45300001", "4530099", "KZ", "");
    owner.protocol = &x25;
    x25.Send(38, Block(kztest::HostMessage(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return owner.linkLost > 0; }));
    EXPECT_EQ(x25.IsConnected(), 0) << "status 10 on kind 0 ends the call";
    EXPECT_EQ(x25.IsReady(), 0);
    EXPECT_TRUE(host.Received(0).empty());
}

TEST_F(X25Test, UnreachableGatewayIsACircuitError)
{
    uint16_t port;
    {
        TestHost probe(1);
        ASSERT_TRUE(probe.Start());
        port = probe.XotPort(0);
    }
    kz::x25::SetDefaultGateway("127.0.0.1", port);
    CX25Broadcast x25(&owner, "45300004", "4530099", "KZ_bc", "");
    owner.protocol = &x25;
    // Init returns 1 when the library starts and 0 when it fails, as the last test shows.
    ASSERT_EQ(x25.Init(), 1);
    x25.Open();
    ASSERT_TRUE(Pump([&] { return owner.linkLost > 0; }));
    EXPECT_EQ(x25.IsReady(), 0);
    x25.Close();
}

TEST_F(X25Test, BroadcastCallReceivesBuffersAndMarksARestartAfterData)
{
    CX25Broadcast x25(&owner, "45300004", "4530099", "KZ_bc", "");
    owner.protocol = &x25;
    ASSERT_EQ(x25.Init(), 1);
    x25.Open();
    ASSERT_TRUE(Pump([&] { return x25.IsReady() == 1; }));
    EXPECT_EQ(owner.idleTimerStarts, 1);
    EXPECT_TRUE(owner.lines.empty());

    const Bytes buffer = TestHost::BuildDatagram(
        0, {{kztest::Filled(TC_BCAST_MW_UPDATE, 200, 1), true}, {kztest::Filled(TC_BCAST_INDICES, 80, 2), false}});
    // The same datagram of two messages is sent twice, so the owner gets four deliveries in order,
    // and the fourth is the index broadcast.
    host.SendCallData(0, buffer);
    host.SendCallData(0, buffer);
    ASSERT_TRUE(Pump([&] { return owner.delivered.size() == 4; }));
    EXPECT_EQ(owner.delivered[0].streamId, -1);
    EXPECT_EQ(owner.delivered[3].code(), TC_BCAST_INDICES);
    // The flag is set once broadcast data has flowed on the call.
    EXPECT_EQ(x25.m_bDataSeen, 1);

    // The host clears the call: the transport ends it and tells its window at once.
    host.ClearCall(0);
    ASSERT_TRUE(Pump([&] { return owner.linkLost > 0; }));
    EXPECT_EQ(x25.IsConnected(), 0);

    // The call placed again after data had flowed marks the possible gap.
    x25.Open();
    ASSERT_TRUE(Pump([&] { return x25.IsReady() == 1; }));
    EXPECT_EQ(owner.lines, std::vector<std::string>{"POSSIBLE BROADCAST MESSAGE LOSS - RESTARTING BROADCAST"});
    EXPECT_EQ(x25.m_bDataSeen, 0);
    x25.Close();
}

TEST_F(X25Test, BroadcastCircuitSendsNothing)
{
    CX25Broadcast x25(&owner, "45300004", "4530099", "KZ_bc", "");
    // A broadcast transport has no send path; Send only logs a notice.
    x25.Send(38, Block(kztest::HostMessage(TC_LOGON_LIST_REQUEST, 38)));
    EXPECT_TRUE(capture.Noticed("MessageSend fn. is not implemented for broadcast"));
}

TEST_F(X25Test, LibraryThatDoesNotStartIsReported)
{
    // Library start is made to fail, so Init returns 0 and logs the error. The flag is reset at
    // once so that later tests start normally.
    kz::x25::SetFailStart(true);
    CX25Broadcast x25(&owner, "45300004", "4530099", "KZ_bc", "");
    EXPECT_EQ(x25.Init(), 0);
    kz::x25::SetFailStart(false);
    EXPECT_TRUE(capture.Noticed("Error in X25init"));
}

} // namespace

} // namespace kzt_x25_transport_test
