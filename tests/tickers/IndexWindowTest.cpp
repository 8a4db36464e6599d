// The index window: rows from broadcasts (new indices appended, any number of them), the cell
// texts and up/down colours, rotation, what goes on to the windows that follow index values, and
// the layout arithmetic and settings text of its two displays.
#include "tickers/CIndexWindow.h"
#include "tickers/CIndexWindowLayout.h"
#include "tickers/IndexBroadcast.h"

#include "TickerFeed.h"
#include "TickerFixture.h"
#include "platform/KzMessageBox.h"
#include "support/HostMessages.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/ColourBlocks.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace kztest;
using testhost::IndexFigures;
using testhost::TickerFeed;

namespace {

IndexFigures Figures(const std::string& name, int32_t current, int32_t prevClose, char indicator)
{
    IndexFigures f;
    f.name = name;
    f.current = current;
    f.prevClose = prevClose;
    f.indicator = indicator;
    f.marketCap = 2.5e13;
    return f;
}

class IndexWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        CIndexWindow::AddIndexDataReceiver([this](const unsigned char* m, size_t n) { m_forwarded.emplace_back(m, m + n); });
        m_window = std::make_unique<CIndexWindow>();
    }
    void TearDown() override
    {
        m_window.reset();
        CIndexWindow::ClearIndexDataReceivers();
        SetKovaPlusDB(m_old);
    }
    std::string Cell(int position, int column) const
    {
        QTableWidgetItem* item = m_window->Grid()->item(position, column);
        return item ? item->text().toStdString() : std::string("<none>");
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int p = 0; p < m_window->Grid()->rowCount(); ++p)
            out.push_back(Cell(p, 0));
        return out;
    }

    TickerDb m_db;
    CKovaPlusDB* m_old = nullptr;
    std::vector<std::vector<unsigned char>> m_forwarded;
    std::unique_ptr<CIndexWindow> m_window;
};

TEST_F(IndexWindowTest, RowsShowValueIndicatorAndChangeColouredByTheIndicator)
{
    ASSERT_TRUE(m_window->HandleBroadcast(
        TickerFeed::Indices({Figures("KESTA", 2250075, 2240000, '+'), Figures("MIDCAP", 980000, 990050, '-'),
                             Figures("FLAT", 100000, 100000, ' ')}, 1).data(),
        40 + 3 * 72));
    ASSERT_EQ(m_window->Grid()->rowCount(), 3);
    struct Row {
        const char *name, *value, *sign, *change;
        int pair;
    } rows[] = {{"KESTA", "22500.75", "+", "100.75", CIndexRows::Up},
                {"MIDCAP", "9800.00", "-", "100.50", CIndexRows::Down},
                {"FLAT", "1000.00", "", "0.00", CIndexRows::Neutral}};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(Cell(p, 0), rows[p].name);
        EXPECT_EQ(Cell(p, 1), rows[p].value);
        EXPECT_EQ(Cell(p, 2), rows[p].sign);
        EXPECT_EQ(Cell(p, 3), rows[p].change);
        EXPECT_EQ(m_window->HighlightOf(p), rows[p].pair) << rows[p].name;
    }
    // The row is a packed record: its fields are read by value.
    const INDEX_DATA k = m_window->Rows().Row(0);
    const int32_t updated = k.updated;
    const double marketCap = k.marketCap;
    EXPECT_EQ(updated, 1);
    EXPECT_DOUBLE_EQ(marketCap, 2.5e13 / 1e7);
}

