// The TCP interactive transport against the test host on loopback.
#include <memory>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/KzServices.h"
#include "platform/TestClocks.h"
#include "hostcomm/CTCPInteractive.h"
#include "hostcomm/HostCommServices.h"
#include "session/CAppSession.h"
#include "support/RecordingWindow.h"
#include "LogCapture.h"
#include "TestHost.h"
#include "TestOwner.h"
#include "hostcomm/TransactionCodes.h"
#include "support/HostMessages.h"
#include "core/CMD5.h"
#include "platform/KzGlobalMem.h"

namespace kzt_tcp_transport_test {

namespace {

using Bytes = std::vector<uint8_t>;
using testhost::TestHost;

using kztest::Block;

// Builds a message through TestHost::MakeMessage, then sets each byte from offset 38 on to fill
// plus its index, cut to a byte. With fill 2, byte 38 becomes 40. A 38-byte request has no such
// bytes at all.
Bytes Request(int16_t code, int length, uint8_t fill = 0)
{
    Bytes m = TestHost::MakeMessage(code, length);
    for (size_t i = 38; i < m.size(); ++i)
        m[i] = uint8_t(fill + i);
    return m;
}

// Every test starts with the host listening, the credit dialog replaced by a recorder, and a
// transport aimed at the host's first interactive port. TearDown checks that no data block is left
// alive and that no async selection remains.
class TcpTransportTest : public ::testing::Test
{
protected:
    LogCapture capture;
    TestHost host{1};
    TestOwner owner;
    std::unique_ptr<CTCPInteractive> tcp;
    // Each Show call appends its flag: {true} means shown once, {true, false} means shown and then
    // hidden.
    std::vector<bool> dialog;
    // The credit dialog records whether it was shown or hidden.
    struct CreditDialogRecord : hostcomm::CreditDialog {
        explicit CreditDialogRecord(std::vector<bool>* record) : shown(record) {}
        std::vector<bool>* shown;
        // Only the flag is kept; the window and the uintptr_t argument are ignored.
        void Show(HWND, uintptr_t, bool show) override { shown->push_back(show); }
    } m_credit{&dialog};
    // Keeps m_credit installed as the credit dialog until TearDown has stopped the host and pumped
    // the messages still waiting.
    std::unique_ptr<kz::Installed<hostcomm::CreditDialog>> m_creditIn;
    // Compared in TearDown, so any block passed to Send and never freed fails the test.
    long long blocksBefore = 0;

    void SetUp() override
    {
        blocksBefore = kz::LiveBlockCount();
        // Fixes the time of day the program reads for the whole test; the call without arguments
        // in TearDown undoes it.
        kztest::FixTimeOfDay(9, 15, 30, 7);
        m_creditIn = std::make_unique<kz::Installed<hostcomm::CreditDialog>>(&m_credit);
        ASSERT_TRUE(host.Start());
        // Connect only builds and initialises the transport. The connection itself is opened by
        // the first Send.
        Connect(std::to_string(host.InteractivePort(0)));
    }

    void Connect(const std::string& port)
    {
        tcp = std::make_unique<CTCPInteractive>(&owner, "127.0.0.1", port.c_str(), "127.0.0.1");
        // Must be set before any socket event arrives, because TestOwner passes such events on
        // through this pointer.
        owner.protocol = tcp.get();
        tcp->Init();
    }

    void TearDown() override
    {
        // The transport goes first and the owner's pointer is cleared before messages are pumped.
        // Any event still waiting then finds a null protocol instead of a destroyed transport.
        tcp.reset();
        owner.protocol = nullptr;
        host.Stop();
        kz::PumpMessages();
        m_creditIn.reset();
        kztest::FixTimeOfDay();
        EXPECT_EQ(kz::LiveBlockCount(), blocksBefore) << "every data block handed over is freed";
        EXPECT_EQ(kz::AsyncSelectCount(), 0);
    }

