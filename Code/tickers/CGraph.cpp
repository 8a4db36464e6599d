/*
 * Holds chart series by integer slot and draws them on a time axis and a value axis laid out from
 * the target rectangle. Draw computes the ranges over all series and fixes each axis's end points
 * and scale. Only then does each series get its origin, the axes' scales and the minimum time and
 * value. The end points Draw stores are what IsInTimeSpan later tests.
 */
#include "tickers/CGraph.h"

#include <QPainter>

CGraph::CGraph() = default;
CGraph::~CGraph() = default;

CSeries* CGraph::Series(int slot)
{
    auto it = m_series.find(slot);
    return it == m_series.end() ? nullptr : it->second.get();
}

void CGraph::SetSeries(int slot, const std::vector<GRAPHPOINT>& points, float referenceHundredths, QColor colour,
                       int64_t from, int64_t to)
{
    // Replaces any series in the slot with a new one rather than updating it.
    auto& s = m_series[slot];
    s = std::make_unique<CSeries>();
    s->SetPoints(points, referenceHundredths, colour);
    s->SetTimeWindow(from, to);
}

void CGraph::AddPoint(int slot, int64_t time, float value)
{
    // AddPoint creates an empty series on first use, while SetReference and SetSeriesColour leave
    // an unknown slot alone.
    auto& s = m_series[slot];
    if (!s)
        s = std::make_unique<CSeries>();
    s->AddPoint(time, value);
}

void CGraph::SetReference(int slot, float hundredths)
{
    if (CSeries* s = Series(slot))
        s->SetReference(hundredths);
}

void CGraph::SetSeriesColour(int slot, QColor colour)
{
    if (CSeries* s = Series(slot))
        s->SetColour(colour);
}

void CGraph::RemoveSeries(int slot)
{
    m_series.erase(slot);
}

void CGraph::SetTimeWindow(int64_t from, int64_t to)
{
    for (auto& [slot, s] : m_series)
        s->SetTimeWindow(from, to);
}

CGraph::Ranges CGraph::ComputeRanges() const
{
    Ranges r;
    for (const auto& [slot, s] : m_series) {
        // Only series with visible points widen the time range; every series widens the value
        // range.
        if (s->HasVisible()) {
            if (!r.anyTime || s->MinTime() < r.minTime)
                r.minTime = s->MinTime();
            if (!r.anyTime || s->MaxTime() > r.maxTime)
                r.maxTime = s->MaxTime();
            r.anyTime = true;
        }
        if (!r.anyValue || s->MinValue() < r.minValue)
            r.minValue = s->MinValue();
        if (!r.anyValue || s->MaxValue() > r.maxValue)
            r.maxValue = s->MaxValue();
        r.anyValue = true;
        r.largestVisible = std::max(r.largestVisible, s->VisibleCount());
        // While no series seen so far has visible points, the reference raises the maximum: one
        // empty series with values 0 to 0 and reference 5 gives 0 to 5.
        if (r.largestVisible == 0) {
            r.maxValue = std::max<double>(r.maxValue, s->Reference());
            r.minValue = std::min(r.minValue, r.maxValue);
        }
    }
    return r;
}

void CGraph::Draw(QPainter& p, const QRect& rect, int rightMargin, QSize frameSize)
{
    // A right margin of 0 means the default.
    const int margin = rightMargin == 0 ? kDefaultRightMargin : rightMargin;
    const int bottom = rect.top() + rect.height() - kBottom;
    m_timeStart = QPoint(rect.left() + kLeft, bottom);
    m_timeEnd = QPoint(rect.left() + rect.width() - margin, bottom);
    m_valueStart = QPoint(rect.left() + kLeft, rect.top() + kTop);
    m_valueEnd = QPoint(rect.left() + kLeft, bottom);
    const Ranges r = ComputeRanges();
    // Each axis's range is set before its ticks are drawn, and before the series read the axes'
    // scales below.
    m_timeAxis.SetTimeRange(&p, m_timeStart, m_timeEnd, r.minTime, r.maxTime);
    m_timeAxis.DrawTicks(p, frameSize.width());
    m_valueAxis.SetValueRange(&p, m_valueStart, m_valueEnd, r.minValue, r.maxValue);
    m_valueAxis.DrawTicks(p, frameSize.height());
    for (auto& [slot, s] : m_series) {
        s->SetOrigin(kLeft + rect.left(), bottom);
        s->SetScales(m_timeAxis.GetScale(), m_valueAxis.GetScale());
        s->SetMinimum(r.minTime, r.minValue);
        s->DrawLine(p);
        s->DrawReferenceLine(p, m_timeEnd.x());
    }
}

bool CGraph::HitTest(const CSeries::PixelReader& pixel, int x, int y, QString* text) const
{
    // The first series reporting a hit wins and fills text.
    for (const auto& [slot, s] : m_series)
        if (s->HitTest(pixel, x, y, text))
            return true;
    return false;
}

void CGraph::PixelsToTimes(int x1, int x2, int64_t* t1, int64_t* t2) const
{
    // With no series the outputs stay untouched; otherwise times come from the first series the
    // map yields, and a null output is skipped.
    if (m_series.empty())
        return;
    const CSeries& s = *m_series.begin()->second;
    if (t1)
        *t1 = s.PixelToTime(x1);
    if (t2)
        *t2 = s.PixelToTime(x2);
}

bool CGraph::IsInTimeSpan(QPoint p) const
{
    return p.x() >= m_timeStart.x() && p.x() <= m_timeEnd.x();
}

void CGraph::SetAxisColours(QColor line, QColor tick)
{
    m_timeAxis.SetColours(line, tick);
    m_valueAxis.SetColours(line, tick);
}