// The name column is as wide as the longest index name needs at the grid's font with the cell's
// margins, never narrower than its default.
TEST_F(IndexWindowTest, TheNameColumnHoldsTheLongestIndexNameWhole)
{
    const int byDefault = CIndexWindowLayout::Settings{}.columnWidths[0];
    const int margins = 2 * (m_window->Grid()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_window->Grid()) + 1);
    const QFontMetrics fm(m_window->Grid()->font());
    struct Case {
        std::vector<std::string> names;
        std::string longest;
    } cases[] = {{{"KESTA"}, ""},
                 {{"KESTA", "KESTA MIDCAP"}, "KESTA MIDCAP"},
                 {{"ZORA LENDING", "KESTA"}, "ZORA LENDING"},
                 {{"KESTA", "KESTA MIDCAP SMALL 25"}, "KESTA MIDCAP SMALL 25"}};
    for (const Case& c : cases) {
        m_window = std::make_unique<CIndexWindow>();
        std::vector<IndexFigures> figures;
        for (const std::string& name : c.names)
            figures.push_back(Figures(name, 100000, 100000, ' '));
        const auto m = TickerFeed::Indices(figures, 1);
        ASSERT_TRUE(m_window->HandleBroadcast(m.data(), m.size()));
        const int need = c.longest.empty() ? 0 : fm.horizontalAdvance(QString::fromStdString(c.longest)) + margins;
        const int width = m_window->Grid()->columnWidth(0);
        EXPECT_GE(width, byDefault) << c.names.back();
        EXPECT_GE(width, need) << c.longest;
        // Only as wide as the longest name asks for.
        EXPECT_LE(width, std::max(byDefault, need + 1)) << c.names.back();
    }
}

TEST_F(IndexWindowTest, TheConvertedBroadcastGoesOnWithTrimmedNames)
{
    const auto m = TickerFeed::Indices({Figures("KESTA", 100, 90, '+'), Figures("MIDCAP", 5, 9, '-')}, 77);
    ASSERT_TRUE(m_window->HandleBroadcast(m.data(), m.size()));
    ASSERT_EQ(m_forwarded.size(), 1u);
    const auto& f = m_forwarded[0];
    ASSERT_EQ(f.size(), m.size());
    EXPECT_EQ(INDEX_BCAST_RECORD::UsableCount(f.data(), f.size()), 2);
    INDEX_BCAST_RECORD r;
    ASSERT_TRUE(INDEX_BCAST_RECORD::Read(f.data(), f.size(), 1, &r));
    EXPECT_STREQ(r.name, "MIDCAP");
    EXPECT_EQ(r.current, 5);
    EXPECT_EQ(r.prevClose, 9);
}

TEST_F(IndexWindowTest, BroadcastsWithoutRecordsChangeNothingAndGoNowhere)
{
    const testhost::Bytes cases[] = {TickerFeed::Indices({}, 1), TickerFeed::Indices({Figures("A", 1, 1, ' ')}, 1, 0xFFFF)};
    for (const auto& m : cases)
        EXPECT_FALSE(m_window->HandleBroadcast(m.data(), m.size()));
    EXPECT_TRUE(m_forwarded.empty());
    EXPECT_EQ(m_window->Grid()->rowCount(), 0);
}

TEST_F(IndexWindowTest, MoreThanAHundredIndicesEachGetARowOfTheirOwn)
{
    for (int batch = 0; batch < 9; ++batch) {
        std::vector<IndexFigures> records;
        for (int i = 0; i < 15; ++i)
            records.push_back(Figures("IDX" + std::to_string(batch * 15 + i), 1000 + batch * 15 + i, 1000, '+'));
        const auto m = TickerFeed::Indices(records, 1);
        ASSERT_TRUE(m_window->HandleBroadcast(m.data(), m.size()));
    }
    ASSERT_EQ(m_window->Rows().Count(), 135);
    ASSERT_EQ(m_window->Grid()->rowCount(), 135);
    EXPECT_EQ(Cell(134, 0), "IDX134");
    EXPECT_EQ(Cell(134, 1), "11.34");
    EXPECT_EQ(Cell(100, 0), "IDX100");
    // A later value of row 100 updates row 100 and no other.
    const auto again = TickerFeed::Indices({Figures("IDX100", 5000, 1000, '+')}, 2);
    ASSERT_TRUE(m_window->HandleBroadcast(again.data(), again.size()));
    EXPECT_EQ(Cell(100, 1), "50.00");
    EXPECT_EQ(Cell(0, 1), "10.00");
    m_window->SetShortDisplay(false);
    EXPECT_FALSE(m_window->IsShortDisplay());
}

