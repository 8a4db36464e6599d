// The index graph: indices charted from their stored values and grown by broadcasts, the time
// window and zoom, colours, the panel, and the "INDEXGRAPH" text; checked on the picture drawn.
#include "tickers/CIndexGraph.h"
#include "tickers/IndexBroadcast.h"
#include "settings/KzSettings.h"
#include "config/colours/CColorScheme.h"
#include "session/CAppSession.h"
#include "session/SessionCoreView.h"
#include "settings/AppSettingsFields.h"
#include "settings/KzPaths.h"

#include "TickerFeed.h"
#include "TickerFixture.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include "support/ColourBlocks.h"
#include "core/WindowTypes.h"

using namespace kztest;
using testhost::IndexFigures;
using testhost::TickerFeed;

namespace {

// Pixels of exactly `colour` inside `area`.
int CountColour(const QImage& img, QColor colour, QRect area)
{
    // The area is first clipped to the image, so a rectangle reaching past the image counts only
    // the pixels it covers. Alpha is masked off before comparing.
    int n = 0;
    area = area.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    return n;
}

// Each test gets its own settings folder, a stand-alone database of three indices and an 800 x 420
// graph showing 9:55 to 15:30 of today.
class IndexGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The graph writes its settings when it goes: into a folder of the test's own.
        kz::Settings::setStorageFolder(m_settings.path());
        // The global database is swapped for this test's one and restored in TearDown, so a graph
        // built here reads only these values.
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        // Closes are in hundredths: 1000000 is 10000.00 for ALPHA. The tokens are the keys written
        // into the settings text.
        m_db.indexCloses = {{"ALPHA", 1000000}, {"BETA", 500000}, {"GAMMA", 250000}};
        m_db.indexTokens = {{"ALPHA", 26000}, {"BETA", 26001}, {"GAMMA", 26002}};
        m_day = CIndexGraph::TodayAt(0);
        auto& alpha = m_db.indexValues["ALPHA"];
        // For i = 0 the value is 10000 + 40 * (0 - 10) = 9600, and for i = 19 it is 10360. At i =
        // 20 it falls back to 9600, giving three rising ramps within the hour.
        for (int i = 0; i <= 60; ++i) // 10:00 to 11:00, a point a minute, rising and falling
            alpha.emplace_back(float(10000.0 + 40.0 * ((i % 20) - 10)), m_day + 10 * 3600 + 60 * i);
        m_db.indexValues["BETA"] = {{5010.0f, m_day + 10 * 3600}, {4990.0f, m_day + 11 * 3600}};
        m_graph = std::make_unique<CIndexGraph>();
        m_graph->resize(800, 420);
        m_graph->SetTimeWindow(m_day + 9 * 3600 + 55 * 60, m_day + 15 * 3600 + 30 * 60);
    }
    // The graph is destroyed first, while the test's database and settings folder are still
    // installed, because it writes its settings when it goes.
    void TearDown() override
    {
        m_graph.reset();
        SetKovaPlusDB(m_old);
        kz::Settings::setStorageFolder(QString());
    }
    // The plotting area lies right of the value axis labels and left of the panel. It starts at x
    // = 56 and spans 380 rows from y = 10.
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
    // With nothing charted and no picture, the chart shows the built-in white background and the
    // panel its black.
    EXPECT_EQ(QColor(img.pixel(400, 200)), QColor(Qt::white)); // the built-in graph background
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
    // Selecting the charted position again must not add a second series or redraw it in another
    // colour.
    m_graph->SelectPosition(1);
    ASSERT_EQ(m_graph->Charted().size(), 1u);
    EXPECT_EQ(m_graph->Charted().begin()->first, "BETA");
    const QImage beta = m_graph->Render();
    EXPECT_EQ(CountColour(beta, IndexGraphPalette(0), ChartArea()), 0);
    // The colour belongs to the list position, not to the order of charting. BETA at position 1
    // draws in palette colour 1.
    EXPECT_GT(CountColour(beta, IndexGraphPalette(1), ChartArea()), 100);
}

