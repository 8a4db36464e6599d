// Unpacking broadcast buffers: plain and LZO1Z packets, and buffers whose counts or lengths lie.
#include <gtest/gtest.h>

#include <vector>

#include "hostcomm/BroadcastBuffer.h"
#include "hostcomm/CUDP.h"
#include "hostcomm/HostMessage.h"
#include "TestHost.h"
#include "hostcomm/TransactionCodes.h"

namespace kzt_broadcast_test {

namespace {

using Bytes = std::vector<uint8_t>;
using testhost::BroadcastPacket;
using testhost::DatagramLie;
using testhost::TestHost;

// One message as the unpacker hands it over: the transaction code and length field read from its
// own header, the length passed to the callback, and the bytes after the 38-byte header.
struct Delivered
{
    int16_t code;
    int length;
    int lengthField;
    Bytes body;
};

// Takes the buffer by value, so the unpacker works on a copy the test owns. Each delivered message
// is recorded in callback order. The result, with its status and failing packet, is handed back
// only when asked for.
std::vector<Delivered> Unpack(Bytes buffer, broadcast::UnpackResult* result = nullptr)
{
    std::vector<Delivered> out;
    const auto r = broadcast::UnpackBroadcastBuffer(buffer.data(), int(buffer.size()), [&](uint8_t* m, int n) {
        out.push_back({hostmsg::GetTransactionCode(m), n, hostmsg::GetMessageLength(m), Bytes(m + 38, m + n)});
    });
    if (result)
        *result = r;
    return out;
}

// A body of one repeated byte (compresses well) or of counting bytes.
Bytes Message(int16_t code, int length, uint8_t fill, bool counting = false)
{
    // Bytes from offset 38 on are the body. Counting bodies wrap past 255: fill 2 at offset 300
    // gives byte 46.
    Bytes m = TestHost::MakeMessage(code, length);
    for (size_t i = 38; i < m.size(); ++i)
        m[i] = counting ? uint8_t(fill + i) : fill;
    return m;
}

TEST(BroadcastBuffer, CountZeroDeliversNothing)
{
    broadcast::UnpackResult r;
    // A datagram that says it holds no packets is complete, not an error.
    EXPECT_TRUE(Unpack(TestHost::BuildDatagram(4, {}), &r).empty());
    EXPECT_EQ(r.status, broadcast::UnpackStatus::Complete);
}

TEST(BroadcastBuffer, ThreePlainPacketsAreDeliveredInOrderWithInternalLengths)
{
    const Bytes d = TestHost::BuildDatagram(
        4, {{Message(TC_BCAST_MW_UPDATE, 38, 0), false}, {Message(TC_BCAST_INDICES, 58, 1), false},
            {Message(TC_BCAST_ONLY_MBP, 78, 2, true), false}});
    // The third packet starts at 4 + 50 + 70.
    EXPECT_EQ(hostmsg::GetU16BE(d.data() + 4 + 50 + 70), 0);
    // Read straight from the datagram, this field of the third packet holds 80, yet the checks
    // below expect the delivered message and its own length field to be 78.
    EXPECT_EQ(hostmsg::GetU16BE(d.data() + 4 + 50 + 70 + 10 + 2 + 36), 80);
    const auto out = Unpack(d);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].code, TC_BCAST_MW_UPDATE);
    EXPECT_EQ(out[1].code, TC_BCAST_INDICES);
    EXPECT_EQ(out[2].code, TC_BCAST_ONLY_MBP);
    const int lengths[] = {38, 58, 78};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[size_t(i)].length, lengths[i]);
        EXPECT_EQ(out[size_t(i)].lengthField, lengths[i]);
    }
    const Bytes third = Message(TC_BCAST_ONLY_MBP, 78, 2, true);
    EXPECT_EQ(out[2].body, Bytes(third.begin() + 38, third.end()));
}

