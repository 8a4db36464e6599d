#include "TestOwner.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QColor kWhite(255, 255, 255), kGreen(0, 255, 0), kLine(0x80, 0x80, 0x80), kSelBk(0, 0, 0x80);

struct PaintFixture : ::testing::Test {
    TestOwner owner;
    CGridCtrl* Make(unsigned rows, unsigned cols, std::uint32_t options)
    {
        auto* g = new CGridCtrl(QRect(0, 0, 400, 200), &owner, 100, WS_VISIBLE, rows, cols, nullptr, 0x000000,
                                0xFFFFFF, 0x0000FF, 0x00FF00, "", options);
        g->SetGridLineColor(0x808080, 0);
        g->SetSelectionBkColor(0x800000);
        g->SetSelectionTextColor(0xFFFFFF);
        owner.show();
        return g;
    }
    static QImage Shot(CGridCtrl* g) { return g->viewport()->grab().toImage(); }
    static QPoint Mid(int row, int col) { return QPoint(col * 73 + 36, row * 17 + 8); }
};
} // namespace

TEST_F(PaintFixture, HighlightOutranksSelectionAndFadesBackToIt)
{
    CGridCtrl* g = Make(3, 3, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES | GC_SELECTION);
    g->SelectRange(-1, -1, -1, -1);
    g->SetCellText(1, 1, "", 1);
    EXPECT_EQ(Shot(g).pixelColor(Mid(1, 1)), kGreen);
    EXPECT_EQ(Shot(g).pixelColor(Mid(0, 0)), kSelBk);
    g->DecrementHighlights();
    EXPECT_EQ(Shot(g).pixelColor(Mid(1, 1)), kSelBk);
    g->ClearSelection();
    EXPECT_EQ(Shot(g).pixelColor(Mid(1, 1)), kWhite);
}

