/*
 * Turns the index window's settings to and from one "|"-separated text, and works out the full
 * display's rows, growth and scroll range from the row constants. Rectangles are written as
 * left,top,right,bottom, with right and bottom one past the last pixel. ParseRect undoes exactly
 * that, so Format followed by Parse gives back the same Settings.
 */
#include "tickers/CIndexWindowLayout.h"

#include "settings/KzSettingNames.h"

#include <QStringList>
#include <algorithm>

namespace {
QString RectText(const QRect& r)
{
    // Uses left + width rather than QRect::right(), which is one less, so the default frame at
    // 560,18 of size 237x20 gives "560,18,797,38".
    return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.left() + r.width()).arg(r.top() + r.height());
}
bool ParseRect(const QString& text, QRect* out)
{
    const QStringList p = text.split(',');
    // Needs exactly four comma-separated integers; a blank or non-numeric part fails the whole
    // rectangle.
    if (p.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = p[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    *out = QRect(v[0], v[1], v[2] - v[0], v[3] - v[1]);
    return true;
}
} // namespace

int CIndexWindowLayout::FullDisplayRows(int visible, int total)
{
    int n = visible;
    // Example: 25 visible of 27 gives 20 - 2 = 18 rows; 12 visible gives 12.
    if (visible > kMaxFullRows)
        n = kMaxFullRows - (total - visible);
    return std::clamp(n, 1, 99);
}

int CIndexWindowLayout::ScrollMaximum(int visible, bool gridLines)
{
    const int h = kRowHeight + (gridLines ? 1 : 0);
    // With grid lines each row takes 17 pixels, so 25 visible rows give 17 x 6 = 102.
    return visible > kMaxFullRows ? h * (visible - 19) : 0;
}

int CIndexWindowLayout::FullDisplayGrowth(int visible, int total, bool gridLines, int lineWidth)
{
    const int n = FullDisplayRows(visible, total);
    // Example: 5 rows with grid lines and line width 1 grow by 4 x 16 + 5 = 69.
    return (n - 1) * kRowHeight + (gridLines ? n * lineWidth : 0);
}

QString CIndexWindowLayout::Format(const Settings& s)
{
    QStringList f;
    // An empty caption is written as a single space so its field is never empty, and Parse turns
    // the space back into an empty caption. The column layout must not contain "|", or every later
    // field would shift.
    f << RectText(s.frame) << QString::number(s.caption ? 1 : 0)
      << (s.captionText.isEmpty() ? QStringLiteral(" ") : s.captionText) << QString::number(s.shortDisplay ? 1 : 0)
      << QString::number(s.header ? 1 : 0) << s.columnLayout << QString::number(s.gridLines ? 1 : 0);
    for (int w : s.columnWidths)
        f << QString::number(w);
    for (int h : s.rowHeights)
        f << QString::number(h);
    f << RectText(s.grid) << RectText(s.up) << RectText(s.down);
    return f.join('|') + '|';
}

bool CIndexWindowLayout::Parse(const QString& text, Settings* out)
{
    QStringList f = text.split('|');
    // Nineteen fields with a trailing "|" split into twenty parts, the last one empty: 7 to 10 are
    // column widths, 11 to 15 row heights, 16 to 18 the grid and arrow rectangles.
    if (f.size() < 20 || !out)
        return false;
    Settings s;
    bool ok = ParseRect(f[0], &s.frame) && ParseRect(f[16], &s.grid) && ParseRect(f[17], &s.up) && ParseRect(f[18], &s.down);
    if (!ok)
        return false;
    // Only the rectangles are checked; other numbers that fail to convert read as 0. Caption and
    // header need exactly 1, while short display and grid lines take any non-zero value.
    s.caption = f[1].toInt() == 1;
    s.captionText = f[2] == QStringLiteral(" ") ? QString() : f[2];
    s.shortDisplay = f[3].toInt() != 0;
    s.header = f[4].toInt() == 1;
    s.columnLayout = f[5];
    s.gridLines = f[6].toInt() != 0;
    for (int i = 0; i < 4; ++i)
        s.columnWidths[size_t(i)] = f[7 + i].toInt();
    for (int i = 0; i < 5; ++i)
        s.rowHeights[size_t(i)] = f[11 + i].toInt();
    *out = s;
    return true;
}

QString CIndexWindowLayout::DefaultText()
{
    return QString::fromLatin1(kz::reg::kDefaultIndexWindow);
}
