// Multiple index data: what opening loads, how broadcasts update and flash the grid, and that a
// hidden dialog ignores them.
#include "tickers/CMultipleIndex.h"
#include "tickers/IndexBroadcast.h"

#include "TickerFeed.h"
#include "TickerFixture.h"

#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kztest;
using testhost::IndexFigures;
using testhost::TickerFeed;

namespace {

// Builds a database index record with a fixed previous close of 100000. KESTA's current value of
// 101000 then shows as "1010.00", and its change cell shows "10.00", from 1000 in hundredths.
ldb_index_info Info(const char* name, int32_t token, int32_t current, int32_t high, int32_t low)
{
    ldb_index_info i{};
    // Copying at most size-1 bytes into the zeroed record keeps the name terminated, and cuts long
    // names.
    std::strncpy(i.index_name, name, sizeof i.index_name - 1);
    i.token = token;
    i.current_index = current;
    i.high = high;
    i.low = low;
    i.prev_close = 100000;
    i.market_cap = 123.4567890e9;
    i.update_time = 3600;
    return i;
}

// Builds a broadcast record whose market cap of 2e12 the grid shows as "2000.0000", in units of
// 1e9.
IndexFigures Figures(const std::string& name, int32_t current, int32_t high, int32_t low, char indicator)
{
    IndexFigures f;
    f.name = name;
    f.current = current;
    f.high = high;
    f.low = low;
    f.prevClose = 100000;
    f.indicator = indicator;
    f.marketCap = 2e12;
    return f;
}

class MultipleIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global database pointer is saved here and put back in TearDown, so later tests see
        // the old one.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        // Only token 26000 has an open interest entry, so MIDCAP's open interest cell reads "0".
        m_db.indexInfo = {Info("KESTA", 26000, 101000, 102000, 99000), Info("MIDCAP", 26001, 50000, 51000, 49000)};
        m_db.openInterest = {{26000, 777}};
    }
    void TearDown() override
    {
        // The dialog is destroyed while the test database is still the global one.
        m_dialog.reset();
        SetKovaPlusDB(m_old);
    }
    void Send(const std::vector<IndexFigures>& records, int declared = -1)
    {
        auto m = TickerFeed::Indices(records, 7200, declared);
        // The message is converted in place before the dialog reads it.
        INDEX_BCAST_RECORD::ConvertIndexBroadcast(m.data(), m.size());
        m_dialog->OnIndexData(m.data(), m.size());
    }
    // The item at (r, c) must exist; the pointer is used unchecked.
    std::string Cell(int r, int c) { return m_dialog->Grid()->item(r, c)->text().toStdString(); }

    TickerDb m_db;
    CKovaPlusDB* m_old = nullptr;
    std::unique_ptr<CMultipleIndex> m_dialog = std::make_unique<CMultipleIndex>();
};

TEST_F(MultipleIndexTest, OpeningLoadsTheDatabaseWithoutFlashing)
{
    m_dialog->OpenTask();
    ASSERT_EQ(m_dialog->Grid()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), "1010.00");
    EXPECT_EQ(Cell(0, 2), "1020.00");
    EXPECT_EQ(Cell(0, 6), "10.00");
    EXPECT_EQ(Cell(0, 11), "777");
    EXPECT_EQ(Cell(1, 11), "0");
    EXPECT_EQ(Cell(0, 12), "123.4568");
    for (int c = 0; c < CMultipleIndex::kColumns; ++c)
        EXPECT_EQ(m_dialog->HighlightOf(0, c), -1);
    EXPECT_TRUE(m_dialog->Status().isEmpty());

    // A dialog opened on an empty database sets the status text, and its title has no time after
    // "as of".
    m_db.indexInfo.clear();
    CMultipleIndex empty;
    empty.OpenTask();
    EXPECT_EQ(empty.Status(), "No information on indexes found. Broadcast may not be available.");
    EXPECT_EQ(empty.windowTitle(), "Multiple Index Data as of ");
}

TEST_F(MultipleIndexTest, BroadcastsUpdateAndFlashNewHighsAndLows)
{
    m_dialog->OpenTask();
    Send({Figures("KESTA", 101500, 102000, 98000, '+'), Figures("MIDCAP", 48000, 52000, 49000, '-')});
    EXPECT_EQ(Cell(0, 0), "1015.00");
    // 101500 is above the loaded 101000, so the current cell flashes up.
    EXPECT_EQ(m_dialog->HighlightOf(0, 0), CMultipleIndex::kUp);
    EXPECT_EQ(m_dialog->HighlightOf(0, 2), -1);                 // the same high does not flash
    // MIDCAP's rows show each case: 48000 < 50000 flashes down, 52000 > 51000 flashes up, and the
    // unchanged low of 49000 stays -1.
    EXPECT_EQ(m_dialog->HighlightOf(0, 3), CMultipleIndex::kDown); // a lower low does
    EXPECT_EQ(m_dialog->HighlightOf(1, 0), CMultipleIndex::kDown);
    EXPECT_EQ(m_dialog->HighlightOf(1, 2), CMultipleIndex::kUp);
    EXPECT_EQ(m_dialog->HighlightOf(1, 3), -1);
    EXPECT_EQ(Cell(1, 12), "2000.0000");
}

TEST_F(MultipleIndexTest, ANewIndexIsAppendedAndOnlyFifteenRecordsApply)
{
    m_dialog->OpenTask();
    std::vector<IndexFigures> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(Figures("NEW" + std::to_string(i), 1000 + i, 1000, 1000, ' '));
    Send(many);
    // Twenty unknown names arrive, but only the first 15 are appended.
    ASSERT_EQ(m_dialog->Grid()->rowCount(), 2 + 15);
    EXPECT_EQ(m_dialog->Indices()[2].token, 0);
    EXPECT_EQ(Cell(2, 11), "0");
    // Row 16 is the 15th new index, NEW14, at 1014, shown as "10.14".
    EXPECT_EQ(Cell(16, 0), "10.14");

    // A declared count of zero sets the error status.
    Send({}, 0);
    EXPECT_EQ(m_dialog->Status(), "Error in Index Broadcast.");
}

TEST_F(MultipleIndexTest, AfterExitBroadcastsAreIgnoredAndOpeningShowsTheDatabase)
{
    m_dialog->OpenTask();
    m_dialog->Exit();
    // Sent after Exit; reopening reloads the database, so KESTA still reads 1010.00.
    Send({Figures("KESTA", 200000, 200000, 200000, '+')});
    m_dialog->OpenTask();
    EXPECT_EQ(Cell(0, 0), "1010.00");
}

TEST_F(MultipleIndexTest, PrintLinesHoldHeadingsAndOneLinePerIndex)
{
    m_dialog->OpenTask();
    const QStringList lines = m_dialog->PrintLines();
    ASSERT_EQ(lines.size(), 5 + 2);
    EXPECT_EQ(lines[1], "End of Report");
    EXPECT_TRUE(lines[2].startsWith(QString(20, ' ') + "   Current"));
    EXPECT_TRUE(lines[5].startsWith("KESTA               "));
    // The width works out as 20 + 70 + 45 + 16 = 151 characters.
    EXPECT_EQ(lines[5].size(), 20 + 7 * 10 + 5 * 9 + 16);
}

} // namespace
