/*
 * Turns a list of text lines into printed or previewed pages on a PrintCanvas. A print command
 * reaches OnCmdMsg, which is moved to the view's thread when needed. From there it either opens a
 * preview dialog, or gets a canvas from the print dialog or CPrinterAccess and calls RunJob.
 * RunJob measures the font and splits off header lines in OnBeginPrinting, prints each page
 * through OnPrint and clears the per-job state in OnEndPrinting. m_PrintLines holds the report
 * handed over between calls, and m_JobLines is the copy one job consumes.
 */
#include "printing/CPrintView.h"

#include "printing/CPrinterAccess.h"
#include "printing/QPainterCanvas.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzPrinterDefaultsUi.h"

#include <QMetaObject>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QThread>

namespace {

int CeilDiv(qsizetype a, int b)
{
    // Rounds up: CeilDiv(250, 60) is 5, and a non-positive divisor gives 0.
    return b > 0 ? static_cast<int>((a + b - 1) / b) : 0;
}

} // namespace

CPrintView::CPrintView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnyWindowName"));
    // The view is never shown; only its thread and its paging code are used.
    hide();
}

CPrintView::~CPrintView() = default;

std::unique_ptr<PrintCanvas> CPrintView::RunPrintDialog(QWidget* parent)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog opens on the page set-up the window chose (landscape for the wide reports).
    kz::ApplyPrinterDefaults(*printer);
    QPrintDialog dialog(printer.get(), parent);
    if (kz::ExecDialog(&dialog, QStringLiteral("PrintDialog")) != QDialog::Accepted)
        return nullptr;
    // The QPrinter is moved into the canvas together with a raw pointer to it, so the canvas owns
    // the printer it paints on.
    QPrinter* raw = printer.get();
    return std::make_unique<QPainterCanvas>(std::move(printer), raw);
}

bool CPrintView::OnCmdMsg(int id)
{
    // From another thread the command is re-entered in the view's thread with
    // BlockingQueuedConnection; the caller blocks until it returns, so id and result stay valid on
    // its stack.
    if (QThread::currentThread() != thread()) {
        bool result = false;
        QMetaObject::invokeMethod(this, [this, id, &result] { result = OnCmdMsg(id); }, Qt::BlockingQueuedConnection);
        return result;
    }
    if (id == ID_FILE_PRINT_PREVIEW)
        return Preview();
    // ID_FILE_PRINT shows the print dialog first; ID_FILE_PRINT_DIRECT goes straight to the
    // configured printer.
    if (id != ID_FILE_PRINT && id != ID_FILE_PRINT_DIRECT)
        return false;
    std::unique_ptr<PrintCanvas> canvas;
    if (!OnPreparePrinting(id == ID_FILE_PRINT, canvas))
        return false;
    return RunJob(*canvas, false);
}

bool CPrintView::PrintReport(const QStringList& lines, bool headerLines, int command)
{
    if (QThread::currentThread() != thread()) {
        bool result = false;
        QMetaObject::invokeMethod(
            this, [&] { result = PrintReport(lines, headerLines, command); }, Qt::BlockingQueuedConnection);
        return result;
    }
    // A report handed over while a job runs is refused, so the running job's lines are not
    // replaced.
    if (IsPrinting())
        return false;
    m_PrintLines = lines;
    m_bHeaderLines = headerLines ? 1 : 0;
    return OnCmdMsg(command);
}

bool CPrintView::OnPreparePrinting(bool withDialog, std::unique_ptr<PrintCanvas>& canvas)
{
    m_bWideLines = 0;
    m_nPagesAcross = 1;
    if (withDialog) {
        canvas = RunPrintDialog(parentWidget());
    } else {
        canvas = CPrinterAccess::OpenCanvas();
        if (!canvas)
            kz::WriteAppLog(QStringLiteral("Printing: no printer for the report"));
    }
    if (!canvas) {
        // With no canvas, the handed-over report is discarded and the header flag reset, just as
        // after a finished print.
        m_PrintLines.clear();
        m_bHeaderLines = 1;
        return false;
    }
    return true;
}

