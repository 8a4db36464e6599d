// The inquiry store fed as the routing feeds it: each best-price message has its own transaction
// and write lock, and the messages queued one behind the other share one commit (the thread's
// write group), up to a limit; what each record keeps, and the messages it refuses.
#include "depth/CInqDBHandler.h"

#include "MBOFixture.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace kztest::mbo;

// Records every database call by name in calls. The trail list also records the write-group calls.
// Each write keeps a copy of its key and record, so the tests can check what was stored even for a
// write made to fail.
class StoreDB : public FakeDepthDB
{
public:
    std::vector<std::string> calls;
    // The calls with the write group's: "group", "commit", "endgroup".
    std::vector<std::string> trail;
    std::vector<ldb_market_key> keys;
    std::vector<ldb_market_info> records;
    // -1 is never matched, because writes starts at 0 and only grows.
    int failAt = -1;
    int writes = 0;

    // Group, commit and endgroup calls bypass this method, so they appear in trail but not in
    // calls.
    void Call(const char* what)
    {
        calls.push_back(what);
        trail.push_back(what);
    }
    // The comma operator records the call and then returns 0 as success.
    int16_t BeginTransaction(int16_t) override { return Call("begin"), 0; }
    int16_t EndTransaction(int16_t) override { return Call("end"), 0; }
    int16_t AbortTransaction(int16_t) override { return Call("abort"), 0; }
    int16_t LDBRecLock(int, const char*, int16_t) override { return Call("lock"), 0; }
    int16_t LDBRecFree(int, int16_t) override { return Call("free"), 0; }
    // The database argument is part of the entry, which is why the expected trails read "group
    // -1".
    int16_t BeginWriteGroup(int16_t db) override { return trail.push_back("group " + std::to_string(db)), 0; }
    int16_t CommitWriteGroup(int16_t) override { return trail.push_back("commit"), 0; }
    int16_t EndWriteGroup(int16_t) override { return trail.push_back("endgroup"), 0; }
    int16_t Write(const char* what, ldb_market_key key, const ldb_market_info* r)
    {
        Call(what);
        keys.push_back(key);
        records.push_back(*r);
        // The post-increment compares the count before this write, so failAt = 1 fails the second
        // write. A failed write is still recorded in keys and records.
        return writes++ == failAt ? -2 : 0;
    }
    int16_t UpdateMktInfo(ldb_market_key key, const ldb_market_info* r, int32_t) override { return Write("mbp", key, r); }
    int16_t UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* r) override { return Write("mbo", key, r); }
    int16_t UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* r, int32_t) override { return Write("mbo", key, r); }
    // ACME succeeds with token 77 and ZERO succeeds with token 0. Any other symbol gets token 0
    // and -2.
    int16_t GetTokenNo(ldb_symbol_series_key key, int32_t* token) override
    {
        *token = std::string(key.symbol) == "ACME" ? 77 : 0;
        return std::string(key.symbol) == "ACME" || std::string(key.symbol) == "ZERO" ? 0 : -2;
    }
    // Records only the call and the key; records stays unchanged.
    int16_t UpdateMktInfoAuctionStatus(ldb_market_key key, const unsigned char*, size_t) override
    {
        Call("auction");
        keys.push_back(key);
        return 0;
    }
};

