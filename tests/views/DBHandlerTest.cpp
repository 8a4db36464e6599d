// The database handler views the routing feeds (open interest, index data, market pictures):
// what they store, and that counts and lengths of the received message bound what they read.
#include "session/CAppSession.h"
#include "localdb/CRDMDB.h"
#include "session/CUtilBlocks.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "depth/CInqDBHandler.h"
#include "marketwatch/CMktWatchDBHandler.h"
#include "tickers/CIndexDBHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records the calls the handlers make; each answers `result` unless told to fail at call n.
class RecordingDB : public CRDMDB {
public:
    int failAt = -1; // index of the write call that fails
    int writes = 0;
    std::vector<std::string> calls;
    std::vector<ldb_oi_info> oi;
    std::vector<int32_t> oiFlags;
    std::vector<ldb_bcastmap_info> maps;
    std::vector<std::pair<ldb_market_key, ldb_market_info>> markets;
    std::vector<ldb_market_key> auctions;
    std::string tokenAsked;
    size_t indexLength = 0;

    int16_t Write()
    {
        return writes++ == failAt ? -2 : 0;
    }
    int16_t UpdateFOMktWatchDB(uint32_t, const ldb_oi_info* source, int32_t flag) override
    {
        oi.push_back(*source);
        oiFlags.push_back(flag);
        return Write();
    }
    int16_t UpdateBcastMapTable(const ldb_bcastmap_info* record) override
    {
        maps.push_back(*record);
        return Write();
    }
    // An index broadcast stores each index's value as a point before its picture.
    int16_t AddIndexValuesToLDB(ldb_index_value_info) override { return 0; }
    int16_t UpdtIndexOnBcast(const unsigned char*, size_t length) override
    {
        calls.push_back("index");
        indexLength = length;
        return 0;
    }
    int16_t BeginTransaction(int16_t db) override
    {
        calls.push_back("begin " + std::to_string(db));
        return 0;
    }
    int16_t EndTransaction(int16_t db) override
    {
        calls.push_back("end " + std::to_string(db));
        return 0;
    }
    int16_t AbortTransaction(int16_t db) override
    {
        calls.push_back("abort " + std::to_string(db));
        return 0;
    }
    // Every security is known to this database.
    int16_t IsSecurityValid(int32_t) override { return 0; }
    int16_t IsSecurityValid(int32_t, int32_t) override { return 0; }
    int16_t LDBRecLock(int type, const char* mode, int16_t db) override
    {
        calls.push_back("lock " + std::to_string(type) + mode + std::to_string(db));
        return 0;
    }
    int16_t LDBRecFree(int type, int16_t db) override
    {
        calls.push_back("free " + std::to_string(type) + " " + std::to_string(db));
        return 0;
    }
    int16_t UpdateMktInfo(ldb_market_key key, const ldb_market_info* source, int32_t flag) override
    {
        calls.push_back("mbp " + std::to_string(flag));
        markets.emplace_back(key, *source);
        return Write();
    }
    int16_t UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* source) override
    {
        calls.push_back("mbo");
        markets.emplace_back(key, *source);
        return Write();
    }
    int16_t UpdateMktInfoOnMBOUpdt(ldb_market_key key, const ldb_market_info* source, int32_t flag) override
    {
        calls.push_back("mbo " + std::to_string(flag));
        markets.emplace_back(key, *source);
        return Write();
    }
    int16_t GetTokenNo(ldb_symbol_series_key key, int32_t* token) override
    {
        tokenAsked = std::string(key.symbol) + "|" + key.series;
        *token = 4711;
        return 0;
    }
    int16_t UpdateMktInfoAuctionStatus(ldb_market_key key, const unsigned char*, size_t) override
    {
        auctions.push_back(key);
        return 0;
    }
};

class DBHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        SetKovaPlusDB(old);
        EXPECT_EQ(kz::LiveBlockCount(), blocks);
    }
    // Delivers a message to a handler view as the routing does: a block of `received` bytes.
    static void Deliver(KzWindow& view, const std::vector<uint8_t>& m, int market = 0, size_t received = 0)
    {
        const size_t n = received ? received : m.size();
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(n));
        std::memcpy(kz::GlobalLock(block), m.data(), std::min(n, m.size()));
        kz::GlobalUnlock(block);
        view.SendMessage(WM_DATA_BLOCK, WPARAM(market) | (WPARAM(n) << 16), reinterpret_cast<LPARAM>(block));
    }
    static std::vector<uint8_t> Message(i16 code, size_t length)
    {
        std::vector<uint8_t> m(length, 0);
        hostmsg::SetTransactionCode(m.data(), code);
        hostmsg::SetMessageLength(m.data(), i16(length));
        return m;
    }
    RecordingDB db;
    CKovaPlusDB* old = nullptr;
    long long blocks = 0;
};

TEST_F(DBHandlerTest, OpenInterestRecordsAreStoredUpToWhatArrived)
{
    CMktWatchDBHandler view;
    view.CreateEndpoint();
    auto m = Message(7130, 38 + 3 * 8);
    const i16 count = 5; // claims more than the message holds
    std::memcpy(m.data() + hostmsg::kOffErrorCode, &count, 2);
    for (int i = 0; i < 3; ++i) {
        hostmsg::PutU32BE(m.data() + 38 + 8 * i, u32(1000 + i));
        hostmsg::PutU32BE(m.data() + 42 + 8 * i, u32(70000 + i));
    }
    Deliver(view, m);
    ASSERT_EQ(db.oi.size(), 3u);
    EXPECT_EQ(db.oi[2].token, 1002u);
    EXPECT_EQ(db.oi[2].current_oi, 70002);
    EXPECT_EQ(db.oi[0].closing_oi, -1);
    EXPECT_EQ(db.oi[0].spare, -1);
    EXPECT_EQ(db.oi[0].text[0], '\0');
    EXPECT_EQ(db.oiFlags[0], 0);

    // A count of 2 reads two records; another code is ignored.
    db.oi.clear();
    const i16 two = 2;
    std::memcpy(m.data() + hostmsg::kOffErrorCode, &two, 2);
    Deliver(view, m);
    EXPECT_EQ(db.oi.size(), 2u);
    Deliver(view, Message(7201, 60));
    EXPECT_EQ(db.oi.size(), 2u);
    view.DestroyWindow();
}

std::vector<uint8_t> MapMessage(std::vector<std::pair<std::string, std::string>> names, i16 count)
{
    std::vector<uint8_t> m(40 + 42 * names.size(), 0);
    hostmsg::SetTransactionCode(m.data(), 7326);
    hostmsg::PutU16BE(m.data() + 38, u16(count));
    for (size_t i = 0; i < names.size(); ++i) {
        uint8_t* r = m.data() + 40 + 42 * i;
        std::memset(r, ' ', 36);
        std::memcpy(r, names[i].first.data(), names[i].first.size());
        std::memcpy(r + 26, names[i].second.data(), names[i].second.size());
        r[36] = 'Y';
        hostmsg::PutU32BE(r + 38, u32(100 + i));
    }
    return m;
}

TEST_F(DBHandlerTest, IndexMapStopsAtTheFirstFailureAndAtTheEndOfTheMessage)
{
    CIndexDBHandler view;
    view.CreateEndpoint();
    Deliver(view, MapMessage({{"Kesta Fifty", "KESTA"}, {"Bank Index", "BANKIDX"}}, 9));
    ASSERT_EQ(db.maps.size(), 2u);
    EXPECT_STREQ(db.maps[0].index_name, "Kesta Fifty");
    EXPECT_STREQ(db.maps[0].bcast_name, "KESTA");
    EXPECT_EQ(db.maps[1].code, 'Y');
    EXPECT_EQ(db.maps[1].value, 101u);

    db.maps.clear();
    db.writes = 0;
    db.failAt = 0;
    Deliver(view, MapMessage({{"A", "A"}, {"B", "B"}}, 2));
    EXPECT_EQ(db.maps.size(), 1u) << "nothing after the failed record";

    // An index broadcast reaches the database only when its count fits what arrived.
    auto idx = Message(7207, 40 + 72 * 2);
    hostmsg::PutU16BE(idx.data() + 38, 2);
    Deliver(view, idx);
    EXPECT_EQ(db.calls, std::vector<std::string>{"index"});
    EXPECT_EQ(db.indexLength, idx.size());
    hostmsg::PutU16BE(idx.data() + 38, 3);
    Deliver(view, idx);
    EXPECT_EQ(db.calls.size(), 1u);
    view.DestroyWindow();
}

