#pragma once
// One series of the chart: its raw points, the points inside the time window, its reference
// value, and what it needs of the last drawing to draw and to answer the mouse.
#include "tickers/GRAPHPOINT.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

class CSeries {
public:
    CSeries() = default;
    virtual ~CSeries();

    // Replaces the raw points; sets the colour, and the reference (hundredths) unless negative.
    void SetPoints(const std::vector<GRAPHPOINT>& points, float referenceHundredths, QColor colour);
    void AddPoint(int64_t time, float value);
    void SetReference(float hundredths);
    void SetColour(QColor colour) { m_colour = colour; }
    // Keeps the raw points in from <= t <= to (in stored order) and takes their ranges, widened
    // to the reference and by 2.0 either way.
    void SetTimeWindow(int64_t from, int64_t to);

    void SetOrigin(int x, int y) { m_originX = x; m_originY = y; }
    void SetScales(double pixelsPerSecond, double pixelsPerUnit) { m_pps = pixelsPerSecond; m_ppu = pixelsPerUnit; }
    void SetMinimum(int64_t minTime, double minValue) { m_chartMinTime = minTime; m_chartMinValue = minValue; }

    QPoint PointAt(int64_t time, double value) const;
    void DrawLine(QPainter& p) const;
    // `timeAxisEndX`: the time axis's end as drawn.
    void DrawReferenceLine(QPainter& p, int timeAxisEndX);

    using PixelReader = std::function<QRgb(int x, int y)>;
    // Whether the series owns the pixel (its colour there or at one of eight neighbours); the
    // text "HH:MM:SS,value,change" of the pixel owned.
    bool HitTest(const PixelReader& pixel, int x, int y, QString* text) const;
    void PixelToData(int x, int y, int64_t* time, double* value) const;
    int64_t PixelToTime(int x) const;

    bool HasVisible() const { return m_visibleCount > 0; }
    int VisibleCount() const { return m_visibleCount; }
    int64_t MinTime() const { return m_minTime; }
    int64_t MaxTime() const { return m_maxTime; }
    double MinValue() const { return m_minValue; }
    double MaxValue() const { return m_maxValue; }
    float Reference() const { return m_reference; }
    QColor Colour() const { return m_colour; }
    int ReferenceRow() const { return m_referenceRow; }
    const std::vector<GRAPHPOINT>& Visible() const { return m_visible; }
    const std::vector<GRAPHPOINT>& Raw() const { return m_raw; }

private:
    int m_referenceRow = -1;
    QColor m_colour = Qt::black;
    int m_originX = 0;
    int m_originY = 0;
    int m_visibleCount = 0;
    double m_pps = 0.0;
    double m_ppu = 0.0;
    int64_t m_maxTime = 0;
    int64_t m_minTime = 0;
    double m_maxValue = 0.0;
    double m_minValue = 0.0;
    int64_t m_chartMinTime = 0;
    double m_chartMinValue = 0.0;
    float m_reference = 0.0f;
    std::vector<GRAPHPOINT> m_visible;
    std::vector<GRAPHPOINT> m_raw;
};
