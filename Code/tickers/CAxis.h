#pragma once
// One axis of the chart: its line, scale, ticks and labels. Orientation 0 is the time axis
// (ticks below), 1 a value axis with ticks and labels to its left, 2 one with them to its right.
#include <QColor>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

class CAxis {
public:
    struct Tick {
        QPoint at;      // where the mark meets the axis
        QString label;  // empty when the scale is not positive
    };

    CAxis(int orientation, QColor colour, int tickCount = 10, int tickLength = 5);
    virtual ~CAxis();

    // Store the end points and the range, compute the scale; draw the line when given a painter.
    void SetTimeRange(QPainter* p, QPoint start, QPoint end, int64_t minTime, int64_t maxTime);
    void SetValueRange(QPainter* p, QPoint start, QPoint end, double minValue, double maxValue);
    // Ticks for an axis of this length against the main frame's extent (width for the time
    // axis, height for a value axis).
    std::vector<Tick> ComputeTicks(int frameExtent) const;
    void DrawTicks(QPainter& p, int frameExtent) const;

    // Intervals shown on an axis of `length` pixels against the frame's extent.
    static int IntervalCount(int orientation, int length, int frameExtent, int tickCount);
    // Time of day of a chart time, "%02d:%02d:%02d" on the exchange's clock; empty for t <= 0.
    static QString TimeOfDay(int64_t t);

    double GetScale() const { return m_scale; }
    int64_t PixelToTime(int x) const;
    double PixelToValue(int y) const;
    void SetColours(QColor line, QColor tick);
    QPoint Start() const { return m_start; }
    QPoint End() const { return m_end; }
    int64_t MinTime() const { return m_minTime; }
    double MinValue() const { return m_minValue; }

private:
    int m_orientation;
    QColor m_lineColour;
    QColor m_tickColour;
    int m_tickCount;
    int m_tickLength;
    QPoint m_start;
    QPoint m_end;
    double m_maxValue = 0.0;
    double m_minValue = 0.0;
    int64_t m_maxTime = 0;
    int64_t m_minTime = 0;
    double m_scale = 0.0;
};