void CPrintView::OnBeginPrinting(PrintCanvas& canvas)
{
    m_Caps = canvas.Caps();
    // The sizes scale with resolution: at 600 dpi, 36/300 gives 72 and 22/300 gives 44 device
    // units.
    m_PrintFont = PrintFontSpec{500, m_Caps.logPixelsY * 36 / 300, m_Caps.logPixelsX * 22 / 300};
    m_bHasFont = true;
    canvas.SelectFont(m_PrintFont);
    const PrintTextMetrics tm = canvas.Metrics();
    // A device that reports no sizes still gets one line and one character per unit.
    m_nTextHeight = qMax(1, tm.height);
    m_nLineHeight = qMax(1, tm.height + tm.externalLeading);
    m_nCharsPerLine = qMax(1, tm.aveCharWidth > 0 ? m_Caps.horzRes / tm.aveCharWidth : 1);
    // One inch of logPixelsX is taken off the page height as margin. Example: vertRes 6600,
    // logPixelsX 600 and line height 80 give (6600 - 600) / 80 = 75 lines.
    m_nLinesPerPage = qMax(1, (m_Caps.vertRes - m_Caps.logPixelsX) / m_nLineHeight);

    // The job works on its own copy: a preview leaves the window's list as it was handed over.
    m_JobLines = m_PrintLines;
    m_strTitle.clear();
    m_strEndText.clear();
    m_strColumnLine.clear();
    // Header lines are split off only when there are more than two lines; with exactly three, the
    // body is empty and the branch below clears them and keeps one page.
    if (m_bHeaderLines == 1 && m_JobLines.size() > 2) {
        m_strTitle = m_JobLines.takeFirst();
        m_strEndText = m_JobLines.takeFirst();
        m_strColumnLine = m_JobLines.takeFirst();
    }
    if (m_JobLines.isEmpty()) {
        m_strTitle.clear();
        m_strEndText.clear();
        m_strColumnLine.clear();
        m_nMaxPage = 1;
        return;
    }
    // Only the first body line's width decides the page columns. Example: 300 characters at 120
    // per line give 3 pages across.
    if (m_JobLines.front().size() > m_nCharsPerLine) {
        m_bWideLines = 1;
        m_nPagesAcross = CeilDiv(m_JobLines.front().size(), m_nCharsPerLine);
    }
    const int pagesDown = CeilDiv(m_JobLines.size(), m_nLinesPerPage);
    // Pages run strip by strip: every row of the first column strip, then every row of the next.
    // Example: 200 lines at 75 per page and 3 across give 3 down and 9 pages.
    m_nMaxPage = pagesDown * m_nPagesAcross;
    m_bPrinting = 1;
}

QString CPrintView::Strip(const QString& line, int firstChar) const
{
    if (!m_bWideLines)
        return line;
    // The strip runs from firstChar to the end of the line; a line shorter than firstChar prints
    // empty on that strip.
    return line.size() < firstChar ? QString() : line.mid(firstChar);
}

void CPrintView::PrintPageHeader(PrintCanvas& canvas, int page, int firstChar)
{
    // The header sits a sixth of an inch down; the page label is right-aligned a quarter inch from
    // the right edge, and the title is centred on the top line.
    const int top = (m_Caps.logPixelsX / 2) / 3;
    const QString label = QStringLiteral("PageNo:=%1 ").arg(page);
    canvas.DrawText(m_Caps.horzRes - canvas.TextWidth(label) - m_Caps.logPixelsY / 4, top, label);
    canvas.DrawText((m_Caps.horzRes - canvas.TextWidth(m_strTitle)) / 2, 0, m_strTitle);
    canvas.DrawText(0, top + m_nLineHeight, Strip(m_strColumnLine, firstChar));
}

void CPrintView::PrintPageFooter(PrintCanvas& canvas, const QString& text, int y, int page)
{
    canvas.DrawText((m_Caps.horzRes - canvas.TextWidth(text)) / 2, y, text);
    // The "p of M" count goes at the left edge of the same line as the centred footer text.
    canvas.DrawText(0, y, QStringLiteral("%1 of %2").arg(page).arg(m_nMaxPage));
}

