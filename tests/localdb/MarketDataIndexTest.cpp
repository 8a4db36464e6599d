// Index pictures from broadcasts, their reads, the index value history and the broadcast map.
#include "LdbFixture.h"
#include "MarketDataTestUtil.h"
#include "core/HostBytes.h"

#include <cstring>

namespace kzt_market_data_index_test {

namespace
{
struct BroadcastEntry
{
    const char* name;
    int32_t current;
};

// An index broadcast as the exchange sends it: header time at byte 2 (the header in processor
// order), the body big-endian: count at 38, 72-byte entries from 40.
std::vector<unsigned char> IndexBroadcast(uint32_t time, std::initializer_list<BroadcastEntry> entries)
{
    // The buffer is a 40-byte header plus 72 bytes per entry, zero-filled, so three entries make
    // 40 + 3 * 72 = 256 bytes and every byte not written below stays 0.
    std::vector<unsigned char> m(40 + entries.size() * 72, 0);
    // The time is copied in the processor's own byte order, unlike the body fields, which go
    // through StoreBE.
    std::memcpy(m.data() + 2, &time, 4);
    hostmsg::StoreBE(m.data() + 38, static_cast<uint16_t>(entries.size()));
    size_t at = 40;
    for (const BroadcastEntry& e : entries)
    {
        // The name field is 21 blanks with the name copied over its start and no terminator; byte
        // 21 of the entry stays 0.
        std::memset(m.data() + at, ' ', 21);
        std::memcpy(m.data() + at, e.name, std::strlen(e.name));
        // Ten big-endian 32-bit values fill bytes 22 to 61, counting up from current; the tests
        // read the first of them back as the picture's current_index.
        for (int f = 0; f < 10; ++f)
            hostmsg::StoreBE(m.data() + at + 22 + f * 4, static_cast<uint32_t>(e.current + f));
        // The market cap's double bit pattern is stored as one big-endian 64-bit value at bytes 62
        // to 69; the reader has to reverse it before reinterpreting it, and GAMMA reads back
        // exactly 1.5e9.
        const double cap = 1.5e9;
        uint64_t capBits = 0;
        std::memcpy(&capBits, &cap, 8);
        hostmsg::StoreBE(m.data() + at + 62, capBits);
        // Byte 70 holds a sign character and byte 71 stays 0, which completes the 72 bytes.
        m[at + 70] = '+';
        at += 72;
    }
    return m;
}

// current_index is one above prevClose so that reads can tell the two fields apart: Picture("ACE",
// 5, 300) carries 301, which GetSpotFromIndexInfo returns.
ldb_index_info Picture(const char* name, int32_t token, int32_t prevClose)
{
    ldb_index_info r{};
    SET_TEXT(r.index_name, name);
    r.token = token;
    r.prev_close = prevClose;
    r.current_index = prevClose + 1;
    return r;
}

ldb_bcastmap_info Map(const char* full, const char* shortName, char code, uint32_t value)
{
    ldb_bcastmap_info m{};
    SET_TEXT(m.index_name, full);
    SET_TEXT(m.bcast_name, shortName);
    m.code = code;
    m.value = value;
    return m;
}
} // namespace

TEST_F(LdbTest, MarketDataIndexBroadcastCreatesUpdatesAndCountsEachEntryOnce)
{
    // ALPHA appears twice in one broadcast; with nothing stored, the test expects one picture per
    // entry, and the token is -1 because the broadcast carries none.
    auto first = IndexBroadcast(1000, {{"ALPHA", 100}, {"BETA", 200}, {"ALPHA", 300}});
    ASSERT_EQ(db.UpdtIndexOnBcast(first.data(), first.size()), 0);
    LdbList<ldb_index_info> alpha;
    ASSERT_EQ(db.ReadIndexInfo("ALPHA", alpha), 0);
    ASSERT_EQ(alpha.size(), 2u) << "nothing stored yet: each entry makes a picture";
    EXPECT_EQ(alpha[0]->token, -1);

    // Stored twice now: each stored picture takes the first unused entry of its name.
    auto second = IndexBroadcast(2000, {{"ALPHA", 400}, {"ALPHA", 500}, {"GAMMA", 600}});
    // The two stored ALPHA pictures take the two ALPHA entries in order, 400 then 500, and GAMMA,
    // which has no picture yet, gets a new one.
    ASSERT_EQ(db.UpdtIndexOnBcast(second.data(), second.size()), 0);
    alpha.clear();
    ASSERT_EQ(db.ReadIndexInfo("ALPHA", alpha), 0);
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_EQ(alpha[0]->current_index, 400);
    EXPECT_EQ(alpha[1]->current_index, 500);
    LdbList<ldb_index_info> gamma;
    ASSERT_EQ(db.ReadIndexInfo("GAMMA", gamma), 0);
    ASSERT_EQ(gamma.size(), 1u);
    EXPECT_EQ(gamma[0]->market_cap, 1.5e9);
    // The stored update time is the header time of the last broadcast that had entries.
    EXPECT_EQ(db.GetIndexUpdateTime(), 2000u);

    // A broadcast with a count of 0 still returns 0, but it leaves the update time at 2000.
    auto none = IndexBroadcast(3000, {});
    EXPECT_EQ(db.UpdtIndexOnBcast(none.data(), none.size()), 0);
    EXPECT_EQ(db.GetIndexUpdateTime(), 2000u);
}

TEST_F(LdbTest, MarketDataFlagshipIndexIsKeptInTwoPictures)
{
    auto b = IndexBroadcast(10, {{"KESTA", 100}});
    ASSERT_EQ(db.UpdtIndexOnBcast(b.data(), b.size()), 0);
    LdbList<ldb_index_info> list;
    ASSERT_EQ(db.ReadIndexInfo("KESTA", list), 0);
    ASSERT_EQ(list.size(), 1u);
    // With one KESTA picture stored, this broadcast both updates it and adds a second one.
    b = IndexBroadcast(20, {{"KESTA", 200}});
    ASSERT_EQ(db.UpdtIndexOnBcast(b.data(), b.size()), 0);
    list.clear();
    ASSERT_EQ(db.ReadIndexInfo("KESTA", list), 0);
    ASSERT_EQ(list.size(), 2u) << "one stored picture: the same broadcast makes the second";
    // From now on both pictures take the same value, and the count stays at two.
    b = IndexBroadcast(30, {{"KESTA", 300}});
    ASSERT_EQ(db.UpdtIndexOnBcast(b.data(), b.size()), 0);
    list.clear();
    ASSERT_EQ(db.ReadIndexInfo("KESTA", list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->current_index, 300);
    EXPECT_EQ(list[1]->current_index, 300);
}

TEST_F(LdbTest, MarketDataIndexBroadcastCountBeyondTheMessageIsRefused)
{
    auto b = IndexBroadcast(10, {{"ALPHA", 100}});
    // The count claims 5 entries, which is 40 + 5 * 72 = 400 bytes, but the message is only 112;
    // the call returns -2 and stores nothing, as IndexExists shows.
    hostmsg::StoreBE(b.data() + 38, uint16_t(5));
    EXPECT_EQ(db.UpdtIndexOnBcast(b.data(), b.size()), -2);
    EXPECT_EQ(db.IndexExists(), -2);
    // 30 bytes do not even cover the 40-byte header, and the call returns -2.
    EXPECT_EQ(db.UpdtIndexOnBcast(b.data(), 30), -2);
}

TEST_F(LdbTest, MarketDataIndexReadsByTokenAndName)
{
    ldb_index_info out{};
    // On an empty database: IndexExists gives -2, the update time is 0, IsIndexInfoConsistent
    // gives 1, and ReadAllIndexInfo fails while leaving the vector empty.
    EXPECT_EQ(db.IndexExists(), -2);
    EXPECT_EQ(db.GetIndexUpdateTime(), 0u);
    EXPECT_EQ(db.IsIndexInfoConsistent(), 1);
    std::vector<ldb_index_info> all;
    EXPECT_NE(db.ReadAllIndexInfo(all), 0);
    EXPECT_TRUE(all.empty());

    ASSERT_EQ(db.UpdtIndexOnBcastIndices(Picture("ZED", 26000, 500)), 0);
    EXPECT_EQ(db.IsIndexInfoConsistent(), 0) << "a picture made here waits for its token";
    EXPECT_EQ(db.GetIndexInfo(26000, &out), -2);

    // The picture now has a token; the update by name that follows copies prev_close 300 but keeps
    // 26001 instead of 5.
    ASSERT_EQ(db.InitialiseIndexDB(Picture("ACE", 26001, 0)), 0); // the index master's token
    ASSERT_EQ(db.UpdtIndexOnBcastIndices(Picture("ACE", 5, 300)), 0);
    ASSERT_EQ(db.GetIndexInfo(26001, &out), 0);
    EXPECT_EQ(out.prev_close, 300);
    EXPECT_EQ(out.token, 26001) << "the update never changes the token";
    ldb_index_info spot{};
    // high is preset to 9 to show that GetSpotFromIndexInfo leaves this field of the caller's
    // record alone.
    spot.high = 9;
    ASSERT_EQ(db.GetSpotFromIndexInfo(26001, &spot), 0);
    EXPECT_EQ(spot.current_index, 301);
    EXPECT_EQ(spot.high, 9);
    EXPECT_EQ(db.GetSpotFromIndexInfo(1, &spot), -2);

    std::map<std::string, int32_t> names;
    int16_t count = 0;
    // GetAllIndex maps each name to its prev_close and counts the stored pictures, here two.
    ASSERT_EQ(db.GetAllIndex(names, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names["ACE"], 300);
    EXPECT_EQ(names["ZED"], 500);
    std::vector<std::pair<std::string, int32_t>> tokens;
    ASSERT_EQ(db.GetAllIndexTokens(tokens), 0);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], (std::pair<std::string, int32_t>{"ACE", 26001}));
    // ReadAllIndexInfo lists the pictures in the order they were stored, so ZED, made first, comes
    // before ACE.
    ASSERT_EQ(db.ReadAllIndexInfo(all), 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0].index_name, "ZED") << "file order";
    EXPECT_EQ(db.IndexExists(), 0);
    EXPECT_EQ(db.ReadIndexInfo(), 0);
}