class InqDBHandlerTest : public ::testing::Test
{
protected:
    // Installs the fake database and registers the five tokens the messages use. The live block
    // count is noted so that TearDown can require every posted block to have been freed.
    void SetUp() override
    {
        old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        g_bMBPStored = 0;
        for (int32_t t : {11, 22, 33, 77, 150001})
            db.AddSecurity(t, "EQUITY", "S", "EQ", 2);
        view.CreateEndpoint();
        blocks = kz::LiveBlockCount();
    }
    // The window is destroyed while the fake is still installed, so a group it ends on destruction
    // is recorded there. Only then is the previous database restored.
    void TearDown() override
    {
        view.DestroyWindow();
        SetKovaPlusDB(old);
        g_bMBPStored = 0;
        EXPECT_EQ(kz::LiveBlockCount(), blocks);
    }
    // wParam carries the market in its low 16 bits and the message size above them; lParam carries
    // the block handle. The block-count check in TearDown expects each block to be freed after
    // delivery.
    void Post(const std::vector<uint8_t>& m, int market = 0)
    {
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(m.size()));
        std::memcpy(kz::GlobalLock(block), m.data(), m.size());
        kz::GlobalUnlock(block);
        ASSERT_TRUE(view.PostMessage(WM_DATA_BLOCK, WPARAM(market) | (WPARAM(m.size()) << 16), reinterpret_cast<LPARAM>(block)));
    }
    // A best-price message of the capital market with one record per token.
    static std::vector<uint8_t> BestPrices(std::vector<uint32_t> tokens, int16_t code = 7208, size_t recordSize = 258)
    {
        // There are 40 bytes before the first record, with the 16-bit count at bytes 38–39. Each
        // record starts with its 32-bit token and book type 1. For example, two tokens with
        // 258-byte records make 40 + 516 = 556 bytes.
        auto m = Message(code, 40 + recordSize * tokens.size());
        hostmsg::PutU16BE(m.data() + 38, uint16_t(tokens.size()));
        for (size_t i = 0; i < tokens.size(); ++i) {
            hostmsg::PutU32BE(m.data() + 40 + recordSize * i, tokens[i]);
            hostmsg::PutU16BE(m.data() + 40 + recordSize * i + 4, 1);
        }
        return m;
    }
    // Carries out everything posted, then waits for the group held open over the dry queue to
    // end when its time is up.
    void Settle()
    {
        // Runs every posted message first. The group stays open over an empty queue until the
        // handler ends it, hence the wait on InBatch.
        kztest::PumpAll();
        ASSERT_TRUE(kz::PumpUntil([&] { return !view.InBatch(); }, 60000));
    }
    // The trail without the commits the group makes when its time is up (which depend on the
    // machine's speed).
    std::vector<std::string> Trail() const
    {
        std::vector<std::string> t;
        for (const auto& c : db.trail)
            if (c != "commit")
                t.push_back(c);
        return t;
    }
    // The most messages stored between two commits of the group.
    size_t MostWritesInOneCommit() const
    {
        // Counts mbp and mbo writes since the last commit or endgroup. For example, mbp, mbp,
        // commit, mbp, endgroup gives 2.
        size_t most = 0, now = 0;
        for (const auto& c : db.trail) {
            if (c == "mbp" || c == "mbo")
                most = std::max(most, ++now);
            else if (c == "commit" || c == "endgroup")
                now = 0;
        }
        return most;
    }
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> w;
        for (const auto& c : db.calls)
            if (c == "mbp" || c == "mbo")
                w.push_back(c);
        return w;
    }

    StoreDB db;
    CKovaPlusDB* old = nullptr;
    CInqDBHandler view;
    long long blocks = 0;
};

TEST_F(InqDBHandlerTest, QueuedBestPricesShareACommitUpToTheLimit)
{
    // Twice the limit plus one writes cannot fit into two commits of at most kBatchLimit. This
    // forces commits at the limit as well as one at the end of the queue.
    const int messages = 2 * CInqDBHandler::kBatchLimit + 1;
    // The whole burst waits in the queue at once, beyond the limit a feed's queue keeps.
    const std::size_t queueLimit = kz::PostQueueLimit();
    // The limit is raised so that no Post assertion fails. The Restore destructor puts the old
    // limit back even when an assertion returns early.
    kz::SetPostQueueLimit(std::max(queueLimit, std::size_t(2 * messages)));
    struct Restore {
        std::size_t limit;
        ~Restore() { kz::SetPostQueueLimit(limit); }
    } restore{queueLimit};
    for (int i = 0; i < messages; ++i)
        Post(BestPrices({11}, i % 2 ? 18705 : 7208));
    Settle();
    // One group over the queue, each message in its own transaction and write lock.
    std::vector<std::string> want = {"group -1"};
    for (int i = 0; i < messages; ++i)
        want.insert(want.end(), {"begin", "lock", "mbp", "free", "end"});
    want.push_back("endgroup");
    EXPECT_EQ(Trail(), want);
    // Committed at the limit at the latest, and at the end of what was queued.
    EXPECT_LE(MostWritesInOneCommit(), size_t(CInqDBHandler::kBatchLimit));
    // At least two writes segments must end in a commit, because no segment may hold more than the
    // limit.
    EXPECT_GE(std::count(db.trail.begin(), db.trail.end(), "commit"), 2);
    // Storing any best prices sets the global flag to 1.
    EXPECT_EQ(g_bMBPStored.load(), 1);
    EXPECT_FALSE(view.InBatch());
}

