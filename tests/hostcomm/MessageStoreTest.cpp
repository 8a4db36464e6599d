// Both markets' message stores against a real local database: each message stored once in the
// right individual database and handed to the message server, the message-area download (header
// 7011, data 7021, trailer 7031), and the stream a stored message is filed under.
#include "MessageStoreFixture.h"

#include "core/WindowTypes.h"

#include "hostmsg/CZORAMessage.h"
#include "hostmsg/CZORAMessageTH.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"
#include "printing/COTOnlinePrint.h"
#include "printing/CPrintThrdHndlr.h"
#include "ordertrade/OrderTradeHooks.h"
#include "platform/KzMessageBox.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"

#include <QTemporaryDir>

namespace kzt_message_store_download_test {

using namespace cmtest;
using storetest::HostText;
using storetest::SystemBroadcast;

namespace {

// What one market's download does differently.
struct MarketCase {
    const char* name;
    int market;
    // The lock flag of the inserts and internal-sequence writes during the download: the capital
    // market's download holds the exclusive locks (0), the lending market's inserts each lock (1).
    int downloadLockFlag;
    // The same when the header's locks were refused (-1: the form without a flag).
    int refusedLockFlag;
    // The box shown when the header's lock is refused; null: no lock is taken, no box.
    const char* refusedBox;
    // What the application log says of a 7021 that is refused, after "Host message 7021 of".
    const char* refusedDataLogged;
    // A reply of the market with its sequence, and the first line it is stored and shown with.
    Msg (*reply)(u64 sequence);
    const char* replyLine;
    // Codes the market's class neither stores nor shows (0: none more).
    i16 dropped[2];
};

void PrintTo(const MarketCase& c, std::ostream* os) { *os << c.name; }

Msg Collateral(u64 sequence) { return HostText("Collateral revalued.", sequence); }
Msg Unlock(u64 sequence)
{
    Msg m(5428, 42);
    m.U32(38, 55).Seq(sequence);
    return m;
}

const MarketCase kCapital{"CapitalMarket",
                          0,
                          0,
                          1,
                          "Error locking msg info table for CM!Msg Area cant be downloaded.",
                          "dropped: CM download data",
                          &Collateral,
                          "Collateral revalued.\t",
                          {2073, 1234}};
const MarketCase kLending{"LendingMarket", 1, 1, 1, nullptr, "dropped: ZORA download data",
                          &Unlock,         "User 55  Unlock request Requested.\t", {0, 0}};

constexpr u64 kAreaStart = 0x0102030405060708ull;

// The market's message class and store, made again for a restart of the program.
class StoreTest : public CMMessageTest {
protected:
    virtual const MarketCase& Case() const = 0;
    int M() const { return Case().market; }
    CMarketSession& Session() const { return gApp.m_MarketSession[M()]; }

    void SetUp() override
    {
        CMMessageTest::SetUp();
        SetKovaPlusDB(&db);
        // Both markets logged on, neither downloading; the production switch of online printing.
        CMarketSession& lending = gApp.m_MarketSession[1];
        lending.m_lUserId = 202;
        lending.m_bLoggedOn = 1;
        lending.m_bDownloadDone = 1;
        std::memcpy(lending.m_szBrokerId, "ZB001", 6);
        gApp.m_nMessageStreams[1] = 0;
        gApp.m_bMultiStream[1] = 0;
        gApp.SetNetworkWindow(1, interactive.get());
        g_bOnlinePrint = 1;
        // The lending user prints online slips ("0" enabled): the download's end loads that, as
        // the setting of the market last logged on, which this fixture makes the lending market
        // (left to the tests before it, the test would depend on the order they ran in).
        gApp.m_nCurrentMarket = 1;
        kz::Settings::setStorageFolder(settingsDir.filePath(QStringLiteral("store")));
        CAppRegistry().WriteSettingValue(QStringLiteral("Online Print"), QStringLiteral("0|1"), 1);
        InstallOrderTradeHooks();
        msgsession::SetOrderProcessingHooks(msgsession::OrderProcessingHooks{
            [] {}, [] { g_bOnlinePrint = 0; }, [] { COTOnlinePrint::LoadOnlinePrintSetting(); }});
        Restart();
    }
    void TearDown() override
    {
        lendingStore.reset();
        lending.reset();
        gApp.SetNetworkWindow(1, nullptr);
        gApp.m_nMessageStreams[1] = 0;
        g_bOnlinePrint = 1;
        kz::Settings::setStorageFolder(QString());
        SetKovaPlusDB(nullptr);
        CMMessageTest::TearDown();
    }

