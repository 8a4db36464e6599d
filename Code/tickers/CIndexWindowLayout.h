#pragma once
// The index window's layout rules apart from its widgets: how high the full display is, the
// scroll range, and the settings value "IndexWindow-%d" (nineteen fields, each followed by "|").
#include <QRect>
#include <QString>
#include <array>

class CIndexWindowLayout {
public:
    static constexpr int kRowHeight = 16;
    static constexpr int kMaxFullRows = 20;
    static constexpr int kArrowWidth = 17;

    // Rows the full display shows for `visible` visible rows of `total`: 20 at most (less the
    // hidden ones beyond that), always 1 to 99.
    static int FullDisplayRows(int visible, int total);
    // Maximum of the vertical scroll range (its minimum is 0): h x (v - 19) above 20 rows.
    static int ScrollMaximum(int visible, bool gridLines);
    // Height the frame gains from the short to the full display.
    static int FullDisplayGrowth(int visible, int total, bool gridLines, int lineWidth = 1);

    struct Settings {
        QRect frame{560, 18, 237, 20};         // left, top, right, bottom as written: 560,18,797,38
        bool caption = false;
        QString captionText;
        bool shortDisplay = true;
        bool header = false;
        QString columnLayout = QStringLiteral("0:90,1:60,2:13,3:60");
        bool gridLines = true;
        std::array<int, 4> columnWidths{90, 60, 13, 60};
        std::array<int, 5> rowHeights{15, 15, 15, 15, 15}; // rows 0, 2, 3, 4, 5; -1 hidden
        QRect grid{2, 2, 214, 15};
        QRect up{217, 2, 17, 7};
        QRect down{217, 9, 17, 8};
    };
    static QString Format(const Settings& s);
    // False (and `out` untouched) when the text does not hold the nineteen fields.
    static bool Parse(const QString& text, Settings* out);
    static QString DefaultText();
};
