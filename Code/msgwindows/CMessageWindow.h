#pragma once
// The message windows (window type 4, registry entries 0 and 1): docked strips across the main
// frame that show the message lines of both markets, each line in the colour of its market.
// Each keeps the last twelve lines it received in a ring (what the message classes reload after a
// download), and besides it the day's lines, which its list holds: a strip of the normal height
// shows the newest two, the raised strip (196 pixels) twelve, the newest at the bottom, and the
// scroll bar, the wheel and the paging keys reach every older line. A new line keeps the newest
// in sight unless the user has scrolled back, whose place then stays.
// Lines arrive by WM_MESSAGE_LINE (wParam = number of lines | market << 16, lParam = the lines,
// each ending in "\n"); while a message-area download runs the lines are kept but not drawn.
#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "platform/KzTypes.h"
#include "platform/KzWindowMessages.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "hostmsg/IMessageWindow.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class COnLineFilter;
class QMenu;
class QTableWidget;

class CMessageWindow : public CMDIChildView, public IMessageWindow, public IColourWindow {
public:
    static constexpr int kWindowType = WindowType::MessageWindow;
    static constexpr int kGridRows = 12;
    static constexpr int kRaisedHeight = 196;
    // The day's lines a window keeps for scrolling back; the oldest go beyond this.
    static constexpr int kHistoryLines = 5000;

    // Context-menu commands.
    enum Command {
        ExportFull = 1, ExportSelection = 2, PrintFull = 3, PrintSelection = 4,
        Filter = 5, SystemConfiguration = 6, CopyFull = 7, CopySelection = 8
    };

    CMessageWindow();
    ~CMessageWindow() override;

    // IMessageLines / IMessageWindow
    void RefreshMessageLines(BOOL clearSelection) override;
    MESSAGE_WINDOW_RING& GetRing() override { return m_Ring; }
    void ClearMessageLines() override;
    void ShowCentredText(const QString& text, int market) override;
    QColor GetLineColour(int market) const override;
    void SetLineColour(int market, const QColor& colour) override;
    void RepaintLines() override;
    int GetRowCount() const override;
    QString GetRowText(int row) const override;
    QColor GetRowColour(int row) const override;
    bool IsRowCentred(int row) const override;
    KzWindow* GetWindow() override { return this; }

    // An order started while a message window is active takes the first market watch's current
    // row, marked as coming from the message window; the focus goes back here afterwards.
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    static constexpr i16 kOrderSource = 18;

    void GetDefaultPlacement() override;
    int GetWindowId() override { return 4000; }
    void* ColourBlock() override { return &m_Colours; }
    const COLOR_MESSAGE& Colours() const { return m_Colours; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_MESSAGE_LINE: adds the lines to the ring and redraws (unless a download runs).
    LRESULT OnMessageLine(WPARAM wParam, LPARAM lParam);

    // The texts the list holds, newest first (what export, print and copy take).
    const QStringList& GetShownLines() const { return m_arrShown; }
    // The list's first row in view, and whether new lines keep the newest in sight.
    int GetTopRow() const;
    bool IsFollowingNewest() const { return m_bFollowNewest; }
    // The number of lines the window shows: 12 when raised, else 2.
    int GetVisibleRows() const;
    // Selects grid rows first..last (-1: none).
    void SelectRows(int first, int last);
    // The shown lines of the selection, oldest first; empty without a selection.
    QStringList SelectedLines() const;
    // Runs a context-menu command.
    void OnMenuCommand(int command);
    // The context menu as it would open now (the caller owns it).
    QMenu* BuildContextMenu();
    // A key on the lines: Escape closes the window, Up and Down step to the frame's other tab.
    // True when the key was taken.
    bool OnGridKey(int key);

    // The message server's on-line filter of a kind (0 or 1); null without a message server.
    static COnLineFilter* GetOnLineFilter(int kind);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool DownloadInProgress();
    // A row in the text colour of `market`, which the row keeps for later colour changes.
    void SetRow(int row, const QString& text, int market, bool centred);
    // Takes the colour block into the grid and every row.
    void ApplyColours();
    // The lines of grid rows first..last, oldest first; rows without a line are left out.
    QStringList LinesOfRows(int first, int last) const;
    // Rows above the oldest line while the lines do not fill the strip.
    int BlankTopRows() const;
    void AddToHistory(const QString& text, int market);
    // New lines drawn onto a list that shows the rest already; false when it must be redrawn.
    bool AppendNewRows(int sizeBefore, int trimmed);
    // After the ring was filled wholesale (a download's end), its lines the history lacks join it.
    void TakeReloadedRing();
    // Remembers where the user has scrolled to (the newest, or a line of the history).
    void NoteScrollPosition();
    void RestoreScrollPosition();

    struct HistoryLine {
        QString text;
        int market = 0;
    };

    MESSAGE_WINDOW_RING m_Ring;
    std::deque<HistoryLine> m_History; // oldest first
    long long m_llFirstLine = 0;       // running number of m_History.front()
    long long m_llTopLine = 0;         // running number of the line at the top of the view
    bool m_bFollowNewest = true;
    bool m_bRedrawing = false;
    bool m_bGridInSync = false; // the list shows m_History as it is
    u32 m_nRingReloadsSeen = 0;
    // Background, capital-market line text, lending-market line text.
    COLOR_MESSAGE m_Colours{KzRgb(0, 0, 0), KzRgb(162, 244, 166), KzRgb(255, 146, 100)};
    QStringList m_arrShown;
    int m_nWindowIndex = 0;
    QTableWidget* m_pGrid = nullptr;
};

// Registers the message window's view class for window type 4.
void RegisterMessageWindowView();
