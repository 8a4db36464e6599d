// The index store: which points and which index information updates reach the database from the
// index broadcast, the flagship index's reply and the index map, and what a short or lying
// message does.
#include "tickers/CIndexDBHandler.h"
#include "tickers/IndexBroadcast.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindowMessages.h"

#include "TickerFeed.h"
#include "TickerFixture.h"
#include "support/HostMessages.h"

#include <gtest/gtest.h>

using namespace kztest;
using testhost::IndexFigures;
using testhost::TickerFeed;

namespace {

// Builds n records named IDX0, IDX1 and so on, with current 100000 + i, so each stored point can
// be matched to its record by value; the previous close, market cap and indicator are the same in
// every record.
std::vector<IndexFigures> Indices(int n)
{
    std::vector<IndexFigures> out;
    for (int i = 0; i < n; ++i) {
        IndexFigures f;
        f.name = "IDX" + std::to_string(i);
        f.current = 100000 + i;
        f.prevClose = 99000;
        f.marketCap = 1.25e12;
        f.indicator = '+';
        out.push_back(f);
    }
    return out;
}

class IndexStoreTest : public ::testing::Test {
protected:
    // Swaps the global database for m_db so that whatever the handler stores lands in the
    // recording fixture; TearDown puts the previous database back, so later tests see the
    // original.
    void SetUp() override
    {
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
    }
    void TearDown() override { SetKovaPlusDB(m_old); }
    // Hands a message to the handler as routing does.
    void Deliver(const testhost::Bytes& m)
    {
        // The handler takes the message's block through the LPARAM of OnDataBlock, with 0 as the
        // first argument.
        m_handler.OnDataBlock(0, reinterpret_cast<LPARAM>(Block(m)));
    }
    // Reads bytes 38 and 39 of a stored information message as a signed 16-bit count, high byte
    // first; for example, bytes 0x00 and 0x0F give 15.
    static int16_t Count(const std::vector<unsigned char>& m) { return int16_t((m[38] << 8) | m[39]); }

    // Records each point, information update and map the handler hands to the database, in order.
    TickerDb m_db;
    CKovaPlusDB* m_old = nullptr;
    CIndexDBHandler m_handler;
};

TEST_F(IndexStoreTest, ABroadcastStoresEachValueAtItsLogTimeThenTheInformation)
{
    Deliver(TickerFeed::Indices(Indices(3), 4000));
    ASSERT_EQ(m_db.points.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // A stored name is padded with blanks to 21 characters, so "IDX0" plus 17 blanks.
        EXPECT_STREQ(m_db.points[i].index_name, ("IDX" + std::to_string(i) + std::string(17, ' ')).c_str());
        EXPECT_EQ(+m_db.points[i].value, 100000 + i);
        // Every point of one broadcast carries the log time given to the message, here 4000.
        EXPECT_EQ(+m_db.points[i].time, 4000u);
    }
    // Only one information update is written per message, after all its points.
    ASSERT_EQ(m_db.infoUpdates.size(), 1u);
    EXPECT_EQ(Count(m_db.infoUpdates[0]), 3);
}

TEST_F(IndexStoreTest, OnlyTheFirstFifteenRecordsAreStored)
{
    Deliver(TickerFeed::Indices(Indices(20), 1));
    EXPECT_EQ(m_db.points.size(), 15u);
    ASSERT_EQ(m_db.infoUpdates.size(), 1u);
    EXPECT_EQ(Count(m_db.infoUpdates[0]), 15);
    // Of 20 records, 15 are kept, so the information message is the 40-byte header plus 15 records
    // of 72 bytes: 1120 bytes.
    EXPECT_EQ(m_db.infoUpdates[0].size(), 40u + 15 * 72);
}

TEST_F(IndexStoreTest, AFailedPointStopsTheMessage)
{
    // Makes the second point's store fail; the first point stays stored, and neither the rest of
    // the points nor the information update is written.
    m_db.failPointAt = 1;
    Deliver(TickerFeed::Indices(Indices(4), 1));
    EXPECT_EQ(m_db.points.size(), 1u);
    EXPECT_TRUE(m_db.infoUpdates.empty());
}

TEST_F(IndexStoreTest, MessagesThatStoreNothing)
{
    const testhost::Bytes cases[] = {
        TickerFeed::Indices({}, 1),                          // no records: logged, nothing stored
        TickerFeed::Indices(Indices(2), 1, -1, 16001),        // an error reply
        TickerFeed::IndexReply({{10, 20}}, 16001),
        TickerFeed::Indices(Indices(2), 1, 0xFFFF),          // a negative count
        HostMessage(7207, 39),                               // shorter than a count
        HostMessage(7000, 200),                              // another code
    };
    for (const auto& m : cases)
        Deliver(m);
    EXPECT_TRUE(m_db.points.empty());
    EXPECT_TRUE(m_db.infoUpdates.empty());
    EXPECT_TRUE(m_db.maps.empty());
}

TEST_F(IndexStoreTest, ACountBeyondTheMessageStoresNothing)
{
    // Counts of 3, 9 and 512 all claim more than the two records present. The cut message has its
    // length field set to its new size, so only the record bounds can reject it.
    for (int declared : {3, 9, 0x0200}) {
        Deliver(TickerFeed::Indices(Indices(2), 1, declared));
        testhost::Bytes cut = TickerFeed::Indices(Indices(2), 1);
        cut.resize(cut.size() - 1); // the second record lost its last byte
        hostmsg::SetMessageLength(cut.data(), int16_t(cut.size()));
        Deliver(cut);
    }
    EXPECT_TRUE(m_db.points.empty());
    EXPECT_TRUE(m_db.infoUpdates.empty());
}

TEST_F(IndexStoreTest, TheIndexReplyStoresEveryPointUnderTheFlagshipName)
{
    Deliver(TickerFeed::IndexReply({{100, 500000}, {160, 500100}, {220, 499900}}));
    ASSERT_EQ(m_db.points.size(), 3u);
    const uint32_t times[] = {100, 160, 220};
    const int32_t values[] = {500000, 500100, 499900};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(m_db.points[i].index_name, FLAGSHIP_INDEX_NAME);
        EXPECT_EQ(+m_db.points[i].time, times[i]);
        EXPECT_EQ(+m_db.points[i].value, values[i]);
    }
    testhost::Bytes lying = TickerFeed::IndexReply({{1, 2}}, 0);
    // Sets the count's low byte to 2 while just 4 bytes of the second 8-byte point remain (40 + 8
    // + 4 = 52 bytes). Nothing from the message is stored, not even the whole first point.
    lying[39] = 2;
    lying.resize(40 + 8 + 4); // one point and half of another
    Deliver(lying);
    EXPECT_EQ(m_db.points.size(), 3u);
}