TEST_F(IndexWindowTest, ArrowsRotateTheRowsAndAClickBringsARowToTheTop)
{
    std::vector<IndexFigures> five;
    for (const char* n : {"R1", "R2", "R3", "R4", "R5"})
        five.push_back(Figures(n, 100, 100, ' '));
    const auto m = TickerFeed::Indices(five, 1);
    ASSERT_TRUE(m_window->HandleBroadcast(m.data(), m.size()));
    m_window->RotateDown();
    EXPECT_EQ(Names(), (std::vector<std::string>{"R2", "R3", "R4", "R5", "R1"}));
    m_window->RotateUp();
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1", "R2", "R3", "R4", "R5"}));
    emit m_window->Grid()->cellPressed(3, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"R4", "R1", "R2", "R3", "R5"}));
    // A broadcast updates its index wherever the index is shown.
    const auto r2 = TickerFeed::Indices({Figures("R2", 4200, 100, '+')}, 2);
    ASSERT_TRUE(m_window->HandleBroadcast(r2.data(), r2.size()));
    EXPECT_EQ(Cell(2, 1), "42.00");
}

TEST_F(IndexWindowTest, ExportWritesTheShownCellsAsCommaSeparatedLines)
{
    const auto m = TickerFeed::Indices({Figures("KESTA", 1050, 1000, '+'), Figures("MID", 900, 1000, '-')}, 1);
    ASSERT_TRUE(m_window->HandleBroadcast(m.data(), m.size()));
    QTemporaryDir dir;
    const QString path = dir.filePath("IndexDataExport.csv");
    ASSERT_TRUE(m_window->ExportTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "KESTA,10.50,+,0.50\nMID,9.00,-,1.00\n");
    // Hidden columns are left out; the value column cannot be hidden.
    m_window->SetShortDisplay(false);
    m_window->OnCommandId(CIndexWindow::ColIndicator);
    m_window->OnCommandId(CIndexWindow::ColValue);
    EXPECT_EQ(m_window->GridText().toStdString(), "KESTA,10.50,0.50\nMID,9.00,1.00\n");
    // In the short display the column commands do nothing.
    m_window->SetShortDisplay(true);
    m_window->OnCommandId(CIndexWindow::ColName);
    EXPECT_EQ(m_window->GridText().toStdString(), "KESTA,10.50,0.50\nMID,9.00,1.00\n");
}

TEST(IndexWindowLayoutTest, FullDisplayHeightAndScrollRange)
{
    struct Case {
        int visible, total, rows, scrollMax;
    } cases[] = {{25, 25, 20, 16 * 6}, {22, 25, 17, 16 * 3}, {3, 3, 3, 0}, {0, 0, 1, 0},
                 {21, 21, 20, 32},     {20, 20, 20, 0},      {100, 130, 1, 16 * 81}, {150, 150, 20, 16 * 131}};
    for (const Case& c : cases) {
        EXPECT_EQ(CIndexWindowLayout::FullDisplayRows(c.visible, c.total), c.rows) << c.visible << "/" << c.total;
        EXPECT_EQ(CIndexWindowLayout::ScrollMaximum(c.visible, false), c.scrollMax) << c.visible;
    }
    EXPECT_EQ(CIndexWindowLayout::ScrollMaximum(25, true), 17 * 6);
    EXPECT_EQ(CIndexWindowLayout::FullDisplayGrowth(25, 25, true), 19 * 16 + 20);
    EXPECT_EQ(CIndexWindowLayout::FullDisplayGrowth(25, 25, false), 19 * 16);
}