TEST_F(IndexGraphTest, BroadcastValuesGrowTheChartedLine)
{
    m_graph->SelectPosition(1);
    // The series slot is the list position, so BETA lives in slot 1.
    CSeries* beta = m_graph->Graph().Series(1);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->VisibleCount(), 2);
    auto send = [&](int64_t graphTime, int32_t value) {
        IndexFigures f;
        f.name = "BETA";
        f.current = value;
        f.prevClose = 499000;
        // The graph time is turned back into the host time stamp the broadcast carries. The
        // message also names a second index, OTHER.
        auto m = TickerFeed::Indices({f, IndexFigures{"OTHER"}}, uint32_t(graphTime - GRAPHPOINT::kHostToGraphSeconds));
        INDEX_BCAST_RECORD::ConvertIndexBroadcast(m.data(), m.size());
        m_graph->OnIndexData(m.data(), m.size());
    };
    // Values are in hundredths: 510000 is 5100.00 at 12:00, inside the window, so a third point
    // becomes visible.
    send(m_day + 12 * 3600, 510000);
    EXPECT_EQ(beta->VisibleCount(), 3);
    // The reference is the broadcast's previous close, 499000 hundredths, which is 4990.
    EXPECT_FLOAT_EQ(beta->Reference(), 4990.0f);
    // Outside the time window the value is kept for a wider window, not shown.
    send(m_day + 16 * 3600, 520000);
    // A point at 16:00 lies past the 15:30 end. It is stored in the raw points but only shows once
    // the window is widened to 17:00.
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
    // ZoomBack with nothing zoomed leaves the window unchanged.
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
    // A right-to-left drag is normalised: the new start is the time under the left pixel, 100.
    EXPECT_EQ(zoomedFrom, m_graph->Graph().Series(0)->PixelToTime(100));
    m_graph->Render();
    // A second zoom from the zoomed view, undone by one ZoomBack, still restores the original 9:55
    // to 15:30 window rather than the first zoom.
    m_graph->ZoomToSelection(QPoint(100, 100), QPoint(200, 100)); // zooming further keeps the first times
    m_graph->ZoomBack();
    EXPECT_FALSE(m_graph->Zoomed());
    EXPECT_EQ(m_graph->From(), from);
    EXPECT_EQ(m_graph->To(), to);
}

// Esc closes (hides) the graph whichever of its controls has the keyboard; Enter charts the
// index the list's cursor stands on.
TEST_F(IndexGraphTest, EscClosesTheGraphFromEachControlAndEnterChartsTheListsIndex)
{
    m_graph->show();
    const auto holders = m_graph->findChildren<QWidget*>();
    int tried = 0;
    for (QWidget* holder : holders) {
        // Only direct children that can take the keyboard are tried. Child widgets nested deeper
        // and labels are skipped.
        if (holder->focusPolicy() == Qt::NoFocus || holder->parentWidget() != m_graph.get())
            continue;
        SCOPED_TRACE(holder->metaObject()->className());
        m_graph->show();
        holder->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(holder, Qt::Key_Escape);
        EXPECT_FALSE(m_graph->isVisible());
        ++tried;
    }
    EXPECT_EQ(tried, 4) << "start, end, the list and Exit";

    m_graph->show();
    m_graph->List()->setFocus(Qt::OtherFocusReason);
    m_graph->List()->setCurrentRow(0);
    // Down moves the list's cursor from ALPHA to BETA without charting. Return then charts the row
    // under the cursor.
    QTest::keyClick(m_graph->List(), Qt::Key_Down);
    EXPECT_TRUE(m_graph->Charted().empty()) << "the arrow only moves the list's cursor";
    QTest::keyClick(m_graph->List(), Qt::Key_Return);
    ASSERT_EQ(m_graph->Charted().size(), 1u);
    EXPECT_EQ(m_graph->Charted().begin()->first, "BETA");
    m_graph->hide();
}

// Index names as long as the exchange's show whole in the panel, which grows for them; the
// chart keeps to its left.
TEST_F(IndexGraphTest, LongIndexNamesShowWholeInAWiderPanel)
{
    // The names are changed before a new graph is built, so its list is filled from them.
    m_db.indexCloses = {{"KESTA", 500000}, {"KESTA MIDCAP", 900000}, {"ZORA LENDING SECURITIES", 100000}};
    m_graph = std::make_unique<CIndexGraph>();
    m_graph->resize(800, 420);
    m_graph->show();
    QApplication::processEvents();
    QListWidget* list = m_graph->List();
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < list->count(); ++i) {
        const QRect item = list->visualItemRect(list->item(i));
        const int text = list->fontMetrics().horizontalAdvance(list->item(i)->text());
        SCOPED_TRACE(list->item(i)->text().toStdString());
        // The viewport must hold each item from its left edge through the icon and the full text
        // width, with no clipping.
        EXPECT_GE(list->viewport()->width(), item.left() + list->iconSize().width() + text);
    }
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const int panel = m_graph->PanelWidth();
    EXPECT_GT(panel, CIndexGraph::kPanelWidth);
    EXPECT_GE(list->geometry().left(), m_graph->width() - panel);
    EXPECT_LE(list->geometry().right(), m_graph->width());
    const QImage img = m_graph->Render();
    // Two pixels either side of the panel's left edge: black panel inside it, white chart outside
    // it.
    EXPECT_EQ(QColor(img.pixel(m_graph->width() - panel + 2, 400)), QColor(Qt::black)) << "the panel";
    EXPECT_EQ(QColor(img.pixel(m_graph->width() - panel - 2, 400)), QColor(Qt::white)) << "the chart";
    m_graph->hide();
}