TEST_F(IndexStoreTest, IndexMapNamesLoseTheirTrailingBlanks)
{
    // The 26-letter index name comes through whole, so map names are not cut at the broadcast's 21
    // characters.
    Deliver(TickerFeed::IndexMap({{"KESTA", "KST", 'Y', 7}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789", 'N', 8}}));
    ASSERT_EQ(m_db.maps.size(), 2u);
    EXPECT_STREQ(m_db.maps[0].index_name, "KESTA");
    EXPECT_STREQ(m_db.maps[0].bcast_name, "KST");
    EXPECT_EQ(m_db.maps[0].code, 'Y');
    EXPECT_EQ(+m_db.maps[0].value, 7u);
    EXPECT_STREQ(m_db.maps[1].index_name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(m_db.maps[1].bcast_name, "0123456789");
}

TEST(IndexBroadcastTest, ConversionTurnsTheFirstFifteenRecordsRound)
{
    std::vector<IndexFigures> in = Indices(17);
    in[0].high = -5;
    in[0].week52Low = 123456789;
    in[0].downMoves = 42;
    in[0].marketCap = 123.4567890e9;
    testhost::Bytes m = TickerFeed::Indices(in, 1);
    // Of 17 records only 15 are converted, and Read then refuses position 15.
    EXPECT_EQ(INDEX_BCAST_RECORD::ConvertIndexBroadcast(m.data(), m.size()), 15);
    INDEX_BCAST_RECORD r;
    ASSERT_TRUE(INDEX_BCAST_RECORD::Read(m.data(), m.size(), 0, &r));
    EXPECT_EQ(r.TrimmedName(), "IDX0");
    EXPECT_EQ(r.current, 100000);
    EXPECT_EQ(r.high, -5);
    EXPECT_EQ(r.week52Low, 123456789);
    EXPECT_EQ(r.downMoves, 42);
    EXPECT_DOUBLE_EQ(r.marketCap, 123.4567890e9);
    EXPECT_EQ(r.indicator, '+');
    ASSERT_TRUE(INDEX_BCAST_RECORD::Read(m.data(), m.size(), 14, &r));
    EXPECT_EQ(r.current, 100014);
    EXPECT_FALSE(INDEX_BCAST_RECORD::Read(m.data(), m.size(), 15, &r));
    // Records 16 and 17 stay as they came.
    EXPECT_EQ(m[40 + 15 * 72 + 22], 0x00);
    EXPECT_EQ(m[40 + 15 * 72 + 25], uint8_t((100015) & 0xFF));
}

TEST(IndexBroadcastTest, NamesAreBoundedAtTwentyOneCharacters)
{
    testhost::Bytes m = TickerFeed::Indices(Indices(1), 1);
    // Fills 22 bytes from offset 40, the first record's name field, with 'N' and no terminator;
    // the converted name stops at 21 characters.
    std::memset(m.data() + 40, 'N', 22); // no terminator inside the field
    INDEX_BCAST_RECORD::ConvertIndexBroadcast(m.data(), m.size());
    INDEX_BCAST_RECORD r;
    ASSERT_TRUE(INDEX_BCAST_RECORD::Read(m.data(), m.size(), 0, &r));
    EXPECT_EQ(r.TrimmedName(), std::string(21, 'N'));
}

} // namespace
