// The capital market's message store: each message stored once in the right individual
// database and handed to the message server, and the message-area download (7011, 7021, 7031).
#include "CMMessageTests.h"

#include "platform/KzMessageBox.h"

using namespace cmtest;

namespace {

class CMMessageStore : public CMMessageTest {
protected:
    // Builds a 5295 reply: "OTH" at offset 42, the text length at 46 and the text from 48, so the
    // size is 48 plus the text. Each setter returns the message, so the calls chain, and Seq
    // writes the sequence into the header.
    static Msg HostText(const std::string& text, u64 sequence)
    {
        Msg m(5295, 48 + text.size());
        m.Text(42, "OTH").U16(46, static_cast<u16>(text.size())).Text(48, text).Seq(sequence);
        return m;
    }
    // Builds a 6501 broadcast: five spaces at 40, "SYS" at 45, 0x80 at 52, the text length at 54
    // and the text from 56, with '1' at byte 28.
    static Msg SystemBroadcast(const std::string& text, u64 sequence)
    {
        Msg m(6501, 56 + text.size());
        m.Text(40, "     ").Text(45, "SYS").Byte(52, 0x80).U16(54, static_cast<u16>(text.size())).Text(56, text);
        m.Byte(28, '1').Seq(sequence);
        return m;
    }
    void Deliver(Msg& m, u8 source = 0)
    {
        store->SetSource(source);
        store->OnHostMessage(m.data(), m.size());
        Pump();
    }
    void Deliver(Msg&& m, u8 source = 0) { Deliver(m, source); }
    // Clears the done flag, marks a download in progress and sets the stream count in both the
    // application and the session before the 7011 is delivered, so the 7011 is handled with all of
    // them in place.
    void StartDownload(u16 streams)
    {
        Cm().m_bDownloadDone = 0;
        gApp.m_bMsgDownloadInProgress = 1;
        gApp.m_nMessageStreams[0] = streams;
        SetStreams(Cm(), streams);
        Deliver(Msg(7011, 40));
    }
    // Each assignment compiles only when the session type has that member, so the fixture builds
    // against types with or without it. The area start 0x0102030405060708 is what appears as bytes
    // 1 to 8 in the next-stream request.
    template <class S> static void SetStreams(S& s, u16 streams)
    {
        if constexpr (requires { s.m_nStreams; })
            s.m_nStreams = streams;
        if constexpr (requires { s.m_llMsgAreaStart; })
            s.m_llMsgAreaStart = 0x0102030405060708ull;
    }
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
    Msg m = HostText("Collateral revalued.", 0x0000000100000002ull);
    Deliver(m, 0);

