// A key's latency ends when the change has been painted with the rest of its frame: not at the
// state change, not at the start of the paint, and not at a paint that does not show it.
#include "PaintProbe.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace flood {
namespace {

using Clock = PaintProbe::Clock;

class Painted : public QWidget {
public:
    explicit Painted(QWidget* parent = nullptr) : QWidget(parent) {}
    int paints = 0;
    QRegion lastRegion;
    Clock::time_point lastPaintDone{};

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.fillRect(e->rect(), QColor(255, 255, paints % 256));
        ++paints;
        lastRegion = e->region();
        lastPaintDone = Clock::now();
    }
};

bool WaitFor(const std::function<bool()>& state)
{
    QDeadlineTimer deadline(30000);
    while (!state() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return state();
}

// A window with two children side by side: the change is in the first; the second is painted
// after it in the same frame.
struct Screen {
    QWidget window;
    Painted* changed = new Painted(&window);
    Painted* after = new Painted(&window);
    Screen()
    {
        window.resize(400, 200);
        changed->setGeometry(0, 0, 200, 200);
        after->setGeometry(200, 0, 200, 200);
        window.show();
    }
};

struct Case {
    std::string name;
    // What the screen does once the probe is armed; the change is in `changed`'s left half.
    std::function<void(Screen&)> act;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PaintProbeCases : public ::testing::TestWithParam<Case> {};

TEST_P(PaintProbeCases, EndsOnceThePaintThatShowsTheChangeAndItsFrameAreDone)
{
    Screen s;
    ASSERT_TRUE(WaitFor([&] { return s.changed->paints > 0 && s.after->paints > 0; })) << "the window was never painted";
    const QRect change(0, 0, 100, 200);
    PaintProbe probe([&](QWidget* w, const QPaintEvent& e) { return w == s.changed && e.region().intersects(change); });
    GetParam().act(s);
    ASSERT_TRUE(WaitFor([&] { return probe.Seen(); }));
    EXPECT_TRUE(s.changed->lastRegion.intersects(change)) << "ended at a paint that does not show the change";
    EXPECT_GE(probe.End(), s.changed->lastPaintDone) << "ended before the change was painted";
    if (s.after->paints > 1)
        EXPECT_GE(probe.End(), s.after->lastPaintDone) << "ended before the rest of the frame was painted";
}

INSTANTIATE_TEST_SUITE_P(
    Paints, PaintProbeCases,
    ::testing::Values(
        // The whole window asked to paint: both children in one frame.
        Case{"window_update", [](Screen& s) { s.window.update(); }},
        // Painted at once, outside the event loop's frame.
        Case{"repaint_now", [](Screen& s) { s.changed->repaint(); }},
        // First a paint elsewhere in the same widget, which must not end the time.
        Case{"other_cells_first",
             [](Screen& s) {
                 const int before = s.changed->paints;
                 s.changed->update(QRect(150, 0, 50, 200));
                 WaitFor([&] { return s.changed->paints > before; });
                 s.changed->update(QRect(0, 0, 50, 50));
             }}),
    [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(PaintProbe, AProbeThatIsGoneLeavesTheEventsAlone)
{
    Screen s;
    ASSERT_TRUE(WaitFor([&] { return s.changed->paints > 0; }));
    { PaintProbe probe([](QWidget*, const QPaintEvent&) { return true; }); }
    const int before = s.changed->paints;
    s.changed->update();
    EXPECT_TRUE(WaitFor([&] { return s.changed->paints > before; }));
}

} // namespace
} // namespace flood