TEST_F(LdbTest, MarketDataDuplicateIndexNamesAreListedOnce)
{
    auto b = IndexBroadcast(10, {{"ALPHA", 100}, {"ALPHA", 200}, {"BETA", 300}});
    ASSERT_EQ(db.UpdtIndexOnBcast(b.data(), b.size()), 0);
    std::vector<ldb_index_info> all;
    ASSERT_EQ(db.ReadAllIndexInfo(all), 0);
    // ReadAllIndexInfo and GetAllIndexTokens list each name once, and for ALPHA the first entry
    // wins; GetAllIndex still counts all three pictures.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].current_index, 100);
    std::vector<std::pair<std::string, int32_t>> tokens;
    ASSERT_EQ(db.GetAllIndexTokens(tokens), 0);
    EXPECT_EQ(tokens.size(), 2u);
    std::map<std::string, int32_t> names;
    int16_t count = 0;
    ASSERT_EQ(db.GetAllIndex(names, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(LdbTest, MarketDataInvalidIndexRowsAreDeleted)
{
    ASSERT_EQ(db.UpdtIndexOnBcastIndices(Picture("KEEP", 1, 10)), 0);
    ASSERT_EQ(db.UpdtIndexOnBcastIndices(Picture("DROP", 2, 20)), 0);
    // Each row is a raw 120-byte image with the name at byte 0 and a 32-bit validity flag at byte
    // 103; the flag is unaligned, hence memcpy.
    unsigned char keep[120] = {}, drop[120] = {};
    std::memcpy(keep, "KEEP", 4);
    std::memcpy(drop, "DROP", 4);
    const int32_t valid = 1, invalid = 0;
    std::memcpy(keep + 103, &valid, 4);
    std::memcpy(drop + 103, &invalid, 4);
    std::vector<INDEX_DATA*> rows{reinterpret_cast<INDEX_DATA*>(keep), reinterpret_cast<INDEX_DATA*>(drop)};
    // The call returns 1 after deleting the row flagged 0, and KEEP stays; under the held lock
    // further down it returns 0.
    EXPECT_EQ(db.DeleteInvalidIndexInfoData(rows), 1);
    LdbList<ldb_index_info> list;
    db.ReadIndexInfo("DROP", list);
    EXPECT_TRUE(list.empty());
    db.ReadIndexInfo("KEEP", list);
    EXPECT_EQ(list.size(), 1u);
    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_INDEX_INFO);
    EXPECT_EQ(db.DeleteInvalidIndexInfoData(rows), 0);
}

TEST_F(LdbTest, MarketDataIndexValuesAreStoredOncePerTimeAndGraphed)
{
    std::vector<std::pair<float, int64_t>> points{{1.0f, 1}};
    int count = 7;
    // With no values stored, GetIndexData returns -2 and sets count to 0, but it does not clear
    // the caller's points.
    EXPECT_EQ(db.GetIndexData("ALPHA", points, &count), -2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(points.size(), 1u) << "no values: the caller's points stay";
    ldb_index_value_info last{};
    EXPECT_EQ(db.GetLastIndexData(&last), -2);

    auto add = [&](const char* name, int32_t value, uint32_t time) {
        ldb_index_value_info v{};
        std::memset(v.index_name, ' ', sizeof v.index_name); // blank-padded, unterminated
        std::memcpy(v.index_name, name, std::strlen(name));
        v.value = value;
        v.time = time;
        return db.AddIndexValuesToLDB(v);
    };
    ASSERT_EQ(add("ALPHA", 12345, 200), 0);
    ASSERT_EQ(add("ALPHA", 12000, 100), 0);
    // This second value for time 100 is accepted but not stored: the graph still shows 12000 as
    // 120.0.
    ASSERT_EQ(add("ALPHA", 99999, 100), 0) << "a value already stored for that time";
    // ALPHAX shares ALPHA's first five characters and must not show up in ALPHA's graph.
    ASSERT_EQ(add("ALPHAX", 1, 50), 0);
    ASSERT_EQ(add("BETA", 500, 300), 0);
    // A query name with trailing blanks matches. The points come back in time order, 100 before
    // 200, even though 200 was added first, and each value is divided by 100, so 12345 becomes
    // 123.45.
    ASSERT_EQ(db.GetIndexData("ALPHA   ", points, &count), 0);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].first, 120.0f);
    // The point's time is the stored time plus 315513000, as the expectation states.
    EXPECT_EQ(points[0].second, 100 + 315513000LL);
    EXPECT_FLOAT_EQ(points[1].first, 123.45f);
    ASSERT_EQ(db.GetLastIndexData(&last), 0);
    // The last value is BETA's, the latest time of all at 300.
    EXPECT_STREQ(last.index_name, "BETA");
    MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_INDEX_VALUE);
    // While the lock is held elsewhere, adding a value gives -2 and reading the graph gives -3.
    EXPECT_EQ(add("BETA", 1, 400), -2);
    EXPECT_EQ(db.GetIndexData("ALPHA", points, &count), -3);
}

