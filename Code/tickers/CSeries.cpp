/*
 * Holds one chart series: its raw points, the subset inside a time window with its padded ranges,
 * and a reference value, and maps between data and pixels. SetTimeWindow must run before drawing
 * so that m_visible and the ranges are current. The chart then sets origin, scales and minimum,
 * which PointAt, the pixel conversions and HitTest all use. DrawReferenceLine records the
 * reference's pixel row, which HitTest uses to snap to the exact reference.
 */
#include "tickers/CSeries.h"

#include "tickers/CAxis.h"

#include <QPainter>
#include <cmath>
#include <cstdio>

CSeries::~CSeries() = default;

void CSeries::SetPoints(const std::vector<GRAPHPOINT>& points, float referenceHundredths, QColor colour)
{
    m_raw = points;
    m_colour = colour;
    SetReference(referenceHundredths);
}

void CSeries::AddPoint(int64_t time, float value)
{
    // Added only to the raw points; it shows after the next SetTimeWindow.
    m_raw.push_back({value, time});
}

void CSeries::SetReference(float hundredths)
{
    // Negative values leave the reference unchanged; 12345 hundredths become 123.45.
    if (hundredths >= 0)
        m_reference = hundredths / 100.0f;
}

void CSeries::SetTimeWindow(int64_t from, int64_t to)
{
    m_visible.clear();
    m_visibleCount = 0;
    m_maxTime = 0;
    m_minTime = 0;
    m_maxValue = 0.0;
    m_minValue = 0.0;
    bool any = false;
    for (const GRAPHPOINT& pt : m_raw) {
        // Both ends of the window are inclusive.
        if (pt.time < from || pt.time > to)
            continue;
        m_visible.push_back(pt);
        if (!any) {
            m_minTime = m_maxTime = pt.time;
            m_minValue = m_maxValue = pt.value;
            any = true;
        } else {
            m_maxTime = std::max(m_maxTime, pt.time);
            m_minTime = std::min(m_minTime, pt.time);
            m_maxValue = std::max<double>(m_maxValue, pt.value);
            m_minValue = std::min<double>(m_minValue, pt.value);
        }
        ++m_visibleCount;
    }
    const double r = m_reference;
    if (any) {
        // Example: values 100 to 110 with reference 95 widen to 95..110, then padding gives
        // 93..112.
        if (m_minValue > r)
            m_minValue = r;
        else if (r > m_maxValue)
            m_maxValue = r;
    } else {
        // With no visible points only the minimum comes from the reference; both bounds are still
        // padded by 2.0.
        m_minValue = r;
    }
    m_minValue -= 2.0;
    m_maxValue += 2.0;
}

QPoint CSeries::PointAt(int64_t time, double value) const
{
    // Pixel y grows downward, so larger values sit higher. Example: origin (40, 300), 0.5 pixels
    // per second and 10 per unit put a point 60 seconds and 5 units past the chart minimum at (70,
    // 250).
    return QPoint(m_originX + int(double(time - m_chartMinTime) * m_pps), m_originY - int((value - m_chartMinValue) * m_ppu));
}

void CSeries::DrawLine(QPainter& p) const
{
    if (m_visible.empty())
        return;
    p.setPen(QPen(m_colour, 1, Qt::SolidLine));
    QPoint last = PointAt(m_visible.front().time, m_visible.front().value);
    // A single point has no segment, so it is drawn as a dot.
    if (m_visible.size() == 1)
        p.drawPoint(last);
    for (size_t i = 1; i < m_visible.size(); ++i) {
        const QPoint next = PointAt(m_visible[i].time, m_visible[i].value);
        p.drawLine(last, next);
        last = next;
    }
}

void CSeries::DrawReferenceLine(QPainter& p, int timeAxisEndX)
{
    QPen pen(m_colour, 1, Qt::DashDotDotLine);
    p.setPen(pen);
    m_referenceRow = m_originY - int((m_reference - m_chartMinValue) * m_ppu);
    int endX;
    // With fewer than two points there is no time span to follow, so the line stops 50 pixels
    // short of the axis end.
    if (m_visibleCount < 2 && m_pps > 0 && m_ppu > 0)
        endX = m_originX + timeAxisEndX - 50;
    else
        endX = m_originX + int(double(m_maxTime - m_chartMinTime) * m_pps);
    p.drawLine(m_originX, m_referenceRow, endX, m_referenceRow);
}

int64_t CSeries::PixelToTime(int x) const
{
    // A zero scale would divide by zero, so the chart's minimum time is returned.
    if (m_pps <= 0)
        return m_chartMinTime;
    // Example: 3 pixels right of the origin at 0.5 pixels per second gives 6 seconds after the
    // minimum time.
    return int64_t(std::ceil((x - m_originX) / m_pps)) + m_chartMinTime;
}

void CSeries::PixelToData(int x, int y, int64_t* time, double* value) const
{
    if (time)
        *time = PixelToTime(x);
    if (value)
        *value = m_ppu > 0 ? (m_originY - y) / m_ppu + m_chartMinValue : m_chartMinValue;
}

bool CSeries::HitTest(const PixelReader& pixel, int x, int y, QString* text) const
{
    // Colours are compared without alpha.
    const QRgb own = m_colour.rgb() & 0xFFFFFF;
    auto is = [&](int px, int py) { return (pixel(px, py) & 0xFFFFFF) == own; };
    if (!is(x, y)) {
        // Tried in this order, mostly at and above y; the first match becomes the hit pixel.
        const QPoint around[8] = {{x, y - 1}, {x + 1, y - 2}, {x + 1, y - 1}, {x + 1, y},
                                  {x, y},     {x - 1, y},     {x - 1, y - 1}, {x - 1, y - 2}};
        bool found = false;
        for (const QPoint& q : around)
            if (is(q.x(), q.y())) {
                x = q.x();
                y = q.y();
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    int64_t t = 0;
    double v = 0.0;
    PixelToData(x, y, &t, &v);
    double change = v - m_reference;
    // On the reference line's own row the value is set to the reference with zero change, instead
    // of the value rounded back from the pixel.
    if (y == m_referenceRow) {
        v = m_reference;
        change = 0.0;
    }
    if (text) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s,%4.2f,%4.2f", CAxis::TimeOfDay(t).toLatin1().constData(), v, change);
        *text = QString::fromLatin1(buf);
    }
    return true;
}
