// An index broadcast (7207) as the exchange sends it, from the index store's window through the
// real common database to the index pictures the index windows read.
#include "LdbFixture.h"

#include "core/HostBytes.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"
#include "tickers/CIndexDBHandler.h"

#include <cstring>
#include <vector>

namespace kzt_index_broadcast_store_test {

namespace
{
struct WireIndex
{
    const char* name;
    int32_t current;
    int32_t prevClose;
    double marketCap;
    char change;
};

// Header in processor order (as the transport hands it on), body big-endian.
std::vector<uint8_t> WireIndexBroadcast(uint32_t logTime, int16_t count, std::initializer_list<WireIndex> entries)
{
    // The message is a 40-byte header plus 72 bytes per entry, so two entries give 184 bytes.
    // Within an entry the name sits at 0, ten 4-byte figures at 22, the 8-byte market cap at 62
    // and the change sign at 70.
    std::vector<uint8_t> m(40 + entries.size() * 72, 0);
    hostmsg::SetTransactionCode(m.data(), 7207);
    hostmsg::SetMessageLength(m.data(), int16_t(m.size()));
    hostmsg::SetLogTime(m.data(), logTime);
    // The count at offset 38 is written apart from the entries, so a test can give a count that
    // does not match what the message holds.
    hostmsg::StoreBE(m.data() + 38, uint16_t(count));
    size_t at = 40;
    for (const WireIndex& e : entries)
    {
        std::memset(m.data() + at, ' ', 21);
        // The name overwrites the leading spaces of the 21-byte field and gets no terminator.
        std::memcpy(m.data() + at, e.name, std::strlen(e.name));
        // The order is current, high, low, open, previous close, percent change, 52-week high,
        // 52-week low, up moves, down moves. For a current of 1234567 that gives a high of
        // 1234617, a low of 1234517 and an open of 1234557, as the first test expects.
        const int32_t figures[10] = {e.current, e.current + 50, e.current - 50, e.current - 10, e.prevClose,
                                     -125, 999999, 1, 17, 3};
        for (int f = 0; f < 10; ++f)
            hostmsg::StoreBE(m.data() + at + 22 + 4 * size_t(f), uint32_t(figures[f]));
        uint64_t bits = 0;
        // The double's bits are copied into an integer so that StoreBE can write them big-endian
        // like the other figures.
        std::memcpy(&bits, &e.marketCap, sizeof bits);
        hostmsg::StoreBE(m.data() + at + 62, bits);
        m[at + 70] = uint8_t(e.change);
        at += 72;
    }
    return m;
}

class IndexBroadcastStore : public LdbTest
{
protected:
    void SetUp() override
    {
        LdbTest::SetUp();
        previous = GetKovaPlusDB();
        // The store writes through the global database, so the fixture's database is installed for
        // the test. TearDown destroys the window first and then puts the previous one back.
        SetKovaPlusDB(&db);
        view.CreateEndpoint();
    }
    void TearDown() override
    {
        view.DestroyWindow();
        SetKovaPlusDB(previous);
        LdbTest::TearDown();
    }
    void Deliver(const std::vector<uint8_t>& m)
    {
        // The message travels in a global block. The size goes in the upper bits of the word
        // parameter, and the send is synchronous, so the store has handled the message when
        // Deliver returns.
        HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(m.size()));
        std::memcpy(kz::GlobalLock(block), m.data(), m.size());
        kz::GlobalUnlock(block);
        view.SendMessage(WM_DATA_BLOCK, WPARAM(0) | (WPARAM(m.size()) << 16), reinterpret_cast<LPARAM>(block));
    }