    QTemporaryDir settingsDir;

    void Restart()
    {
        if (M() == 0) {
            store.reset();
            cm.reset();
            cm = std::make_unique<CCMMessage>(filters);
            store = std::make_unique<CCMMessageTH>(cm.get());
        } else {
            lendingStore.reset();
            lending.reset();
            lending = std::make_unique<CZORAMessage>(nullptr);
            lendingStore = std::make_unique<CZORAMessageTH>(lending.get());
        }
    }
    bool Downloading() const { return M() == 0 ? cm->IsDownloadMode() != 0 : lending->IsDownloadMode() != 0; }

    // Source byte: the market for an interactive reply, the market + 2 for a broadcast.
    void Deliver(Msg& m, bool broadcast = false)
    {
        const u8 source = static_cast<u8>(M() + (broadcast ? 2 : 0));
        if (M() == 0) {
            store->SetSource(source);
            store->OnHostMessage(m.data(), m.size());
        } else {
            lendingStore->SetSource(source);
            lendingStore->OnHostMessage(m.data(), m.size());
        }
        Pump();
    }
    void Deliver(Msg&& m, bool broadcast = false) { Deliver(m, broadcast); }
    void OnHostMessage(unsigned char* message, size_t length)
    {
        if (M() == 0)
            store->OnHostMessage(message, length);
        else
            lendingStore->OnHostMessage(message, length);
    }

    void StartDownload(u16 streams)
    {
        Session().m_bDownloadDone = 0;
        Session().m_nStreams = streams;
        Session().m_llMsgAreaStart = kAreaStart;
        gApp.m_bMsgDownloadInProgress = 1;
        gApp.m_nMessageStreams[M()] = streams;
        Deliver(Msg(7011, 40));
    }

    std::vector<const RecordingWindow::Received*> Fanned(i16 code) const
    {
        std::vector<const RecordingWindow::Received*> out;
        for (const auto& r : server->received)
            if (r.message == kDataBlock && hostmsg::GetTransactionCode(r.block.data()) == code)
                out.push_back(&r);
        return out;
    }

