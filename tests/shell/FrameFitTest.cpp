// A window that needs more room for its texts than its frame's numbers give it: the frame grows
// to the view's need, stays fixed when it was fixed, never shrinks and never leaves the area.
#include "FramesFixture.h"

#include "core/WindowTypes.h"
#include "shell/FrameFit.h"

namespace kzt_frame_fit_test {

namespace {

// Marks itself with the same window type that m_Class registers it under.
class PlainView : public CMDIChildView {
public:
    PlainView() { SetWindowType(WindowType::MktInq); }
};

class FrameFitTest : public FrameTest {
protected:
    // Pairs MktInq with a factory that returns a fresh PlainView, held for the fixture's lifetime.
    ScopedViewClass m_Class{WindowType::MktInq, "PlainView", [] { return static_cast<CMDIChildView*>(new PlainView); }};

    // Makes a frame whose placement record and widget limits both carry least and most; equal
    // values give a fixed frame. A zero side in most means no upper bound for the widget
    // (QWIDGETSIZE_MAX), while the record keeps the 0. Returns null when MakeFrame fails.
    CMDIChild* Frame(const QSize& least, const QSize& most)
    {
        CMDIChild* frame = MakeFrame(WindowType::MktInq, WS_CHILD | WS_VISIBLE, QRect(QPoint(0, 0), least));
        if (!frame)
            return nullptr;
        PLACEMENT_RECORD& p = frame->Placement();
        p.nMinWidth = least.width();
        p.nMinHeight = least.height();
        p.nMaxWidth = most.width();
        p.nMaxHeight = most.height();
        frame->setMinimumSize(least);
        frame->setMaximumSize(most.width() > 0 ? most.width() : QWIDGETSIZE_MAX,
                              most.height() > 0 ? most.height() : QWIDGETSIZE_MAX);
        // Resizing after the limits are set puts the frame at its least size, for example 300x150.
        frame->resize(least);
        return frame;
    }
};

} // namespace

TEST_F(FrameFitTest, AFixedFrameGrowsToTheViewsNeedAndStaysFixed)
{
    CMDIChild* frame = Frame({300, 150}, {300, 150});
    ASSERT_NE(frame, nullptr);
    CMDIChildView* view = frame->GetCurrentView();
    // The margin the frame's border adds around its view; the grown frame must keep exactly this
    // margin.
    const QSize border = frame->size() - view->size();
    ASSERT_TRUE(kz::GrowFrameForView(view, QSize(520, 190)));
    EXPECT_EQ(view->size(), QSize(520, 190));
    EXPECT_EQ(frame->size(), QSize(520, 190) + border);
    const PLACEMENT_RECORD& p = frame->Placement();
    EXPECT_EQ(p.nMinWidth, p.nMaxWidth) << "the user still cannot size it";
    EXPECT_EQ(p.nMinHeight, p.nMaxHeight);
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
}

TEST_F(FrameFitTest, ASideTheViewDoesNotLackKeepsItsSize)
{
    // Table: the view's need, and what the frame's view is afterwards (from 300x150 less the border).
    struct Case {
        QSize need;
        bool widthGrows;
        bool heightGrows;
    };
    // From 300x150 less the border, a need of 100x50 lacks nothing, 600x20 widens only and 10x400
    // heightens only. Each side is judged on its own, and a smaller need never shrinks a side.
    for (const Case& c : {Case{{100, 50}, false, false}, Case{{600, 20}, true, false}, Case{{10, 400}, false, true}}) {
        CMDIChild* frame = Frame({300, 150}, {300, 150});
        ASSERT_NE(frame, nullptr);
        CMDIChildView* view = frame->GetCurrentView();
        const QSize before = view->size();
        kz::GrowFrameForView(view, c.need);
        EXPECT_EQ(view->width(), c.widthGrows ? c.need.width() : before.width()) << c.need.width() << "x" << c.need.height();
        EXPECT_EQ(view->height(), c.heightGrows ? c.need.height() : before.height()) << c.need.width() << "x" << c.need.height();
        // Each case destroys its frame and flushes the deferred deletes, so the next case starts
        // without it.
        frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrameFitTest, AFrameNeverGrowsPastTheMainWindowsAreaAndMovesBackInsideIt)
{
    CMDIChild* frame = Frame({300, 150}, {300, 150});
    ASSERT_NE(frame, nullptr);
    // Placed far down and to the right; the grown width equals the whole viewport width, so the
    // frame fits inside only if x moves back to 0.
    frame->move(800, 600);
    kz::GrowFrameForView(frame->GetCurrentView(), QSize(5000, 400));
    const QSize room = m_area.viewport()->size();
    EXPECT_EQ(frame->width(), room.width());
    const QRect g = frame->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(g))
        << g.x() << "," << g.y() << " " << g.width() << "x" << g.height() << " in " << room.width() << "x" << room.height();
}

TEST_F(FrameFitTest, AFreeFrameGetsTheNeedAsItsLeastSize)
{
    // A zero most leaves the frame free to grow: its widget maximum is QWIDGETSIZE_MAX.
    CMDIChild* frame = Frame({300, 150}, {0, 0});
    ASSERT_NE(frame, nullptr);
    CMDIChildView* view = frame->GetCurrentView();
    kz::GrowFrameForView(view, QSize(400, 170));
    EXPECT_GE(frame->minimumWidth(), 400) << "the user cannot size it back over the texts";
    EXPECT_EQ(frame->maximumWidth(), QWIDGETSIZE_MAX) << "a free frame stays free upwards";
    EXPECT_EQ(view->size(), QSize(400, 170));
}

// The row height and cell width are at least what QFontMetrics needs for the text at 20 points; a
// larger second argument wins, as the 500 and 300 cases show.
TEST(FrameFitMetricsTest, RowsAndCellsHoldTheirFontsText)
{
    QFont big = QApplication::font();
    big.setPointSize(20);
    const QFontMetrics fm(big);
    EXPECT_GE(kz::TextRowHeight(big), fm.height());
    EXPECT_EQ(kz::TextRowHeight(big, 500), 500);
    EXPECT_GE(kz::TextCellWidth(big, QStringLiteral("Total Buy")), fm.horizontalAdvance(QStringLiteral("Total Buy")));
    EXPECT_EQ(kz::TextCellWidth(big, QStringLiteral("1"), 300), 300);
}

} // namespace kzt_frame_fit_test
