#pragma once
// CGridCtrl: the program's own grid. It paints its cells itself, scrolls by whole rows and
// columns, and tells its owner about everything the user does through GCNOTIFY notifications
// (sent, so that the owner may veto the grid's own reaction).
//
// Rows and columns are named by their storage index for their whole life; the row order and the
// column order map display positions to indexes. Scrolling state, the selection and the layout
// strings work in positions.
#include "platform/KzWindowMessages.h"
#include "controls/ControlNotify.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QStaticText>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class CGEdit;
class QHeaderView;
class QMenu;
class QMimeData;
class QStandardItemModel;

struct GRIDCELL {
    QString text;
    std::uint8_t state = 0;     // bit 7 selected, bit 1 centred, bit 0 right-aligned
    std::uint8_t colour = 0;    // low nibble: background palette index; high nibble: text palette index
    std::uint8_t countdown = 0; // highlight steps left
    std::uint8_t hasFigure = 0; // 1: `figure` is the number the text shows (the owner's reading)
    mutable std::int16_t textWidth = -1; // pixel width of the text in the grid font, -1 unknown
    std::int64_t figure = 0;
};

struct GCCELL {
    int row;
    int column;
};

struct GCRECT {
    int row;
    int column;
    QRect rect;
};

struct GCEDITINFO {
    QString text;
    int kind = 0;
    int option = 0;
    int listSubKind = -1;
};

// Option word bits.
enum : std::uint32_t {
    GC_AUTOREDRAW = 0x1, GC_HEADER = 0x2, GC_HEADERENABLED = 0x4, GC_HEADERDRAG = 0x8,
    GC_CURRENTFRAME = 0x20, GC_CURRENTCOLOURS = 0x40, GC_HORZLINES = 0x80, GC_VERTLINES = 0x100,
    GC_WRAPNAV = 0x200, GC_KEEPROWONEMPTY = 0x400, GC_SELECTION = 0x800,
    GC_N_LBUTTONDOWN = 0x1000, GC_N_LBUTTONUP = 0x2000, GC_N_RBUTTONDOWN = 0x4000, GC_N_RBUTTONUP = 0x8000,
    GC_N_LDBLCLK = 0x10000, GC_N_RDBLCLK = 0x20000, GC_N_KEYDOWN = 0x40000, GC_N_KEYUP = 0x80000,
    GC_N_MOUSEMOVE = 0x100000, GC_N_HOVER = 0x200000, GC_N_HEADERTRACK = 0x400000, GC_N_DIVIDERDBLCLK = 0x800000,
    GC_N_HEADERCLICK = 0x1000000, GC_N_HEADERDBLCLK = 0x2000000, GC_N_COLUMNDRAG = 0x4000000,
    GC_N_HEADERRCLICK = 0x8000000, GC_UNUSED28 = 0x10000000, GC_N_ROWCHANGE = 0x20000000,
    GC_SCROLLING = 0x40000000, GC_ROWDRAG = 0x80000000
};

// Scroll requests.
enum { SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
       SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
       SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8 };

inline constexpr UINT GRID_HEADER_ID = 1001;

class CGridCtrl : public QAbstractScrollArea, public ControlOwner {
    Q_OBJECT
public:
    CGridCtrl(const QRect& rect, QWidget* parent, UINT id, UINT style, unsigned rows, unsigned columns, QFont* font,
              COLORREF textColour, COLORREF bkColour, COLORREF highlightText0, COLORREF highlightBk0,
              QString blankText, std::uint32_t options);
    ~CGridCtrl() override;

    virtual int Create(const QRect& rect, QWidget* parent, UINT id, UINT style);
    UINT GetDlgCtrlID() const { return m_nId; }

