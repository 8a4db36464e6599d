#pragma once
// The index window (window type 6): the exchange's indices with value, indicator and absolute
// change. A narrow strip by default (one row, two arrows that rotate the rows); the full display
// shows up to 20 rows. Every index broadcast updates the rows, colours them up or down, and goes
// on, converted, to the windows that follow index values.
#include "core/ColourRecords.h"
#include "shell/CMDIChildView.h"
#include "tickers/CIndexRows.h"
#include "tickers/CIndexWindowLayout.h"
#include "tickers/INDEX_WINDOW_LAYOUT.h"
#include "core/WindowTypes.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class QScrollBar;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

class CIndexWindow : public CMDIChildView, public IColourWindow {
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::IndexWindow;
    static constexpr int kHighlightTicks = 5;
    // Context-menu command ids.
    enum Command {
        ColName = 51, ColValue = 52, ColIndicator = 53, ColChange = 54, SysConfig = 55, GridLines = 56,
        Export = 57, Copy = 58, Header = 59, DisplayMode = 60, Caption = 61,
    };

    // A receiver of converted index broadcasts besides the windows reached by WM_INDEX_DATA
    // (market by price, market watch, multiple index data, index graph): the message in processor
    // order and its length. Installed by whoever owns such a receiver.
    using IndexDataReceiver = std::function<void(const unsigned char* message, size_t length)>;
    static void AddIndexDataReceiver(IndexDataReceiver receiver);
    static void ClearIndexDataReceivers();

    CIndexWindow();
    ~CIndexWindow() override;

