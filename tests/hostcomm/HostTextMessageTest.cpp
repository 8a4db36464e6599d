// Host messages whose texts hold what no host text carries (the host's texts are printable
// single-byte characters): anyone on the broadcast group can send a system message, and a
// damaged reply looks like any other. Such a message's line is neither stored nor shown, the
// refusal is counted (and so logged), and what the message does besides its line still happens.
#include "MessageStoreFixture.h"

#include "core/HostTextRefusals.h"
#include "hostcomm/TransactionCodes.h"
#include "hostcomm/UnreadableBroadcasts.h"
#include "support/HostMessages.h"

namespace kzt_host_text_message_test {

using namespace cmtest;
using storetest::HostText;
using storetest::SystemBroadcast;

namespace {

class HostTextLines : public CMMessageTest {
protected:
    // As the broadcast window or the interactive window hands it to the message store.
    void Deliver(Msg& m, bool broadcast)
    {
        store->SetSource(static_cast<u8>(broadcast ? 2 : 0));
        store->OnHostMessage(m.data(), m.size());
        Pump();
    }
    int Fanned() const { return server->Count(kDataBlock); }
    // The lines of every record the server was handed.
    std::vector<std::string> FannedLines() const
    {
        std::vector<std::string> lines;
        for (const auto& r : server->received)
            if (r.message == kDataBlock)
                for (int i = 0; i < r.heap.record.line_count && i < 4; ++i)
                    lines.push_back(r.heap.record.lines[i]);
        return lines;
    }
};

struct ForgedCase {
    const char* name;
    Msg (*message)();
};

Msg ForgedText() { return SystemBroadcast("<P\xA5\xA7\xB3:", 0xFFFFFFFFFFFFFFFFull); }
Msg ControlCharacters() { return SystemBroadcast("Market \x1B[2Jclosed", 0xFFFFFFFFFFFFFFFFull); }
Msg Utf8Text() { return SystemBroadcast("March\xC3\xA9 ouvert", 0xFFFFFFFFFFFFFFFFull); }
// The line's prefix shows the stream character of a broadcast's header as it came.
Msg ForgedStream()
{
    Msg m = SystemBroadcast("Market open.", 0xFFFFFFFFFFFFFFFFull);
    m.b[28] = 0xB3;
    return m;
}
// A group the on-line filter would list.
Msg ForgedGroup()
{
    Msg m = SystemBroadcast("Market open.", 0xFFFFFFFFFFFFFFFFull);
    m.b[46] = 0xA7;
    return m;
}
// A market state message names its security in the line and the record.
Msg ForgedSymbol()
{
    Msg m(6583, 56 + 12);
    m.Text(38, "DEMO\xA5").Text(48, "EQ").Byte(52, 0x80).U16(54, 12).Text(56, "Pre-open end");
    m.Byte(28, '1');
    return m;
}

class ForgedBroadcasts : public HostTextLines, public ::testing::WithParamInterface<ForgedCase> {};

} // namespace

TEST_P(ForgedBroadcasts, AreNeitherStoredNorShownAndTheNextGoodOneIs)
{
    const long long refused = hosttext::RefusedCount();
    Msg forged = GetParam().message();
    Deliver(forged, true);
    // The good message after it is the proof that the forged one has been dealt with.
    Msg good = SystemBroadcast("Market opens at ten.", 0xFFFFFFFFFFFFFFFFull);
    Deliver(good, true);

    const auto stored = db.Stored(0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Line(stored[0], 0), "10:20:30  M/C :1  Market opens at ten.\t");
    ASSERT_EQ(Fanned(), 1);
    EXPECT_EQ(FannedLines(), std::vector<std::string>{Line(stored[0], 0)});
    EXPECT_EQ(hosttext::RefusedCount(), refused + 1);
}

INSTANTIATE_TEST_SUITE_P(Texts, ForgedBroadcasts,
                         ::testing::Values(ForgedCase{"HighBytes", &ForgedText},
                                           ForgedCase{"ControlCharacters", &ControlCharacters},
                                           ForgedCase{"Utf8", &Utf8Text},
                                           ForgedCase{"StreamCharacter", &ForgedStream},
                                           ForgedCase{"Group", &ForgedGroup},
                                           ForgedCase{"Symbol", &ForgedSymbol}),
                         [](const ::testing::TestParamInfo<ForgedCase>& info) { return std::string(info.param.name); });

TEST_F(HostTextLines, ARefusedReplysLineIsNotStoredButItsSequenceIsPassed)
{
    // A reply the host numbered: the next download must not ask for it again.
    Msg m = HostText("Collateral \xA5 revalued.", 0x0000000100000007ull);
    Deliver(m, false);
    EXPECT_TRUE(db.Stored(0).empty());
    EXPECT_EQ(Fanned(), 0);
    EXPECT_EQ(db.intSeqLockFlags.size(), 1u);
    ldb_seq_no last{};
    ASSERT_EQ(db.GetLastIntSeqNo(&last, 0), 0);
    // Kept in wire order, as the next download's request sends it.
    EXPECT_EQ(last.low, 0x01000000u);
    EXPECT_EQ(last.high, 0x07000000u);
}

TEST_F(HostTextLines, AForgedLineInsideAMessageAreaDownloadIsNeitherStoredNorShown)
{
    // The download of one stream begins.
    Cm().m_bDownloadDone = 0;
    if constexpr (kFullSession) {
        Cm().m_nStreams = 1;
        Cm().m_llMsgAreaStart = 0x0102030405060708ull;
    }
    gApp.m_bMsgDownloadInProgress = 1;
    gApp.m_nMessageStreams[0] = 1;
    Msg header(7011, 40);
    Deliver(header, false);

    const long long refused = hosttext::RefusedCount();
    Msg forged = Wrap7021(HostText("Collateral <P\xA5\xA7\xB3: revalued.", 42));
    Deliver(forged, false);
    Msg good = Wrap7021(HostText("Collateral revalued.", 43));
    Deliver(good, false);
    const auto stored = db.Stored(0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(Line(stored[0], 0).find("Collateral revalued."), std::string::npos);
    for (const std::string& line : FannedLines())
        EXPECT_EQ(line.find("<P"), std::string::npos) << line;
    EXPECT_EQ(hosttext::RefusedCount(), refused + 1);
}

TEST_F(HostTextLines, ARefusedLineLeavesWhatTheMessageDoesBesidesIt)
{
    // A market open after the download still opens the market, whatever its text holds.
    Cm().m_bDownloadDone = 1;
    Msg open(6511, 56 + 8);
    open.Text(38, "DEMO00001").Text(48, "EQ").U16(50, 2).Byte(52, 0x80).U16(54, 8).Text(56, "Open \xA5\xA5.");
    open.Byte(28, '1');
    Deliver(open, true);
    EXPECT_TRUE(db.Stored(0).empty());
    EXPECT_EQ(Fanned(), 0);
    if constexpr (kFullSession)
        EXPECT_EQ(Cm().m_nMarketStatus[1], 1);
}

// The index broadcast goes to the index window and the tickers as it came, its names with it: one
// whose name holds what no host text carries is refused at the broadcast window's door.
TEST(HostTextIndexBroadcast, AnIndexNameThatIsNoHostTextMakesTheBroadcastUnreadable)
{
    std::vector<uint8_t> m = kztest::HostMessage(TC_BCAST_INDICES, 40 + 2 * 72);
    hostmsg::PutU16BE(m.data() + 38, 2);
    std::memcpy(m.data() + 40, "KESTA", 5);
    std::memcpy(m.data() + 40 + 72, "KESTA MIDCAP", 12);
    EXPECT_EQ(broadcast::UnreadableMessage(m.data(), int(m.size())), "");
    m[40 + 72 + 5] = 0xA5;
    EXPECT_EQ(broadcast::UnreadableMessage(m.data(), int(m.size())),
              "index broadcast record 2 names its index with characters no host text carries: \"KESTA\\xA5MIDCAP\"");
    // What lies after a name's end is not part of it.
    m[40 + 72 + 5] = 0;
    m[40 + 72 + 6] = 0xA5;
    EXPECT_EQ(broadcast::UnreadableMessage(m.data(), int(m.size())), "");
}

} // namespace kzt_host_text_message_test