    std::unique_ptr<CZORAMessage> lending;
    std::unique_ptr<CZORAMessageTH> lendingStore;
};

class DownloadSteps : public StoreTest, public ::testing::WithParamInterface<MarketCase> {
protected:
    const MarketCase& Case() const override { return GetParam(); }
};

// The same fixture for what happens outside a download.
class MessageStore : public DownloadSteps {};

class CapitalDownloadSteps : public StoreTest {
protected:
    const MarketCase& Case() const override { return kCapital; }
};

// A 7021 whose embedded message declares `wireLength` bytes (the host counts the two lead bytes).
Msg WithDeclaredLength(Msg outer, u16 wireLength)
{
    const u16 wire = __builtin_bswap16(wireLength);
    std::memcpy(&outer.b[40 + 36], &wire, 2);
    return outer;
}

} // namespace

TEST_P(MessageStore, ReplyIsStoredOnceInItsOwnDatabaseAndHandedToTheServer)
{
    // The other market is logged on too: a reply still goes to its own market's database alone.
    gApp.m_MarketSession[1 - M()].m_bLoggedOn = 1;
    Msg m = Case().reply(0x0000000100000002ull);
    Deliver(m);

    const auto stored = db.Stored(M());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(db.Stored(1 - M()).empty());
    EXPECT_EQ(stored[0].log_time, 10u * 3600 + 20 * 60 + 30);
    EXPECT_EQ(stored[0].seq_high, 1u);
    EXPECT_EQ(stored[0].seq_low, 2u);
    EXPECT_EQ(stored[0].stream, 3);
    EXPECT_EQ(Line(stored[0], 0), std::string(kPrefix) + Case().replyLine);
    EXPECT_EQ(db.IsMsgRecordPresent(m.data() + 20, static_cast<i16>(M())), 0);
    ldb_seq_no last{};
    ASSERT_EQ(db.GetLastSeqNo(&last, static_cast<i16>(M())), 0);
    EXPECT_EQ(last.high, 1u);
    EXPECT_EQ(last.low, 2u);

    ASSERT_EQ(server->Count(kDataBlock), 1);
    const auto& got = server->received[0];
    EXPECT_EQ(got.heap.market, u32(M()));
    EXPECT_EQ(Line(got.heap.record, 0), Line(stored[0], 0));
    ASSERT_GE(got.block.size(), m.size());
    EXPECT_EQ(std::memcmp(got.block.data(), m.data(), m.size()), 0);

    // The internal sequence keeps the header's bytes as they came.
    ASSERT_EQ(db.intSeqLockFlags.size(), 1u);
    ldb_seq_no seq{};
    db.GetLastIntSeqNo(&seq, static_cast<i16>(M()));
    unsigned char bytes[8];
    std::memcpy(bytes, &seq.low, 4);
    std::memcpy(bytes + 4, &seq.high, 4);
    EXPECT_EQ(std::memcmp(bytes, m.data() + 20, 8), 0);
}

TEST_P(MessageStore, BroadcastIsStoredForEveryLoggedOnMarketAndLeavesTheInternalSequence)
{
    gApp.m_MarketSession[0].m_bLoggedOn = 1;
    gApp.m_MarketSession[1].m_bLoggedOn = 1;
    Deliver(SystemBroadcast("Market wide notice.", 77), true);
    EXPECT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(db.Stored(1).size(), 1u);
    EXPECT_EQ(db.Stored(M())[0].stream, 1);
    EXPECT_TRUE(db.intSeqLockFlags.empty());
    EXPECT_EQ(server->Count(kDataBlock), 1);
    EXPECT_EQ(server->received[0].heap.market, u32(M()));

    // A reply on the interactive channel goes to its own market's database alone.
    Deliver(HostText("Reply.", 78));
    EXPECT_EQ(db.Stored(M()).size(), 2u);
    EXPECT_EQ(db.Stored(1 - M()).size(), 1u);
}

TEST_P(MessageStore, DroppedMessageIsNeitherStoredNorShown)
{
    for (i16 code : Case().dropped)
        if (code != 0)
            Deliver(Msg(code, code == 2073 ? 212 : 60));
    Msg tooShort(5295, 60);
    logs.Clear();
    OnHostMessage(tooShort.data(), 20);
    Pump();
    EXPECT_TRUE(db.adds.empty());
    EXPECT_EQ(server->Count(kDataBlock), 0);
    bool logged = false;
    for (const std::string& line : logs.Log())
        logged = logged || line.find("Host message 0 of 20 bytes dropped") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_P(MessageStore, ServerThatIsGoneGetsNothingAndNothingLeaks)
{
    const long long before = kz::LiveBlockCount();
    gApp.RemoveRegisteredWindow(WindowType::MessageServer, server.get());
    Deliver(HostText("Nobody listens.", 3));
    EXPECT_EQ(db.Stored(M()).size(), 1u);
    EXPECT_EQ(kz::LiveBlockCount(), before);
}

TEST_P(MessageStore, StoreWithoutAClassTakesTheOneTheClassRegistered)
{
    Msg m = HostText("Found its class.", 9);
    if (M() == 0) {
        CCMMessageTH late(nullptr);
        late.SetSource(0);
        late.OnHostMessage(m.data(), m.size());
        EXPECT_EQ(late.GetMessageClass(), cm.get());
    } else {
        CZORAMessageTH late(nullptr);
        late.SetSource(1);
        late.OnHostMessage(m.data(), m.size());
        EXPECT_EQ(late.GetMessageClass(), lending.get());
    }
    Pump();
    EXPECT_EQ(db.Stored(M()).size(), 1u);
}

TEST_P(DownloadSteps, OneStreamIsStoredAsItArrivesAndEndedByItsTrailer)
{
    StartDownload(1);
    EXPECT_TRUE(Downloading());
    EXPECT_EQ(g_bOnlinePrint.load(), 0);

    Deliver(Wrap7021(HostText("Replayed reply.", 500)));
    const auto stored = db.Stored(M());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(db.adds.back().lockFlag, Case().downloadLockFlag);
    EXPECT_EQ(db.intSeqLockFlags, (std::vector<int>{Case().downloadLockFlag}));
    EXPECT_EQ(stored[0].seq_low, 500u);
    EXPECT_EQ(stored[0].stream, 3);
    EXPECT_EQ(Line(stored[0], 0), std::string(kPrefix) + "Replayed reply.\t");
    ASSERT_EQ(server->Count(kDataBlock), 1);
    EXPECT_EQ(server->received[0].heap.market, u32(M()));
    EXPECT_EQ(g_bOnlinePrint.load(), 0); // no slip for a replayed reply

    Deliver(Msg(7031, 40));
    EXPECT_FALSE(Downloading());
    EXPECT_EQ(static_cast<u32>(Session().m_bDownloadDone), 1u);
    EXPECT_EQ(g_bOnlinePrint.load(), 1);
    EXPECT_EQ(gApp.m_nMessageStreams[M()].load(), 0u);
    EXPECT_EQ(interactive->Count(kHostRequest), 0);
    // The end reaches the message server once, with an empty record, and is not stored.
    const auto ends = Fanned(7031);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->heap.market, u32(M()));
    EXPECT_EQ(ends[0]->heap.record.line_count, 0);
    EXPECT_EQ(db.Stored(M()).size(), 1u);

    // No lock of the download outlives it: another writer can lock the message lines.
    EXPECT_EQ(db.CRDMDB::AddMessageToLDB(&db.adds.back().record, static_cast<i16>(M()), 1), 0);
}

// The download commits its messages in groups and writes the internal sequence once per group,
// yet the sequence a download leaves is that of its last message, across groups.
TEST_P(DownloadSteps, LongDownloadLeavesTheInternalSequenceAtItsLastMessage)
{
    StartDownload(1);
    const int count = LdbWriteGroup::kMessages + 2;
    for (int i = 1; i <= count; ++i)
        Deliver(Wrap7021(HostText("Replayed.", 0x0000000700000000ull + u64(i))));
    Deliver(Msg(7031, 40));
    EXPECT_FALSE(Downloading());
    ASSERT_EQ(db.Stored(M()).size(), size_t(count));
    ldb_seq_no seq{};
    ASSERT_EQ(db.GetLastIntSeqNo(&seq, static_cast<i16>(M())), 0);
    // Kept in wire order: the bytes of the last message's header.
    Msg last = HostText("Replayed.", 0x0000000700000000ull + u64(count));
    unsigned char bytes[8];
    std::memcpy(bytes, &seq.low, 4);
    std::memcpy(bytes + 4, &seq.high, 4);
    EXPECT_EQ(std::memcmp(bytes, last.data() + 20, 8), 0);
}

TEST_P(DownloadSteps, EmbeddedMessageIsTakenAtItsOwnLengthAndLyingLengthsAreDropped)
{
    StartDownload(1);
    Msg inner = HostText("Exact length.", 42);
    Msg outer = Wrap7021(inner);
    // Bytes after the embedded message do not belong to it.
    outer.b.resize(outer.b.size() + 16, 0xEE);
    Deliver(outer);
    ASSERT_EQ(server->Count(kDataBlock), 1);
    const auto& block = server->received[0].block;
    ASSERT_GT(block.size(), inner.size());
    EXPECT_EQ(hostmsg::GetMessageLength(block.data()), static_cast<i16>(inner.size()));
    EXPECT_EQ(std::memcmp(block.data(), inner.data(), inner.size()), 0);
    EXPECT_EQ(block[inner.size()], 0);

    // Each refused one is logged; the last declares one byte more than arrived, or one byte less
    // than a header.
    const struct {
        const char* name;
        Msg message;
    } lies[] = {
        {"one byte beyond what arrived", WithDeclaredLength(Wrap7021(HostText("Claims more.", 43)), u16(2 + 48 + 12 + 1))},
        {"shorter than a header", WithDeclaredLength(Wrap7021(HostText("Claims less.", 44)), u16(2 + 37))},
        {"a tiny length", WithDeclaredLength(Wrap7021(HostText("Claims less.", 45)), 12)},
        {"no whole header inside", Msg(7021, 40 + 37)},
        {"a data reply inside a data reply", Wrap7021(Wrap7021(HostText("Nested.", 47)))},
    };
    for (auto lie : lies) {
        logs.Clear();
        Deliver(lie.message);
        bool logged = false;
        for (const std::string& line : logs.Log())
            logged = logged || (line.find("Host message 7021 of") != std::string::npos &&
                                line.find(Case().refusedDataLogged) != std::string::npos);
        EXPECT_TRUE(logged) << lie.name;
    }
    EXPECT_EQ(db.Stored(M()).size(), 1u);
    EXPECT_EQ(server->Count(kDataBlock), 1);

    // The download goes on after them.
    Deliver(Wrap7021(HostText("Still fine.", 46)));
    EXPECT_EQ(db.Stored(M()).size(), 2u);
}

TEST_P(DownloadSteps, EachTrailerAsksForTheNextStreamUntilTheLast)
{
    // Stream 3 already holds a message; stream 2 holds none.
    Msg held = HostText("Stream three.", 0x0000000200000010ull);
    held.Byte(35, 3);
    Deliver(held);
    server->received.clear();
    StartDownload(3);

    Deliver(Msg(7031, 40));
    ASSERT_EQ(interactive->Count(kHostRequest), 1);
    const auto& first = interactive->received.back();
    EXPECT_EQ(HIWORD(first.wParam), 46);
    ASSERT_GE(first.block.size(), 46u);
    EXPECT_EQ(hostmsg::GetTransactionCode(first.block.data()), 7000);
    EXPECT_EQ(hostmsg::GetMessageLength(first.block.data()), 46);
    EXPECT_EQ(first.block[6], '2');
    EXPECT_EQ(first.block[7], ' ');
    // Nothing stored for stream 2: it starts where the host's message area starts.
    const unsigned char areaStart[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(&first.block[38], areaStart, 8), 0);
    EXPECT_TRUE(Downloading());
    EXPECT_EQ(static_cast<u32>(Session().m_bDownloadDone), 0u);
    EXPECT_EQ(gApp.m_nMessageStreams[M()].load(), 2u);
    EXPECT_EQ(server->Count(kDataBlock), 0);

    Msg replayed = HostText("Stream two.", 0x0000000100000005ull);
    replayed.Byte(35, 2);
    Deliver(Wrap7021(replayed));
    Deliver(Msg(7031, 40));
    ASSERT_EQ(interactive->Count(kHostRequest), 2);
    const auto& second = interactive->received.back();
    EXPECT_EQ(second.block[6], '3');
    // Stream 3 resumes at the last message stored for it.
    const unsigned char resume[8] = {0, 0, 0, 2, 0, 0, 0, 0x10};
    EXPECT_EQ(std::memcmp(&second.block[38], resume, 8), 0);
    EXPECT_EQ(gApp.m_nMessageStreams[M()].load(), 1u);

    Deliver(Msg(7031, 40));
    EXPECT_EQ(interactive->Count(kHostRequest), 2);
    EXPECT_EQ(static_cast<u32>(Session().m_bDownloadDone), 1u);
    EXPECT_FALSE(Downloading());
    EXPECT_EQ(g_bOnlinePrint.load(), 1);
    const auto ends = Fanned(7031);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->heap.market, u32(M()));
    EXPECT_EQ(ends[0]->heap.record.line_count, 0);