    // ---- flags -------------------------------------------------------------------------
    int EnableLButtonDownNotify(int on) { return SetOpt(GC_N_LBUTTONDOWN, on); }
    int EnableLButtonUpNotify(int on) { return SetOpt(GC_N_LBUTTONUP, on); }
    int EnableRButtonDownNotify(int on) { return SetOpt(GC_N_RBUTTONDOWN, on); }
    int EnableRButtonUpNotify(int on) { return SetOpt(GC_N_RBUTTONUP, on); }
    int EnableLButtonDblClkNotify(int on) { return SetOpt(GC_N_LDBLCLK, on); }
    int EnableRButtonDblClkNotify(int on) { return SetOpt(GC_N_RDBLCLK, on); }
    int EnableKeyDownNotify(int on) { return SetOpt(GC_N_KEYDOWN, on); }
    int EnableKeyUpNotify(int on) { return SetOpt(GC_N_KEYUP, on); }
    int EnableMouseMoveNotify(int on) { return SetOpt(GC_N_MOUSEMOVE, on); }
    int EnableHoverNotify(int on, int hoverTime = 400);
    int EnableHeaderTrackNotify(int on) { return SetOpt(GC_N_HEADERTRACK, on); }
    int EnableDividerDblClkNotify(int on) { return SetOpt(GC_N_DIVIDERDBLCLK, on); }
    int EnableHeaderClickNotify(int on) { return SetOpt(GC_N_HEADERCLICK, on); }
    int EnableHeaderDblClkNotify(int on) { return SetOpt(GC_N_HEADERDBLCLK, on); }
    int EnableColumnDragNotify(int on) { return SetOpt(GC_N_COLUMNDRAG, on); }
    int EnableHeaderRClickNotify(int on) { return SetOpt(GC_N_HEADERRCLICK, on); }
    int EnableRowChangeNotify(int on) { return SetOpt(GC_N_ROWCHANGE, on); }
    int EnableBeginEditNotify(int on) { return Swap(m_bBeginEditNotify, on); }
    int EnableEndEditNotify(int on) { return Swap(m_bEndEditNotify, on); }
    int EnableScrollNotify(int on) { return Swap(m_bScrollNotify, on); }
    int EnableCellToolTips(int on) { return Swap(m_bCellToolTips, on); }
    int EnableColumnToggleNotify(int on) { return Swap(m_bColumnToggleNotify, on); }
    int EnablePaintNotify(int on) { return Swap(m_bPaintNotify, on); }
    int SetFocusOnClick(int on) { return Swap(m_bFocusOnClick, on); }
    int SetWrapNavigation(int on) { return SetOpt(GC_WRAPNAV, on); }
    int SetKeepRowOnEmptyClick(int on) { return SetOpt(GC_KEEPROWONEMPTY, on); }
    int EnableSelection(int on) { return SetOpt(GC_SELECTION, on); }
    int SetCurrentRowColouring(int on) { return SetOpt(GC_CURRENTCOLOURS, on); }
    int SetColumnNavigation(int on) { return Swap(m_bColumnNavigation, on); }
    void EnableFreezeMenu(int on) { m_bFreezeMenu = on; }
    void SetSortConfirm(int on) { m_bSortConfirm = on; }
    int EnableSizeToFitItem(int on) { return Swap(m_bSizeToFitItem, on); }
    int SetUnusedOption(int on) { return SetOpt(GC_UNUSED28, on); }

    int IsLButtonDownNotify() const { return Opt(GC_N_LBUTTONDOWN); }
    int IsKeyDownNotify() const { return Opt(GC_N_KEYDOWN); }
    int IsRowChangeNotify() const { return Opt(GC_N_ROWCHANGE); }
    int IsScrollNotify() const { return m_bScrollNotify; }
    int IsCellToolTips() const { return m_bCellToolTips; }
    int IsColumnToggleNotify() const { return m_bColumnToggleNotify; }
    int IsFocusOnClick() const { return m_bFocusOnClick; }
    int IsWrapNavigation() const { return Opt(GC_WRAPNAV); }
    int IsSelectionEnabled() const { return Opt(GC_SELECTION); }
    int IsColumnNavigation() const { return m_bColumnNavigation; }
    int IsAutoRedraw() const { return Opt(GC_AUTOREDRAW); }
    int IsScrollingEnabled() const { return Opt(GC_SCROLLING); }
    int IsRowDragEnabled() const { return Opt(GC_ROWDRAG); }
    int IsBalloonTips() const { return m_bBalloonTips; }
    std::uint32_t GetOptions() const { return m_nOptions; }

    int SetAutoRedraw(int on);
    int EnableHeader(int on);
    int EnableHeaderDrag(int on);
    int EnableRowDrag(int on);
    int SetShowCurrentRow(int on);
    int SetVertGridLines(int on);
    int SetHorzGridLines(int on);
    int EnableScrolling(int on);
    int SetHeaderFitsColumns(int on);
    int EnableBalloonTips(int on);
    void SetDividerPostFlag(int flag);