// Depth broadcasts write "mbo" with no transaction or lock, and the status message writes
// "auction". Both fall inside the same group as the best prices around them.
TEST_F(InqDBHandlerTest, DepthAndAuctionMessagesJoinTheGroup)
{
    Post(BestPrices({11}));
    Post(Broadcast(7200, 77, 1, 0));
    Post(BestPrices({22}));
    Post(Broadcast(18701, 150001, 1, 0), 1);
    // Transaction 6581 carries the symbol and series text at byte 38 and a 16-bit value at byte
    // 50. That value becomes the key's auction_word (4 in the refusal test).
    auto status = Message(6581, 60);
    std::memcpy(status.data() + 38, "ACME      EQ", 12);
    hostmsg::PutU16BE(status.data() + 50, 4);
    Post(status);
    Post(BestPrices({33}));
    Settle();
    const std::vector<std::string> want = {"group -1", "begin", "lock", "mbp", "free", "end", "mbo",
                                           "begin",    "lock",  "mbp",  "free", "end",  "mbo",
                                           "auction",  "begin", "lock", "mbp",  "free", "end", "endgroup"};
    EXPECT_EQ(Trail(), want);
    EXPECT_FALSE(view.InBatch());
}

TEST_F(InqDBHandlerTest, AGroupEndsWhenItsLastMessageIsOneItDoesNotStore)
{
    Post(BestPrices({11}));
    // A message dropped for its market still closes the group once it is the last one queued.
    Post(Broadcast(7200, 77, 1, 0), 2); // no market of this terminal's
    Settle();
    const std::vector<std::string> want = {"group -1", "begin", "lock", "mbp", "free", "end", "endgroup"};
    EXPECT_EQ(Trail(), want);
    EXPECT_FALSE(view.InBatch());
}

// Sent while another block waits, a block leaves the group open; the window's end commits it.
TEST_F(InqDBHandlerTest, AGroupStillOpenWhenTheStoreGoesIsCommitted)
{
    Post(BestPrices({22}));
    auto first = BestPrices({11});
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(first.size()));
    std::memcpy(kz::GlobalLock(block), first.data(), first.size());
    kz::GlobalUnlock(block);
    // SendMessage handles this block at once while the block for token 22 is still queued. The
    // handler therefore keeps the group open with one message counted, so only destroying the
    // window can end it.
    EXPECT_EQ(view.SendMessage(WM_DATA_BLOCK, WPARAM(first.size()) << 16, reinterpret_cast<LPARAM>(block)), 1);
    EXPECT_TRUE(view.InBatch());
    EXPECT_EQ(view.BatchCount(), 1);
    view.DestroyWindow();
    kztest::PumpAll(); // the block still queued is freed by the platform
    const std::vector<std::string> want = {"group -1", "begin", "lock", "mbp", "free", "end", "endgroup"};
    EXPECT_EQ(Trail(), want);
    EXPECT_FALSE(view.InBatch());
}

TEST_F(InqDBHandlerTest, AFailedDepthWriteEndsTheGroupAndKeepsWhatWasStored)
{
    // The second write, the depth broadcast's "mbo", fails. Its group ends right after it, and the
    // next best-price message opens a new group.
    db.failAt = 1;
    Post(BestPrices({11}));
    Post(Broadcast(7200, 77, 1, 0));
    Post(BestPrices({22}));
    Settle();
    const std::vector<std::string> want = {"group -1", "begin", "lock", "mbp",  "free", "end", "mbo", "endgroup",
                                           "group -1", "begin", "lock", "mbp",  "free", "end", "endgroup"};
    EXPECT_EQ(Trail(), want);
    // Three records, because the failed write's record is kept by the fake as well.
    ASSERT_EQ(db.records.size(), 3u);
    EXPECT_EQ(db.records[0].token, 11);
    EXPECT_EQ(db.records[2].token, 22);
}

