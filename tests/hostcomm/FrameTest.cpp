// Frames of the TCP interactive channel against a scripted socket: building, credit, reading
// across partial arrivals, and the checks on received frames.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "hostcomm/CTCPInteractiveHelper.h"
#include "hostcomm/HostMessage.h"
#include "LogCapture.h"
#include "TestHost.h"
#include "hostcomm/TransactionCodes.h"
#include "core/CMD5.h"

namespace kzt_frame_test {

namespace {

using Bytes = std::vector<uint8_t>;
using testhost::TestHost;

// A socket whose arrivals come in the chunks a test sets up.
class ScriptedLink : public TCPFrameLink
{
public:
    // Each Recv copies at most the front chunk and keeps the rest for the next call. A chunk is
    // removed only when it has been fully read.
    std::deque<Bytes> arrivals;  // each Recv takes at most the front chunk
    bool peerClosed = false;
    Bytes sent;
    // SendRaw counts this room down. When it reaches 0, SendRaw reports would-block, as a full
    // socket does.
    int sendRoom = 1 << 30;  // bytes the socket takes before it would block
    int error = 0;
    int pendingRequests = 0;
    std::vector<int> invitations;
    std::vector<bool> dialog;
    bool wantWrite = false;

    int recvCalls = 0;

    // When nothing is queued, a closed peer reads as 0 (orderly close). Otherwise the read fails
    // with -1 and kWouldBlock in error.
    int Recv(uint8_t* buffer, int length) override
    {
        ++recvCalls;
        if (arrivals.empty()) {
            if (peerClosed)
                return 0;
            error = CTCPInteractiveHelper::kWouldBlock;
            return -1;
        }
        Bytes& front = arrivals.front();
        const int n = std::min<int>(length, int(front.size()));
        std::memcpy(buffer, front.data(), size_t(n));
        front.erase(front.begin(), front.begin() + n);
        if (front.empty())
            arrivals.pop_front();
        return n;
    }
    int SendRaw(const uint8_t* buffer, int length) override
    {
        const int n = std::min(length, sendRoom);
        if (n <= 0) {
            error = CTCPInteractiveHelper::kWouldBlock;
            return -1;
        }
        sent.insert(sent.end(), buffer, buffer + n);
        sendRoom -= n;
        return n;
    }
    int LastError() const override { return error; }
    void WantWriteNotification(bool on) override { wantWrite = on; }
    void SendPendingRequest() override { ++pendingRequests; }
    void PublishInvitation(int count) override { invitations.push_back(count); }
    void ShowCreditDialog(bool show) override { dialog.push_back(show); }
};

// Fills every byte from offset 38 with the fill byte. That byte reappears at offset 40 of the wire
// form, where the tests read it to tell frames apart.
Bytes Wire(int16_t code, int internalLength, uint8_t fill = 0)
{
    Bytes m = TestHost::MakeMessage(code, internalLength);
    for (size_t i = 38; i < m.size(); ++i)
        m[i] = fill;
    return TestHost::ToWire(m);
}

// Splits the frames the helper sent into (sequence, wire message) pairs.
std::vector<std::pair<uint32_t, Bytes>> SentFrames(const Bytes& stream)
{
    std::vector<std::pair<uint32_t, Bytes>> frames;
    size_t pos = 0;
    while (pos + 2 <= stream.size()) {
        const size_t F = hostmsg::GetU16BE(stream.data() + pos);
        frames.emplace_back(hostmsg::GetU32BE(stream.data() + pos + 2),
                            Bytes(stream.begin() + std::ptrdiff_t(pos + 22), stream.begin() + std::ptrdiff_t(pos + F)));
        pos += F;
    }
    return frames;
}

// An invitation is a TC_INVITATION with internal length 40 and a big-endian credit count at offset
// 38, framed under the given sequence.
Bytes Invitation(uint32_t sequence, uint16_t count)
{
    Bytes m = TestHost::MakeMessage(TC_INVITATION, 40);
    hostmsg::PutU16BE(m.data() + 38, count);
    return TestHost::Frame(TestHost::ToWire(m), sequence);
}

class FrameTest : public ::testing::Test
{
protected:
    LogCapture capture;
    ScriptedLink link;
    CTCPInteractiveHelper helper{link};