// The strip's default place beside the market watches on view: right of columns that end short
// of the screen's edge it stays; over columns that reach it, it goes just below the watch's frame,
// as long as it ends above the order window's strip (the floor); without that room it lies over
// the watch's last rows on view above the floor, never over the first rows.
TEST(IndexWindowLayoutTest, TheStripLeavesTheMarketWatchsColumnsVisible)
{
    const QRect wanted(QPoint(1031, 92), QPoint(1279, 117));
    const QRect watchFrame(QPoint(0, 62), QPoint(1279, 707));
    const CIndexWindow::WatchArea wide{watchFrame, QRect(QPoint(2, 64), QPoint(1277, 690))};
    const CIndexWindow::WatchArea narrow{watchFrame, QRect(QPoint(2, 64), QPoint(1000, 690))};
    const CIndexWindow::WatchArea below{QRect(QPoint(0, 708), QPoint(1279, 800)), QRect(QPoint(2, 710), QPoint(1277, 790))};
    const CIndexWindow::WatchArea aside{QRect(QPoint(0, 708), QPoint(600, 800)), QRect(QPoint(2, 710), QPoint(598, 790))};
    struct Case {
        const char* what;
        std::vector<CIndexWindow::WatchArea> watches;
        int floor;
        int top; // where the strip's top ends up; its right edge and size never change
    } cases[] = {
        {"no market watch", {}, 888, 92},
        {"columns ending left of the strip", {narrow}, 888, 92},
        {"columns reaching the edge", {wide}, 888, 708},
        {"just room above the floor", {wide}, 734, 708},
        {"no room above the floor", {wide}, 733, 665},
        {"no room below a watch reaching the floor", {wide}, 600, 574},
        {"a second watch below the first", {wide, below}, 888, 801},
        {"the second watch's columns short of the strip", {wide, aside}, 888, 708},
        {"a watch without columns", {{watchFrame, QRect()}}, 888, 92},
    };
    for (const Case& c : cases) {
        const QRect placed = CIndexWindow::StripPlace(wanted, c.watches, c.floor);
        EXPECT_EQ(placed, wanted.translated(0, c.top - wanted.top())) << c.what;
        if (placed != wanted) {
            EXPECT_LT(placed.bottom(), c.floor) << c.what;
            for (const CIndexWindow::WatchArea& w : c.watches)
                if (placed.intersects(w.columns))
                    EXPECT_GT(placed.top(), w.columns.top() + w.columns.height() / 2) << c.what << ": over the first rows";
        }
    }
}

TEST(IndexWindowLayoutTest, SettingsTextRoundTrips)
{
    EXPECT_EQ(CIndexWindowLayout::Format(CIndexWindowLayout::Settings{}), CIndexWindowLayout::DefaultText());
    CIndexWindowLayout::Settings s;
    ASSERT_TRUE(CIndexWindowLayout::Parse(
        "10,20,300,60|1|My Indices|0|1|0:90,1:0,2:13,3:60|0|90|0|13|60|15|-1|15|15|15|2,2,216,17|217,2,234,9|217,9,234,17|", &s));
    EXPECT_EQ(s.frame, QRect(10, 20, 290, 40));
    EXPECT_TRUE(s.caption);
    EXPECT_EQ(s.captionText, "My Indices");
    EXPECT_FALSE(s.shortDisplay);
    EXPECT_TRUE(s.header);
    EXPECT_FALSE(s.gridLines);
    EXPECT_EQ(s.columnWidths[1], 0);
    EXPECT_EQ(s.rowHeights[1], -1);
    EXPECT_EQ(CIndexWindowLayout::Format(s),
              "10,20,300,60|1|My Indices|0|1|0:90,1:0,2:13,3:60|0|90|0|13|60|15|-1|15|15|15|2,2,216,17|217,2,234,9|217,9,234,17|");
    CIndexWindowLayout::Settings untouched;
    EXPECT_FALSE(CIndexWindowLayout::Parse("1,2,3|0|", &untouched));
    EXPECT_FALSE(CIndexWindowLayout::Parse("", &untouched));
}

} // namespace