    // Runs the message loop until done returns true or ms milliseconds have passed, and returns
    // whether done was reached.
    bool Pump(const std::function<bool()>& done, int ms = 3000) { return kz::PumpUntil(done, ms); }
};

TEST_F(TcpTransportTest, FirstRequestConnectsAndLeavesAfterTheFirstInvitationAsTheExactFrame)
{
    host.SetInvitationPolicy(0, 1, 0);
    const Bytes request = Request(TC_LOGON_LIST_REQUEST, 38);
    tcp->Send(38, Block(request));
    // No connection exists yet, so the request is held while connecting.
    EXPECT_EQ(tcp->m_bSendPending, 1);
    // On failure, the message prints the state of the owner, host, transport and log capture.
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }))
        << "events " << owner.events << " lost " << owner.linkLost << " conns " << host.ConnectionCount(0)
        << " connected " << tcp->m_bConnected << " credit " << tcp->Helper().InvitationCount() << " notices "
        << capture.Notices().size() << " log " << capture.Log().size();
    const auto received = host.Received(0);
    ASSERT_EQ(received.size(), 1u);
    const auto& r = received[0];
    EXPECT_TRUE(r.lengthOk);
    EXPECT_TRUE(r.sequenceOk);
    EXPECT_TRUE(r.checksumOk);
    // The first frame on a connection carries sequence 1.
    EXPECT_EQ(r.sequence, 1u);

    // Byte for byte: 22-byte frame header, two zero bytes, header with the send stamp.
    Bytes wire(40, 0);
    ASSERT_TRUE(hostmsg::PrepareRequestWire(request.data(), 38, wire.data()));
    Bytes expected(62, 0);
    // The frame is 22 + 40 = 62 bytes. It starts with a big-endian length of 62, then sequence 1
    // in four bytes at offset 2, then the MD5 digest of the 40 wire bytes at offsets 6 to 21, then
    // the wire bytes from offset 22.
    hostmsg::PutU16BE(expected.data(), 62);
    hostmsg::PutU32BE(expected.data() + 2, 1);
    CMD5().Compute(wire.data(), 40, expected.data() + 6, CMD5::kModeCompute);
    std::memcpy(expected.data() + 22, wire.data(), 40);
    EXPECT_EQ(r.frame, expected);
    EXPECT_EQ(r.code, TC_LOGON_LIST_REQUEST);
    EXPECT_EQ(hostcomm::InvitationCredit(0), 1);
}

// Three requests are handed over before the connection is up. All of them must go out on one
// connection, numbered 1 to 3 in the order given. Fill i makes byte 38 of request i equal i + 38,
// which tells them apart.
TEST_F(TcpTransportTest, RequestsHandedOverWhileConnectingAllLeaveInOrder)
{
    host.SetInvitationPolicy(0, 5, 0);
    for (int i = 0; i < 3; ++i)
        tcp->Send(60, Block(Request(TC_SIGN_ON_REQUEST, 60, uint8_t(i))));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 3; }));
    const auto received = host.Received(0);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(received[i].sequence, i + 1);
        EXPECT_EQ(received[i].message[38], uint8_t(i + 38));
    }
    EXPECT_EQ(host.ConnectionCount(0), 1) << "one connection however many requests came first";
}

TEST_F(TcpTransportTest, ReplyIsReassembledAcrossPartialReadsAndDispatched)
{
    host.SetInvitationPolicy(0, 1, 0);
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    const Bytes reply = Request(TC_LOGON_LIST_RESPONSE, 300, 5);
    // The two length bytes alone, the rest 150 ms later.
    host.SendSplit(0, reply, 2, 150);
    // The transport must keep the two length bytes, wait for the other 298, and dispatch the
    // 300-byte reply only once.
    ASSERT_TRUE(Pump([&] { return owner.delivered.size() == 1; }));
    EXPECT_EQ(owner.delivered[0].code(), TC_LOGON_LIST_RESPONSE);
    EXPECT_EQ(owner.delivered[0].size, 300);
    EXPECT_EQ(hostmsg::GetMessageLength(owner.delivered[0].message.data()), 300);
    // Replies on the TCP transport carry stream id -1, unlike the UDP stream numbers.
    EXPECT_EQ(owner.delivered[0].streamId, -1);
    EXPECT_TRUE(std::equal(reply.begin() + 38, reply.end(), owner.delivered[0].message.begin() + 38));
    EXPECT_EQ(owner.linkLost, 0);
}