TEST(BroadcastBuffer, CompressedAndPlainPacketsMix)
{
    const Bytes big = Message(TC_BCAST_MBO_MBP_UPDATE, 400, 7);
    const Bytes small = Message(TC_BCAST_SYSTEM_MESSAGE, 120, 3, true);
    const Bytes d = TestHost::BuildDatagram(7, {{big, true}, {small, false}, {big, true}});
    // Only the repeated 400-byte body is compressed and the counting body stays plain. A datagram
    // under 400 bytes shows that both big packets went in compressed.
    ASSERT_LT(d.size(), 400u) << "the repeated body compresses";
    const auto out = Unpack(d);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].code, TC_BCAST_MBO_MBP_UPDATE);
    EXPECT_EQ(out[0].length, 400);
    EXPECT_EQ(out[0].body, Bytes(big.begin() + 38, big.end()));
    EXPECT_EQ(out[1].code, TC_BCAST_SYSTEM_MESSAGE);
    EXPECT_EQ(out[1].body, Bytes(small.begin() + 38, small.end()));
    EXPECT_EQ(out[2].length, 400);
}

// One lying datagram: the lie to build in, whether the second packet is compressed, and how many
// messages and which status the unpacker must end with.
struct LieCase
{
    const char* what;
    DatagramLie lie;
    bool compressSecond;
    int delivered;
    broadcast::UnpackStatus status;
};

class LyingBufferTest : public ::testing::TestWithParam<LieCase>
{
};