namespace {

TEST_F(IndexWindowTest, RowsHideOnlyInTheFullDisplayAndOneAlwaysStays)
{
    std::vector<IndexFigures> three;
    for (const char* n : {"R1", "R2", "R3"})
        three.push_back(Figures(n, 100, 100, ' '));
    const auto m = TickerFeed::Indices(three, 1);
    ASSERT_TRUE(m_window->HandleBroadcast(m.data(), m.size()));
    EXPECT_FALSE(m_window->ToggleRow(0)); // short display
    m_window->SetShortDisplay(false);
    EXPECT_TRUE(m_window->ToggleRow(0));
    EXPECT_TRUE(m_window->ToggleRow(2));
    EXPECT_EQ(m_window->VisibleRows(), 1);
    EXPECT_FALSE(m_window->ToggleRow(1)); // the last visible row
    EXPECT_EQ(m_window->VisibleRows(), 1);
    EXPECT_TRUE(m_window->ToggleRow(0));  // shown again
    EXPECT_EQ(m_window->VisibleRows(), 2);
    EXPECT_FALSE(m_window->ToggleRow(7));
}

} // namespace

namespace {

// `count` indices R0.. in one broadcast each batch of 15.
void Feed(CIndexWindow& w, int count)
{
    for (int first = 0; first < count; first += 15) {
        std::vector<IndexFigures> records;
        for (int i = first; i < std::min(count, first + 15); ++i)
            records.push_back(Figures("R" + std::to_string(i), 100, 100, ' '));
        const auto m = TickerFeed::Indices(records, 1);
        ASSERT_TRUE(w.HandleBroadcast(m.data(), m.size()));
    }
}

// The full display scrolls one row a step over h x (visible rows - 19); thumb moves go one row
// towards the thumb; the short display does not scroll.
TEST_F(IndexWindowTest, TheFullDisplayScrollsOneRowAStepWithinItsRange)
{
    Feed(*m_window, 25);
    m_window->OnVScroll(CIndexWindow::LineDown);
    EXPECT_EQ(m_window->ScrollPosition(), 0) << "the short display does not scroll";
    m_window->SetShortDisplay(false);
    const int h = 17; // grid lines are on
    EXPECT_EQ(m_window->ScrollMaximumNow(), 6 * h);
    EXPECT_FALSE(m_window->ScrollBar()->isHidden());
    for (int i = 0; i < 8; ++i)
        m_window->OnVScroll(CIndexWindow::LineDown);
    EXPECT_EQ(m_window->ScrollPosition(), 5 * h) << "the last step stays below the maximum";
    EXPECT_EQ(m_window->TopVisibleRow(), 5);
    m_window->OnVScroll(CIndexWindow::PageUp);
    EXPECT_EQ(m_window->TopVisibleRow(), 4);
    m_window->OnVScroll(CIndexWindow::ThumbTrack, 4 * h + 5);
    EXPECT_EQ(m_window->TopVisibleRow(), 4) << "less than a row away";
    m_window->OnVScroll(CIndexWindow::ThumbTrack, 0);
    EXPECT_EQ(m_window->TopVisibleRow(), 3) << "one row towards the thumb";
    EXPECT_EQ(m_window->ScrollPosition(), 3 * h);
    EXPECT_EQ(m_window->ScrollBar()->value(), 3 * h);
    for (int i = 0; i < 5; ++i)
        m_window->OnVScroll(CIndexWindow::LineUp);
    EXPECT_EQ(m_window->ScrollPosition(), 0);
    EXPECT_EQ(m_window->TopVisibleRow(), 0);

    // Without grid lines a row is 16 high; hiding rows shrinks the range and goes back to the top.
    m_window->OnCommandId(CIndexWindow::GridLines);
    EXPECT_EQ(m_window->ScrollMaximumNow(), 6 * 16);
    m_window->OnVScroll(CIndexWindow::LineDown);
    for (int pos : {0, 1, 2, 3})
        ASSERT_TRUE(m_window->ToggleRow(pos));
    EXPECT_EQ(m_window->ScrollMaximumNow(), 2 * 16);
    EXPECT_EQ(m_window->ScrollPosition(), 0);
    EXPECT_EQ(m_window->TopVisibleRow(), 0);
    ASSERT_TRUE(m_window->ToggleRow(4));
    EXPECT_EQ(m_window->ScrollMaximumNow(), 0) << "20 rows fit without scrolling";
}

// The layout state a theme keeps comes back whole; a damaged block changes nothing.
TEST_F(IndexWindowTest, TheLayoutStateComesBackFromAThemeBlock)
{
    Feed(*m_window, 6);
    m_window->SetShortDisplay(false);
    m_window->OnCommandId(CIndexWindow::ColIndicator);
    m_window->RotateDown(); // R1 R2 R3 R4 R5 R0
    ASSERT_TRUE(m_window->ToggleRow(2));
    m_window->SetCaption(QStringLiteral("Indices"));
    void* raw = nullptr;
    const u16 length = m_window->GetSettingsBlock(&raw);
    std::unique_ptr<void, decltype(&std::free)> block(raw, &std::free);
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(block.get());
    EXPECT_EQ(bytes[48], 0) << "full display";
    EXPECT_EQ(bytes[56], 1) << "grid lines";
    const std::string columns = "0:90,1:60,2:0,3:60";
    const std::string rows = "1:16,2:16,3:-1,4:16,5:16,0:16";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 60)), columns);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 61 + columns.size())), rows);
    EXPECT_EQ(length, 60 + columns.size() + 1 + rows.size() + 1 + 8);

    CIndexWindow other;
    Feed(other, 6);
    ASSERT_TRUE(other.ApplySettingsBlock(block.get(), length));
    EXPECT_FALSE(other.IsShortDisplay());
    EXPECT_TRUE(other.Grid()->isColumnHidden(2));
    EXPECT_EQ(other.GetRowLayout(), QString::fromStdString(rows));
    EXPECT_EQ(other.GetCaption(), QStringLiteral("Indices"));

    // Short blocks and texts running past the end are refused whole.
    CIndexWindow third;
    Feed(third, 6);
    std::vector<unsigned char> cut(bytes, bytes + length - 1);
    EXPECT_FALSE(third.ApplySettingsBlock(cut.data(), cut.size())) << "the caption has no end";
    EXPECT_FALSE(third.ApplySettingsBlock(bytes, 59));
    EXPECT_TRUE(third.IsShortDisplay());
    EXPECT_EQ(third.GetRowLayout(), QStringLiteral("0:16,1:16,2:16,3:16,4:16,5:16"));
    // Row numbers the window does not have are passed over; the rest keep their order.
    std::vector<unsigned char> odd(bytes, bytes + 60);
    for (const char* t : {"9:90,1:0", "77:16,5:16,5:-1,x:y", ""})
        odd.insert(odd.end(), t, t + std::strlen(t) + 1);
    ASSERT_TRUE(third.ApplySettingsBlock(odd.data(), odd.size()));
    EXPECT_EQ(third.GetRowLayout(), QStringLiteral("5:16,0:16,1:16,2:16,3:16,4:16"));
    EXPECT_FALSE(third.Grid()->isColumnHidden(1)) << "the value column always stays";
}