    // The helper consumes the invitation itself: ReceiveFrame returns 2, the same as when no frame
    // is ready, and hands nothing out.
    void Grant(uint32_t sequence, uint16_t count)
    {
        link.arrivals.push_back(Invitation(sequence, count));
        Bytes out(1024);
        int n = 0;
        ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 2);
    }
};

TEST_F(FrameTest, HeaderOnlyRequestLeavesAsSixtyTwoByteFrameWithSequenceOneAndDigest)
{
    Grant(1, 1);
    const Bytes wire = Wire(TC_LOGON_LIST_REQUEST, 38);
    ASSERT_EQ(helper.BuildFrame(wire.data(), int(wire.size())), 1);
    // 62 bytes is the 22-byte frame header plus the 40-byte wire form of a 38-byte header-only
    // message.
    ASSERT_EQ(link.sent.size(), 62u);
    EXPECT_EQ(hostmsg::GetU16BE(link.sent.data()), 62);
    EXPECT_EQ(hostmsg::GetU32BE(link.sent.data() + 2), 1u);
    unsigned char digest[16];
    CMD5().Compute(wire.data(), int(wire.size()), digest, CMD5::kModeCompute);
    EXPECT_EQ(0, std::memcmp(link.sent.data() + 6, digest, 16));
    EXPECT_EQ(Bytes(link.sent.begin() + 22, link.sent.end()), wire);
    // The single credit from Grant(1, 1) was used by this frame.
    EXPECT_EQ(helper.InvitationCount(), 0);
}

TEST_F(FrameTest, WireMessagesOutsideTheFrameLimitsAreNotSent)
{
    Grant(1, 5);
    const Bytes tooShort(37, 0);
    // 37 bytes is below the smallest wire message the helper accepts, and 1003 is above the
    // largest. Both are refused with a log notice and nothing is sent.
    EXPECT_EQ(helper.BuildFrame(tooShort.data(), int(tooShort.size())), 0);
    const Bytes tooLong(1003, 0);
    EXPECT_EQ(helper.BuildFrame(tooLong.data(), int(tooLong.size())), 0);
    EXPECT_TRUE(capture.Noticed("Invalid Packet Length"));
    EXPECT_TRUE(capture.Noticed("Error in Generating Length"));
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(FrameTest, CreditOfThreeLetsThreeOutAndTheFourthWaitsWithTheDialog)
{
    Grant(1, 3);
    // The first grant publishes its count and sends the kept pending request once.
    EXPECT_EQ(link.invitations, std::vector<int>{3});
    EXPECT_EQ(link.pendingRequests, 1);
    for (int i = 0; i < 4; ++i) {
        const Bytes wire = Wire(TC_SIGN_ON_REQUEST, 100, uint8_t(i));
        ASSERT_EQ(helper.BuildFrame(wire.data(), int(wire.size())), 1);
    }
    EXPECT_EQ(SentFrames(link.sent).size(), 3u);
    EXPECT_EQ(helper.PendingFrameCount(), 1u);
    // The fourth frame finds no credit, so it waits and the credit dialog is shown.
    EXPECT_EQ(link.dialog, std::vector<bool>{true});

    // The next invitation lets the waiting frame out and closes the dialog.
    Grant(2, 1);
    const auto frames = SentFrames(link.sent);
    ASSERT_EQ(frames.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].first, i + 1);
        EXPECT_EQ(frames[i].second[40], i) << "frames leave in the order they were handed over";
    }
    EXPECT_EQ(link.dialog, (std::vector<bool>{true, false}));
    EXPECT_EQ(link.pendingRequests, 1) << "only the first invitation sends the kept request";
}

TEST_F(FrameTest, WaitingFramesLeaveBeforeNewOnesAndNumbersNeverRepeatOrSkip)
{
    // No credit: three frames wait.
    for (int i = 0; i < 3; ++i) {
        const Bytes wire = Wire(TC_SIGN_ON_REQUEST, 60, uint8_t(i));
        ASSERT_EQ(helper.BuildFrame(wire.data(), int(wire.size())), 1);
    }
    EXPECT_EQ(helper.PendingFrameCount(), 3u);
    // Cancel drops the oldest; no number is taken back because none was given yet.
    helper.OnCreditDialogCancelled();
    EXPECT_EQ(helper.PendingFrameCount(), 2u);
    Grant(1, 1);
    // A new request while one frame still waits goes behind it.
    const Bytes late = Wire(TC_SIGN_ON_REQUEST, 60, 9);
    ASSERT_EQ(helper.BuildFrame(late.data(), int(late.size())), 1);
    Grant(2, 5);
    const auto frames = SentFrames(link.sent);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].second[40], 1);
    EXPECT_EQ(frames[1].second[40], 2);
    EXPECT_EQ(frames[2].second[40], 9);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(frames[i].first, i + 1);
    // Of the 1 + 5 credits granted, 3 were used, which leaves 3.
    EXPECT_EQ(helper.InvitationCount(), 3);
}

TEST_F(FrameTest, AWaitingFrameLongerThanHalfAKilobyteIsKeptWhole)
{
    // A 900-byte internal length gives a 902-byte wire message; it must wait and leave the helper
    // byte for byte.
    const Bytes wire = Wire(TC_LDB_UPDATE_REQUEST_2, 900, 0x77);
    ASSERT_EQ(helper.BuildFrame(wire.data(), int(wire.size())), 1);
    Grant(1, 1);
    const auto frames = SentFrames(link.sent);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].second, wire);
}