    // ---- colours -----------------------------------------------------------------------
    COLORREF SetTextColor(COLORREF c, int = 0, int = 0);
    COLORREF SetBkColor(COLORREF c, int = 0, int = 0);
    COLORREF SetSelectionTextColor(COLORREF c) { return SwapC(m_crSelText, c); }
    COLORREF SetSelectionBkColor(COLORREF c) { return SwapC(m_crSelBk, c); }
    COLORREF SetCurrentRowBkColor(COLORREF c);
    COLORREF SetCurrentRowTextColor(COLORREF c);
    COLORREF SetGridLineColor(COLORREF c, int redraw);
    void SetFreezeLineColor(COLORREF c) { m_crFreezeLine = c; }
    int SetHorzLineWidth(int w);
    int SetVertLineWidth(int w);
    QFont* SetFont(QFont* f);
    std::uint8_t SetHighlightDuration(std::uint8_t n);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBkColor() const { return m_crBk; }
    COLORREF GetSelectionTextColor() const { return m_crSelText; }
    COLORREF GetSelectionBkColor() const { return m_crSelBk; }
    COLORREF GetCurrentRowBkColor() const { return m_crCurBk; }
    COLORREF GetCurrentRowTextColor() const { return m_crCurText; }
    COLORREF GetGridLineColor() const { return m_crGridLine; }
    COLORREF GetFreezeLineColor() const { return m_crFreezeLine; }
    int GetHorzLineWidth() const { return m_nHLineWidth; }
    int GetVertLineWidth() const { return m_nVLineWidth; }
    QFont* GetFont() const { return m_pFont; }
    std::uint8_t GetHighlightDuration() const { return m_nHighlightDuration; }
    QString GetBlankText() const { return m_strBlank; }

    void SetHighlightColorPair(COLORREF text, COLORREF bk, int index, COLORREF* oldText, COLORREF* oldBk);
    long long SetHighlightTextColor(COLORREF c, int index, int which, int mode);
    long long SetHighlightBkColor(COLORREF c, int index, int which, int mode);
    long long GetHighlightTextColor(int index) const;
    long long GetHighlightBkColor(int index) const;
    void GetHighlightColorPair(COLORREF* text, COLORREF* bk, int index) const;

    // ---- cells -------------------------------------------------------------------------
    int SetCellText(int row, int col, const QString& text, int highlight);
    int SetCellChar(int row, int col, char v, int highlight);
    int SetCellShort(int row, int col, std::int16_t v, int highlight);
    int SetCellUShort(int row, int col, std::uint16_t v, int highlight);
    int SetCellInt(int row, int col, std::int32_t v, int highlight);
    int SetCellUInt(int row, int col, std::uint32_t v, int highlight);
    int SetCellLong(int row, int col, std::int32_t v, int highlight);
    int SetCellULong(int row, int col, std::uint32_t v, int highlight);
    int SetCellDouble(int row, int col, double v, int highlight, int decimals);
    int SetCellInt64(int row, int col, std::int64_t v, int highlight);
    int GetCellChar(int row, int col, char* out) const;
    int GetCellShort(int row, int col, std::int16_t* out) const;
    int GetCellUShort(int row, int col, std::uint16_t* out) const;
    int GetCellInt(int row, int col, std::int32_t* out) const;
    int GetCellUInt(int row, int col, std::uint32_t* out) const;
    int GetCellLong(int row, int col, std::int32_t* out) const;
    int GetCellULong(int row, int col, std::uint32_t* out) const;
    int GetCellDouble(int row, int col, double* out) const;
    int GetCellInt64(int row, int col, std::int64_t* out) const;
    QString GetCellText(int row, int col) const;
    // The text with the number it shows, kept beside it so that the owner compares numbers, not
    // texts read back (highlight as SetCellText).
    int SetCellTextFigure(int row, int col, const QString& text, std::int64_t figure, int highlight);
    // The number kept beside the cell's text; false when the text changed since one was kept.
    bool GetCellFigure(int row, int col, std::int64_t& out) const;
    // Keeps the owner's reading of the cell's present text (nothing is drawn).
    void SetCellFigure(int row, int col, std::int64_t figure);
    QString ClearCells(const QString& text, int which, int mode);

    int SetCellAlignment(int row, int col, int style);
    int GetCellAlignment(int row, int col) const;
    int SetRangeAlignment(int which, int style, int mode);
    int SetCellHighlight(int row, int col, int on);
    int SetCellHighlightCount(int row, int col, int n);
    int GetCellHighlightCount(int row, int col) const;
    int IsCellHighlighted(int row, int col) const;
    long long SetCellHighlightBk(int row, int col, int index);
    long long SetCellHighlightText(int row, int col, int index);
    int SetCellHighlightColors(int row, int col, int index);
    long long GetCellHighlightBk(int row, int col) const;
    long long GetCellHighlightText(int row, int col) const;
    long long SetCellBkColor(int row, int col, COLORREF c);
    long long SetCellTextColor(int row, int col, COLORREF c);
    long long GetCellBkColor(int row, int col) const;
    long long GetCellTextColor(int row, int col) const;
    int IsCellSelected(int row, int col) const;