// New colours reach the window, the grid and every cell: lit cells in the pair of their
// direction, the others (and the neutral pair) in the data colours.
TEST_F(IndexWindowTest, AppliedColoursRecolourTheScreenTheGridAndEveryCell)
{
    static_assert(ColourRecordBytes(CIndexWindow::kWindowType) == sizeof(COLOR_INDEX));
    ASSERT_TRUE(m_window->CreateEndpoint());
    ASSERT_TRUE(m_window->HandleBroadcast(
        TickerFeed::Indices({Figures("KESTA", 2250075, 2240000, '+'), Figures("MIDCAP", 980000, 990050, '-'),
                             Figures("FLAT", 100000, 100000, ' ')}, 1).data(),
        40 + 3 * 72));
    const auto c = DistinctColours<COLOR_INDEX>();
    ApplyColourRecord(*m_window, *m_window, c);
    struct Expect {
        int position;
        COLORREF back, text;
    } cases[] = {{0, c.clrRiseBack, c.clrRiseText}, {1, c.clrFallBack, c.clrFallText}, {2, c.clrDataBack, c.clrDataText}};
    for (const Expect& e : cases) {
        QTableWidgetItem* value = m_window->Grid()->item(e.position, 1);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->background().color(), AsQColor(e.back)) << e.position;
        EXPECT_EQ(value->foreground().color(), AsQColor(e.text)) << e.position;
        QTableWidgetItem* name = m_window->Grid()->item(e.position, 0);
        EXPECT_EQ(name->background().color(), AsQColor(c.clrDataBack)) << "names are never lit";
        EXPECT_EQ(name->foreground().color(), AsQColor(c.clrDataText));
    }
    EXPECT_EQ(m_window->Grid()->palette().color(QPalette::Base), AsQColor(c.clrDataBack));
    EXPECT_EQ(m_window->palette().color(QPalette::Window), AsQColor(c.clrScreenBack));
    EXPECT_EQ(m_window->palette().color(QPalette::WindowText), AsQColor(c.clrScreenText));
    // A later broadcast keeps the new colours.
    ASSERT_TRUE(m_window->HandleBroadcast(TickerFeed::Indices({Figures("FLAT", 100100, 100000, '+')}, 1).data(), 40 + 72));
    EXPECT_EQ(m_window->Grid()->item(2, 1)->background().color(), AsQColor(c.clrRiseBack));
    m_window->DestroyWindow();
}