TEST_F(LdbTest, MarketDataBroadcastMapStoresOneRecordPerFullName)
{
    ldb_bcastmap_info out{};
    EXPECT_EQ(db.BcastRecExists(), -2);
    // out is filled with 'q' so the test can see that the failed reads write nothing into it.
    std::memset(&out, 'q', sizeof out);
    EXPECT_NE(db.ReadBcastMapInfo("KESTA FIFTY", &out), 0);
    EXPECT_NE(db.IsBcastMapExists("", &out), 0);
    EXPECT_EQ(out.code, 'q');

    ldb_bcastmap_info a = Map("KESTA FIFTY", "KESTA", 'N', 7);
    ASSERT_EQ(db.UpdateBcastMapTable(&a), 0);
    ldb_bcastmap_info b = Map("ANOTHER INDEX", "ANOTH", 'Y', 9);
    ASSERT_EQ(db.UpdateBcastMapTable(&b), 0);
    a.code = 'M';
    SET_TEXT(a.bcast_name, "KST");
    // Saving the same full name again replaces the short name and the code in its one record; a
    // lookup by the old short name then gives 1.
    ASSERT_EQ(db.UpdateBcastMapTable(&a), 0);
    ASSERT_EQ(db.ReadBcastMapInfo("KESTA FIFTY", &out), 0);
    EXPECT_STREQ(out.bcast_name, "KST");
    EXPECT_EQ(out.code, 'M');
    EXPECT_EQ(db.ReadBcastMapInfoByBcastName("KESTA", &out), 1) << "the old short name is gone";

    // Field-wise reads: texts up to their terminator, the caller's bytes after it stay.
    std::memset(&out, 'q', sizeof out);
    ASSERT_EQ(db.ReadBcastMapInfoByBcastName("KST", &out), 0);
    EXPECT_STREQ(out.index_name, "KESTA FIFTY");
    // The name is copied only up to its terminator, so byte 20 keeps the caller's 'q'; value 7
    // comes from the first save, since a.value never changed.
    EXPECT_EQ(out.index_name[20], 'q');
    EXPECT_EQ(out.value, 7u);
    ldb_bcastmap_info same{};
    ASSERT_EQ(db.ReadBcastMapInfo1("KST", &same), 0);
    EXPECT_STREQ(same.index_name, "KESTA FIFTY");
    // The name passed in makes no difference: the record with the smallest short name comes back,
    // and "ANOTH" sorts before "KST".
    ASSERT_EQ(db.IsBcastMapExists("whatever", &same), 0);
    EXPECT_STREQ(same.bcast_name, "ANOTH") << "the smallest short name";
    EXPECT_EQ(db.BcastRecExists(), 0);

    // Names longer than their fields are cut to fit, terminated.
    ldb_bcastmap_info longNames{};
    // Both names fill their fields with no terminator; the record is then found by 26 'L's, and
    // its short name reads back as 10 characters.
    std::memset(longNames.index_name, 'L', sizeof longNames.index_name);
    std::memset(longNames.bcast_name, 'S', sizeof longNames.bcast_name);
    ASSERT_EQ(db.UpdateBcastMapTable(&longNames), 0);
    ASSERT_EQ(db.ReadBcastMapInfo(std::string(26, 'L').c_str(), &out), 0);
    EXPECT_EQ(std::strlen(out.bcast_name), 10u);
}

