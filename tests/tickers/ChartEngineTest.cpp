// The chart engine as pure arithmetic (time windows, ranges, scales, ticks, pixel conversions)
// and its hit test on a picture it drew.
#include "tickers/CGraph.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

std::vector<GRAPHPOINT> Points(std::initializer_list<std::pair<int64_t, float>> list)
{
    std::vector<GRAPHPOINT> out;
    for (const auto& [t, v] : list)
        out.push_back({v, t});
    return out;
}

TEST(ChartEngineTest, TimeWindowKeepsThePointsInsideAndWidensTheRange)
{
    struct Case {
        int64_t from, to;
        float referenceHundredths;
        int visible;
        int64_t minTime, maxTime;
        double minValue, maxValue;
    } cases[] = {
        {100, 300, 900, 3, 100, 300, 6.0, 14.0},   // reference 9 inside the values
        {100, 250, 0, 2, 100, 200, -2.0, 14.0},    // reference 0 lowers the minimum
        {200, 300, 2000, 2, 200, 300, 6.0, 22.0},  // reference 20 raises the maximum
        {300, 300, 900, 1, 300, 300, 6.0, 11.0},   // both ends included
        {400, 500, 900, 0, 0, 0, 7.0, 2.0},        // nothing visible: reference - 2 to 2
    };
    for (const Case& c : cases) {
        CSeries s;
        s.SetPoints(Points({{100, 10.0f}, {200, 12.0f}, {300, 8.0f}}), c.referenceHundredths, Qt::red);
        s.SetTimeWindow(c.from, c.to);
        EXPECT_EQ(s.VisibleCount(), c.visible) << c.from << ".." << c.to;
        if (c.visible) {
            EXPECT_EQ(s.MinTime(), c.minTime);
            EXPECT_EQ(s.MaxTime(), c.maxTime);
        }
        EXPECT_DOUBLE_EQ(s.MinValue(), c.minValue) << c.from << ".." << c.to;
        EXPECT_DOUBLE_EQ(s.MaxValue(), c.maxValue) << c.from << ".." << c.to;
    }
}

TEST(ChartEngineTest, ANegativeReferenceIsIgnored)
{
    CSeries s;
    s.SetReference(1234.0f);
    s.SetReference(-1.0f);
    EXPECT_FLOAT_EQ(s.Reference(), 12.34f);
}

TEST(ChartEngineTest, ChartRangesSpanEverySeries)
{
    CGraph g;
    g.SetSeries(0, Points({{1000, 50.0f}, {1600, 55.0f}}), 5000, Qt::red, 0, 100000);
    g.SetSeries(7, Points({{800, -20.0f}, {1200, -10.0f}}), -1, Qt::blue, 0, 100000);
    g.SetSeries(120, {}, 9000, Qt::green, 0, 100000); // slots past 99 are kept apart too
    const CGraph::Ranges r = g.ComputeRanges();
    EXPECT_EQ(r.minTime, 800);
    EXPECT_EQ(r.maxTime, 1600);
    EXPECT_DOUBLE_EQ(r.minValue, -22.0); // a negative minimum stays negative
    // A series without points spans its reference - 2 to 2; it joins the maximum only while no
    // series before it in slot order has points.
    EXPECT_DOUBLE_EQ(r.maxValue, 57.0);
    EXPECT_EQ(r.largestVisible, 2);
    EXPECT_EQ(g.SeriesCount(), 3);
    g.RemoveSeries(7);
    g.RemoveSeries(8);
    EXPECT_EQ(g.SeriesCount(), 2);
}