    // ---- accessors ---------------------------------------------------------------------
    int GetRowCount() const { return int(m_nRows); }
    int GetColumnCount() const { return int(m_nCols); }
    int GetCurrentRow() const { return m_nCurRow; }
    int GetCurrentColumn() const { return m_nCurCol; }
    int GetTopRow() const { return m_nTopRow; }
    int GetLeftColumn() const { return m_nLeftCol; }
    int GetTopRowIndex() const;
    int GetLeftColumnIndex() const;
    int GetSelStartRow() const { return m_nSelStartRow; }
    int GetSelStartCol() const { return m_nSelStartCol; }
    int GetSelEndRow() const { return m_nSelEndRow; }
    int GetSelEndCol() const { return m_nSelEndCol; }
    int GetEditingRow() const { return m_nEditRow; }
    int GetDragRow() const { return m_nDragRow; }
    GCNOTIFY* GetNotifyInfo() { return &m_Notify; }
    QHeaderView* GetHeaderCtrl() const { return m_pHeader; }
    int HasHeader() const { return m_pHeader != nullptr; }
    int GetHeaderHeight() const;
    const std::vector<int>& GetRowOrderArray() const { return m_RowOrder; }
    const std::vector<int>& GetColumnOrderArray() const { return m_ColOrder; }
    int IsBatchRedraw() const { return m_bBatch; }
    int GetMarkingKind() const { return m_nMarking; }
    int GetTotalHeight() const { return m_nTotalHeight; }
    int GetTotalWidth() const { return m_nTotalWidth; }
    int IsCurrentFrameEmpty() const { return m_bFrameEmpty; }

    // ---- drawing (redraw rules, highlights, batch) --------------------------------------
    QRect RedrawCell(int row, int col, int invalidate);
    QRect RedrawRow(int row, int invalidate);
    QRect RedrawColumn(int col, int invalidate);
    QRect GetVisibleCellRect(int row, int col, int invalidate) const;
    int IsRowVisible(int row) const;
    int IsColumnVisible(int col) const;
    int IsCellVisible(int row, int col) const { return IsRowVisible(row) && IsColumnVisible(col); }
    void DecrementHighlights();
    int SetBatchRedraw(int on, int limit);
    int GetBatchLimit() const { return m_nBatchLimit; }
    // Cell drawings issued so far (each queued or immediate drawing of one cell counts once).
    long long CellDrawCount() const { return m_nCellDraws; }
    // Cells the paint passes drew (text and background), for measuring what a change costs.
    long long CellPaintCount() const { return m_nCellPaints; }
    // Texts kept laid out for drawing (both generations, see RunOf).
    int TextRunsKept() const { return int(m_TextRuns.size() + m_OlderTextRuns.size()); }
    // How long a generation of laid-out texts lasts at most, for every grid (tests shorten it).
    static void SetTextRunsAge(std::chrono::milliseconds age);
    // Changed cells wait for the end of the frame that the last paint began.
    bool IsRedrawWaiting() const { return m_FrameTimer.isActive(); }
    // A grid paints its changed cells at most this often: no one sees a cell change faster,
    // and a window fed by a flood would otherwise paint at every turn of the event loop.
    static constexpr int kFrameMs = 20;

    // ---- mouse, keyboard, selection ----------------------------------------------------
    int HitTest(int x, int y, int* row, int* col, int* left, int* top, int touchFrame);
    int SetCurrentRow(int row, int scroll);
    int SetCurrentColumn(int col, int scroll);
    void SelectRange(int row1, int col1, int row2, int col2);
    void ClearSelection();
    void ExtendSelection(int row, int col);
    int FindRowByTypedChar(int ch, int col);
    int FindRowByPrefix(const QString& prefix, int col);
    int FindRowByFirstChar(int ch, int col);
    void FocusNextEditor(int col);
    int IsRowDragging() const { return m_nDragRow != -1; }
    // The tool-tip text an owner may fill while it handles code 22 (valid during that call only).
    QString& ToolTipText() { return m_strTip; }