TEST_F(LdbTest, MarketDataIndexNamesFollowTheBroadcastMap)
{
    ASSERT_EQ(db.InitialiseIndexDB(Picture("KST", 26000, 10)), 0);
    ASSERT_EQ(db.InitialiseIndexDB(Picture("UNMAPPED", 26001, 20)), 0);
    ldb_bcastmap_info m = Map("KESTA FIFTY WITH A LONG NAME", "KST", 'N', 1);
    ASSERT_EQ(db.UpdateBcastMapTable(&m), 0);
    // A picture whose name is a short name in the map takes the full name, cut to 21 characters.
    EXPECT_EQ(db.UpdateIndexInfoTable(), 0);
    ldb_index_info out{};
    ASSERT_EQ(db.GetIndexInfo(26000, &out), 0);
    EXPECT_STREQ(out.index_name, "KESTA FIFTY WITH A LO") << "cut to the field and terminated";

    ldb_bcastmap_info full = Map("KESTA FIFTY WITH A LO", "K2", 'N', 1);
    ASSERT_EQ(db.UpdateBcastMapTable(&full), 0);
    LdbList<ldb_index_info> list;
    // With an empty token list and 0, only the picture of token 26000 comes back; asking for 26001
    // with 1 gives -2.
    ASSERT_EQ(db.GetFullIndexInfo(list, {}, 0), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->token, 26000);
    list.clear();
    EXPECT_EQ(db.GetFullIndexInfo(list, {26001}, 1), -2);
}

