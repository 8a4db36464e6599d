#pragma once
// The program's one way to the default printer outside the print view: raw text documents
// handed to the spooler as they are, and a drawing surface on which callers place text in
// character cells page by page. No printer dialog is shown on either road.
#include "printing/PrintCanvas.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

class COTPrintHelper {
public:
    COTPrintHelper();
    virtual ~COTPrintHelper();
    COTPrintHelper(const COTPrintHelper&) = delete;
    COTPrintHelper& operator=(const COTPrintHelper&) = delete;

    // Raw road. The first line names the document; every line but the last is written in list
    // order, exactly as it stands (the lines carry their own line ends). 1 printed, 0 failed.
    int PrintLines(const std::vector<std::string>& lines);
    // One document per copy, holding `length` bytes of the buffer once for every entry after the
    // first (the first names the document). Copies of 0 or less print nothing and give 1.
    int PrintRaw(const std::vector<std::string>& entries, short copies, unsigned length, const std::string& buffer);

    // Drawing road: CreatePrinterDC, StartDoc, per page StartPage ... EndPage, EndDoc, DeleteDC.
    // A queue given here replaces the configured one.
    int CreatePrinterDC(const QString& port = QString());
    int StartDoc(const QString& title);
    int StartPage();
    int EndPage();
    int EndDoc();
    void DeleteDC();
    void TextOutWithFont(int x, int y, const QString& text, const PrintFontSpec& font);
    PrintDeviceCaps GetDeviceCaps() const;
    PrintTextMetrics GetTextMetrics() const;
    PrintCanvas* Canvas() const { return m_PrinterDC.get(); }

    // Character cells of the printer's default font, 0 until CreatePrinterDC succeeded.
    int m_nCharWidth = 0;
    int m_nLineHeight = 0;
    int m_nCharsPerLine = 0;
    int m_nLinesPerPage = 0;

    // The cell metrics from the font and the printable area (exposed for the layout tests).
    static void ComputeMetrics(const PrintTextMetrics& tm, int printableWidth, int printableHeight, int& charWidth,
                               int& lineHeight, int& charsPerLine, int& linesPerPage);

private:
    std::unique_ptr<PrintCanvas> m_PrinterDC;
};
