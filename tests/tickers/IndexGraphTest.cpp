// The index graph: indices charted from their stored values and grown by broadcasts, the time
// window and zoom, colours, the panel, and the "INDEXGRAPH" text; checked on the picture drawn.
#include "tickers/CIndexGraph.h"
#include "tickers/IndexBroadcast.h"
#include "settings/KzSettings.h"

#include "TickerFeed.h"
#include "TickerFixture.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kztest;
using testhost::IndexFigures;
using testhost::TickerFeed;

namespace {

// Pixels of exactly `colour` inside `area`.
int CountColour(const QImage& img, QColor colour, QRect area)
{
    int n = 0;
    area = area.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    return n;
}

class IndexGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The graph writes its settings when it goes: into a folder of the test's own.
        kz::Settings::setStorageFolder(m_settings.path());
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.indexCloses = {{"ALPHA", 1000000}, {"BETA", 500000}, {"GAMMA", 250000}};
        m_db.indexTokens = {{"ALPHA", 26000}, {"BETA", 26001}, {"GAMMA", 26002}};
        m_day = CIndexGraph::TodayAt(0);
        auto& alpha = m_db.indexValues["ALPHA"];
        for (int i = 0; i <= 60; ++i) // 10:00 to 11:00, a point a minute, rising and falling
            alpha.emplace_back(float(10000.0 + 40.0 * ((i % 20) - 10)), m_day + 10 * 3600 + 60 * i);
        m_db.indexValues["BETA"] = {{5010.0f, m_day + 10 * 3600}, {4990.0f, m_day + 11 * 3600}};
        m_graph = std::make_unique<CIndexGraph>();
        m_graph->resize(800, 420);
        m_graph->SetTimeWindow(m_day + 9 * 3600 + 55 * 60, m_day + 15 * 3600 + 30 * 60);
    }
    void TearDown() override
    {
        m_graph.reset();
        SetKovaPlusDB(m_old);
        kz::Settings::setStorageFolder(QString());
    }
    QRect ChartArea() const { return QRect(56, 10, 800 - CIndexGraph::kPanelWidth - 56, 380); }

    QTemporaryDir m_settings;
    TickerDb m_db;
    CKovaPlusDB* m_old = nullptr;
    int64_t m_day = 0;
    std::unique_ptr<CIndexGraph> m_graph;
};

TEST_F(IndexGraphTest, OpensWithTheIndicesListedAndNothingCharted)
{
    EXPECT_EQ(m_graph->List()->count(), 3);
    EXPECT_TRUE(m_graph->Charted().empty());
    EXPECT_EQ(CIndexGraph::GraphToWall(m_graph->From()).time(), QTime(9, 55, 0));
    EXPECT_EQ(CIndexGraph::GraphToWall(m_graph->To()).time(), QTime(15, 30, 0));
    const QImage img = m_graph->Render();
    EXPECT_EQ(CountColour(img, IndexGraphPalette(0), ChartArea()), 0);
    EXPECT_EQ(QColor(img.pixel(400, 200)), QColor(200, 200, 200));
    EXPECT_EQ(QColor(img.pixel(790, 400)), QColor(Qt::black)); // the panel
}

TEST_F(IndexGraphTest, ChoosingAnIndexChartsItsStoredValuesInItsColour)
{
    m_graph->SelectPosition(0);
    ASSERT_EQ(m_graph->Charted().size(), 1u);
    const QImage img = m_graph->Render();
    EXPECT_GT(CountColour(img, IndexGraphPalette(0), ChartArea()), 300);
    // Another index replaces it; choosing the same one again changes nothing.
    m_graph->SelectPosition(1);
    m_graph->SelectPosition(1);
    ASSERT_EQ(m_graph->Charted().size(), 1u);
    EXPECT_EQ(m_graph->Charted().begin()->first, "BETA");
    const QImage beta = m_graph->Render();
    EXPECT_EQ(CountColour(beta, IndexGraphPalette(0), ChartArea()), 0);
    EXPECT_GT(CountColour(beta, IndexGraphPalette(1), ChartArea()), 100);
}

TEST_F(IndexGraphTest, BroadcastValuesGrowTheChartedLine)
{
    m_graph->SelectPosition(1);
    CSeries* beta = m_graph->Graph().Series(1);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->VisibleCount(), 2);
    auto send = [&](int64_t graphTime, int32_t value) {
        IndexFigures f;
        f.name = "BETA";
        f.current = value;
        f.prevClose = 499000;
        auto m = TickerFeed::Indices({f, IndexFigures{"OTHER"}}, uint32_t(graphTime - GRAPHPOINT::kHostToGraphSeconds));
        INDEX_BCAST_RECORD::ConvertIndexBroadcast(m.data(), m.size());
        m_graph->OnIndexData(m.data(), m.size());
    };
    send(m_day + 12 * 3600, 510000);
    EXPECT_EQ(beta->VisibleCount(), 3);
    EXPECT_FLOAT_EQ(beta->Reference(), 4990.0f);
    // Outside the time window the value is kept for a wider window, not shown.
    send(m_day + 16 * 3600, 520000);
    EXPECT_EQ(beta->Raw().size(), 4u);
    m_graph->Refresh();
    EXPECT_EQ(beta->VisibleCount(), 3);
    m_graph->SetTimeWindow(m_day + 9 * 3600, m_day + 17 * 3600);
    EXPECT_EQ(beta->VisibleCount(), 4);
}

