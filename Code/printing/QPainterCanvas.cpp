/*
 * Draws the PrintCanvas surface on a Qt paged device through one QPainter. StartDoc begins
 * painting and must come before any drawing. StartPage turns a sheet for every page after the
 * first, and EndDoc ends the painter. The font spec becomes a fixed-pitch QFont sized in device
 * pixels, and metrics and widths are measured against the same device, so they match what is
 * drawn.
 */
#include "printing/QPainterCanvas.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPrinter>

// m_Device points into m_Owned, which is declared first, so the device lives exactly as long as
// the canvas.
QPainterCanvas::QPainterCanvas(std::unique_ptr<QPagedPaintDevice> device, QPrinter* printer)
    : m_Owned(std::move(device)), m_Device(m_Owned.get()), m_pPrinter(printer)
{
    // The font is built at once, so Metrics and TextWidth work before StartDoc.
    m_Font = MakeFont(m_Spec);
}

QPainterCanvas::QPainterCanvas(QPagedPaintDevice* device, QPrinter* printer) : m_Device(device), m_pPrinter(printer)
{
    m_Font = MakeFont(m_Spec);
}

QPainterCanvas::~QPainterCanvas()
{
    // A painter left open because EndDoc was never called is ended before the device goes away.
    if (m_Painter.isActive())
        m_Painter.end();
}

bool QPainterCanvas::StartDoc(const QString& title)
{
    if (!m_Device)
        return false;
    if (m_pPrinter)
        m_pPrinter->setDocName(title);
    if (!m_Painter.begin(m_Device))
        return false;
    m_Painter.setFont(m_Font);
    m_Painter.setPen(Qt::black);
    // The counter restarts per document, so the first StartPage of every document opens no extra
    // sheet; three pages give no newPage, then newPage twice.
    m_nPages = 0;
    return true;
}

bool QPainterCanvas::StartPage()
{
    if (!m_Painter.isActive())
        return false;
    // The device opens its first page itself; every further page is a new sheet.
    if (m_nPages++ > 0)
        return m_Device->newPage();
    return true;
}

bool QPainterCanvas::EndPage()
{
    // EndPage only reports whether painting is active; the next sheet is started by the following
    // StartPage.
    return m_Painter.isActive();
}

bool QPainterCanvas::EndDoc()
{
    // Without an active painter this returns false without calling end.
    return m_Painter.isActive() && m_Painter.end();
}

PrintDeviceCaps QPainterCanvas::Caps() const
{
    PrintDeviceCaps caps;
    // Without a device every field stays zero.
    if (!m_Device)
        return caps;
    const QPageLayout layout = m_Device->pageLayout();
    const int dpi = m_Device->logicalDpiX();
    const QRect paint = layout.paintRectPixels(dpi);
    const QRect full = layout.fullRectPixels(dpi);
    caps.horzRes = paint.width();
    caps.vertRes = paint.height();
    caps.logPixelsX = m_Device->logicalDpiX();
    caps.logPixelsY = m_Device->logicalDpiY();
    caps.physicalWidth = full.width();
    caps.physicalHeight = full.height();
    // The offsets are the printable rectangle's position within the whole sheet, both measured at
    // the horizontal resolution.
    caps.offsetX = paint.left() - full.left();
    caps.offsetY = paint.top() - full.top();
    return caps;
}

QFont QPainterCanvas::MakeFont(const PrintFontSpec& spec) const
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(static_cast<QFont::Weight>(spec.weight));
    // Ten points at 600 dpi give 600*10/72 = 83 pixels, and at 96 dpi 13 pixels; qMax keeps at
    // least one pixel.
    const int dpi = m_Device ? m_Device->logicalDpiY() : 96;
    // The default text height is ten points at the device's resolution.
    font.setPixelSize(spec.heightPx > 0 ? spec.heightPx : qMax(1, dpi * 10 / 72));
    if (spec.widthPx > 0) {
        const int natural = QFontMetrics(font, m_Device).averageCharWidth();
        // A wanted width of 30 pixels against a natural 60 gives a stretch of 50 percent, bounded
        // to 1..4000.
        if (natural > 0)
            font.setStretch(qBound(1, spec.widthPx * 100 / natural, 4000));
    }
    return font;
}

void QPainterCanvas::SelectFont(const PrintFontSpec& font)
{
    m_Spec = font;
    m_Font = MakeFont(font);
    // The painter gets the new font only while a document is open; StartDoc applies m_Font itself.
    if (m_Painter.isActive())
        m_Painter.setFont(m_Font);
}

PrintTextMetrics QPainterCanvas::Metrics() const
{
    const QFontMetrics fm(m_Font, m_Device);
    return {fm.height(), fm.leading(), fm.averageCharWidth(), fm.maxWidth()};
}

int QPainterCanvas::TextWidth(const QString& text) const
{
    // Measured on the tab-expanded text, the same text DrawText paints, so widths and drawing
    // agree.
    return QFontMetrics(m_Font, m_Device).horizontalAdvance(ExpandTabs(text));
}

void QPainterCanvas::DrawText(int x, int y, const QString& text)
{
    if (!m_Painter.isActive())
        return;
    const QFontMetrics fm(m_Font, m_Device);
    // Qt draws at the baseline, so the ascent is added to turn the caller's top-left corner into a
    // baseline point.
    m_Painter.drawText(QPoint(x, y + fm.ascent()), ExpandTabs(text));
}

QString QPainterCanvas::ExpandTabs(const QString& text)
{
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t'))
            out += QString(8 - out.size() % 8, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}