// A theme's block reaches the layout through ApplyThemeState; null puts back a new window's layout.
TEST_F(IndexWindowTest, ThemeStateAppliesTheBlockAndNullRestoresTheNewWindowsLayout)
{
    Feed(*m_window, 6);
    m_window->SetShortDisplay(false);
    m_window->OnCommandId(CIndexWindow::ColIndicator);
    m_window->OnCommandId(CIndexWindow::GridLines);
    m_window->RotateDown();
    ASSERT_TRUE(m_window->ToggleRow(2));
    void* raw = nullptr;
    const u16 length = m_window->GetSettingsBlock(&raw);
    std::unique_ptr<void, decltype(&std::free)> block(raw, &std::free);
    ASSERT_NE(block, nullptr);

    CIndexWindow other;
    Feed(other, 6);
    const QString fresh = other.GetRowLayout();
    EXPECT_TRUE(other.ApplyThemeState(block.get(), length));
    EXPECT_FALSE(other.IsShortDisplay());
    EXPECT_FALSE(other.Grid()->showGrid());
    EXPECT_TRUE(other.Grid()->isColumnHidden(2));
    EXPECT_EQ(other.GetRowLayout(), m_window->GetRowLayout());
    EXPECT_FALSE(other.ApplyThemeState(block.get(), 59));

    EXPECT_TRUE(other.ApplyThemeState(nullptr, 0));
    EXPECT_TRUE(other.IsShortDisplay());
    EXPECT_TRUE(other.Grid()->showGrid());
    EXPECT_FALSE(other.Grid()->isColumnHidden(2));
    EXPECT_EQ(other.GetRowLayout(), fresh);
}

