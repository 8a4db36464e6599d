/*
 * Tests the conversion between a request held with its 38-byte header in processor order and its
 * wire form, and the check applied to a reply read from the wire. The wire form adds two leading
 * zero bytes, so the header starts at offset 2 and the body at 40. Its header fields are
 * big-endian, and its length field counts the two extra bytes. It also carries a time stamp built
 * from the fixed time of day. The replies' cases check that the length field must match the number
 * of bytes received.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/TestClocks.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

namespace kzt_host_message_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a zero-filled request whose code and length are written with the hostmsg setters, so the
// length field equals the buffer size.
Bytes Request(int16_t code, int length)
{
    Bytes m(size_t(length), 0);
    hostmsg::SetTransactionCode(m.data(), code);
    hostmsg::SetMessageLength(m.data(), int16_t(length));
    return m;
}

class HostMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixing the time of day makes the stamp predictable: 12 and 45 appear at stamp bytes 1
        // and 7. TearDown's call with no arguments releases it.
        kztest::FixTimeOfDay(12, 0, 0, 45);
    }
    void TearDown() override { kztest::FixTimeOfDay(); }
};

TEST_F(HostMessageTest, HeaderOnlyRequestLeavesAsFortyBytesWithStampAndBigEndianFields)
{
    Bytes m = Request(TC_LOGON_LIST_REQUEST, 38);
    const uint32_t logTime = 0x01020304;
    std::memcpy(m.data() + 2, &logTime, 4);
    // Whatever the sender wrote into the time-stamp area must not reach the host.
    std::memset(m.data() + 12, 0xEE, 24);
    Bytes wire(40, 0xCC);
    ASSERT_TRUE(hostmsg::PrepareRequestWire(m.data(), m.size(), wire.data()));

    EXPECT_EQ(wire[0], 0);
    EXPECT_EQ(wire[1], 0);
    const uint8_t* h = wire.data() + 2;
    EXPECT_EQ(hostmsg::GetU32BE(h + 2), logTime);
    EXPECT_EQ(hostmsg::GetU16BE(h + 8), 1110);
    // A 38-byte request becomes 40 on the wire.
    EXPECT_EQ(hostmsg::GetU16BE(h + 36), 40);
    const Bytes stamp(h + 12, h + 20);
    EXPECT_EQ(stamp, (Bytes{0, 12, 0, 0, 0, 0, 0, 45}));
    for (int i = 20; i < 36; ++i)
        EXPECT_EQ(h[i], 0) << "byte " << i;
}

TEST_F(HostMessageTest, RequestShorterThanHeaderIsRefused)
{
    // One byte short of the 38-byte header.
    Bytes m(37, 0);
    Bytes wire(39, 0);
    EXPECT_FALSE(hostmsg::PrepareRequestWire(m.data(), m.size(), wire.data()));
}

TEST_F(HostMessageTest, BodyBytesPassUnchanged)
{
    Bytes m = Request(TC_SIGN_ON_REQUEST, 60);
    for (int i = 38; i < 60; ++i)
        m[size_t(i)] = uint8_t(i);
    Bytes wire(62, 0);
    ASSERT_TRUE(hostmsg::PrepareRequestWire(m.data(), m.size(), wire.data()));
    // Body byte 38 lands at wire offset 40, after the two leading bytes.
    EXPECT_TRUE(std::equal(m.begin() + 38, m.end(), wire.begin() + 40));
}

TEST(HostMessage, SwapHeaderBytesRoundTripsAndTouchesOnlyTheFourFields)
{
    Bytes m(38);
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = uint8_t(i + 1);
    const Bytes original = m;
    // Reverses offsets 2 to 5, 8 to 9, 10 to 11 and 36 to 37, leaving bytes 6 and 12 alone. A
    // second swap restores the original.
    hostmsg::SwapHeaderBytes(m.data());
    EXPECT_EQ(m[2], original[5]);
    EXPECT_EQ(m[5], original[2]);
    EXPECT_EQ(m[8], original[9]);
    EXPECT_EQ(m[10], original[11]);
    EXPECT_EQ(m[36], original[37]);
    EXPECT_EQ(m[6], original[6]);
    EXPECT_EQ(m[12], original[12]);
    hostmsg::SwapHeaderBytes(m.data());
    EXPECT_EQ(m, original);
}

struct ReplyCase
{
    int wireLengthField;
    size_t received;
    bool accepted;
};

class ReplyCheckTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ReplyCheckTest, WireLengthFieldMustEqualReceivedSize)
{
    const ReplyCase c = GetParam();
    // At least 40 bytes, so the header writes at offset 2 fit even when only 39 arrive.
    Bytes wire(std::max<size_t>(c.received, 40), 0);
    hostmsg::PutU16BE(wire.data() + 2 + 8, 2301);
    hostmsg::PutU16BE(wire.data() + 2 + 36, uint16_t(c.wireLengthField));
    const hostmsg::ReplyCheck r = hostmsg::CheckInteractiveReply(wire.data(), c.received);
    EXPECT_EQ(r.ok, c.accepted);
    if (c.accepted) {
        EXPECT_EQ(hostmsg::GetTransactionCode(wire.data() + 2), 2301);
        // An accepted 140-byte reply is left with message length 138.
        EXPECT_EQ(hostmsg::GetMessageLength(wire.data() + 2), int16_t(c.received - 2));
    } else if (c.received >= 40) {
        EXPECT_EQ(r.transactionCode, 2301);
        EXPECT_EQ(r.headerLength, c.wireLengthField);
    }
}

// 138 and 142 miss the received 140 by two either way, and 39 is below the 40-byte minimum.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyCheckTest,
                         ::testing::Values(ReplyCase{140, 140, true}, ReplyCase{138, 140, false},
                                           ReplyCase{142, 140, false}, ReplyCase{40, 40, true},
                                           ReplyCase{39, 39, false}));

} // namespace

} // namespace kzt_host_message_test