TEST_F(IndexGraphTest, AColourInUseIsRefused)
{
    m_graph->SelectPosition(0);
    // Palette colour 1 belongs to position 1 even while only position 0 is charted, so the change
    // is refused and the old colour stays.
    EXPECT_FALSE(m_graph->SetPositionColour(0, IndexGraphPalette(1)));
    EXPECT_EQ(m_graph->PositionColour(0), IndexGraphPalette(0));
    const QColor teal(10, 200, 180);
    ASSERT_TRUE(m_graph->SetPositionColour(0, teal));
    EXPECT_GT(CountColour(m_graph->Render(), teal, ChartArea()), 300);
}

TEST_F(IndexGraphTest, ThePanelNeedsTwiceItsWidth)
{
    // 229 is just under twice the panel's width and 230 reaches it, so 230 is the smallest width
    // that shows the panel.
    m_graph->resize(229, 300);
    EXPECT_FALSE(m_graph->PanelShown());
    m_graph->resize(230, 300);
    EXPECT_TRUE(m_graph->PanelShown());
    // Not wanting the panel hides it whatever the width.
    m_graph->SetPanelWanted(false);
    EXPECT_FALSE(m_graph->PanelShown());
}

TEST_F(IndexGraphTest, SettingsTextKeepsSelectionOpacityAndColours)
{
    m_graph->SelectPosition(1);
    m_graph->SetOpacityValue(200);
    const QString text = m_graph->SettingsText();
    // The settings text ends with the selected position, the opacity, and then a token$colour pair
    // for each index. Each colour is the 24-bit RGB value written in decimal.
    const QString tail = QStringLiteral("|1|200#26000$%1,26001$%2,26002$%3|")
                             .arg(IndexGraphPalette(0).rgb() & 0xFFFFFF)
                             .arg(IndexGraphPalette(1).rgb() & 0xFFFFFF)
                             .arg(IndexGraphPalette(2).rgb() & 0xFFFFFF);
    EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
    // The window's start and end are stored as separate hour, minute and second fields: 9, 55, 0
    // and 15, 30, 0.
    EXPECT_TRUE(text.contains("|9|55|0|15|30|0|")) << text.toStdString();

    CIndexGraph other;
    const QColor teal(10, 200, 180);
    QString changed = text;
    changed.replace(QStringLiteral("26002$%1").arg(IndexGraphPalette(2).rgb() & 0xFFFFFF),
                    QStringLiteral("26002$%1").arg(teal.rgb() & 0xFFFFFF));
    changed.replace("|200#", "|190#");
    // A second graph takes the charted index, the opacity and the colours from the text. Colours
    // are matched by index token, so only GAMMA turns teal.
    ASSERT_TRUE(other.ApplySettingsText(changed));
    EXPECT_EQ(other.Opacity(), 190);
    EXPECT_EQ(other.PositionColour(2), teal);
    ASSERT_EQ(other.Charted().size(), 1u);
    EXPECT_EQ(other.Charted().begin()->first, "BETA");
    EXPECT_FALSE(other.ApplySettingsText(QString()));
}