TEST_F(InqDBHandlerTest, AnUnknownSecurityOrAFailedWriteEndsTheBatchAndKeepsWhatWasStored)
{
    // Token 999 was never registered, so its record ends the message. Tokens 11 and 22 remain
    // stored, and the trail closes with free, end and endgroup rather than an abort.
    Post(BestPrices({11, 22, 999, 33}));
    Settle();
    ASSERT_EQ(db.records.size(), 2u) << "the unknown third record ends the message";
    EXPECT_EQ(db.records[1].token, 22);
    const std::vector<std::string> ended = {"free", "end", "endgroup"};
    ASSERT_GE(db.trail.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(db.trail.end() - 3, db.trail.end()), ended) << "the first two stay stored";

    // Clears the fake and its write counter so that failAt counts this part's writes only.
    db.calls.clear();
    db.trail.clear();
    db.records.clear();
    db.writes = 0;
    // Token 22's write fails, so token 33 is never written. The message still frees and ends, and
    // the next message opens a new group.
    db.failAt = 1;
    Post(BestPrices({11, 22, 33}));
    Post(BestPrices({11}));
    Settle();
    const std::vector<std::string> want = {"group -1", "begin", "lock", "mbp", "mbp", "free", "end", "endgroup",
                                           "group -1", "begin", "lock", "mbp", "free", "end", "endgroup"};
    EXPECT_EQ(Trail(), want);
}

TEST_F(InqDBHandlerTest, BestPriceRecordsKeepTheirFiguresLevelsAndIndicators)
{
    // Two 258-byte records; r points at the first (token 77).
    auto m = BestPrices({77, 150001});
    uint8_t* r = m.data() + 40;
    hostmsg::PutU16BE(r + 4, 7);
    hostmsg::PutU16BE(r + 38, 9);         // auction number
    hostmsg::PutU16BE(r + 40, 1);         // status: 'A'
    hostmsg::PutU16BE(r + 42, 1);         // initiator: buy
    hostmsg::PutU32BE(r + 26, 333);       // first extra value
    PutU64BE(r + 60, 1500);               // first level's quantity
    hostmsg::PutU32BE(r + 68, 10100);     // and price
    hostmsg::PutU16BE(r + 72, 4);         // orders
    hostmsg::PutU16BE(r + 220, 1);        // buy total marked
    PutU64BE(r + 224, 70000);
    r[240] = 0x40 | 0x30;                 // falling, trend 3
    hostmsg::PutU32BE(r + 242, 9900);     // closing price
    hostmsg::PutU32BE(r + 250, 10500);    // high
    // The second record, token 150001, sets both total marks, yet both are stored as 0.
    uint8_t* upper = r + 258;
    hostmsg::PutU16BE(upper + 220, 1);
    hostmsg::PutU16BE(upper + 222, 1);
    Post(m);
    kztest::PumpAll();
    ASSERT_EQ(db.records.size(), 2u);
    const ldb_market_info& a = db.records[0];
    EXPECT_EQ(db.keys[0].auction_word, 9) << "the auction book is keyed by its auction";
    EXPECT_EQ(a.auction_status, 'A');
    EXPECT_EQ(a.auction_initiator, 'B');
    EXPECT_EQ(a.last_traded_qty, 333);
    EXPECT_EQ(a.levels[0].quantity, 1500);
    EXPECT_EQ(a.levels[0].price, 10100);
    EXPECT_EQ(a.levels[0].orders, 4);
    EXPECT_EQ(a.total_buy_flag, 1);
    EXPECT_EQ(a.total_buy_qty, 70000);
    EXPECT_EQ(a.more_less_ind, '-');
    EXPECT_EQ(a.side_ind_code, 3);
    EXPECT_EQ(a.prev_close, 9900);
    EXPECT_EQ(a.high_price, 10500);
    EXPECT_NE(a.update_time, 0u);
    EXPECT_EQ(db.records[1].total_buy_flag, 0) << "upper-range tokens never carry the total marks";
    EXPECT_EQ(db.records[1].total_sell_flag, 0);
}

TEST_F(InqDBHandlerTest, LendingMarketLevelsAndTotalsAreWidened)
{
    // A 214-byte lending-market record posted to market 1. Its 32-bit quantities become -1 and -2
    // after widening. The double total at byte 180 is stored as 1234.
    auto m = BestPrices({77}, 18705, 214);
    uint8_t* r = m.data() + 40;
    hostmsg::PutU32BE(r + 8, 0xFFFFFFFF);     // traded quantity -1
    hostmsg::PutU32BE(r + 56, 0xFFFFFFFE);    // first level -2
    hostmsg::PutU32BE(r + 60, 10100);
    double total = 1234.75;
    uint64_t bits;
    std::memcpy(&bits, &total, 8);
    PutU64BE(r + 180, bits);
    Post(m, 1);
    kztest::PumpAll();
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].traded_qty, -1);
    EXPECT_EQ(db.records[0].levels[0].quantity, -2);
    EXPECT_EQ(db.records[0].levels[0].price, 10100);
    EXPECT_EQ(db.records[0].total_buy_qty, 1234);
}