// Each datagram holds three packets. The expected counts are therefore 3, when the count claims
// more packets than exist, or 1, when a lie in the second packet stops the run there. The status
// names what was wrong.
TEST_P(LyingBufferTest, PacketsBeforeTheLieAreDeliveredAndTheRestDropped)
{
    const LieCase c = GetParam();
    const Bytes d = TestHost::BuildDatagram(4, {{Message(TC_BCAST_MW_UPDATE, 60, 1), false},
                                                {Message(TC_BCAST_INDICES, 300, 2), c.compressSecond},
                                                {Message(TC_BCAST_ONLY_MBP, 80, 3), false}},
                                            c.lie);
    broadcast::UnpackResult r;
    const auto out = Unpack(d, &r);
    EXPECT_EQ(int(out.size()), c.delivered) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    // Every failure status must yield a description to log, given the datagram's size.
    EXPECT_FALSE(broadcast::DescribeUnpackFailure(r, int(d.size())).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lies, LyingBufferTest,
    ::testing::Values(
        LieCase{"count larger than the packets", {5, -1, 0}, false, 3, broadcast::UnpackStatus::CountPastEnd},
        LieCase{"plain length past the end", {0, 1, 2000}, false, 1, broadcast::UnpackStatus::BadMessageLength},
        LieCase{"plain length shorter than a header", {0, 1, -300}, false, 1, broadcast::UnpackStatus::BadMessageLength},
        LieCase{"compressed length past the end", {0, 1, 600}, true, 1, broadcast::UnpackStatus::PacketPastEnd},
        LieCase{"compressed length above the work buffer", {0, 1, 1100}, true, 1,
                broadcast::UnpackStatus::CompressedTooLong},
        LieCase{"compressed length cut short", {0, 1, -5}, true, 1, broadcast::UnpackStatus::ExpandFailed}));

// A datagram cut short inside its second packet: every length is bounded by the bytes received,
// so the cut is found at the packet it falls into, one byte either side of each limit.
struct CutCase
{
    const char* what;
    bool compressSecond;
    size_t cut;  // bytes taken off the end
    int delivered;
    broadcast::UnpackStatus status;
};

class CutBufferTest : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(CutBufferTest, TheCutPacketAndNothingBehindItIsDropped)
{
    const CutCase c = GetParam();
    // The second packet: 2 length bytes, 8 prefix bytes and an 82-byte wire message when plain.
    Bytes d = TestHost::BuildDatagram(
        4, {{Message(TC_BCAST_MW_UPDATE, 60, 1), false}, {Message(TC_BCAST_INDICES, 80, 2), c.compressSecond}});
    ASSERT_LT(c.cut, d.size());
    // Cutting 92 - k bytes leaves k bytes of the second packet. With 50, its 2 length bytes, 8
    // prefix bytes and the first 40 bytes of its wire message, a whole header, remain. With 49,
    // one byte of that header is missing. With 2 or 1, only the length bytes or part of them are
    // left.
    d.resize(d.size() - c.cut);
    broadcast::UnpackResult r;
    const auto out = Unpack(d, &r);
    EXPECT_EQ(int(out.size()), c.delivered) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    // badPacket counts from zero, so 1 is the second packet, the one the cut falls into.
    if (c.status != broadcast::UnpackStatus::Complete)
        EXPECT_EQ(r.badPacket, 1) << c.what;
}

// Plain cuts walk down from the whole packet to a single length byte, each step crossing one limit
// the unpacker checks. Compressed cuts check only the whole packet and one byte short. Either way
// the first packet still arrives.
INSTANTIATE_TEST_SUITE_P(
    Cuts, CutBufferTest,
    ::testing::Values(CutCase{"plain, whole", false, 0, 2, broadcast::UnpackStatus::Complete},
                      CutCase{"plain, last byte missing", false, 1, 1, broadcast::UnpackStatus::BadMessageLength},
                      CutCase{"plain, a whole header left", false, 92 - 50, 1,
                              broadcast::UnpackStatus::BadMessageLength},
                      CutCase{"plain, one byte short of a header", false, 92 - 49, 1,
                              broadcast::UnpackStatus::PacketPastEnd},
                      CutCase{"plain, both length bytes only", false, 92 - 2, 1,
                              broadcast::UnpackStatus::PacketPastEnd},
                      CutCase{"plain, one length byte only", false, 92 - 1, 1, broadcast::UnpackStatus::CountPastEnd},
                      CutCase{"compressed, whole", true, 0, 2, broadcast::UnpackStatus::Complete},
                      CutCase{"compressed, last byte missing", true, 1, 1, broadcast::UnpackStatus::PacketPastEnd}));

TEST(BroadcastBuffer, CompressedLengthOf1025StopsTheBufferAtThatPacket)
{
    // The count is set to 3 at offset 2 while only one packet is built. The two bytes appended
    // form the big-endian length 0x0401, that is 1,025. The 1,200 zeros behind them mean the
    // claimed bytes are present, so the refusal comes from the limit on compressed length rather
    // than from running off the end.
    Bytes d = TestHost::BuildDatagram(4, {{Message(TC_BCAST_MW_UPDATE, 60, 1), false}});
    // A second packet that claims 1,025 compressed bytes, and a third behind it.
    hostmsg::PutU16BE(d.data() + 2, 3);
    d.push_back(0x04);
    d.push_back(0x01);
    d.resize(d.size() + 1200, 0);
    broadcast::UnpackResult r;
    EXPECT_EQ(Unpack(d, &r).size(), 1u);
    EXPECT_EQ(r.status, broadcast::UnpackStatus::CompressedTooLong);
}

TEST(BroadcastBuffer, DataThatExpandsBeyondTheWorkBufferIsRefused)
{
    // A message of 1,100 bytes would expand past 1,059 bytes.
    const Bytes d = TestHost::BuildDatagram(4, {{Message(TC_BCAST_MW_UPDATE, 1100, 0), true}});
    // The compressed datagram fits in 1,024 bytes, so only the expansion can fail, and nothing is
    // delivered.
    ASSERT_LE(d.size(), 1024u);
    broadcast::UnpackResult r;
    EXPECT_TRUE(Unpack(d, &r).empty());
    EXPECT_EQ(r.status, broadcast::UnpackStatus::ExpandFailed);
}

TEST(BroadcastBuffer, TooShortForACount)
{
    broadcast::UnpackResult r;
    // Three bytes stop short of the two-byte count at offset 2.
    EXPECT_TRUE(Unpack(Bytes{4, 0, 0}, &r).empty());
    EXPECT_EQ(r.status, broadcast::UnpackStatus::TooShort);
}

TEST(UdpPort, ConfiguredPortListensWithItsBytesExchanged)
{
    // The configured decimal port has its two bytes swapped. 10281 is 0x2829 and listens on
    // 0x2928, which is 10536, and the reverse. 256 (0x0100) gives 1, and an empty setting gives 0.
    EXPECT_EQ(UdpListenPort("10281"), 10536);
    EXPECT_EQ(UdpListenPort("10536"), 10281);
    EXPECT_EQ(UdpListenPort("256"), 1);
    EXPECT_EQ(UdpListenPort(""), 0);
}

} // namespace

} // namespace kzt_broadcast_test