TEST_F(FrameTest, ASocketWithoutRoomTakesTheRestOnItsWriteNotification)
{
    Grant(1, 2);
    // Room for 70 bytes takes only part of the first frame, which is 22 + 102 = 124 bytes. The
    // helper then asks for a write notification.
    link.sendRoom = 70;
    const Bytes a = Wire(TC_SIGN_ON_REQUEST, 100, 1);
    const Bytes b = Wire(TC_SIGN_ON_REQUEST, 100, 2);
    ASSERT_EQ(helper.BuildFrame(a.data(), int(a.size())), 1);
    ASSERT_EQ(helper.BuildFrame(b.data(), int(b.size())), 1);
    EXPECT_EQ(link.sent.size(), 70u);
    EXPECT_TRUE(link.wantWrite);
    link.sendRoom = 1 << 20;
    // With room restored, OnWritable finishes the cut frame, sends the second one in order and
    // stops asking for notifications.
    ASSERT_EQ(helper.OnWritable(), 1);
    EXPECT_FALSE(link.wantWrite);
    const auto frames = SentFrames(link.sent);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].second, a);
    EXPECT_EQ(frames[1].second, b);
}

// ---- reading ----

TEST_F(FrameTest, LengthBytesArrivingAloneWaitForTheNextNotification)
{
    const Bytes frame = TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 200, 0x33), 1);
    Bytes out(1024);
    int n = 0;
    link.arrivals.push_back(Bytes(frame.begin(), frame.begin() + 2));
    // Two length bytes are not a frame; the helper waits (2) and keeps them.
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 2);
    link.arrivals.push_back(Bytes(frame.begin() + 2, frame.begin() + 100));
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 2);
    link.arrivals.push_back(Bytes(frame.begin() + 100, frame.end()));
    // The frame is complete only when its last bytes arrive. The output is the wire message
    // without the 22-byte header.
    ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 1);
    EXPECT_EQ(n, int(frame.size()) - 22);
    EXPECT_TRUE(std::equal(frame.begin() + 22, frame.end(), out.begin()));
    EXPECT_TRUE(capture.Log().empty());
}

TEST_F(FrameTest, OneByteAtATimeStillMakesAFrame)
{
    const Bytes frame = TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 80, 0x44), 1);
    Bytes out(1024);
    int n = 0;
    int result = 2;
    // Each byte is queued only after the previous call returned 2. Only the call that gets the
    // final byte returns a frame.
    for (uint8_t byte : frame) {
        ASSERT_EQ(result, 2);
        link.arrivals.push_back(Bytes{byte});
        result = helper.ReceiveFrame(out.data(), n);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(n, int(frame.size()) - 22);
}

TEST_F(FrameTest, TwoFramesInOneArrivalAreReadOneAfterTheOther)
{
    Bytes both = TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 60, 1), 1);
    const Bytes second = TestHost::Frame(Wire(TC_SYSTEM_INFO_RESPONSE, 70, 2), 2);
    both.insert(both.end(), second.begin(), second.end());
    link.arrivals.push_back(both);
    Bytes out(1024);
    int n = 0;
    ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 1);
    // 62 and 72 are the wire sizes of internal lengths 60 and 70. The third call finds nothing and
    // waits.
    EXPECT_EQ(n, 62);
    ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 1);
    EXPECT_EQ(n, 72);
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 2);
}

TEST_F(FrameTest, EveryFrameOfOneArrivalIsTakenFromOneSocketRead)
{
    // A stream of replies: the frames that arrived together cost one read, however many they
    // are, and the reader says when it has none left and waits for the socket.
    Bytes stream;
    for (uint32_t seq = 1; seq <= 40; ++seq) {
        const Bytes f = TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 60 + int(seq), uint8_t(seq)), seq);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // The last frame arrives cut: its rest comes with the next arrival.
    const Bytes last = TestHost::Frame(Wire(TC_SYSTEM_INFO_RESPONSE, 300, 0x5A), 41);
    stream.insert(stream.end(), last.begin(), last.begin() + 100);
    link.arrivals.push_back(stream);
    Bytes out(1024);
    int n = 0;
    // Frame i carries internal length 60 + i, so its wire size is 62 + i and its last byte is the
    // fill i. Buffered frames are served without a new socket read.
    for (int i = 1; i <= 40; ++i) {
        ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 1) << i;
        EXPECT_EQ(n, 62 + i) << i;
        EXPECT_EQ(out[size_t(n - 1)], uint8_t(i)) << i;
        EXPECT_FALSE(helper.WaitsForSocket()) << i;
    }
    // All 40 frames came from one Recv. The cut 41st frame then makes the reader wait for the
    // socket.
    EXPECT_EQ(link.recvCalls, 1);
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 2);
    EXPECT_TRUE(helper.WaitsForSocket());
    link.arrivals.push_back(Bytes(last.begin() + 100, last.end()));
    ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 1);
    EXPECT_EQ(n, int(last.size()) - 22);
    EXPECT_TRUE(std::equal(last.begin() + 22, last.end(), out.begin()));
    // The cut frame's sequence, 41, is accepted once its rest arrives.
    EXPECT_EQ(helper.Validator().ReceiveSequence(), 41u);
    EXPECT_TRUE(capture.Log().empty());
}

