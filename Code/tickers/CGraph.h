#pragma once
// The chart engine: a time axis along the bottom, a value axis on the left and one line per
// series, each with a dash-dot-dot line at its reference value. It owns no window: the owner
// draws it into its painter and converts mouse positions through it. Slots are the owner's own
// numbers; any number of them may be used.
#include "tickers/CAxis.h"
#include "tickers/CSeries.h"

#include <QRect>
#include <QSize>
#include <map>
#include <memory>

class CGraph {
public:
    static constexpr int kLeft = 55;      // value axis column from the drawing's left
    static constexpr int kBottom = 25;    // time axis row above the drawing's bottom
    static constexpr int kTop = 10;
    static constexpr int kDefaultRightMargin = 165;

    struct Ranges {
        bool anyTime = false;
        int64_t minTime = 0;
        int64_t maxTime = 0;
        bool anyValue = false;
        double minValue = 0.0;
        double maxValue = 0.0;
        int largestVisible = 0;
    };

    CGraph();
    virtual ~CGraph();

    void SetSeries(int slot, const std::vector<GRAPHPOINT>& points, float referenceHundredths, QColor colour,
                   int64_t from, int64_t to);
    void AddPoint(int slot, int64_t time, float value);
    void SetReference(int slot, float hundredths);
    void SetSeriesColour(int slot, QColor colour);
    void RemoveSeries(int slot);
    void SetTimeWindow(int64_t from, int64_t to);
    int SeriesCount() const { return int(m_series.size()); }
    CSeries* Series(int slot);

    Ranges ComputeRanges() const;
    // Draws into `rect` (its left is 0 for a client area); `rightMargin` 0 means 165.
    // `frameSize` is the main frame's size that decides the number of ticks.
    void Draw(QPainter& p, const QRect& rect, int rightMargin, QSize frameSize);

    bool HitTest(const CSeries::PixelReader& pixel, int x, int y, QString* text) const;
    void PixelsToTimes(int x1, int x2, int64_t* t1, int64_t* t2) const;
    bool IsInTimeSpan(QPoint p) const;
    QPoint GetTimeAxisEnd() const { return m_timeEnd; }
    void SetAxisColours(QColor line, QColor tick);
    const CAxis& TimeAxis() const { return m_timeAxis; }
    const CAxis& ValueAxis() const { return m_valueAxis; }

private:
    QPoint m_timeStart, m_timeEnd, m_valueStart, m_valueEnd;
    CAxis m_timeAxis{0, Qt::black};
    CAxis m_valueAxis{1, Qt::black};
    CAxis m_rightAxis{2, Qt::black};
    std::map<int, std::unique_ptr<CSeries>> m_series;
};