    const auto stored = db.Stored(0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(db.Stored(1).empty());
    EXPECT_EQ(stored[0].log_time, 10u * 3600 + 20 * 60 + 30);
    EXPECT_EQ(stored[0].seq_high, 1u);
    EXPECT_EQ(stored[0].seq_low, 2u);
    EXPECT_EQ(stored[0].stream, 3);
    EXPECT_EQ(Line(stored[0], 0), std::string(kPrefix) + "Collateral revalued.\t");

    ASSERT_EQ(server->Count(kDataBlock), 1);
    const auto& got = server->received[0];
    EXPECT_EQ(got.heap.market, 0u);
    EXPECT_EQ(Line(got.heap.record, 0), Line(stored[0], 0));
    ASSERT_GE(got.block.size(), m.size());
    EXPECT_EQ(std::memcmp(got.block.data(), m.data(), m.size()), 0);

    // The internal sequence keeps the header's bytes as they came.
    const ldb_seq_no seq = IntSeq();
    unsigned char bytes[8];
    std::memcpy(bytes, &seq.low, 4);
    std::memcpy(bytes + 4, &seq.high, 4);
    EXPECT_EQ(std::memcmp(bytes, m.data() + 20, 8), 0);
}

TEST_F(CMMessageStore, BroadcastIsStoredForEveryLoggedOnMarketAndLeavesTheInternalSequence)
{
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    Deliver(SystemBroadcast("Market wide notice.", 77), 2);
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(db.Stored(1).size(), 1u);
    EXPECT_EQ(db.Stored(0)[0].stream, 1);
    EXPECT_TRUE(db.intSeqLockFlags.empty());
    EXPECT_EQ(server->Count(kDataBlock), 1);

    // A reply on the interactive channel goes to the capital market's database alone.
    Deliver(HostText("Reply.", 78), 0);
    EXPECT_EQ(db.Stored(0).size(), 2u);
    EXPECT_EQ(db.Stored(1).size(), 1u);
}

TEST_F(CMMessageStore, DroppedMessageIsNeitherStoredNorShown)
{
    Deliver(Msg(2073, 212), 0);
    Deliver(Msg(1234, 60), 0);
    Msg tooShort(5295, 60);
    store->OnHostMessage(tooShort.data(), 20);
    Pump();
    EXPECT_TRUE(db.adds.empty());
    EXPECT_EQ(server->Count(kDataBlock), 0);
}

TEST_F(CMMessageStore, DownloadOfOneStreamStoresUnderItsLockAndEndsWithTheTrailer)
{
    StartDownload(1);
    EXPECT_TRUE(cm->IsDownloadMode());
    // While a download runs, online printing is off.
    EXPECT_FALSE(onlinePrint);

    Deliver(Wrap7021(HostText("Replayed reply.", 500)));
    ASSERT_EQ(db.Stored(0).size(), 1u);
    // Lock flag 0 means the insert used the lock the download already holds, not a lock of its
    // own.
    EXPECT_EQ(db.adds.back().lockFlag, 0); // under the download's own lock
    EXPECT_EQ(db.intSeqLockFlags, (std::vector<int>{0}));
    EXPECT_EQ(Line(db.Stored(0)[0], 0), std::string(kPrefix) + "Replayed reply.\t");
    ASSERT_EQ(server->Count(kDataBlock), 1);

    // The 7031 trailer of the only stream ends the download. It clears the stream count, turns
    // online printing back on and is itself passed to the server as a second block, with code 7031
    // at offset 8 and no lines.
    Deliver(Msg(7031, 40));
    EXPECT_FALSE(cm->IsDownloadMode());
    EXPECT_EQ(static_cast<u32>(Cm().m_bDownloadDone), 1u);
    EXPECT_TRUE(onlinePrint);
    EXPECT_EQ(gApp.m_nMessageStreams[0].load(), 0u);
    ASSERT_EQ(server->Count(kDataBlock), 2);
    i16 code = 0;
    std::memcpy(&code, server->received[1].block.data() + 8, 2);
    EXPECT_EQ(code, 7031);
    EXPECT_EQ(server->received[1].heap.record.line_count, 0);
    EXPECT_EQ(db.Stored(0).size(), 1u);

    // The locks are given back: another writer can lock the message lines again.
    EXPECT_EQ(db.CRDMDB::AddMessageToLDB(&db.adds.back().record, 0, 1), 0);
}

TEST_F(CMMessageStore, EachTrailerAsksForTheNextStreamUntilTheLast)
{
    // Stream 3 already holds a message; stream 2 holds none.
    Msg held = HostText("Stream three.", 0x0000000200000010ull);
    // Byte 35 holds the stream number; here it marks the held message as stream 3.
    held.Byte(35, 3);
    Deliver(held);
    server->received.clear();
    StartDownload(3);
    Deliver(Msg(7031, 40));
    // With 3 streams, the first trailer asks for stream 2. The request has code 7000 at offset 8,
    // length 46 at offset 36, '2' and a space at bytes 6 and 7, and an 8-byte start at 38.
    ASSERT_EQ(interactive->Count(kHostRequest), 1);
    auto request = interactive->received.back().block;
    ASSERT_GE(request.size(), 46u);
    i16 code = 0, length = 0;
    std::memcpy(&code, &request[8], 2);
    std::memcpy(&length, &request[36], 2);
    EXPECT_EQ(code, 7000);
    EXPECT_EQ(length, 46);
    EXPECT_EQ(request[6], '2');
    EXPECT_EQ(request[7], ' ');
    if (kFullSession) {
        const unsigned char start[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(std::memcmp(&request[38], start, 8), 0);
    }
    // Only an intermediate trailer was seen, so the download is not done and nothing went to the
    // server.
    EXPECT_EQ(static_cast<u32>(Cm().m_bDownloadDone), 0u);
    EXPECT_EQ(server->Count(kDataBlock), 0);

    // The request for stream 3 starts at the last message stored of that stream.
    Msg replayed = HostText("Stream two.", 0x0000000100000005ull);
    replayed.Byte(35, 2);
    Deliver(Wrap7021(replayed));
    Deliver(Msg(7031, 40));
    ASSERT_EQ(interactive->Count(kHostRequest), 2);
    request = interactive->received.back().block;
    EXPECT_EQ(request[6], '3');
    if (kFullSession) {
        // The start of stream 3 is the held message's sequence 0x0000000200000010 written
        // big-endian: 0,0,0,2,0,0,0,0x10.
        const unsigned char start[8] = {0, 0, 0, 2, 0, 0, 0, 0x10};
        EXPECT_EQ(std::memcmp(&request[38], start, 8), 0);
    }

    // The trailer of the last stream sends no further request and ends the download.
    Deliver(Msg(7031, 40));
    EXPECT_EQ(interactive->Count(kHostRequest), 2);
    EXPECT_EQ(static_cast<u32>(Cm().m_bDownloadDone), 1u);
    EXPECT_FALSE(cm->IsDownloadMode());
}

TEST_F(CMMessageStore, ControlBroadcastReplayedByTheDownloadIsStoredOnce)
{
    StartDownload(1);
    // Arrived live during the download, then replayed inside a 7021.
    Deliver(SystemBroadcast("Live notice.", 900), 2);
    // The live copy and the replayed copy carry the same sequence, 900, so the replayed one is
    // neither stored again nor shown again.
    Deliver(Wrap7021(SystemBroadcast("Live notice.", 900)));
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(server->Count(kDataBlock), 1);
    // One not yet stored is handled and stored, and leaves the internal sequence alone.
    Deliver(Wrap7021(SystemBroadcast("Other notice.", 901)));
    EXPECT_EQ(db.Stored(0).size(), 2u);
    EXPECT_TRUE(db.intSeqLockFlags.empty());
}

TEST_F(CMMessageStore, ResumedDownloadStoresNoDuplicate)
{
    // Before the restart the last reply of the day was stored.
    Deliver(HostText("Before restart.", 1000), 0);
    ASSERT_EQ(db.Stored(0).size(), 1u);
    // The resumed download starts at that message again.
    StartDownload(1);
    // The replayed sequence 1000 is already stored and is skipped; only 1001 is added.
    Deliver(Wrap7021(HostText("Before restart.", 1000)));
    Deliver(Wrap7021(HostText("After restart.", 1001)));
    Deliver(Msg(7031, 40));
    const auto stored = db.Stored(0);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].seq_low, 1001u);
}

TEST_F(CMMessageStore, DataAfterTheDownloadIsIgnored)
{
    // No download was started, so the 7021 is discarded.
    Deliver(Wrap7021(HostText("Late.", 5)));
    EXPECT_TRUE(db.adds.empty());
    EXPECT_EQ(server->Count(kDataBlock), 0);
}

TEST_F(CMMessageStore, EmbeddedMessageKeepsItsOwnLengthAndLiesAreDropped)
{
    StartDownload(1);
    Msg inner = HostText("Exact length.", 42);
    Msg outer = Wrap7021(inner);
    // Trailing bytes after the embedded message do not belong to it.
    outer.b.resize(outer.b.size() + 16, 0xEE);
    Deliver(outer);
    ASSERT_EQ(server->Count(kDataBlock), 1);
    i16 length = 0;
    std::memcpy(&length, server->received[0].block.data() + 36, 2);
    EXPECT_EQ(length, static_cast<i16>(inner.size()));
    EXPECT_EQ(server->received[0].block.size() >= inner.size(), true);
    EXPECT_NE(server->received[0].block[inner.size() - 1], 0xEE);

    struct Case {
        const char* name;
        Msg message;
    };
    std::vector<Case> cases;
    Msg longer = Wrap7021(HostText("Claims more.", 43));
    // Overwrites the embedded header's length at 40 + 36 with the whole 7021's size, byte-swapped
    // to big-endian, so it claims more than the wrapper holds.
    const i16 tooLong = static_cast<i16>(__builtin_bswap16(static_cast<u16>(longer.size())));
    std::memcpy(&longer.b[40 + 36], &tooLong, 2);
    cases.push_back({"embedded length beyond the 7021", longer});
    Msg shorter = Wrap7021(HostText("Claims less.", 44));
    // A length of 12 is shorter than a header.
    const i16 tiny = static_cast<i16>(__builtin_bswap16(static_cast<u16>(12)));
    std::memcpy(&shorter.b[40 + 36], &tiny, 2);
    cases.push_back({"embedded length below a header", shorter});
    cases.push_back({"7021 without a whole message", Msg(7021, 60)});
    // Each bad 7021 must add at least one log line. The totals after the loop show that none of
    // them was stored or forwarded.
    for (Case& c : cases) {
        const size_t logged = logs.Log().size();
        Deliver(c.message);
        EXPECT_GT(logs.Log().size(), logged) << c.name;
    }
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(server->Count(kDataBlock), 1);
}

TEST_F(CMMessageStore, RefusedDownloadLockIsReportedAndEachInsertLocksItself)
{
    kz::MessageBoxRecorder boxes;
    // Locks are refused only while the download starts, so only the download lock fails. That
    // failure shows one message box and leaves download mode on.
    db.refuseLocks = 1;
    StartDownload(1);
    db.refuseLocks = 0;
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Error locking msg info table for CM!Msg Area cant be downloaded."));
    EXPECT_TRUE(cm->IsDownloadMode());

    Deliver(Wrap7021(HostText("Still stored.", 7)));
    ASSERT_EQ(db.Stored(0).size(), 1u);
    // Without the download lock, each insert and each internal-sequence write takes its own lock,
    // which shows as flag -1.
    EXPECT_EQ(db.adds.back().lockFlag, -1);
    EXPECT_EQ(db.intSeqLockFlags, (std::vector<int>{-1}));
}

TEST_F(CMMessageStore, ServerThatIsGoneGetsNothingAndNothingLeaks)
{
    const long long before = kz::LiveBlockCount();
    gApp.RemoveRegisteredWindow(19, server.get());
    Deliver(HostText("Nobody listens.", 3), 0);
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(kz::LiveBlockCount(), before);
}

TEST_F(CMMessageStore, StoreWithoutAClassTakesTheOneTheClassRegistered)
{
    CCMMessageTH late(nullptr);
    Msg m = HostText("Found its class.", 9);
    late.SetSource(0);
    late.OnHostMessage(m.data(), m.size());
    Pump();
    EXPECT_EQ(late.GetMessageClass(), cm.get());
    EXPECT_EQ(db.Stored(0).size(), 1u);
}

TEST_F(CMMessageStore, LocksReleasedWithTheDatabaseAreNotReliedOnAfterwards)
{
    StartDownload(1);
    // Once the download's locks are released, later inserts during the download take their own
    // lock (-1) instead of the released one.
    store->ReleaseDownloadLocks();
    Deliver(Wrap7021(HostText("After the close.", 11)));
    ASSERT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(db.adds.back().lockFlag, -1);
}