// A 100-byte message whose length field says 98 is only logged; the 80-byte reply after it is
// still delivered on the same connection.
TEST_F(TcpTransportTest, ReplyWhoseLengthFieldDisagreesIsLoggedAndTheConnectionStays)
{
    host.SetInvitationPolicy(0, 1, 0);
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    Bytes bad = Request(TC_SIGN_ON_RESPONSE, 100);
    hostmsg::SetMessageLength(bad.data(), 98);
    host.SendMessage(0, bad);
    host.SendMessage(0, Request(TC_SYSTEM_INFO_RESPONSE, 80));
    ASSERT_TRUE(Pump([&] { return owner.delivered.size() == 1; }));
    EXPECT_EQ(owner.delivered[0].code(), TC_SYSTEM_INFO_RESPONSE);
    // 2301 is TC_SIGN_ON_RESPONSE, the code of the faulty message.
    EXPECT_TRUE(capture.Logged("Msg Len Error: TCode - 2301,Pckt Len - 100,Recv Len - 102"));
    EXPECT_EQ(owner.linkLost, 0);
}

// Each case gives a name for failure output, the fault the host injects, and the notice expected,
// or null when no notice is checked.
struct HostFault
{
    const char* what;
    testhost::Fault fault;
    const char* notice;
};

class TcpFaultTest : public TcpTransportTest, public ::testing::WithParamInterface<HostFault>
{
};

TEST_P(TcpFaultTest, FaultyReplyEndsTheConnectionAndReportsTheLoss)
{
    const HostFault f = GetParam();
    host.SetInvitationPolicy(0, 1, 0);
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    // Fault::None stands for the host simply closing the connection.
    if (f.fault == testhost::Fault::None)
        host.CloseConnection(0);
    else
        host.InjectFault(0, f.fault);
    // This reply comes after the fault and must never be dispatched.
    host.SendMessage(0, Request(TC_SIGN_ON_RESPONSE, 100));
    ASSERT_TRUE(Pump([&] { return owner.linkLost > 0; })) << f.what;
    // Pumping 100 ms more lets a second loss report show up, if one were posted.
    kz::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(owner.linkLost, 1) << f.what;
    EXPECT_TRUE(owner.delivered.empty()) << f.what;
    if (f.notice) {
        EXPECT_TRUE(capture.Noticed(f.notice)) << f.what;
    }
    // TestOwner closes the transport when it is told of the loss, since closeOnLinkLost defaults
    // to true.
    EXPECT_EQ(tcp->IsConnected(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TcpFaultTest,
    ::testing::Values(HostFault{"bad checksum", testhost::Fault::BadChecksum, "Error in  Validating CheckSum"},
                      HostFault{"wrong sequence", testhost::Fault::WrongSequence, "Error in Validating Sequence No"},
                      HostFault{"frame cut in the middle", testhost::Fault::CutFrame, nullptr},
                      HostFault{"connection closed", testhost::Fault::None, nullptr}));

TEST_F(TcpTransportTest, ShortFrameFromTheHostEndsTheConnectionWithTheLogLine)
{
    host.SetInvitationPolicy(0, 1, 0);
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    // Length 3: a frame that holds nothing but a byte.
    host.SendRaw(0, Bytes{0x00, 0x03, 0x01});
    ASSERT_TRUE(Pump([&] { return owner.linkLost > 0; }));
    EXPECT_TRUE(capture.LoggedContaining("Receive Block5 Failed"));
    EXPECT_TRUE(owner.delivered.empty());
}

TEST_F(TcpTransportTest, NoCreditKeepsTheFrameWithTheDialogAndAnInvitationSendsIt)
{
    host.SetInvitationPolicy(0, 1, 0);
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38, 0)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    // The first request used up the credit, so this one is held with the dialog shown.
    tcp->Send(60, Block(Request(TC_SIGN_ON_REQUEST, 60, 1)));
    EXPECT_EQ(dialog, std::vector<bool>{true});
    EXPECT_EQ(tcp->Helper().PendingFrameCount(), 1u);
    // The invitation must send the held frame as sequence 2 and hide the dialog.
    host.SendInvitation(0, 2);
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 2; }));
    EXPECT_EQ(host.Received(0)[1].sequence, 2u);
    EXPECT_EQ(dialog, (std::vector<bool>{true, false}));
    EXPECT_EQ(hostcomm::InvitationCredit(0), 2);
}