    // Every figure of a stored picture (the full read gives the pictures that the broadcast map names).
    bool FullPicture(const char* name, ldb_index_info* out)
    {
        ldb_bcastmap_info map{};
        std::strcpy(map.index_name, name);
        std::strcpy(map.bcast_name, name);
        // The full read gives only the pictures that the broadcast map names, so the name is
        // mapped to itself first. The method fails if that map update fails or the name is not
        // among the pictures.
        if (db.UpdateBcastMapTable(&map) != 0)
            return false;
        LdbList<ldb_index_info> all;
        db.GetFullIndexInfo(all, {}, 0);
        for (const auto& p : all)
            if (std::strcmp(p->index_name, name) == 0)
            {
                *out = *p;
                return true;
            }
        return false;
    }

    CKovaPlusDB* previous = nullptr;
    CIndexDBHandler view;
};
} // namespace

TEST_F(IndexBroadcastStore, EveryFigureOfTheWireReachesTheIndexPicture)
{
    // The live block count taken here shows afterwards whether the store released the delivered
    // block.
    const long long blocks = kz::LiveBlockCount();
    Deliver(WireIndexBroadcast(777000, 2, {{"ALPHA", 1234567, 1200000, 2.5e12, '+'}, {"BETA", -40, 70000, 0.5, '-'}}));
    EXPECT_EQ(kz::LiveBlockCount(), blocks) << "the store frees the block";

    LdbList<ldb_index_info> alpha;
    ASSERT_EQ(db.ReadIndexInfo("ALPHA", alpha), 0);
    ASSERT_EQ(alpha.size(), 1u);
    ldb_index_info full{};
    ASSERT_TRUE(FullPicture("ALPHA", &full));
    EXPECT_EQ(full.current_index, 1234567);
    EXPECT_EQ(full.high, 1234617);
    EXPECT_EQ(full.low, 1234517);
    EXPECT_EQ(full.open, 1234557);
    EXPECT_EQ(full.prev_close, 1200000);
    EXPECT_EQ(full.percent_change, -125);
    EXPECT_EQ(full.week52_high, 999999);
    EXPECT_EQ(full.week52_low, 1);
    EXPECT_EQ(full.up_moves, 17);
    EXPECT_EQ(full.down_moves, 3);
    EXPECT_EQ(full.market_cap, 2.5e12);
    EXPECT_EQ(full.change_ind, '+');
    EXPECT_EQ(full.update_time, 777000u);
    EXPECT_EQ(full.token, -1);

    LdbList<ldb_index_info> beta;
    ASSERT_EQ(db.ReadIndexInfo("BETA", beta), 0);
    ASSERT_EQ(beta.size(), 1u);
    EXPECT_EQ(beta[0]->current_index, -40);
    EXPECT_EQ(beta[0]->market_cap, 0.5);

    // The next broadcast updates the stored picture.
    Deliver(WireIndexBroadcast(778000, 1, {{"ALPHA", 1300000, 1200000, 2.6e12, '+'}}));
    alpha.clear();
    ASSERT_EQ(db.ReadIndexInfo("ALPHA", alpha), 0);
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(alpha[0]->current_index, 1300000);
    EXPECT_EQ(db.GetIndexUpdateTime(), 778000u);
}

TEST_F(IndexBroadcastStore, ACountBeyondWhatArrivedStoresNothing)
{
    struct Case
    {
        int16_t count;
        const char* why;
    };
    // Written big-endian, 0x0200 is 512, far more than the two entries. Read in the wrong byte
    // order it would be 2 and both entries would be stored.
    for (const Case& c : {Case{3, "more entries than the message holds"}, Case{-1, "a negative count"},
                          Case{int16_t(0x0200), "two entries read in the wrong byte order"}})
    {
        Deliver(WireIndexBroadcast(5000, c.count, {{"GAMMA", 10, 10, 1.0, ' '}, {"DELTA", 20, 20, 1.0, ' '}}));
        LdbList<ldb_index_info> list;
        // Only the emptiness of the list is checked, not the return code.
        db.ReadIndexInfo("GAMMA", list);
        EXPECT_TRUE(list.empty()) << c.why;
    }
}

} // namespace kzt_index_broadcast_store_test