    // A trailer repeated after the end never counts the streams below zero.
    Deliver(Msg(7031, 40));
    EXPECT_EQ(gApp.m_nMessageStreams[M()].load(), 0u);
    EXPECT_EQ(interactive->Count(kHostRequest), 2);
}

TEST_P(DownloadSteps, NextStreamThatCannotBeRequestedIsLogged)
{
    StartDownload(2);
    gApp.SetNetworkWindow(M(), nullptr);
    Deliver(Msg(7031, 40));
    const std::string expected =
        std::string("Next message stream of ") + (M() == 0 ? "CM" : "ZORA") + " could not be requested";
    bool logged = false;
    for (const std::string& line : logs.Log())
        logged = logged || line.find(expected) != std::string::npos;
    EXPECT_TRUE(logged) << expected;
    gApp.SetNetworkWindow(M(), interactive.get());
}

TEST_P(DownloadSteps, ControlBroadcastSeenLiveAndReplayedIsStoredOnce)
{
    StartDownload(1);
    Deliver(SystemBroadcast("Live notice.", 900), true);
    Deliver(Wrap7021(SystemBroadcast("Live notice.", 900)));
    EXPECT_EQ(db.Stored(M()).size(), 1u);
    EXPECT_EQ(server->Count(kDataBlock), 1);
    // One not yet stored is handled and stored, and leaves the internal sequence alone.
    Deliver(Wrap7021(SystemBroadcast("Other notice.", 901)));
    EXPECT_EQ(db.Stored(M()).size(), 2u);
    EXPECT_EQ(server->Count(kDataBlock), 2);
    EXPECT_TRUE(db.intSeqLockFlags.empty());
}