TEST_F(InqDBHandlerTest, DepthBroadcastKeepsItsEntriesAsReceived)
{
    auto m = Broadcast(18701, 77, 1, 0);
    // Order entries are 18 bytes each, starting at byte 98; entries 0 and 9 must be copied byte
    // for byte.
    PutEntry(m, 98, 0, 1, 500, 10150, 0xC0, 100);
    PutEntry(m, 98, 9, 4, 1, 2, 0x40, 0);
    PutU64BE(m.data() + 442, 900);
    hostmsg::PutU16BE(m.data() + 440, 1);
    m[458] = 0x80 | 0x20;
    hostmsg::PutU32BE(m.data() + 468, 10400);
    Post(m);
    kztest::PumpAll();
    ASSERT_EQ(db.records.size(), 1u);
    const ldb_market_info& r = db.records[0];
    EXPECT_EQ(std::memcmp(r.orders[0].body, m.data() + 98, 18), 0);
    EXPECT_EQ(std::memcmp(r.orders[9].body, m.data() + 98 + 9 * 18, 18), 0);
    EXPECT_EQ(r.total_buy_qty, 900);
    EXPECT_EQ(r.total_sell_flag, 1);
    EXPECT_EQ(r.more_less_ind, '+');
    EXPECT_EQ(r.side_ind_code, 1);
    EXPECT_EQ(r.high_price, 10400);
    EXPECT_EQ(g_bMBPStored.load(), 0) << "depth is not a best-price store";

    // Unknown security, short message, market 2: nothing stored.
    db.records.clear();
    // All three are refused: unknown token 999, a 475-byte message, and market 2.
    Post(Broadcast(7200, 999, 1, 0));
    auto shortOne = Broadcast(7200, 77, 1, 0);
    shortOne.resize(475);
    Post(shortOne);
    Post(Broadcast(7200, 77, 1, 0), 2);
    kztest::PumpAll();
    EXPECT_TRUE(db.records.empty());

    // The lending market's layout: totals as doubles at 398.
    auto z = Message(7200, 432);
    hostmsg::PutU32BE(z.data() + 38, 77);
    double total = 55.9;
    uint64_t bits;
    std::memcpy(&bits, &total, 8);
    PutU64BE(z.data() + 398, bits);
    Post(z, 1);
    kztest::PumpAll();
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].total_buy_qty, 55);
}

TEST_F(InqDBHandlerTest, RefusedAndForeignMessagesStoreNothing)
{
    kz::MessageBoxRecorder boxes;
    auto error = BestPrices({11});
    // An error code refuses the message. Its text "Invalid request. Sorry" is shown as "Invalid
    // request." in the one message box expected.
    hostmsg::SetErrorCode(error.data(), 5);
    const char text[] = "Invalid request. Sorry";
    std::memcpy(error.data() + 50, text, sizeof text);
    Post(error);
    // Code 7211, a status for market 2 and an unknown symbol each store nothing, so calls stays
    // empty.
    Post(Message(7211, 60));
    auto status = Message(6581, 60);
    std::memcpy(status.data() + 38, "ACME      EQ", 12);
    hostmsg::PutU16BE(status.data() + 50, 4);
    Post(status, 2);
    auto unknown = status;
    std::memcpy(unknown.data() + 38, "NOBODY    EQ", 12);
    Post(unknown);
    kztest::PumpAll();
    EXPECT_TRUE(db.calls.empty());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("Invalid request."));
    // The same status on market 1 is stored with token 77 and auction_word 4.
    Post(status, 1);
    kztest::PumpAll();
    ASSERT_EQ(db.calls, std::vector<std::string>{"auction"});
    EXPECT_EQ(db.keys[0].token, 77);
    EXPECT_EQ(db.keys[0].auction_word, 4);

    // A symbol the database knows under token 0 is passed on as it is.
    auto zero = status;
    // GetTokenNo succeeds for ZERO with token 0, and that 0 goes into the key.
    std::memcpy(zero.data() + 38, "ZERO      EQ", 12);
    Post(zero, 1);
    kztest::PumpAll();
    ASSERT_EQ(db.keys.size(), 2u);
    EXPECT_EQ(db.keys[1].token, 0);
}

} // namespace