TEST_F(TcpTransportTest, CancelledDialogDropsTheWaitingFrameAndTheNextTakesItsNumber)
{
    host.SetInvitationPolicy(0, 1, 0);
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    tcp->Send(60, Block(Request(TC_SIGN_ON_REQUEST, 60, 1)));
    // The dialog's Cancel reaches the window as a transport event.
    kz::PostMessage(owner.GetSafeHwnd(), WM_TCP_EVENT, WPARAM(tcp->Socket()),
                    WSAMAKESELECTREPLY(hostcomm::kCreditDialogCancelled, 0));
    kz::PumpMessages();
    EXPECT_EQ(tcp->Helper().PendingFrameCount(), 0u);
    host.SendInvitation(0, 1);
    // Gives the invitation 50 ms to be handled before the next request is sent.
    kz::PumpUntil([] { return false; }, 50);
    tcp->Send(60, Block(Request(TC_SIGN_ON_REQUEST, 60, 2)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 2; }));
    const auto received = host.Received(0);
    EXPECT_EQ(received[1].sequence, 2u);
    EXPECT_TRUE(received[1].sequenceOk);
    // The dropped frame's sequence number 2 is taken by this request, which the host accepts as in
    // order.
    EXPECT_EQ(received[1].message[38], uint8_t(2 + 38));
}

TEST_F(TcpTransportTest, RefusedConnectShowsTheGatewayMessageAndReportsTheLossOnce)
{
    // A port nobody listens on: take one from the system and close it again.
    uint16_t port;
    {
        // The probe binds a port and frees it again when it leaves scope, so a connect to that
        // port is refused.
        TestHost probe(1);
        ASSERT_TRUE(probe.Start());
        port = probe.InteractivePort(0);
    }
    Connect(std::to_string(port));
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return owner.linkLost > 0; }));
    // Pumping 50 ms more would catch a second loss report.
    kz::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(owner.linkLost, 1);
    EXPECT_TRUE(capture.Noticed("VARO not Running Please Start VARO"));
    EXPECT_EQ(tcp->IsConnected(), 0);
    EXPECT_EQ(tcp->m_bSendPending, 0) << "the kept request goes with the failed connection";
}

TEST_F(TcpTransportTest, ReconnectStartsBothSequencesAgain)
{
    // Sequences 1 and 2 go out on the first connection.
    host.SetInvitationPolicy(0, 1, 1);
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 1; }));
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 2; }));
    // After Close, the next Send opens a second connection, where numbering starts again at 1.
    tcp->Close();
    tcp->Send(38, Block(Request(TC_LOGON_LIST_REQUEST, 38)));
    ASSERT_TRUE(Pump([&] { return host.Received(0).size() == 3; }));
    const auto received = host.Received(0);
    EXPECT_EQ(received[1].sequence, 2u);
    EXPECT_EQ(received[2].sequence, 1u);
    EXPECT_TRUE(received[2].sequenceOk);
    EXPECT_EQ(host.ConnectionCount(0), 2);
}

// SetUp built and initialised the transport but sent nothing, so no connection exists yet.
TEST_F(TcpTransportTest, NotConnectedBeforeTheFirstOpen) { EXPECT_EQ(tcp->IsConnected(), 0); }

} // namespace

// The program tells the first open window of the kinds that hold requests back for the send
// credit (17, 44, 51, 23, 64, in that order) of an invitation; with none open, nobody.
TEST(InvitationWindows, TheFirstOpenKindInOrderIsTold)
{
    // Clears registered windows so that, with none open, the lookup returns null. Kind 51 is found
    // alone, and kind 17 takes precedence once it is registered. The reset at the end removes the
    // two windows before they leave scope.
    gApp.ResetForTest();
    EXPECT_EQ(hostcomm::FindInvitationWindow(), nullptr);
    kztest::RecordingWindow suoql("suoql"), netpos("net position");
    gApp.RegisterWindow(51, &suoql);
    EXPECT_EQ(hostcomm::FindInvitationWindow(), suoql.GetSafeHwnd());
    gApp.RegisterWindow(17, &netpos);
    EXPECT_EQ(hostcomm::FindInvitationWindow(), netpos.GetSafeHwnd());
    gApp.ResetForTest();
}

} // namespace kzt_tcp_transport_test