    void* ColourBlock() override { return &m_Colours; }
    const COLOR_INDEX& Colours() const { return m_Colours; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A host message (7207 handled, any other code ignored); the block is freed. An error reply
    // shows the host's error text and a broadcast without a record "Error in Index Broadcast",
    // each in a box (ShowProblem).
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // Handles one index broadcast as received (big-endian); true when it was applied, false
    // (nothing changed, nothing forwarded) when it holds no record.
    bool HandleBroadcast(const unsigned char* message, size_t length);
    // A problem of the index data in a box with the exclamation icon. The strip keeps working
    // while the host repeats a fault: while one box is open, and for a minute after the same
    // text, the text goes to the log instead.
    void ShowProblem(const QString& text);

    // At destruction the database drops the index information of every row that no broadcast
    // updated, once the host has shown its whole set: some row has had this many broadcasts, so
    // an index the host still broadcasts came in each of the rounds between.
    static constexpr int kUpdatesBeforeCleanup = 3;

    void OnCommandId(int id);
    void SetShortDisplay(bool shortDisplay);
    bool IsShortDisplay() const { return m_nDisplayMode == 1; }
    // Shows or hides the row at a display position (full display only); one row always stays.
    bool ToggleRow(int position);
    int VisibleRows() const;
    void RotateUp();
    void RotateDown();
    bool ExportTo(const QString& path) const;
    QString GridText() const;

    const CIndexRows& Rows() const { return m_rows; }
    QTableWidget* Grid() const { return m_pGrid; }
    int HighlightOf(int position) const;

    // The window's own vertical scrolling in the full display: one row per step, over a range
    // of h x (visible rows - 19) above 20 rows (h = 16, 17 with grid lines).
    enum ScrollCode { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbTrack = 5 };
    void OnVScroll(int code, int thumb = 0);
    int ScrollPosition() const { return m_nScrollPos; }
    int ScrollMaximumNow() const { return m_nScrollMax; }
    // Display positions of visible rows scrolled past the top.
    int TopVisibleRow() const { return m_nTopRow; }
    QScrollBar* ScrollBar() const { return m_pScroll; }

    // The layout state themes keep: the 60-byte layout record and the column layout, row layout
    // and caption, each ending in a NUL. The caller frees the block (std::free).
    u16 GetSettingsBlock(void** block) override;
    // Applies a layout state from a theme; a block that is short or whose texts do not end
    // inside it is refused whole (false).
    bool ApplySettingsBlock(const void* block, size_t length);
    // A theme's block goes to ApplySettingsBlock; null puts the layout back as a new window has
    // it: short display, grid lines, no heading, every column and row shown in the stored order.
    BOOL ApplyThemeState(const void* block, std::size_t length) override;
    QString GetColumnLayout() const;
    QString GetRowLayout() const;

    // An order started in the index window takes the first market watch's row (source type 19).
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    static constexpr i16 kOrderSource = 19;

    // At the screen's right edge, 249 pixels wide, one row high, above the task windows; where a
    // market watch's columns reach that place, just below that market watch's frame instead.
    void GetDefaultPlacement() override;
    static constexpr int kDefaultWidth = 249;
    // A market watch as the strip's default place sees it (screen coordinates): its frame, and
    // what its columns cover (the grid, up to the last column's right edge).
    struct WatchArea {
        QRect frame;
        QRect columns;
    };
    // The strip's default place: `wanted`, unless it lies over a market watch's columns; then at
    // the same right edge just below that market watch's frame, if it ends above `floor` (the
    // order window's strip over the message window), else over the last rows on view of that
    // watch's columns, ending above the floor (`wanted` when even that is not lower).
    static QRect StripPlace(const QRect& wanted, const std::vector<WatchArea>& watches, int floor);
    static constexpr u8 kOrderLevel = 51;
    BOOL LoadSettings() override;
    BOOL SaveSettings(int n) override;
    int GetWindowId() override;
    void CloseTask() override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Forward(const unsigned char* message, size_t length);
    void Refresh(bool highlight);
    void ShowContextMenu(const QPoint& global);
    void PlaceChildren();
    void DecrementHighlights();
    void ResetScrollRange();
    void ScrollTopRow(int delta);
    void ApplyColumnLayout(const QString& text);
    void ApplyRowLayout(const QString& text);
    // Takes the colour block into the window, the grid and every cell.
    void ApplyColours();
    // A cell's colours: the data colours, or while lit its highlight pair (0 neutral, 1 down, 2 up).
    void ColourItem(QTableWidgetItem* item, int pair) const;

    // Screen, rise/fall highlight and data colours; the data colours also serve the neutral pair.
    COLOR_INDEX m_Colours{KzRgb(200, 100, 50),  KzRgb(255, 255, 100), KzRgb(0, 0, 255),     KzRgb(255, 0, 0),
                          KzRgb(255, 255, 255), KzRgb(255, 255, 255), KzRgb(0, 0, 0),       KzRgb(255, 255, 255)};
    CIndexRows m_rows;
    QTableWidget* m_pGrid = nullptr;
    QToolButton* m_btnUp = nullptr;
    QToolButton* m_btnDown = nullptr;
    QTimer m_highlightTimer;
    std::vector<int> m_highlight; // ticks left per row number
    int m_nDisplayMode = 1;
    bool m_bGridLines = true;
    bool m_bBcastReceived = false;
    int m_nColWidth[4] = {90, 60, 13, 60};
    // The least width that shows the indicator column's sign whole at the grid's font.
    int IndicatorWidth() const;
    // The least width that shows the longest index name the window holds whole at the grid's font.
    int NameWidth() const;
    // Widens the name column to NameWidth() (never below its default) and the strip with it, so
    // the other columns keep their room; a width the user gave the column stays.
    void FitNameColumn();
    INDEX_WINDOW_LAYOUT m_Layout;
    QScrollBar* m_pScroll = nullptr;
    int m_nScrollPos = 0;
    int m_nScrollMax = 0;
    int m_nTopRow = 0;
    bool m_bBoxOpen = false;
    QHash<QString, qint64> m_problemShownAt; // text -> steady milliseconds of its last box
};

void RegisterIndexWindowView();