    // ---- rows, columns, layout ---------------------------------------------------------
    int SetRowCount(int rows);
    int SetColumnCount(int cols);
    int SetRowHeight(int row, int height);
    int SetColumnWidth(int col, int width, int updateHeader);
    int SetColumnWidthPlain(int col, int width, int updateHeader);
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    int MoveRow(int row, int position);
    int MoveColumn(int col, int position);
    int MoveColumnPlain(int col, int position);
    int GetRowPosition(int row) const;
    int GetColumnPosition(int col) const;
    int IsColumnOrderKeptFrom(int col) const;
    QString SetColumnHeading(int col, const QString& text);
    QString GetColumnHeading(int col) const;
    int SetColumnMargins(int col, int left, int right);
    int GetColumnMargins(int col, int* left, int* right) const;
    int SetRowSpanColumn(int row, int position);
    int GetRowSpanColumn(int row) const;
    int SetRowDataSlots(int count);
    int GetRowDataSlots() const { return int(m_RowData.size()); }
    long long SetRowData(int row, std::uint32_t value, int slot);
    long long GetRowData(int row, int slot) const;
    // Counts every change of the rows' order or count and of the data in slot 0 (the owner's key
    // of a row): an owner's index of its rows by that key is good while the count stands.
    std::uint64_t GetRowLayoutGeneration() const { return m_nRowGeneration; }
    int FindRowByData(std::uint32_t value, int start, int slot) const;
    int FindBlankRow(int col, int start, int step) const;
    int FindNonBlankRow(int col, int start, int step) const;
    int AddKeyColumn(int col);
    int RemoveKeyColumn(int col);
    void BuildRowKeyMap();
    int FindRowByKey(const QString& key) const;
    int MeasureColumnText(int index, std::uint32_t flags) const;
    int MeasureText(const QString& text) const;
    // The least width of column `col` that shows its heading whole at the heading's font, and
    // the least that shows `text` whole in one of its cells at the grid's font (the column's
    // margins included); 0 for a column the grid lacks.
    int HeadingFitWidth(int col) const;
    int CellFitWidth(int col, const QString& text) const;
    void GetColumnLayout(QString& out) const;
    int ApplyColumnLayout(const QString& layout);
    int RestoreColumnLayout(const QString& layout);
    void GetRowLayout(QString& out) const;
    int RestoreRowLayout(const QString& layout);

    // ---- editing, sorting, copy, export, menu ------------------------------------------
    int SetColumnEditor(int col, const GCEDITINFO* info);
    CGEdit* GetColumnEditor(int col) const;
    int RemoveColumnEditor(int col);
    int BeginRowEdit(int row, int top);
    void EndRowEdit(int save);
    int IsEditingRow() const { return m_nEditRow >= 0 && m_nEditRow < int(m_nRows); }
    int SetColumnSortType(int col, unsigned type);
    int GetColumnSortType(int col) const;
    void SortByColumn(int col, std::uint32_t flags);
    int GetSortColumn() const { return m_nSortCol; }
    std::uint32_t GetSortFlags() const { return m_nSortFlags; }
    // Returns clipboard data (owned by the caller) or null.
    QMimeData* CopyToFileOrClipboard(const QString* fileName, int withHeadings);
    int GetRangeText(QStringList* list, int row1, int col1, int row2, int col2, int withHeadings, int clearList,
                     const QString& separator);
    void ShowContextMenu();
    QMenu* BuildContextMenu(); // the menu ShowContextMenu opens; owned by the caller
    void OnMenuCommand(int command);
    void Copy(); // the copy command

    // The context menu's "Customize..." (71) and "Freeze Column..." / "Unfreeze Column..." (72):
    // the customisation dialog over this grid, modally.
    void OnCustomizeColumns();
    void OnFreezeColumn();

    // ---- scrolling ---------------------------------------------------------------------
    void UpdateScrollBars();
    void ShowScrollBars(int bar, int show);
    int IsVertScrollBarShown() const { return (m_nScrollBarState & 1) != 0; }
    int IsHorzScrollBarShown() const { return (m_nScrollBarState & 2) != 0; }
    int GetVertScrollMax() const { return m_nVScrollMax; }
    int GetHorzScrollMax() const { return m_nHScrollMax; }
    int GetVertScrollPos() const { return m_nVScrollPos; }
    int GetHorzScrollPos() const { return m_nHScrollPos; }
    void PositionHeader();
    int ShowHeader(int show);
    void ScrollTopRow(int delta);
    void FreezeColumns(int lastFrozenPosition);
    void UnfreezeColumns();
    int HasFrozenColumns() const { return m_nFirstScrollCol != 0; }
    int GetFirstScrollableColumn() const { return m_nFirstScrollCol; }
    int GetFrozenWidth() const { return m_nFrozenWidth; }
    int GetSavedWidth(int col) const;
    int CanToggleColumn(int position) const;
    int CanMoveColumn(int from, int to) const;
    // WM_VSCROLL / WM_HSCROLL as sent to the grid (fromGrid: no scroll-bar control).
    void OnVScroll(int request, int thumbPos);
    void OnHScroll(int request, int thumbPos, bool fromGrid = true);