// Problems of the index data: each shows its text in a box with the exclamation icon and
// changes nothing; the host's error text is cut after its last full stop.
TEST_F(IndexWindowTest, ErrorRepliesAndEmptyBroadcastsAreShownInABox)
{
    auto errorReply = [] {
        auto m = TickerFeed::Indices({Figures("KESTA", 100, 90, '+'), Figures("MIDCAP", 5, 9, '-'),
                                      Figures("SMALL", 5, 9, '-')}, 1, -1, 16001);
        std::fill(m.begin() + 50, m.begin() + 178, 0);
        const char text[] = "Index data refused. Code 7";
        std::memcpy(m.data() + 50, text, sizeof text - 1);
        return m;
    };
    struct Case {
        const char* what;
        testhost::Bytes message;
        const char* box;
    };
    const Case cases[] = {
        {"error reply", errorReply(), "Index data refused."},
        {"no record", TickerFeed::Indices({}, 1), "Error in Index Broadcast"},
        {"a count the records do not back", TickerFeed::Indices({}, 1, 3), "Error in Index Broadcast"},
        {"a negative count", TickerFeed::Indices({Figures("A", 1, 1, ' ')}, 1, 0xFFFF), "Error in Index Broadcast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kz::MessageBoxRecorder boxes;
        CIndexWindow window;
        window.OnDataBlock(0, reinterpret_cast<LPARAM>(Block(c.message)));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.texts()[0], QString::fromLatin1(c.box));
        EXPECT_EQ(boxes.boxes()[0].style & 0xF0, MB_ICONEXCLAMATION);
        EXPECT_EQ(window.Grid()->rowCount(), 0);
        EXPECT_TRUE(m_forwarded.empty());
    }
    // A good broadcast shows no box.
    kz::MessageBoxRecorder boxes;
    m_window->OnDataBlock(0, reinterpret_cast<LPARAM>(Block(TickerFeed::Indices({Figures("KESTA", 100, 90, '+')}, 1))));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(m_window->Grid()->rowCount(), 1);
}

// The host repeating a fault does not stop the user's work with a box each time: a text comes
// again in a box only after a minute; another text comes at once.
TEST_F(IndexWindowTest, ARepeatedProblemIsBoxedOnceAMinute)
{
    kz::MessageBoxRecorder boxes;
    for (int i = 0; i < 3; ++i)
        m_window->OnDataBlock(0, reinterpret_cast<LPARAM>(Block(TickerFeed::Indices({}, 1))));
    m_window->ShowProblem(QStringLiteral("Index data refused."));
    m_window->OnDataBlock(0, reinterpret_cast<LPARAM>(Block(TickerFeed::Indices({}, 1))));
    EXPECT_EQ(boxes.texts(),
              (std::vector<QString>{QStringLiteral("Error in Index Broadcast"), QStringLiteral("Index data refused.")}));
}

// At its end the window has the database drop the information of the indices no broadcast
// updated, once two whole rounds of broadcasts went without them.
TEST_F(IndexWindowTest, IndicesMissingFromWholeRoundsLeaveTheDatabaseAtTheEnd)
{
    struct Case {
        const char* what;
        int rounds;             // broadcasts of the rounds' indices
        bool asked;
    };
    const Case cases[] = {
        {"no broadcast", 0, false},
        {"one round", 1, false},
        {"two rounds", 2, false},
        {"three broadcasts of an index", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TickerDb db;
        for (const char* name : {"KESTA", "MIDCAP", "OLDIDX1", "OLDIDX2"})
            db.indexCloses[name] = 100;
        SetKovaPlusDB(&db);
        {
            CIndexWindow window;
            ASSERT_EQ(window.Rows().Count(), 4);
            for (int r = 0; r < c.rounds; ++r) {
                const auto m = TickerFeed::Indices({Figures("KESTA", 100, 90, '+'), Figures("MIDCAP", 5, 9, '-'),
                                                    Figures("NEWIDX", 7, 7, ' ')}, 1);
                ASSERT_TRUE(window.HandleBroadcast(m.data(), m.size()));
            }
        }
        SetKovaPlusDB(&m_db);
        if (!c.asked) {
            EXPECT_TRUE(db.deletions.empty());
            continue;
        }
        ASSERT_EQ(db.deletions.size(), 1u);
        EXPECT_EQ(db.deletions[0], (std::vector<std::string>{"OLDIDX1", "OLDIDX2"}));
    }
}

} // namespace