// A bitmap named by the settings fills the chart area, stretched; a file whose size field does not
// match its length, or that is no bitmap, is refused and leaves the chart area unpainted; applied
// colours drop the picture.
TEST_F(IndexGraphTest, TheBackgroundPictureComesFromTheSettingsAndIsCheckedFirst)
{
    QTemporaryDir dir;
    const QString good = QDir(dir.path()).filePath("red.bmp");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(good, "BMP"));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    const auto write = [&dir](const char* name, const QByteArray& content) {
        const QString path = QDir(dir.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    };
    // Four extra bytes make the file longer than the size its header records, so the file is
    // refused even though the picture itself is intact.
    QByteArray longer = bytes + QByteArray(4, '\0');
    const QString padded = write("padded.bmp", longer);
    QByteArray png = bytes;
    // Changing the first byte breaks the BM signature.
    png[0] = 'P';
    const QString notBitmap = write("notbm.bmp", png);

    QSize source;
    EXPECT_FALSE(CIndexGraph::ReadBitmapFile(good, &source).isNull());
    EXPECT_EQ(source, QSize(40, 30));
    EXPECT_TRUE(CIndexGraph::ReadBitmapFile(padded, &source).isNull()) << "size field is not the length";
    EXPECT_TRUE(CIndexGraph::ReadBitmapFile(notBitmap, &source).isNull());
    EXPECT_TRUE(CIndexGraph::ReadBitmapFile(QDir(dir.path()).filePath("none.bmp"), &source).isNull());
    // The old 12-byte header gives the source size 450 x 500 whatever the picture holds.
    QByteArray core("BM", 2);
    const auto u32 = [](QByteArray& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
    };
    const auto u16 = [](QByteArray& b, uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    // This is the file size 42, the reserved 0, and the pixel offset 26, which is 14 file header
    // bytes plus 12. Then come a 12-byte header, 2 x 2 pixels, 1 plane and 24 bits.
    u32(core, 42);
    u32(core, 0);
    u32(core, 26);
    u32(core, 12);
    u16(core, 2);
    u16(core, 2);
    u16(core, 1);
    u16(core, 24);
    // Each 2-pixel row of 24-bit colour is 6 bytes padded to 8, so two rows need 16 bytes of pixel
    // data.
    core.append(QByteArray(16, char(0x40)));
    ASSERT_EQ(core.size(), 42);
    EXPECT_FALSE(CIndexGraph::ReadBitmapFile(write("core.bmp", core), &source).isNull());
    EXPECT_EQ(source, QSize(450, 500));

    // Field 3 of the '|'-separated settings text is the picture path. The helper swaps only that
    // field and keeps the graph's other settings.
    const auto withPicture = [this](const QString& path) {
        QStringList f = m_graph->SettingsText().split('|');
        f[3] = path;
        return f.join('|');
    };
    const QPoint inChart(300, 200);
    ASSERT_TRUE(m_graph->ApplySettingsText(withPicture(good)));
    EXPECT_EQ(m_graph->PicturePath(), good);
    EXPECT_EQ(QColor(m_graph->Render().pixel(inChart)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(m_graph->Render().pixel(790, 400)), QColor(Qt::black)) << "the panel keeps its colour";
    EXPECT_TRUE(m_graph->SettingsText().contains(QStringLiteral("|") + good + QStringLiteral("|")));

    ASSERT_TRUE(m_graph->ApplySettingsText(withPicture(padded)));
    // The refused picture leaves the chart area unpainted, so the white background shows through.
    EXPECT_EQ(QColor(m_graph->Render().pixel(inChart)), QColor(Qt::white)) << "left unpainted";

    ASSERT_TRUE(m_graph->ApplySettingsText(withPicture(good)));
    // Applying colours drops the picture path, and the chart area then takes the new background
    // colour.
    m_graph->m_Colours.clrGraphBack = KzRgb(200, 200, 200);
    m_graph->ApplyColours();
    EXPECT_TRUE(m_graph->PicturePath().isEmpty());
    EXPECT_EQ(QColor(m_graph->Render().pixel(inChart)), QColor(200, 200, 200));
}

TEST_F(IndexGraphTest, Picture)
{
    // The picture of the documentation, written when asked for.
    m_graph->SelectPosition(0);
    m_graph->resize(800, 420);
    const QImage img = m_graph->Render();
    // A screenshot is saved only when KZ_SCREENSHOT_DIR is set. The colour check still runs either
    // way.
    if (const char* dir = std::getenv("KZ_SCREENSHOT_DIR")) {
        QImage shot = m_graph->grab().toImage();
        ASSERT_TRUE(shot.save(QDir(dir).filePath("index-graph.png")));
    }
    EXPECT_GT(CountColour(img, IndexGraphPalette(0), ChartArea()), 300);
}

TEST_F(IndexGraphTest, AppliedColoursPaintThePanelTheChartAndTheList)
{
    // The colour record kept for this window kind must be exactly the size of COLOR_INDEX_GRAPH.
    static_assert(ColourRecordBytes(WindowType::IndexGraph) == sizeof(COLOR_INDEX_GRAPH));
    ASSERT_NE(m_graph->GetSafeHwnd(), nullptr) << "the graph makes its handle itself";
    const auto c = DistinctColours<COLOR_INDEX_GRAPH>();
    ApplyColourRecord(*m_graph, *m_graph, c);
    const QImage img = m_graph->Render();
    // Each field of the applied record reaches its own place: the chart background, the panel, and
    // the list's base and text colours.
    EXPECT_EQ(QColor(img.pixel(400, 200)), AsQColor(c.clrGraphBack));
    EXPECT_EQ(QColor(img.pixel(790, 400)), AsQColor(c.clrControlsBack));
    EXPECT_EQ(m_graph->List()->palette().color(QPalette::Base), AsQColor(c.clrControlsBack));
    EXPECT_EQ(m_graph->List()->palette().color(QPalette::Text), AsQColor(c.clrText));
}

// A first open without saved settings puts the graph in the middle of the screen (the frame's
// place), not over the menu bar at the top left, and gives it the keyboard.
TEST_F(IndexGraphTest, TheFirstOpenIsCentredAndTakesTheKeyboard)
{
    // The fixture's graph is destroyed first, so the settings it writes go into the old folder,
    // not into the fresh one.
    m_graph.reset();
    // The fixture's graph left its settings behind: a user who never had the graph has none.
    QTemporaryDir fresh;
    kz::Settings::setStorageFolder(fresh.path());
    gApp.ResetForTest();
    std::unique_ptr<CIndexGraph> graph(CIndexGraph::Open());
    ASSERT_NE(graph, nullptr);
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the width of a window frame.
    EXPECT_LE(std::abs(graph->frameGeometry().center().x() - screen.center().x()), 10) << graph->pos().x();
    EXPECT_LE(std::abs(graph->frameGeometry().center().y() - screen.center().y()), 10) << graph->pos().y();
    // Focus arrives through the event loop, so the test waits until it lands on one of the graph's
    // children.
    EXPECT_TRUE(QTest::qWaitFor([&] { return graph->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(graph->isVisible());
    // Opened again it stays where it was.
    graph->move(40, 60);
    // A second Open keeps the position the user moved the graph to rather than centring it again.
    CIndexGraph::Open();
    QApplication::processEvents();
    EXPECT_EQ(graph->pos(), QPoint(40, 60));
    graph.reset();
    gApp.ResetForTest();
}

// The graph the command opens stands in the window registry as kind 13 while it lives, so the
// user's colour scheme reaches it when it opens.
TEST_F(IndexGraphTest, TheOpenedGraphIsRegisteredAndTakesTheSchemesColours)
{
    m_graph.reset();
    QTemporaryDir drive;
    ASSERT_TRUE(QDir(drive.path()).mkpath(QStringLiteral("KovaZoraData-DSK/Colour")));
    // Drive D is mapped to the temporary folder, and both markets log to D. The scheme file is
    // then read from KovaZoraData-DSK/Colour under it.
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', drive.path()));
    gApp.ResetForTest();
    for (int m = 0; m < 2; ++m) {
        gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
        SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
        // Both markets and the current market session use user 42.
        gApp.m_MarketUser[m] = MarketUserKey{42, 0, 0};
    }
    gApp.m_nCurrentMarket = 0;
    gApp.m_MarketSession[0].m_lUserId = 42;
    InstallSessionCoreView();
    gApp.m_strColorScheme = QStringLiteral("Mine");

    const auto c = DistinctColours<COLOR_INDEX_GRAPH>();
    // The scheme file holds a 4-byte window kind, a 4-byte zero and then the raw COLOR_INDEX_GRAPH
    // record, all little-endian.
    QByteArray bytes(8 + int(sizeof c), '\0');
    qToLittleEndian<u32>(WindowType::IndexGraph, bytes.data());
    qToLittleEndian<u32>(0, bytes.data() + 4);
    std::memcpy(bytes.data() + 8, &c, sizeof c);
    QFile file(drive.filePath(QStringLiteral("KovaZoraData-DSK/Colour/Mine.ncf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    std::unique_ptr<CIndexGraph> graph(CIndexGraph::Open());
    ASSERT_NE(graph, nullptr);
    // The opened graph is found in the registry under the IndexGraph kind.
    EXPECT_EQ(gApp.FindRegisteredWindow(WindowType::IndexGraph, graph.get()), 0);
    // The colour block holds the record read from Mine.ncf byte for byte.
    EXPECT_EQ(std::memcmp(graph->ColourBlock(), &c, sizeof c), 0);
    // Pending messages are processed before rendering, so the scheme's background is already
    // painted at (400, 200).
    kz::PumpMessages();
    graph->resize(800, 420);
    EXPECT_EQ(QColor(graph->Render().pixel(400, 200)), AsQColor(c.clrGraphBack));

    graph.reset();
    // Destroying the graph removes its registry entry, leaving no IndexGraph task.
    EXPECT_EQ(gApp.GetTaskCount(WindowType::IndexGraph), 0);
    gApp.ResetForTest();
    // The drive mapping is cleared so later tests do not read this temporary folder.
    kz::Paths::setDriveRoot(u'D', QString());
}

} // namespace