TEST_P(DownloadSteps, DownloadResumedAfterARestartStoresNoDuplicate)
{
    // The first run stored the last reply and was cut short; the host repeats from that reply.
    Deliver(HostText("Before restart.", 1000));
    ASSERT_EQ(db.Stored(M()).size(), 1u);
    Restart();
    StartDownload(1);
    Deliver(Wrap7021(HostText("Before restart.", 1000)));
    Deliver(Wrap7021(HostText("After restart.", 1001)));
    Deliver(Msg(7031, 40));
    const auto stored = db.Stored(M());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].seq_low, 1001u);
}

TEST_P(DownloadSteps, ReplyStoredLiveDuringTheDownloadIsNotStoredAgainWhenReplayed)
{
    Deliver(HostText("Before the download.", 2000));
    StartDownload(1);
    // Numbered above all that was stored when the download began.
    Deliver(HostText("Live meanwhile.", 2005));
    Deliver(Wrap7021(HostText("Replayed first.", 2001)));
    Deliver(Wrap7021(HostText("Live meanwhile.", 2005)));
    Deliver(Wrap7021(HostText("Replayed last.", 2006)));
    Deliver(Msg(7031, 40));
    std::vector<u32> numbers;
    for (const auto& r : db.Stored(M()))
        numbers.push_back(r.seq_low);
    EXPECT_EQ(numbers, (std::vector<u32>{2000, 2005, 2001, 2006}));
}

