// The capital market's message store: each message stored once in the right individual
// database and handed to the message server. Both markets' downloads: MessageStoreDownloadTests.
#include "MessageStoreFixture.h"
#include "core/WindowTypes.h"

namespace kzt_c_m_message_store_test {

using namespace cmtest;
using storetest::HostText;
using storetest::SystemBroadcast;

namespace {

class CMMessageStore : public CMMessageTest {
protected:
    // Sets the source before the bytes are handed over, then pumps, so the database and server can
    // be checked as soon as this returns. The tests use source 0 for replies and 2 for broadcasts.
    void Deliver(Msg& m, u8 source = 0)
    {
        store->SetSource(source);
        store->OnHostMessage(m.data(), m.size());
        Pump();
    }
    // Lets a message built inline be delivered: inside the body the temporary is a named
    // reference, so this calls the lvalue overload.
    void Deliver(Msg&& m, u8 source = 0) { Deliver(m, source); }
    // Reads back the last internal sequence number the store wrote, with 0 as the second argument.
    ldb_seq_no IntSeq()
    {
        ldb_seq_no seq{};
        db.GetLastIntSeqNo(&seq, 0);
        return seq;
    }
};

} // namespace

TEST_F(CMMessageStore, ReplyIsStoredOnceInItsOwnDatabaseAndHandedToTheServer)
{
    // The sequence 0x0000000100000002 splits into high word 1 and low word 2, which the seq_high
    // and seq_low checks expect.
    Msg m = HostText("Collateral revalued.", 0x0000000100000002ull);
    Deliver(m, 0);

    const auto stored = db.Stored(0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(db.Stored(1).empty());
    // The log time is 10:20:30 counted in seconds: 36000 + 1200 + 30 = 37230.
    EXPECT_EQ(stored[0].log_time, 10u * 3600 + 20 * 60 + 30);
    EXPECT_EQ(stored[0].seq_high, 1u);
    EXPECT_EQ(stored[0].seq_low, 2u);
    EXPECT_EQ(stored[0].stream, 3);
    EXPECT_EQ(Line(stored[0], 0), std::string(kPrefix) + "Collateral revalued.\t");

    ASSERT_EQ(server->Count(kDataBlock), 1);
    const auto& got = server->received[0];
    EXPECT_EQ(got.heap.market, 0u);
    EXPECT_EQ(Line(got.heap.record, 0), Line(stored[0], 0));
    // The server's block may be longer than the message, so only its first m.size() bytes are
    // compared.
    ASSERT_GE(got.block.size(), m.size());
    EXPECT_EQ(std::memcmp(got.block.data(), m.data(), m.size()), 0);

    // The internal sequence keeps the header's bytes as they came.
    const ldb_seq_no seq = IntSeq();
    // Laying out the low word and then the high word must give header bytes 20 to 27 unchanged, so
    // no byte swap happened on the way in.
    unsigned char bytes[8];
    std::memcpy(bytes, &seq.low, 4);
    std::memcpy(bytes + 4, &seq.high, 4);
    EXPECT_EQ(std::memcmp(bytes, m.data() + 20, 8), 0);
}

TEST_F(CMMessageStore, BroadcastIsStoredForEveryLoggedOnMarketAndLeavesTheInternalSequence)
{
    // Logging market 1 on makes it a second target, so the broadcast must reach both databases.
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    Deliver(SystemBroadcast("Market wide notice.", 77), 2);
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(db.Stored(1).size(), 1u);
    EXPECT_EQ(db.Stored(0)[0].stream, 1);
    // No lock flag was recorded for an internal-sequence write, so the broadcast left that
    // sequence alone.
    EXPECT_TRUE(db.intSeqLockFlags.empty());
    EXPECT_EQ(server->Count(kDataBlock), 1);

    // A reply on the interactive channel goes to the capital market's database alone.
    Deliver(HostText("Reply.", 78), 0);
    EXPECT_EQ(db.Stored(0).size(), 2u);
    EXPECT_EQ(db.Stored(1).size(), 1u);
}

TEST_F(CMMessageStore, DroppedMessageIsNeitherStoredNorShown)
{
    // Codes 2073 and 1234 are dropped whole. The 5295 is cut to 20 bytes and passed directly,
    // because Deliver would hand over all 60.
    Deliver(Msg(2073, 212), 0);
    Deliver(Msg(1234, 60), 0);
    Msg tooShort(5295, 60);
    store->OnHostMessage(tooShort.data(), 20);
    Pump();
    EXPECT_TRUE(db.adds.empty());
    EXPECT_EQ(server->Count(kDataBlock), 0);
}

TEST_F(CMMessageStore, ServerThatIsGoneGetsNothingAndNothingLeaks)
{
    // An unchanged live-block count afterwards shows that the block meant for the removed server
    // was freed.
    const long long before = kz::LiveBlockCount();
    gApp.RemoveRegisteredWindow(WindowType::MessageServer, server.get());
    Deliver(HostText("Nobody listens.", 3), 0);
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(kz::LiveBlockCount(), before);
}

TEST_F(CMMessageStore, StoreWithoutAClassTakesTheOneTheClassRegistered)
{
    // This store is created with no class; after its first message it must report cm, the class
    // that registered itself, and still store the message.
    CCMMessageTH late(nullptr);
    Msg m = HostText("Found its class.", 9);
    late.SetSource(0);
    late.OnHostMessage(m.data(), m.size());
    Pump();
    EXPECT_EQ(late.GetMessageClass(), cm.get());
    EXPECT_EQ(db.Stored(0).size(), 1u);
}

} // namespace kzt_c_m_message_store_test
