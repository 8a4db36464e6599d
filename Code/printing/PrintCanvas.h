#pragma once
// A printer's drawing surface as the slip forms and report pages see it: device values and the
// metrics of the selected font in device pixels, text drawn at a top-left corner, pages started
// and ended. The printer gives one (QPainterCanvas); tests record the calls.
#include <QString>

struct PrintFontSpec {
    int weight = 400;   // 100..900
    int heightPx = 0;   // 0: the device's default text height
    int widthPx = 0;    // 0: the font's own average width
    bool operator==(const PrintFontSpec&) const = default;
};

struct PrintTextMetrics {
    int height = 0;            // ascent + descent
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

struct PrintDeviceCaps {
    int horzRes = 0;        // printable width, pixels
    int vertRes = 0;        // printable height, pixels
    int logPixelsX = 0;
    int logPixelsY = 0;
    int physicalWidth = 0;  // whole sheet, pixels
    int physicalHeight = 0;
    int offsetX = 0;        // printable area's offset on the sheet
    int offsetY = 0;
};

class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;
    // Each returns false when the printer refused.
    virtual bool StartDoc(const QString& title) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;

    virtual PrintDeviceCaps Caps() const = 0;
    // Fonts are fixed-pitch; the metrics are those of the selected font.
    virtual void SelectFont(const PrintFontSpec& font) = 0;
    virtual PrintFontSpec SelectedFont() const = 0;
    virtual PrintTextMetrics Metrics() const = 0;
    virtual int TextWidth(const QString& text) const = 0;
    // Draws with the top-left corner at (x, y); tabs expand to stops of eight characters.
    virtual void DrawText(int x, int y, const QString& text) = 0;
};
