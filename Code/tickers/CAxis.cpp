/*
 * Maps graph times or values to pixels along one axis and draws the axis with labelled ticks. A
 * SetTimeRange or SetValueRange call stores the axis ends and one pixels-per-unit scale in
 * m_scale. PixelToTime, PixelToValue, ComputeTicks and DrawTicks all read that scale, so a range
 * must be set before them. Orientation 0 is the horizontal time axis, and the other orientations
 * are vertical value axes with ticks on the left (1) or right.
 */
#include "tickers/CAxis.h"

#include "tickers/GRAPHPOINT.h"
#include "core/UtilTime.h"

#include <QFont>
#include <QPainter>
#include <cmath>
#include <cstdio>

CAxis::CAxis(int orientation, QColor colour, int tickCount, int tickLength)
    : m_orientation(orientation), m_lineColour(colour), m_tickColour(colour), m_tickCount(tickCount),
      m_tickLength(tickLength)
{
}

CAxis::~CAxis() = default;

void CAxis::SetTimeRange(QPainter* p, QPoint start, QPoint end, int64_t minTime, int64_t maxTime)
{
    m_start = start;
    m_end = end;
    m_minTime = minTime;
    m_maxTime = maxTime;
    const int length = end.x() - start.x();
    // All points at one time give no width to divide by: no scale, every point at the start.
    m_scale = length > 0 && maxTime > minTime ? float(length) / float(maxTime - minTime) : 0.0;
    if (p) {
        p->setPen(QPen(m_lineColour, 1));
        p->drawLine(start, end);
    }
}

void CAxis::SetValueRange(QPainter* p, QPoint start, QPoint end, double minValue, double maxValue)
{
    m_start = start;
    m_end = end;
    m_minValue = minValue;
    m_maxValue = maxValue;
    // The vertical length runs from start (top) to end (bottom); PixelToValue puts minValue at the
    // bottom end.
    const int length = end.y() - start.y();
    // Negative values (an index below zero change, a reference still 0) keep their scale.
    m_scale = length > 0 && maxValue > minValue ? float(length) / float(maxValue - minValue) : 0.0;
    if (p) {
        p->setPen(QPen(m_lineColour, 1));
        p->drawLine(start, end);
    }
}

// The first divisor whose share of the frame the axis exceeds picks the count. Horizontal, with
// frame 800 and tickCount 10: length 500 > 400 gives 10, and length 300 > 266.7 gives 5. An axis
// at or below a fifth of the frame (a tenth when vertical) gives 1.
int CAxis::IntervalCount(int orientation, int length, int frameExtent, int tickCount)
{
    const int div[4] = {orientation == 0 ? 2 : 4, orientation == 0 ? 3 : 6, orientation == 0 ? 4 : 8,
                        orientation == 0 ? 5 : 10};
    const int counts[4] = {tickCount, (tickCount + 1) / 2, (tickCount + 3) / 4, (tickCount + 4) / 5};
    for (int i = 0; i < 4; ++i)
        if (double(length) > double(frameExtent) / div[i])
            return counts[i];
    return 1;
}

QString CAxis::TimeOfDay(int64_t t)
{
    if (t <= 0)
        return QString();
    // The time is shifted back by the graph offset to host seconds, then converted to Unix time
    // and the exchange's local clock.
    const std::tm tm = UtilTime::ExchangeLocalTime(UtilTime::HostToUnix(t - GRAPHPOINT::kHostToGraphSeconds));
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return QString::fromLatin1(text);
}

int64_t CAxis::PixelToTime(int x) const
{
    if (m_scale <= 0)
        return m_minTime;
    // The inverse of the scale, rounded up: with start x 50, scale 0.5 and minTime 1000, x 200
    // gives ceil(300) + 1000 = 1300.
    return int64_t(std::ceil((x - m_start.x()) / m_scale)) + m_minTime;
}

double CAxis::PixelToValue(int y) const
{
    if (m_scale <= 0)
        return m_minValue;
    // Measured up from the bottom end: with end y 210, scale 1 and minValue 100, y 60 gives 150 +
    // 100 = 250.
    return (m_end.y() - y) / m_scale + m_minValue;
}

std::vector<CAxis::Tick> CAxis::ComputeTicks(int frameExtent) const
{
    std::vector<Tick> ticks;
    const int length = m_orientation == 0 ? m_end.x() - m_start.x() : m_end.y() - m_start.y();
    if (length <= 0)
        return ticks;
    const int n = IntervalCount(m_orientation, length, frameExtent, m_tickCount);
    // Integer step, so the last tick can fall short of the end: a length of 301 with 4 intervals
    // gives ticks at 0, 75, 150, 225 and 300.
    const int d = length / n;
    for (int i = 0; i <= n; ++i) {
        Tick t;
        if (m_orientation == 0) {
            t.at = QPoint(m_start.x() + i * d, m_start.y());
            if (m_scale > 0)
                t.label = TimeOfDay(PixelToTime(t.at.x()));
        } else {
            // Vertical ticks count up from the bottom, so the first tick is at the minimum value.
            t.at = QPoint(m_start.x(), m_end.y() - i * d);
            if (m_scale > 0) {
                char text[64];
                // At least four characters and two decimals, e.g. 1234.5 gives "1234.50".
                std::snprintf(text, sizeof text, "%04.2f", PixelToValue(t.at.y()));
                t.label = QString::fromLatin1(text);
            }
        }
        ticks.push_back(t);
    }
    return ticks;
}

void CAxis::DrawTicks(QPainter& p, int frameExtent) const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7.5);
    p.setFont(font);
    p.setPen(QPen(m_tickColour, 1));
    // Adding the ascent to the baseline passed to drawText makes the given y the top of the text.
    const int top = p.fontMetrics().ascent();
    for (const Tick& t : ComputeTicks(frameExtent)) {
        const int x = t.at.x();
        const int y = t.at.y();
        if (m_orientation == 0) {
            p.drawLine(x, y + m_tickLength, x, y);
            p.drawText(x - 20, y + 7 + top, t.label);
        } else if (m_orientation == 1) {
            p.drawLine(x - m_tickLength, y, x, y);
            // An eight-character label (e.g. "12345.67") is moved further left so it does not run
            // into the tick.
            const int shift = t.label.size() == 8 ? 45 : 40;
            p.drawText(x - m_tickLength - shift, y - 7 + top, t.label);
        } else {
            p.drawLine(x + m_tickLength, y, x, y);
            p.drawText(x + m_tickLength + 5, y - 7 + top, t.label);
        }
    }
}

void CAxis::SetColours(QColor line, QColor tick)
{
    m_lineColour = line;
    m_tickColour = tick;
}