TEST_F(IndexGraphTest, DraggingZoomsAndADoubleClickGoesBack)
{
    m_graph->SelectPosition(0);
    m_graph->Render();
    const int64_t from = m_graph->From(), to = m_graph->To();
    m_graph->ZoomBack(); // nothing to go back to yet
    EXPECT_EQ(m_graph->From(), from);
    // From left of the time axis nothing zooms.
    m_graph->ZoomToSelection(QPoint(20, 100), QPoint(300, 100));
    EXPECT_FALSE(m_graph->Zoomed());
    // Right to left zooms like left to right.
    m_graph->ZoomToSelection(QPoint(300, 100), QPoint(100, 120));
    ASSERT_TRUE(m_graph->Zoomed());
    const int64_t zoomedFrom = m_graph->From(), zoomedTo = m_graph->To();
    EXPECT_LT(zoomedFrom, zoomedTo);
    EXPECT_EQ(zoomedFrom, m_graph->Graph().Series(0)->PixelToTime(100));
    m_graph->Render();
    m_graph->ZoomToSelection(QPoint(100, 100), QPoint(200, 100)); // zooming further keeps the first times
    m_graph->ZoomBack();
    EXPECT_FALSE(m_graph->Zoomed());
    EXPECT_EQ(m_graph->From(), from);
    EXPECT_EQ(m_graph->To(), to);
}

TEST_F(IndexGraphTest, AColourInUseIsRefused)
{
    m_graph->SelectPosition(0);
    EXPECT_FALSE(m_graph->SetPositionColour(0, IndexGraphPalette(1)));
    EXPECT_EQ(m_graph->PositionColour(0), IndexGraphPalette(0));
    const QColor teal(10, 200, 180);
    ASSERT_TRUE(m_graph->SetPositionColour(0, teal));
    EXPECT_GT(CountColour(m_graph->Render(), teal, ChartArea()), 300);
}

TEST_F(IndexGraphTest, ThePanelNeedsTwiceItsWidth)
{
    m_graph->resize(229, 300);
    EXPECT_FALSE(m_graph->PanelShown());
    m_graph->resize(230, 300);
    EXPECT_TRUE(m_graph->PanelShown());
    m_graph->SetPanelWanted(false);
    EXPECT_FALSE(m_graph->PanelShown());
}

TEST_F(IndexGraphTest, SettingsTextKeepsSelectionOpacityAndColours)
{
    m_graph->SelectPosition(1);
    m_graph->SetOpacityValue(200);
    const QString text = m_graph->SettingsText();
    const QString tail = QStringLiteral("|1|200#26000$%1,26001$%2,26002$%3|")
                             .arg(IndexGraphPalette(0).rgb() & 0xFFFFFF)
                             .arg(IndexGraphPalette(1).rgb() & 0xFFFFFF)
                             .arg(IndexGraphPalette(2).rgb() & 0xFFFFFF);
    EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
    EXPECT_TRUE(text.contains("|9|55|0|15|30|0|")) << text.toStdString();

    CIndexGraph other;
    const QColor teal(10, 200, 180);
    QString changed = text;
    changed.replace(QStringLiteral("26002$%1").arg(IndexGraphPalette(2).rgb() & 0xFFFFFF),
                    QStringLiteral("26002$%1").arg(teal.rgb() & 0xFFFFFF));
    changed.replace("|200#", "|190#");
    ASSERT_TRUE(other.ApplySettingsText(changed));
    EXPECT_EQ(other.Opacity(), 190);
    EXPECT_EQ(other.PositionColour(2), teal);
    ASSERT_EQ(other.Charted().size(), 1u);
    EXPECT_EQ(other.Charted().begin()->first, "BETA");
    EXPECT_FALSE(other.ApplySettingsText(QString()));
}

TEST_F(IndexGraphTest, Picture)
{
    // The picture of the documentation, written when asked for.
    m_graph->SelectPosition(0);
    m_graph->resize(800, 420);
    const QImage img = m_graph->Render();
    if (const char* dir = std::getenv("KZ_SCREENSHOT_DIR")) {
        QImage shot = m_graph->grab().toImage();
        ASSERT_TRUE(shot.save(QDir(dir).filePath("index-graph.png")));
    }
    EXPECT_GT(CountColour(img, IndexGraphPalette(0), ChartArea()), 300);
}

} // namespace