    // Header and editor notifications (WM_NOTIFY from the children).
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;

signals:
    // Horizontal scroll requests passed on to the owner while own horizontal scrolling is off.
    void parentHScroll(int request, int thumbPos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int SetOpt(std::uint32_t bit, int on);
    int Opt(std::uint32_t bit) const { return (m_nOptions & bit) ? 1 : 0; }
    static int Swap(int& field, int v)
    {
        const int p = field;
        field = v;
        return p;
    }
    static COLORREF SwapC(COLORREF& field, COLORREF v)
    {
        const COLORREF p = field;
        field = v;
        return p;
    }
    bool ValidCell(int row, int col) const { return unsigned(row) < m_nRows && unsigned(col) < m_nCols; }
    int HL() const { return Opt(GC_HORZLINES) ? m_nHLineWidth : 0; }
    int VL() const { return Opt(GC_VERTLINES) ? m_nVLineWidth : 0; }
    void RecomputeTotals();
    void RecomputeFrozenWidth();
    LRESULT Notify(UINT code, int row, int col, int value, int value2);
    // Notify when the notification's option is on; answers 1 (go on) when it is off.
    LRESULT NotifyIf(std::uint32_t option, UINT code, int row, int col, int value, int value2)
    {
        return Opt(option) ? Notify(code, row, col, value, value2) : 1;
    }
    void AfterChange(); // invalidate and update with auto redraw
    void CellChanged(int row, int col);
    void DrawCellNow(int row, int col, const QRect& r);
    void DrawOutRectQueue();
    void DrawOutCellQueue();
    QRect CellRectFromTop(int row, int col) const;
    void PickColours(int row, int col, const GRIDCELL& cell, QColor& bk, QColor& fg) const;
    // The paint steps of paintEvent: each row band (cells and vertical lines; answers the band's
    // bottom), the background beyond the cells (answers the columns' right edge), the horizontal
    // lines and the current row or column frame.
    struct PaintArea;
    int PaintRowBand(PaintArea& a, int pos, int y);
    int PaintEmptyAreas(PaintArea& a, int rowsBottom);
    void PaintHorizontalLines(PaintArea& a, int linesRight);
    void PaintCurrentFrame(PaintArea& a, int linesRight);
    void PaintCell(class QPainter& p, const QRect& r, int row, int col, const QFont& f, const QFontMetrics& fm,
                   const GRIDCELL& colourCell, const GRIDCELL& textCell, int marginCol) const;
    QRect CurrentFrameRect() const;
    void InvalidateFrame();
    int ClientWidth() const;
    int ClientHeight() const;
    int HBarRoom() const;
    int VBarRoom() const;
    int LastVisibleRowPos() const;
    int LastVisibleColPos() const;
    // Walks whole rows (columns) from position `from`: forwards (dir 1) over from, from + 1, ...
    // or backwards (dir -1) over from - 1, from - 2, ..., while their steps add up to at most
    // `room` pixels, and never past `stop`. Answers the position where the walk ended.
    int WalkRowsWithin(int from, int dir, int room, int stop) const;
    int WalkColsWithin(int from, int dir, int room, int stop) const;
    // The pixels a page of rows (columns) may fill when scrolling: a row or column has to end
    // short of the far edge, so one that ends exactly on it starts the next page.
    int PageRowRoom() const;
    int PageColRoom() const;
    int RowStep(int pos) const; // height + line width of the row at a position
    int ColStep(int pos) const;
    // The signed pixel distance from the top row (left column) to the row (column) at a
    // position: negative for one scrolled out above (to the left).
    int RowOffset(int pos) const;
    int ColOffset(int pos) const;
    using StepOf = int (CGridCtrl::*)(int) const; // RowStep or ColStep
    // The steps of positions from .. to - 1 added up (negated when to lies before from).
    int StepSum(StepOf step, int from, int to) const;
    // Whether `start` plus the steps of positions from .. to - 1 stays short of `limit` all the way.
    bool StepsStayShort(StepOf step, int from, int to, int start, int limit) const;
    QRect Redraw(const QRect& r, int invalidate); // invalidates r when asked; answers it
    // SetCurrentRow's and SetCurrentColumn's opening for one axis: a value out of range answers
    // -1 and editing keeps the current one; -1 clears the current row (column) and with it the
    // frame when whole rows (columns) were marked (`marking`), notifying `cleared`; any other
    // value becomes current and the caller goes on (done false) to scroll and mark it.
    struct CurrentMove {
        bool done = false;
        int prev = -1; // what the setter answers: the one current before, or -1 when refused
    };
    CurrentMove ChangeCurrent(int value, unsigned count, int& current, int marking, int cleared);
    // Walks back from position `from` towards `stop`, adding each step to `sum` while the sum
    // stays short of `room`; answers the position where the walk stopped.
    int FitBackFrom(StepOf step, int from, int stop, int& sum, int room) const;
    void MarkCurrent(int marking); // 1 whole rows, 2 whole columns: the frame is drawn anew
    // Where a mouse event met the grid (HitTest, touching the frame when asked), with the
    // event's key flags for the notifications.
    struct MouseHit {
        QPoint pt;
        int flags = 0;
        int row = -1, col = -1;
        bool onCell = false;
    };
    MouseHit HitMouse(class QMouseEvent* e, int touchFrame);
    // A click the owner let through (`answer`) makes the row hit current, unless it missed the
    // cells and GC_KEEPROWONEMPTY keeps the row.
    void ClickRow(const MouseHit& h, LRESULT answer);
    // A heading click's opening: the column exists and the owner lets the action go on (the
    // option's notification); an edit then ends unsaved. False: nothing more happens.
    bool BeginHeaderAction(int logical, std::uint32_t option, UINT code);
    void MakePendingCurrent();
    void OnPendingTimer();
    // The scroll requests (SB_*) in steps: BeginScroll says whether bar 1 (rows) or 2 (columns)
    // may scroll at all (options, editing, the owner's consent); each step moves the top row or
    // left column; EndScroll puts the bar at the new position and redraws.
    struct RowScroll {
        int room = 0;
        bool marked = false;  // whole rows are marked
        bool valid = false;   // there is a current row
        int pos = -1;         // its position
        int pending = -1;     // the row to become current
        bool immediate = false;
    };
    // The arrow keys: the current column (or a scroll step without column navigation) or row
    // moves one on, wrapping round with GC_WRAPNAV.
    void StepColumn(bool right, bool wrap);
    // Create's steps: the heading bar, and the scroll bars' actions turned into scroll requests.
    void CreateHeader();
    void ConnectScrollBars();
    void StepRow(bool down, bool wrap);
    bool BeginScroll(int bar, int request);
    void EndScroll(class QScrollBar* bar, int position);
    RowScroll StartRowScroll() const;
    bool VScrollLine(bool up, RowScroll& s);
    bool VScrollPage(bool up, RowScroll& s);
    bool VScrollJump(int request, int thumbPos, RowScroll& s); // thumb, top, bottom
    bool HScrollPlain(int request, int thumbPos);               // false: not a request
    void HScrollPage(bool left);
    void KeepMarkedColumnInView(int request, int oldLeft);
    // With frozen columns, scrolling hides (right) or gives back (left) whole columns beside them;
    // a line step answers the pixels it moved (0: nothing left to move).
    void HScrollFrozen(int request, int thumbPos);
    int FrozenLineRight();
    int FrozenLineLeft();
    void FrozenScrollBy(bool right, int width);
    void FrozenScrollToThumb(int thumbPos);
    void SetHeaderSection(int col);
    void SyncHeaderOrder();
    void HeaderSectionResized(int logical, int oldSize, int newSize);
    void HeaderSectionMoved(int logical, int oldVisual, int newVisual);
    void HeaderClicked(int logical);
    void HeaderDoubleClicked(int logical);
    void HeaderHandleDoubleClicked(int logical);
    void HeaderRightClick(const QPoint& pos);
    int CompareRows(int ra, int rb) const;
    void ExchangeSort(int lo, int hi);
    void QuickSortRows(int lo, int hi);
    void SortBlocks(bool currentOnly);
    int ParseLayout(const QString& layout, int count, int defSize, std::vector<std::pair<int, int>>& items) const;
    QString TextForTip(const QPoint& pos, bool& show);
    int AutoSizeWidth(int col) const;
    int CellTextWidth(const GRIDCELL& c, const QFontMetrics& fm) const;
    // A text as the grid draws it in its font: shaped and measured once, however often a cell
    // shows it again (a flood brings the same figures back over and over).
    struct TextRun {
        QStaticText run;
        int width = 0;
        bool oneLine = true; // no control characters: drawn from the laid-out run
    };
    const TextRun& RunOf(const QString& text, const QFontMetrics& fm) const;
    // The runs are kept for one font; another font starts them again.
    void KeepRunsFor(const QFont& font) const;
    void ApplyHeaderFont();
    void RebuildRowPos();
    void RebuildColPos();
    QFont GridFont() const { return m_pFont ? *m_pFont : font(); }
    // `height`, or the height of a line of the grid's font when that is more: a row set in
    // pixels for a smaller font still shows its text whole.
    int FittedRowHeight(int height) const;
    void EndEditNoSave() { if (m_nEditRow != -1) EndRowEdit(0); }

    UINT m_nId = 0;
    int m_bSortConfirm = 0;
    QHeaderView* m_pHeader = nullptr;
    QStandardItemModel* m_pHeaderModel = nullptr;
    int m_bOwnHScroll = 1;
    unsigned m_nRows = 0;
    unsigned m_nCols = 0;
    QFont* m_pFont = nullptr;
    COLORREF m_crText = 0, m_crBk = 0xFFFFFF;
    COLORREF m_crHiText[4] = {0, 0, 0, 0};
    COLORREF m_crHiBk[4] = {0, 0, 0, 0};
    QString m_strBlank;
    std::vector<std::vector<GRIDCELL>> m_Cells;
    std::vector<std::int16_t> m_RowHeights;
    std::vector<std::int16_t> m_ColWidths;
    std::vector<std::int16_t> m_SavedWidths;
    int m_nHLineWidth = 1, m_nVLineWidth = 1;
    COLORREF m_crGridLine = 0xFAFAFA;
    int m_nTotalHeight = 0, m_nTotalWidth = 0;
    bool m_bFrameEmpty = true;
    COLORREF m_crCurBk = 0x0000FA;
    int m_nCurRow = 0, m_nCurCol = 0;
    int m_nMarking = 0;
    std::uint8_t m_nHighlightDuration = 1;
    COLORREF m_crSelText = 0xFFFFFF, m_crSelBk = 0x800000;
    std::vector<int> m_ColOrder;
    std::vector<unsigned> m_SortTypes;
    std::vector<std::uint16_t> m_Margins;
    std::vector<int> m_RowOrder;
    std::uint64_t m_nRowGeneration = 0;
    std::vector<int> m_RowPosOf; // inverse of the row order
    std::vector<int> m_ColPosOf; // inverse of the column order
    QHash<QString, QString> m_RowKeyMap;
    std::vector<unsigned> m_KeyColumns;
    std::vector<std::vector<std::uint32_t>> m_RowData;
    std::vector<std::int16_t> m_RowSpans;
    int m_nSortCol = -1;
    std::uint32_t m_nSortFlags = 0;
    std::vector<CGEdit*> m_Editors;
    int m_nEditRow = -1;
    int m_nDragRow = -1, m_nDragTarget = -1;
    GCNOTIFY m_Notify;
    QWidget* m_pBalloon = nullptr;
    int m_nSelStartRow = -1, m_nSelStartCol = -1, m_nSelEndRow = -1, m_nSelEndCol = -1;
    int m_nTopRow = 0, m_nLeftCol = 0;
    int m_bFreezeMenu = 0;
    int m_nFirstScrollCol = 0;
    int m_nFrozenWidth = 0;
    int m_bFrozenScroll = 0;
    COLORREF m_crFreezeLine = 0x04DD0A;
    mutable int m_nFreezeLineX = -1;
    mutable int m_nRowsBottom = 0;
    int m_nVScrollMax = 0, m_nHScrollMax = 0;
    int m_nVScrollPos = 0, m_nHScrollPos = 0;
    int m_nWheelLines = 3;
    int m_nScrollBarState = 0;
    std::uint32_t m_nOptions = 0;
    int m_bBeginEditNotify = 0, m_bEndEditNotify = 0, m_bScrollNotify = 0, m_bCellToolTips = 0;
    int m_bHoverRearm = 1;
    int m_bColumnNavigation = 0;
    int m_bHeaderFitsColumns = 0;
    int m_bButtonDown = 0;
    int m_bBalloonTips = 0;
    int m_bSizeToFitItem = 0;
    int m_bColumnToggleNotify = 1;
    int m_bPaintNotify = 0;
    int m_bFocusOnClick = 1;
    COLORREF m_crCurText = 0xFAFAFA;
    int m_bPendingDone = 0, m_bScrolledUp = 0, m_bScrolledDown = 0;
    int m_bTypeAheadRepeat = 1;
    std::vector<GCCELL> m_CellQueue;
    std::vector<GCRECT> m_RectQueue;
    int m_bBatch = 0;
    int m_nBatchLimit = 200;
    int m_nPendingRow = 0;
    QTimer m_PendingTimer;
    // Changed cells to draw at the end of the frame; the frame starts with each paint.
    QTimer m_FrameTimer;
    QElapsedTimer m_SincePaint;
    QRegion m_FrameDirty;
    void InvalidateCell(const QRect& r);
    QTimer m_HoverTimer;
    QPoint m_HoverPoint;
    QString m_strTip;
    int m_nHoverTime = 400;
    long long m_nCellDraws = 0;
    mutable long long m_nCellPaints = 0;
    // Two generations of laid-out texts: a text drawn again comes over into the current one, a
    // text not drawn during a whole generation goes with the older one. A generation ends once
    // it holds half of kMostTextRuns or has lasted the age (30 s): a grid keeps what it drew in
    // the last minute or so, not every figure and every clock time it ever showed, which grew a
    // long-running terminal's memory by a text a second for over an hour.
    static constexpr int kMostTextRuns = 4096;
    mutable QHash<QString, TextRun> m_TextRuns, m_OlderTextRuns;
    mutable std::chrono::steady_clock::time_point m_TextRunsSince{};
    mutable QFont m_TextRunsFont;
    bool m_bHeaderReentry = false;
    bool m_bInScrollUpdate = false;
    bool m_bCreated = false;
    int m_nTrackColumn = -1;
    // Keys whose press reached this grid: a release without its press (Esc closed a window in
    // front and the focus came here before the key went up) is not the user's key on the grid.
    QList<int> m_PressedKeys;
};