TEST_F(LdbTest, MarketDataIndexWritesWhoseLockIsRefusedChangeNothing)
{
    auto b = IndexBroadcast(10, {{"ALPHA", 100}});
    ldb_bcastmap_info m = Map("ALPHA INDEX", "ALPHA", 'N', 1);
    {
        MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_INDEX_INFO);
        // While the index-info lock is held elsewhere, each write returns -3 or non-zero, no
        // transaction is left open on slot -1, and nothing is stored, as IndexExists shows after
        // the block.
        EXPECT_EQ(db.UpdtIndexOnBcast(b.data(), b.size()), -3);
        EXPECT_EQ(db.UpdtIndexOnBcastIndices(Picture("ALPHA", 1, 1)), -3);
        EXPECT_NE(db.UpdateIndexInfoTable(), 0);
        EXPECT_FALSE(db.GetDBSlot(-1)->task->InTransaction());
    }
    EXPECT_EQ(db.IndexExists(), -2);
    {
        MarketDataLockHolder hold(db, [this] { return OpenCommon(); }, ldb::LDB_BCASTMAP);
        // A refused lock makes the broadcast-map save return -2 and the read return -3;
        // BcastRecExists after the block shows that nothing was stored.
        EXPECT_EQ(db.UpdateBcastMapTable(&m), -2);
        ldb_bcastmap_info out{};
        EXPECT_EQ(db.ReadBcastMapInfo("ALPHA INDEX", &out), -3);
    }
    EXPECT_EQ(db.BcastRecExists(), -2);
}

} // namespace kzt_market_data_index_test