TEST_F(PaintFixture, HighlightOfDurationThreeEndsAfterThirdStep)
{
    CGridCtrl* g = Make(2, 2, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
    g->SetHighlightDuration(3);
    g->SetCellText(0, 1, "", 1);
    const long long before = g->CellDrawCount();
    g->DecrementHighlights();
    g->DecrementHighlights();
    EXPECT_EQ(g->CellDrawCount(), before) << "no redraw while the highlight runs";
    EXPECT_EQ(Shot(g).pixelColor(Mid(0, 1)), kGreen);
    g->DecrementHighlights();
    EXPECT_EQ(g->CellDrawCount(), before + 1);
    EXPECT_EQ(Shot(g).pixelColor(Mid(0, 1)), kWhite);
}

TEST_F(PaintFixture, BatchQueueDrawsOutAtItsLimitAndWhenSwitchedOff)
{
    CGridCtrl* g = Make(3, 3, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
    EXPECT_EQ(g->SetBatchRedraw(1, 2), 0);
    const long long base = g->CellDrawCount();
    g->SetCellText(0, 0, "a", 0);
    g->SetCellText(0, 1, "b", 0);
    EXPECT_EQ(g->CellDrawCount(), base);
    g->SetCellText(0, 2, "c", 0);
    EXPECT_EQ(g->CellDrawCount(), base + 2) << "the first two are drawn when the third is queued";
    EXPECT_EQ(g->SetBatchRedraw(0, 0), 1);
    EXPECT_EQ(g->CellDrawCount(), base + 3);
    EXPECT_EQ(g->GetBatchLimit(), 200);
    g->SetBatchRedraw(1, 500);
    EXPECT_EQ(g->GetBatchLimit(), 200) << "a limit outside 0 to 200 becomes 200";
}

TEST_F(PaintFixture, CellsOutOfViewAreNeitherDrawnNorQueued)
{
    CGridCtrl* g = Make(50, 3, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
    const long long base = g->CellDrawCount();
    g->SetCellText(40, 0, "far", 0);
    EXPECT_EQ(g->CellDrawCount(), base);
    g->SetCellText(1, 0, "near", 0);
    EXPECT_EQ(g->CellDrawCount(), base + 1);
    g->SetAutoRedraw(0);
    g->SetCellText(2, 0, "quiet", 0);
    EXPECT_EQ(g->CellDrawCount(), base + 1) << "without auto redraw a setter draws nothing";
}

// A grid behind another tab or in a hidden window draws nothing while it changes; shown again, it
// shows every change, its highlight included, and a highlight that ran out while it was hidden
// shows the normal colours.
TEST_F(PaintFixture, AHiddenGridDrawsNothingUntilItIsShownWithItsChanges)
{
    CGridCtrl* g = Make(3, 3, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
    g->SetHighlightDuration(2);
    g->hide();
    const long long base = g->CellDrawCount();
    g->SetBatchRedraw(1, 200);
    g->SetCellText(0, 0, "", 1);
    g->SetBatchRedraw(0, 0);
    g->SetCellText(1, 1, "", 1);
    g->SetCellText(2, 2, "", 1);
    g->DecrementHighlights();
    g->DecrementHighlights();
    g->SetCellText(2, 2, "", 1);
    EXPECT_EQ(g->CellDrawCount(), base);
    g->show();
    EXPECT_EQ(Shot(g).pixelColor(Mid(0, 0)), kWhite);
    EXPECT_EQ(Shot(g).pixelColor(Mid(1, 1)), kWhite);
    EXPECT_EQ(Shot(g).pixelColor(Mid(2, 2)), kGreen);
    g->DecrementHighlights();
    g->DecrementHighlights();
    EXPECT_EQ(g->CellDrawCount(), base + 1);
    EXPECT_EQ(Shot(g).pixelColor(Mid(2, 2)), kWhite);
}

// Changes scattered over the rows draw only their own cells and lines: what the screen shows
// afterwards, grid lines, freeze line and the current row's frame included, is the grid drawn whole.
TEST_F(PaintFixture, TheScreenAfterScatteredChangesIsTheGridDrawnWhole)
{
    CGridCtrl* g = Make(10, 5, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES | GC_CURRENTFRAME);
    g->SetFreezeLineColor(0x0000FF);
    g->FreezeColumns(1);
    g->SetCurrentRow(4, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    auto screen = [&] {
        EXPECT_TRUE(QTest::qWaitFor([g] { return !g->IsRedrawWaiting(); }, 60000));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QImage window = owner.screen()->grabWindow(owner.winId()).toImage();
        return window.copy(QRect(g->viewport()->mapTo(&owner, QPoint(0, 0)), g->viewport()->size()))
            .convertToFormat(QImage::Format_RGB32);
    };
    const char* texts[] = {"1.00", "22.50", "333", "x", "4444.25"};
    g->SetRowSpanColumn(7, 2);
    g->RedrawRow(7, 1);
    for (int round = 0; round < 8; ++round) {
        // Odd rounds come as a batch, drawn out together (several cells of a row among them).
        if (round % 2)
            g->SetBatchRedraw(1, 200);
        g->SetCellText(round % 10, round % 5, texts[round % 5], 1);
        g->SetCellText(9 - round, (round + 3) % 5, texts[(round + 2) % 5], 0);
        if (round % 2) {
            g->SetCellText(round, (round + 1) % 5, texts[(round + 4) % 5], 1);
            g->SetCellText(round, (round + 2) % 5, texts[(round + 1) % 5], 0);
            g->SetCellText(7, 2, texts[round % 5], 1);
            g->SetBatchRedraw(0, 200);
        }
        if (round == 3)
            g->DecrementHighlights();
        ASSERT_EQ(screen(), Shot(g).convertToFormat(QImage::Format_RGB32)) << "round " << round;
    }
}

TEST_F(PaintFixture, ScatteredChangesRedrawOnlyTheirOwnCells)
{
    CGridCtrl* g = Make(10, 5, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const long long base = g->CellPaintCount();
    // Opposite corners: their bounding rectangle is the whole grid.
    g->SetCellText(0, 0, "1.00", 1);
    g->SetCellText(9, 4, "2.00", 1);
    EXPECT_TRUE(QTest::qWaitFor([g] { return !g->IsRedrawWaiting(); }, 60000));
    for (int i = 0; i < 5 && g->CellPaintCount() == base; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(g->CellPaintCount() - base, 2);
    EXPECT_EQ(Shot(g).pixelColor(Mid(9, 4)), kGreen);
}

TEST_F(PaintFixture, CellsChangedWithinAFrameOfThePaintAreDrawnOnceWithTheirLastValues)
{
    CGridCtrl* g = Make(10, 5, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const auto settle = [g] {
        EXPECT_TRUE(QTest::qWaitFor([g] { return !g->IsRedrawWaiting(); }, 60000));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    g->SetCellText(2, 2, "0.00", 0);
    settle();
    const long long base = g->CellPaintCount();
    // A burst right after a paint: one cell ten times, another once.
    for (int i = 1; i <= 10; ++i)
        g->SetCellText(2, 2, QString::number(i * 1.25, 'f', 2), i == 10 ? 1 : 0);
    g->SetCellText(7, 4, "8.00", 0);
    settle();
    const long long painted = g->CellPaintCount() - base;
    EXPECT_GE(painted, 2);
    EXPECT_LE(painted, 4) << "each changed cell is drawn once a frame, not once a change";
    EXPECT_EQ(g->GetCellText(2, 2), QStringLiteral("12.50"));
    const QImage window = owner.screen()->grabWindow(owner.winId()).toImage();
    const QImage shown = window.copy(QRect(g->viewport()->mapTo(&owner, QPoint(0, 0)), g->viewport()->size()));
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), Shot(g).convertToFormat(QImage::Format_RGB32))
        << "the screen shows the last values";
    EXPECT_EQ(shown.pixelColor(Mid(2, 2)), kGreen) << "the last change's highlight";
}

// A window that makes its current row current again after every message (market by price does)
// must not paint that row ahead of the frame its other changed rows wait for: a fast feed then
// showed a best level newer than the levels under it, a crossed or unordered book.
TEST_F(PaintFixture, MakingTheCurrentRowCurrentAgainPaintsNothingAheadOfTheFrame)
{
    CGridCtrl* g = Make(10, 5, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES | GC_CURRENTFRAME | GC_CURRENTCOLOURS |
                                   GC_SCROLLING);
    g->SetCurrentRow(0, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const auto settle = [g] {
        EXPECT_TRUE(QTest::qWaitFor([g] { return !g->IsRedrawWaiting(); }, 60000));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    // Each paint's region, in order: a paint that takes the current row's change must take the
    // change of the row under it too.
    struct Paints : QObject {
        std::vector<QRegion> regions;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                regions.push_back(static_cast<QPaintEvent*>(e)->region());
            return false;
        }
    } paints;
    g->viewport()->installEventFilter(&paints);
    const QRect top = g->GetVisibleCellRect(0, 2, 0), below = g->GetVisibleCellRect(3, 2, 0);
    for (int round = 1; round <= 20; ++round) {
        // A paint has just ended: the next changes wait for its frame.
        g->SetCellText(5, 4, QString::number(round), 0);
        const long long before = g->CellPaintCount();
        for (int i = 0; i < 100 && g->CellPaintCount() == before; ++i)
            QTest::qWait(1);
        paints.regions.clear();
        g->SetCellText(0, 2, QString::number(round * 2), 0);
        g->SetCellText(3, 2, QString::number(round * 2), 0);
        g->SetCurrentRow(0, 1);
        settle();
        bool belowDrawn = false;
        for (const QRegion& r : paints.regions) {
            belowDrawn = belowDrawn || r.contains(below);
            if (r.intersects(top))
                EXPECT_TRUE(belowDrawn) << "round " << round << ": the current row was drawn before the row under it";
        }
        EXPECT_EQ(g->GetCurrentRow(), 0);
    }
    g->viewport()->removeEventFilter(&paints);
}

TEST_F(PaintFixture, LinesAndBackgroundRightOfTheColumns)
{
    CGridCtrl* g = Make(2, 2, GC_VERTLINES | GC_HORZLINES);
    QImage img = Shot(g);
    EXPECT_EQ(img.pixelColor(72, 5), kLine) << "vertical line after column 0";
    EXPECT_EQ(img.pixelColor(30, 16), kLine) << "horizontal line under row 0";
    EXPECT_EQ(img.pixelColor(300, 5), kWhite) << "background right of the last column";
    EXPECT_EQ(img.pixelColor(300, 16), kWhite) << "horizontal lines stop at the last column";
    g->SetVertGridLines(0);
    img = Shot(g);
    EXPECT_EQ(img.pixelColor(72, 5), kWhite) << "columns edge to edge without vertical lines";
    EXPECT_EQ(g->GetTotalWidth(), 144);
}

TEST_F(PaintFixture, CurrentRowIsFramedAndColoured)
{
    CGridCtrl* g = Make(3, 2, GC_VERTLINES | GC_HORZLINES | GC_CURRENTFRAME | GC_CURRENTCOLOURS | GC_SCROLLING);
    g->SetCurrentRow(1, 1);
    const QImage img = Shot(g);
    EXPECT_EQ(img.pixelColor(Mid(1, 0)), QColor(0xFA, 0, 0)) << "current-row background 0x0000FA";
    EXPECT_EQ(img.pixelColor(Mid(0, 0)), kWhite);
    EXPECT_EQ(img.pixelColor(10, 16), QColor(0xFA, 0, 0)) << "the frame covers the line above the row";
    g->SetShowCurrentRow(0);
    EXPECT_EQ(Shot(g).pixelColor(Mid(1, 0)), kWhite);
}

TEST_F(PaintFixture, SpannedRowIsOneCellWithOneLineAtItsEnd)
{
    CGridCtrl* g = Make(2, 5, GC_VERTLINES | GC_HORZLINES);
    g->SetRowSpanColumn(0, 2);
    g->SetCellText(0, 2, "A long text across the span", 0);
    const QImage img = Shot(g);
    EXPECT_NE(img.pixelColor(3 * 73 - 1, 5), kLine) << "no line inside the span";
    EXPECT_EQ(img.pixelColor(3 * 73 - 1, 17 + 5), kLine) << "the next row keeps its lines";
    EXPECT_EQ(img.pixelColor(5 * 73 - 1, 5), kLine) << "one line at the span's right end";
}

TEST_F(PaintFixture, TextIsPlacedByAlignment)
{
    CGridCtrl* g = Make(1, 1, GC_VERTLINES | GC_HORZLINES);
    g->SetCellText(0, 0, "8", 0);
    auto darkColumns = [&](const QImage& img) {
        std::vector<int> xs;
        for (int x = 0; x < 72; ++x)
            for (int y = 0; y < 16; ++y)
                if (img.pixelColor(x, y).lightness() < 128) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    auto left = darkColumns(Shot(g));
    ASSERT_FALSE(left.empty());
    EXPECT_LT(left.front(), 12);
    g->SetCellAlignment(0, 0, 2);
    auto right = darkColumns(Shot(g));
    ASSERT_FALSE(right.empty());
    EXPECT_GT(right.back(), 58);
    EXPECT_LE(right.back(), 70) << "the right margin of 2 pixels is kept";
}

// A text the grid has drawn before is drawn again from its laid-out run: what the grid shows must
// be what a grid that never saw the earlier texts shows, whatever came before.
TEST_F(PaintFixture, TextsDrawnAgainLookAsInAGridThatNeverSawTheEarlierOnes)
{
    struct Case {
        const char* name;
        int texts;          // distinct figures shown in the cell before the last one
        int fontPixelsThen; // 0: the grid's own font all along
    };
    for (const Case& k : {Case{"the same figures over and over", 20, 0}, Case{"more figures than the grid keeps runs of", 5000, 0},
                          Case{"the font grew after the figures were drawn", 20, 22}}) {
        QFont font = QFont(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        CGridCtrl* seen = Make(3, 3, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
        seen->SetFont(&font);
        for (int i = 0; i < k.texts; ++i) {
            seen->SetCellText(1, 1, QString::number(i % 7 == 0 ? 1234.5 : 100.0 + i, 'f', 2), 0);
            seen->SetCellText(0, 2, QString::number(i), 0);
            if (i % 97 == 0 || i + 1 == k.texts)
                Shot(seen);
        }
        QFont later = font;
        if (k.fontPixelsThen) {
            // The grid keeps a pointer to the font: the same font object, grown.
            font.setPixelSize(k.fontPixelsThen);
            seen->SetFont(&font);
            later = font;
        }
        seen->SetCellText(1, 1, QStringLiteral("1234.50"), 0);
        seen->SetCellText(0, 2, QStringLiteral("13"), 0);
        seen->SetCellAlignment(0, 2, 1);

        CGridCtrl* fresh = Make(3, 3, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
        fresh->SetFont(&later);
        fresh->SetCellText(1, 1, QStringLiteral("1234.50"), 0);
        fresh->SetCellText(0, 2, QStringLiteral("13"), 0);
        fresh->SetCellAlignment(0, 2, 1);
        const QImage a = Shot(seen), b = Shot(fresh);
        EXPECT_EQ(a, b) << k.name;
        int dark = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                dark += a.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        EXPECT_GT(dark, 20) << k.name << ": the texts are drawn";
        delete seen;
        delete fresh;
    }
}

// A grid that shows a clock, or figures that never come back, keeps laid out only the texts it
// drew lately, however long it runs, where it kept every text up to 4,096 (an hour of a clock).
TEST_F(PaintFixture, LaidOutTextsAreKeptForWhatWasDrawnLatelyNotForEveryTextEverShown)
{
    CGridCtrl* g = Make(2, 2, GC_AUTOREDRAW | GC_VERTLINES | GC_HORZLINES);
    // Generations of 20 ms: the test draws 50 texts a generation at most, then lets it age.
    CGridCtrl::SetTextRunsAge(std::chrono::milliseconds(20));
    struct Restore {
        ~Restore() { CGridCtrl::SetTextRunsAge(std::chrono::seconds(30)); }
    } restore;
    g->SetCellText(0, 0, "KESTA", 0);
    for (int second = 0; second < 300; ++second) {
        g->SetCellText(1, 1, QStringLiteral("11:%1:%2").arg(second / 60, 2, 10, QLatin1Char('0')).arg(second % 60, 2, 10, QLatin1Char('0')), 0);
        Shot(g); // draws every cell
        if (second % 50 == 49)
            QTest::qSleep(30);
    }
    EXPECT_GT(g->TextRunsKept(), 0);
    EXPECT_LE(g->TextRunsKept(), 2 * 51 + 2) << "two generations of what was drawn, not all 300 times";
}
