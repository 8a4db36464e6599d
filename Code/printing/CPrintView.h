#pragma once
// The hidden print view: the one place where a window's report becomes printed pages. A window
// fills m_PrintLines (title, end text, column heading line, then the body lines) and sends the
// print command; the view paginates in a fixed-pitch font with a page header (title, "PageNo:=n ",
// column heading line) and a page footer ("Continued" or the end text, and "p of M"), spreading
// lines wider than a page over several page columns.
#include "printing/PrintCanvas.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class CPrintView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 0xE901;
    static constexpr int ID_FILE_PRINT = 0xE107;
    static constexpr int ID_FILE_PRINT_DIRECT = 0xE108;
    static constexpr int ID_FILE_PRINT_PREVIEW = 0xE109;

    explicit CPrintView(QWidget* parent = nullptr);
    ~CPrintView() override;

    // The window's report, in print order (only while IsPrinting() is 0).
    QStringList m_PrintLines;
    // 1: the first three lines are title, end text and column heading line.
    int m_bHeaderLines = 1;

    int IsPrinting() const { return m_bPrinting; }

    // The print commands. Returns false when no job ran (cancelled, no printer, unknown id).
    // From a thread other than the view's the command runs in the view's thread while the
    // caller waits.
    bool OnCmdMsg(int id);
    // Hands a report over and prints it: the lines are set in the view's own thread, so a window
    // of any thread may call it. False while a job runs or when no job ran.
    bool PrintReport(const QStringList& lines, bool headerLines, int command = ID_FILE_PRINT);

    // The preview of ID_FILE_PRINT_PREVIEW is a modal dialog of this title, from which the user
    // may also print the report (with its header lines, as the preview shows it).
    static constexpr const char* kPreviewTitle = "Print Preview";
    // True while the preview is on the screen.
    bool IsPreviewing() const { return m_bPreviewing; }

    // The four stages of one job, on a canvas (public for the tests).
    bool OnPreparePrinting(bool withDialog, std::unique_ptr<PrintCanvas>& canvas);
    void OnBeginPrinting(PrintCanvas& canvas);
    void OnPrint(PrintCanvas& canvas, int page);
    void OnEndPrinting(bool preview);
    // Runs a whole job on a canvas (pages started and ended); false when it could not start.
    bool RunJob(PrintCanvas& canvas, bool preview);

    int MaxPage() const { return m_nMaxPage; }
    int PagesAcross() const { return m_nPagesAcross; }
    int LinesPerPage() const { return m_nLinesPerPage; }
    int CharsPerLine() const { return m_nCharsPerLine; }

protected:
    // The print dialog of ID_FILE_PRINT: the printer the user chose, or null when the user
    // cancelled.
    virtual std::unique_ptr<PrintCanvas> RunPrintDialog(QWidget* parent);

private:
    void PrintPageHeader(PrintCanvas& canvas, int page, int firstChar);
    void PrintPageFooter(PrintCanvas& canvas, const QString& text, int y, int page);
    QString Strip(const QString& line, int firstChar) const;
    bool Preview();

    PrintFontSpec m_PrintFont;
    bool m_bHasFont = false;
    QStringList m_JobLines;   // the body lines of the running job
    int m_bPrinting = 0;
    QString m_strTitle;
    QString m_strEndText;
    int m_bWideLines = 0;
    int m_nPagesAcross = 1;
    QString m_strColumnLine;
    int m_nMaxPage = 1;
    int m_nLineHeight = 1;
    int m_nTextHeight = 1;
    int m_nCharsPerLine = 1;
    int m_nLinesPerPage = 1;
    PrintDeviceCaps m_Caps;
    bool m_bPreviewing = false;
};