void CPrintView::OnPrint(PrintCanvas& canvas, int page)
{
    const PrintFontSpec previous = canvas.SelectedFont();
    if (m_bHasFont)
        canvas.SelectFont(m_PrintFont);
    const int across = qMax(1, m_nPagesAcross);
    const int down = qMax(1, m_nMaxPage / across);
    const int row = page > down ? (page - 1) % down : page - 1;
    const int strip = (page - 1) / down;
    const int firstChar = strip * m_nCharsPerLine;
    PrintPageHeader(canvas, page, firstChar);

    const qsizetype first = static_cast<qsizetype>(qMax(0, row)) * m_nLinesPerPage;
    const qsizetype end = qMin(first + m_nLinesPerPage, m_JobLines.size());
    // Body lines start half an inch down.
    int y = m_Caps.logPixelsX / 2;
    int lastY = y;
    for (qsizetype i = first; i < end; ++i) {
        canvas.DrawText(0, y, Strip(m_JobLines[i], firstChar));
        lastY = y;
        y += m_nLineHeight;
    }
    // Only the last page of a printing job carries the end text, two text heights below its last
    // line; other pages get "Continued" a quarter inch above the bottom.
    if (page == m_nMaxPage && m_bPrinting)
        PrintPageFooter(canvas, m_strEndText, lastY + 2 * m_nTextHeight, page);
    else
        PrintPageFooter(canvas, QStringLiteral("Continued"), m_Caps.vertRes - (m_Caps.logPixelsX / 2) / 2, page);
    // The caller's font is restored, so the page leaves the canvas font as it found it.
    canvas.SelectFont(previous);
}

void CPrintView::OnEndPrinting(bool preview)
{
    // A preview keeps m_PrintLines because it repaints from them; a print empties the report once
    // it is done.
    if (!preview)
        m_PrintLines.clear();
    m_JobLines.clear();
    m_bHasFont = false;
    m_bPrinting = 0;
    m_bHeaderLines = 1;
}

bool CPrintView::RunJob(PrintCanvas& canvas, bool preview)
{
    // The document title is the report's first line when it carries header lines; otherwise it is
    // the fixed name.
    const QString title = m_bHeaderLines == 1 && m_PrintLines.size() > 2 ? m_PrintLines.front()
                                                                          : QStringLiteral("KOVAZORA");
    if (!canvas.StartDoc(title)) {
        kz::WriteAppLog(QStringLiteral("Printing: the report could not be started"));
        OnEndPrinting(preview);
        return false;
    }
    OnBeginPrinting(canvas);
    bool ok = true;
    // A failed StartPage or EndPage stops the loop, but EndDoc still runs and the job reports
    // false.
    for (int page = 1; page <= m_nMaxPage && ok; ++page) {
        ok = canvas.StartPage();
        if (ok) {
            OnPrint(canvas, page);
            ok = canvas.EndPage();
        }
    }
    ok = canvas.EndDoc() && ok;
    OnEndPrinting(preview);
    return ok;
}

bool CPrintView::Preview()
{
    // One preview at a time; a second request while it is open (or while a job runs) is refused.
    if (m_bPreviewing || IsPrinting())
        return false;
    // The preview repaints whenever the user changes the page set-up, and its print button prints
    // through the same painting: every pass starts from the list as it was handed over.
    const QStringList lines = m_PrintLines;
    const int headerLines = m_bHeaderLines;
    QPrinter printer(QPrinter::HighResolution);
    kz::ApplyPrinterDefaults(printer);
    QPrintPreviewDialog dialog(&printer, parentWidget());
    dialog.setWindowTitle(QString::fromLatin1(kPreviewTitle));
    // lines is captured by reference; it outlives the dialog, which is declared after it, and the
    // lambda runs only while the dialog exists.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, &lines, headerLines](QPrinter* target) {
        m_PrintLines = lines;
        m_bHeaderLines = headerLines;
        QPainterCanvas canvas(static_cast<QPagedPaintDevice*>(target), target);
        RunJob(canvas, true);
    });
    // Set only for the modal run, so a preview request arriving during it is refused.
    m_bPreviewing = true;
    kz::ExecDialog(&dialog, QStringLiteral("PrintPreview"));
    m_bPreviewing = false;
    // After the preview the list still holds the report as handed over, ready for a print.
    m_PrintLines = lines;
    m_bHeaderLines = 1;
    return true;
}