TEST_P(DownloadSteps, DataAfterTheDownloadIsIgnored)
{
    Deliver(Wrap7021(HostText("Late.", 5)));
    EXPECT_TRUE(db.adds.empty());
    EXPECT_EQ(server->Count(kDataBlock), 0);
}

TEST_P(DownloadSteps, RefusedDownloadLockIsReportedAndEachInsertLocksItself)
{
    kz::MessageBoxRecorder boxes;
    db.refuseLocks = 1;
    StartDownload(1);
    db.refuseLocks = 0;
    if (Case().refusedBox != nullptr) {
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_EQ(boxes.texts()[0], QString::fromLatin1(Case().refusedBox));
    } else {
        EXPECT_TRUE(boxes.texts().empty());
    }
    EXPECT_TRUE(Downloading());

    Deliver(Wrap7021(HostText("Still stored.", 7)));
    ASSERT_EQ(db.Stored(M()).size(), 1u);
    EXPECT_EQ(db.adds.back().lockFlag, Case().refusedLockFlag);
    EXPECT_EQ(db.intSeqLockFlags, (std::vector<int>{Case().refusedLockFlag}));
}

// A broadcast's stream is the decimal text from byte 28 up to byte 35, the end of the time-stamp
// area: byte 35 belongs to it, the length field after it never does.
TEST_P(DownloadSteps, BroadcastStreamIsReadFromByte28ToByte35)
{
    const struct {
        const char* text;
        i16 stream;
    } cases[] = {{"7", 7}, {"12", 12}, {"00000012", 12}, {"00000009", 9}};
    for (const auto& c : cases) {
        // One byte of text makes the length 57, whose low byte is the digit '9'.
        Msg m = SystemBroadcast("X", 0x300 + db.adds.size());
        ASSERT_EQ(m.b[36], '9');
        m.Text(28, c.text);
        const size_t before = db.Stored(M()).size();
        Deliver(m, true);
        const auto stored = db.Stored(M());
        ASSERT_EQ(stored.size(), before + 1) << c.text;
        EXPECT_EQ(stored.back().stream, c.stream) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(BothMarkets, DownloadSteps, ::testing::Values(kCapital, kLending),
                         [](const ::testing::TestParamInfo<MarketCase>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BothMarkets, MessageStore, ::testing::Values(kCapital, kLending),
                         [](const ::testing::TestParamInfo<MarketCase>& info) { return std::string(info.param.name); });

TEST_F(CapitalDownloadSteps, LocksReleasedWithTheDatabaseAreNotReliedOnAfterwards)
{
    StartDownload(1);
    store->ReleaseDownloadLocks();
    Deliver(Wrap7021(HostText("After the close.", 11)));
    ASSERT_EQ(db.Stored(0).size(), 1u);
    EXPECT_EQ(db.adds.back().lockFlag, 1);
}

} // namespace kzt_message_store_download_test