TEST_F(DBHandlerTest, BestPricesAreStoredInOneTransaction)
{
    CInqDBHandler view;
    view.CreateEndpoint();
    auto m = Message(7208, 40 + 2 * 258);
    hostmsg::PutU16BE(m.data() + 38, 2);
    uint8_t* r0 = m.data() + 40;
    uint8_t* r1 = r0 + 258;
    hostmsg::PutU32BE(r0, 11);
    hostmsg::PutU16BE(r0 + 4, 1);
    hostmsg::PutU32BE(r0 + 16, 12345); // last traded price
    hostmsg::PutU32BE(r0 + 250, 13000); // high
    hostmsg::PutU32BE(r1, 22);
    hostmsg::PutU16BE(r1 + 4, 7);
    hostmsg::PutU16BE(r1 + 38, 9); // auction number
    Deliver(view, m, 0);
    const std::vector<std::string> want = {"begin -1", "lock 10001w-1", "mbp 0", "mbp 0", "free 10001 -1", "end -1"};
    EXPECT_EQ(db.calls, want);
    ASSERT_EQ(db.markets.size(), 2u);
    EXPECT_EQ(db.markets[0].first.token, 11);
    EXPECT_EQ(db.markets[0].first.auction_word, 0);
    EXPECT_EQ(db.markets[0].second.last_traded_price, 12345);
    EXPECT_EQ(db.markets[0].second.high_price, 13000);
    EXPECT_EQ(db.markets[1].first.book_type, 7);
    EXPECT_EQ(db.markets[1].first.auction_word, 9) << "the auction book is keyed by its auction";

    // A failed write ends the batch, keeping what was stored before it; a count beyond the message
    // reads what arrived.
    db.calls.clear();
    db.markets.clear();
    db.writes = 0;
    db.failAt = 0;
    Deliver(view, m, 0);
    EXPECT_EQ(db.markets.size(), 1u);
    EXPECT_EQ(db.calls.back(), "end -1");
    db.failAt = -1;
    db.markets.clear();
    hostmsg::PutU16BE(m.data() + 38, 2);
    Deliver(view, m, 0, 40 + 258 + 100);
    EXPECT_EQ(db.markets.size(), 1u);
    view.DestroyWindow();
}

TEST_F(DBHandlerTest, AuctionStatusFindsTheTokenOfItsSecurity)
{
    CInqDBHandler view;
    view.CreateEndpoint();
    auto m = Message(6581, 60);
    std::memcpy(m.data() + 38, "ACME      EQ", 12);
    hostmsg::PutU16BE(m.data() + 50, 3);
    m[52] = 'O';
    Deliver(view, m);
    EXPECT_EQ(db.tokenAsked, "ACME|EQ");
    ASSERT_EQ(db.auctions.size(), 1u);
    EXPECT_EQ(db.auctions[0].token, 4711);
    EXPECT_EQ(db.auctions[0].book_type, 7);
    EXPECT_EQ(db.auctions[0].auction_word, 3);
    // Too short to hold the status: nothing asked.
    Deliver(view, m, 0, 50);
    EXPECT_EQ(db.auctions.size(), 1u);
    view.DestroyWindow();
}

} // namespace

// A save of the trade settings asks every market watch window and its handler; the handler has
// nothing of its own to keep and must not refuse, or no user could log off.
TEST_F(DBHandlerTest, MarketWatchHandlerAgreesToASave)
{
    CMktWatchDBHandler view;
    view.CreateEndpoint();
    EXPECT_EQ(kz::SendMessage(view.GetSafeHwnd(), WM_APPLY_SETTINGS, 0, 1), 1);
}
