/*
 * Gives the print thread two ways to the printer: raw byte documents passed to
 * CPrinterAccess::SendRaw, and a PrintCanvas owned here that callers draw on. CreatePrinterDC
 * opens the canvas and stores the character-cell metrics. Every drawing call returns 0 or does
 * nothing until it succeeds. The destructor releases the canvas.
 */
#include "printing/COTPrintHelper.h"

#include "printing/CPrinterAccess.h"

#include <algorithm>

COTPrintHelper::COTPrintHelper() = default;

COTPrintHelper::~COTPrintHelper()
{
    DeleteDC();
}

int COTPrintHelper::PrintLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return 0;
    QByteArray bytes;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        bytes.append(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
    return CPrinterAccess::SendRaw(QString::fromLatin1(lines.front()), bytes) ? 1 : 0;
}

int COTPrintHelper::PrintRaw(const std::vector<std::string>& entries, short copies, unsigned length,
                             const std::string& buffer)
{
    if (entries.empty())
        return 0;
    if (copies <= 0)
        return 1;
    // The length is the caller's word; never read past the text it gave.
    const std::size_t n = std::min<std::size_t>(length, buffer.size());
    QByteArray document;
    // The document repeats the clipped buffer once for each entry after the first: three entries
    // and n of 10 give 20 bytes.
    for (std::size_t i = 1; i < entries.size(); ++i)
        document.append(buffer.data(), static_cast<qsizetype>(n));
    const QString name = QString::fromLatin1(entries.front());
    // Each copy is its own spool job. The first failure returns 0, and copies already sent stay
    // printed.
    for (short copy = 0; copy < copies; ++copy)
        if (!CPrinterAccess::SendRaw(name, document))
            return 0;
    return 1;
}

void COTPrintHelper::ComputeMetrics(const PrintTextMetrics& tm, int printableWidth, int printableHeight,
                                    int& charWidth, int& lineHeight, int& charsPerLine, int& linesPerPage)
{
    // With height 20 and leading 4, fullLine is 24 and lineHeight is 17. A printable height of
    // 2400 gives 100 + 10 = 110 lines per page.
    const int fullLine = tm.height + tm.externalLeading;
    lineHeight = fullLine - 7;
    charWidth = tm.maxCharWidth;
    charsPerLine = tm.maxCharWidth > 0 ? printableWidth / tm.maxCharWidth : 0;
    linesPerPage = fullLine > 0 ? printableHeight / fullLine + 10 : 0;
}

int COTPrintHelper::CreatePrinterDC(const QString& port)
{
    // Dropping the old canvas first means a failed open leaves no canvas.
    DeleteDC();
    m_PrinterDC = CPrinterAccess::OpenCanvas(port);
    if (!m_PrinterDC)
        return 0;
    const PrintDeviceCaps caps = m_PrinterDC->Caps();
    // The printable area takes the offset off both sides: 5000 wide with an offset of 100 gives
    // 4800.
    const int width = caps.physicalWidth - 2 * caps.offsetX;
    const int height = caps.physicalHeight - 2 * caps.offsetY;
    const PrintTextMetrics tm = m_PrinterDC->Metrics();
    // A font with no width or height is rejected before the cell fields are written, so the
    // divisions below are never by zero.
    if (tm.maxCharWidth <= 0 || tm.height + tm.externalLeading <= 0) {
        DeleteDC();
        return 0;
    }
    ComputeMetrics(tm, width, height, m_nCharWidth, m_nLineHeight, m_nCharsPerLine, m_nLinesPerPage);
    return 1;
}

int COTPrintHelper::StartDoc(const QString& title)
{
    return m_PrinterDC && m_PrinterDC->StartDoc(title) ? 1 : 0;
}

int COTPrintHelper::StartPage()
{
    return m_PrinterDC && m_PrinterDC->StartPage() ? 1 : 0;
}

int COTPrintHelper::EndPage()
{
    return m_PrinterDC && m_PrinterDC->EndPage() ? 1 : 0;
}

int COTPrintHelper::EndDoc()
{
    return m_PrinterDC && m_PrinterDC->EndDoc() ? 1 : 0;
}

void COTPrintHelper::DeleteDC()
{
    m_PrinterDC.reset();
}

void COTPrintHelper::TextOutWithFont(int x, int y, const QString& text, const PrintFontSpec& font)
{
    if (!m_PrinterDC)
        return;
    // The previous font is restored so later draws are unaffected.
    const PrintFontSpec previous = m_PrinterDC->SelectedFont();
    m_PrinterDC->SelectFont(font);
    m_PrinterDC->DrawText(x, y, text);
    m_PrinterDC->SelectFont(previous);
}

PrintDeviceCaps COTPrintHelper::GetDeviceCaps() const
{
    return m_PrinterDC ? m_PrinterDC->Caps() : PrintDeviceCaps{};
}

PrintTextMetrics COTPrintHelper::GetTextMetrics() const
{
    return m_PrinterDC ? m_PrinterDC->Metrics() : PrintTextMetrics{};
}
