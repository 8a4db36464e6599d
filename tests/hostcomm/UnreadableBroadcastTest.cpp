// Broadcasts that cannot be read: which messages the broadcast window refuses, and how their
// count reaches the application log (a line a second at most, none lost).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostcomm/TransactionCodes.h"
#include "hostcomm/UnreadableBroadcasts.h"
#include "support/HostMessages.h"

namespace kzt_unreadable_broadcast_test {

namespace {

using Bytes = std::vector<uint8_t>;
using broadcast::UnreadableMessage;
using broadcast::UnreadableTally;
using namespace std::chrono_literals;

// An index broadcast of `length` bytes whose count says `count`.
Bytes Indices(int16_t count, int length)
{
    Bytes m = kztest::HostMessage(TC_BCAST_INDICES, length);
    if (m.size() >= 40)
        hostmsg::PutU16BE(m.data() + 38, uint16_t(count));
    return m;
}

TEST(UnreadableBroadcast, OnlyBroadcastCodesWithoutAnErrorCodeAreRead)
{
    // A bit flipped in a depth broadcast's error code: what lies at 50 may even look like text.
    Bytes flipped = kztest::Numbered(TC_BCAST_MBO_MBP_UPDATE, 1, 476);
    hostmsg::SetErrorCode(flipped.data(), 0x0200);
    std::memcpy(flipped.data() + 50, "  '.", 5);
    const struct {
        const char* what;
        Bytes message;
        bool readable;
    } cases[] = {
        {"a best-price broadcast", kztest::Numbered(TC_BCAST_ONLY_MBP, 1, 300), true},
        {"the lending market's depth", kztest::Numbered(TC_BCAST_MBO_MBP_UPDATE_2, 1, 432), true},
        {"a sign-off notice", kztest::Numbered(TC_SIGN_OFF_NOTICE, 1, 60), false},
        {"a sign-on reply", kztest::Numbered(TC_SIGN_ON_RESPONSE, 1, 200), false},
        {"an order confirmation", kztest::Numbered(TC_ORDER_CONFIRMED, 1, 200), false},
        {"a request", kztest::Numbered(TC_MBP_INQUIRY_REQUEST, 1, 60), false},
        {"a code not in use", kztest::Numbered(1234, 1, 60), false},
        {"a report a re-logon lets through", kztest::Numbered(TC_REPORT_INDEX_DATA, 1, 60), true},
        {"a broadcast report", kztest::Numbered(TC_REPORT_INDEX_RECORDS, 1, 60), true},
        {"an error code", kztest::HostMessage(TC_BCAST_MBO_MBP_UPDATE, 476, 513), false},
        {"an error code and something like a text", flipped, false},
        {"the open interest's record count in the error code", kztest::HostMessage(TC_BCAST_7130, 38 + 3 * 8, 3), true},
        {"an index broadcast of three records", Indices(3, 40 + 3 * 72), true},
        {"an index broadcast without a record", Indices(0, 40), true},
        {"an index broadcast claiming more records than it holds", Indices(4, 40 + 3 * 72 + 71), false},
        {"an index broadcast with a negative count", Indices(-3, 40 + 3 * 72), false},
        {"an index broadcast without its count", Indices(0, 39), false},
    };
    for (const auto& c : cases) {
        const std::string why = UnreadableMessage(c.message.data(), int(c.message.size()));
        EXPECT_EQ(why.empty(), c.readable) << c.what << ": " << why;
    }
}

TEST(UnreadableBroadcast, TheReasonNamesTheCodeAndWhatIsWrong)
{
    const Bytes signOff = kztest::Numbered(TC_SIGN_OFF_NOTICE, 1, 60);
    EXPECT_EQ(UnreadableMessage(signOff.data(), int(signOff.size())),
              "transaction code 2321 (TC_SIGN_OFF_NOTICE) arrives on the interactive channel, not as a broadcast");
    const Bytes flipped = kztest::HostMessage(TC_BCAST_MBO_MBP_UPDATE, 476, 513);
    EXPECT_EQ(UnreadableMessage(flipped.data(), int(flipped.size())),
              "transaction code 7200 carries error code 513, which no broadcast carries");
    const Bytes indices = Indices(-1, 112);
    EXPECT_EQ(UnreadableMessage(indices.data(), int(indices.size())), "index broadcast of 112 bytes claims -1 records");
}

// The first refusal is told at once; those within the next second are counted and told in one
// line when the second is over, with how many it sums up and how many in all.
TEST(UnreadableBroadcast, TheTallyWritesAtMostALineASecondAndLosesNoCount)
{
    UnreadableTally tally("CM broadcast");
    const auto t0 = UnreadableTally::Clock::time_point{} + 100s;
    EXPECT_EQ(tally.Note("first reason", t0),
              "CM broadcast: 1 broadcast could not be read and was dropped (1 in all); the last: first reason");
    for (int i = 0; i < 499; ++i)
        EXPECT_EQ(tally.Note("reason " + std::to_string(i), t0 + 1ms * (i + 1)), "") << i;
    EXPECT_EQ(tally.Due(t0 + 999ms), "");
    EXPECT_EQ(tally.Pending(), 499);
    EXPECT_EQ(tally.Due(t0 + 1000ms),
              "CM broadcast: 499 broadcasts could not be read and were dropped (500 in all); the last: reason 498");
    EXPECT_EQ(tally.Due(t0 + 5000ms), "") << "nothing new, nothing to tell";
    // A refusal after a quiet spell is told at once again; the next one waits for its second.
    EXPECT_NE(tally.Note("late", t0 + 5000ms), "");
    EXPECT_EQ(tally.Note("later", t0 + 5500ms), "");
    EXPECT_EQ(tally.Flush(),
              "CM broadcast: 1 broadcast could not be read and was dropped (502 in all); the last: later");
    EXPECT_EQ(tally.Flush(), "");
    EXPECT_EQ(tally.Total(), 502);
}

} // namespace

} // namespace kzt_unreadable_broadcast_test