TEST(ChartEngineTest, ScalesComeFromTheAxesAsDrawn)
{
    CGraph g;
    g.SetSeries(0, Points({{1000, -5.0f}, {1580, 11.0f}}), 0, Qt::red, 0, 100000);
    QImage img(800, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Right margin 165: the time axis runs from 55 to 635 (580 pixels for 580 seconds); the value
    // axis from 10 to 375 (365 pixels for -7 .. 13).
    g.Draw(p, img.rect(), 0, QSize(1024, 768));
    p.end();
    EXPECT_EQ(g.GetTimeAxisEnd(), QPoint(635, 375));
    EXPECT_FLOAT_EQ(float(g.TimeAxis().GetScale()), 1.0f);
    EXPECT_FLOAT_EQ(float(g.ValueAxis().GetScale()), 365.0f / 20.0f);
    EXPECT_TRUE(g.IsInTimeSpan(QPoint(55, 0)));
    EXPECT_TRUE(g.IsInTimeSpan(QPoint(635, 0)));
    EXPECT_FALSE(g.IsInTimeSpan(QPoint(54, 0)));
    int64_t t1 = 0, t2 = 0;
    g.PixelsToTimes(55, 355, &t1, &t2);
    EXPECT_EQ(t1, 1000);
    EXPECT_EQ(t2, 1300);
}

TEST(ChartEngineTest, PointsAtOneTimeOrOneValueDrawWithoutAScale)
{
    CGraph g;
    g.SetSeries(0, Points({{1000, 5.0f}, {1000, 5.0f}}), -1, Qt::red, 0, 100000);
    QImage img(400, 300, QImage::Format_RGB32);
    QPainter p(&img);
    g.Draw(p, img.rect(), 50, QSize(1024, 768));
    p.end();
    EXPECT_EQ(g.TimeAxis().GetScale(), 0.0);
    EXPECT_GT(g.ValueAxis().GetScale(), 0.0);
    for (const auto& tick : g.TimeAxis().ComputeTicks(1024))
        EXPECT_TRUE(tick.label.isEmpty());
}

TEST(ChartEngineTest, IntervalsFollowTheAxisLengthAgainstTheFrame)
{
    struct Case {
        int orientation, length, frame, intervals;
    } cases[] = {
        {0, 501, 1000, 10}, {0, 500, 1000, 5}, {0, 334, 1000, 5}, {0, 333, 1000, 3}, {0, 251, 1000, 3},
        {0, 250, 1000, 2},  {0, 201, 1000, 2}, {0, 200, 1000, 1}, {1, 201, 800, 10}, {1, 200, 800, 5},
        {1, 134, 800, 5},   {1, 133, 800, 3},  {1, 101, 800, 3},  {1, 100, 800, 2},  {1, 80, 800, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAxis::IntervalCount(c.orientation, c.length, c.frame, 10), c.intervals)
            << c.orientation << " " << c.length;
}

TEST(ChartEngineTest, TicksStepByTheLengthOverTheIntervalsAndLabelTheirValues)
{
    CAxis values(1, Qt::black);
    values.SetValueRange(nullptr, QPoint(55, 10), QPoint(55, 213), 100.0, 303.0); // 203 px, 1 px a unit
    const auto ticks = values.ComputeTicks(800); // 203 > 800/4: 10 intervals of 20 pixels
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks[0].at, QPoint(55, 213));
    EXPECT_EQ(ticks[0].label, "100.00");
    EXPECT_EQ(ticks[10].at, QPoint(55, 13)); // the last tick stops short of the axis end
    EXPECT_EQ(ticks[10].label, "300.00");

    CAxis times(0, Qt::black);
    const int64_t nine = 9 * 3600; // a time whose day part the label shows
    times.SetTimeRange(nullptr, QPoint(55, 300), QPoint(655, 300), nine, nine + 600);
    const auto timeTicks = times.ComputeTicks(1000);
    ASSERT_EQ(timeTicks.size(), 11u);
    EXPECT_EQ(timeTicks[1].at.x(), 115);
    EXPECT_EQ(timeTicks[0].label, CAxis::TimeOfDay(nine));
    EXPECT_EQ(timeTicks[1].label, CAxis::TimeOfDay(nine + 60));
    EXPECT_TRUE(CAxis::TimeOfDay(0).isEmpty());
    EXPECT_EQ(CAxis::TimeOfDay(nine).size(), 8);
}

TEST(ChartEngineTest, HitTestFindsTheSeriesUnderTheCursorOnTheDrawnPicture)
{
    CGraph g;
    const QColor red(255, 0, 0), blue(0, 0, 255);
    g.SetSeries(0, Points({{1000, 10.0f}, {1580, 10.0f}}), 800, red, 0, 100000);
    g.SetSeries(1, Points({{1000, 20.0f}, {1580, 30.0f}}), 2000, blue, 0, 100000);
    QImage img(800, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    g.Draw(p, img.rect(), 0, QSize(1024, 768));
    p.end();
    auto pixel = [&](int x, int y) { return img.rect().contains(x, y) ? img.pixel(x, y) : qRgb(255, 255, 255); };

    CSeries* s0 = g.Series(0);
    const QPoint onRed = s0->PointAt(1290, 10.0);
    QString text;
    ASSERT_TRUE(g.HitTest(pixel, onRed.x(), onRed.y(), &text));
    const QStringList parts = text.split(',');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], CAxis::TimeOfDay(1290));
    EXPECT_NEAR(parts[1].toDouble(), 10.0, 0.1);
    EXPECT_NEAR(parts[2].toDouble(), 2.0, 0.1);
    // One pixel below the line is found through its neighbours.
    EXPECT_TRUE(g.HitTest(pixel, onRed.x(), onRed.y() + 1, &text));
    // Far from every line nothing is hit.
    EXPECT_FALSE(g.HitTest(pixel, 300, 30, &text));
    // On the blue series' reference row the value is the reference, the change 0.
    CSeries* s1 = g.Series(1);
    const int row = s1->ReferenceRow();
    int x = 60;
    while (x < 600 && (img.pixel(x, row) & 0xFFFFFF) != (blue.rgb() & 0xFFFFFF))
        ++x;
    ASSERT_LT(x, 600);
    ASSERT_TRUE(s1->HitTest(pixel, x, row, &text));
    EXPECT_TRUE(text.endsWith(",20.00,0.00")) << text.toStdString();
}

} // namespace