class BadLengthTest : public FrameTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(BadLengthTest, FrameLengthOutsideSixtyTwoToTenTwentyThreeEndsTheConnection)
{
    // The buffer is larger than any stated length, so only the length value decides the outcome.
    Bytes frame(1100, 0);
    hostmsg::PutU16BE(frame.data(), uint16_t(GetParam()));
    link.arrivals.push_back(frame);
    Bytes out(1024);
    int n = 0;
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 0);
    EXPECT_TRUE(capture.LoggedContaining("Receive Block5 Failed"));
}

// 0, 2, 3, 22 and 61 are below the 62-byte minimum, and 1024 and 65535 are above the 1023-byte
// maximum.
INSTANTIATE_TEST_SUITE_P(Lengths, BadLengthTest, ::testing::Values(0, 2, 3, 22, 61, 1024, 65535));

TEST_F(FrameTest, ShortestAcceptedFrameCarriesAHeaderOnlyMessage)
{
    link.arrivals.push_back(TestHost::Frame(Wire(TC_LOGON_LIST_RESPONSE, 38), 1));
    Bytes out(1024);
    int n = 0;
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 1);
    // 62 is the smallest accepted frame: 22 header bytes and a 40-byte header-only message.
    EXPECT_EQ(n, 40);
}

TEST_F(FrameTest, InvitationWithoutItsCountIsRefused)
{
    // 62 bytes: a header-only message with code 15000 has no count to read.
    link.arrivals.push_back(TestHost::Frame(Wire(TC_INVITATION, 38), 1));
    Bytes out(1024);
    int n = 0;
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 0);
    // The refused invitation publishes no count.
    EXPECT_TRUE(link.invitations.empty());
}

TEST_F(FrameTest, SequenceMustFollowTheLastAcceptedNumber)
{
    Bytes out(1024);
    int n = 0;
    link.arrivals.push_back(TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 60), 1));
    ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 1);
    // Sequence 3 skips 2, so the frame is refused and the accepted sequence stays at 1.
    link.arrivals.push_back(TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 60), 3));
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 0);
    EXPECT_TRUE(capture.Noticed("Error in Validating Sequence No"));
    EXPECT_EQ(helper.Validator().ReceiveSequence(), 1u);
}

TEST_F(FrameTest, FirstReceivedFrameMustCarryOne)
{
    Bytes out(1024);
    int n = 0;
    link.arrivals.push_back(TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 60), 2));
    // No frame has been accepted yet, so sequence 2 is out of order.
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 0);
}

TEST_F(FrameTest, ChecksumMismatchEndsTheConnection)
{
    Bytes frame = TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 60), 1);
    // Flipping one bit of the wire message makes the digest in the header wrong.
    frame.back() ^= 1;
    link.arrivals.push_back(frame);
    Bytes out(1024);
    int n = 0;
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 0);
    EXPECT_TRUE(capture.Noticed("Error in  Validating CheckSum"));
}

TEST_F(FrameTest, PeerClosingBeforeAFrameIsLoggedAndShown)
{
    // A close before any byte of a frame is logged as Block2 and shown. The next test's close in
    // the middle of a frame is logged as Block4.
    link.peerClosed = true;
    Bytes out(1024);
    int n = 0;
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 0);
    EXPECT_TRUE(capture.LoggedContaining("Receive Block2 Failed"));
    EXPECT_TRUE(capture.Noticed("Connection closed by host"));
}

TEST_F(FrameTest, PeerClosingInsideAFrameIsLogged)
{
    const Bytes frame = TestHost::Frame(Wire(TC_SIGN_ON_RESPONSE, 60), 1);
    link.arrivals.push_back(Bytes(frame.begin(), frame.begin() + 30));
    Bytes out(1024);
    int n = 0;
    ASSERT_EQ(helper.ReceiveFrame(out.data(), n), 2);
    link.peerClosed = true;
    EXPECT_EQ(helper.ReceiveFrame(out.data(), n), 0);
    EXPECT_TRUE(capture.LoggedContaining("Receive Block4 Failed"));
}

} // namespace

} // namespace kzt_frame_test
