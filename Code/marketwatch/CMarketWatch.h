#pragma once
// The market watch (window type 7): one pane (a named watch list) per view, shown as tabs of
// one market watch frame. A grid of seventeen columns shows one security per row; rows are
// typed in through the column editors (F4), and their prices follow the broadcasts that the
// handler in worker thread 5 decodes and posts here as update blocks.
#include "marketwatch/CMwUpdateBlock.h"
#include "marketwatch/CMwCoalescer.h"
#include "marketwatch/CMwImportFile.h"
#include "marketwatch/MarketWatchPeers.h"
#include "marketwatch/MarketWatchRecords.h"
#include "platform/KzWindowMessages.h"
#include "controls/ControlNotify.h"
#include "core/WindowTypes.h"
#include "core/ColourRecords.h"
#include "shell/CMDIChildView.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

// The primary inquiry window's "a market watch row is ready" (it takes the row's security
// itself and answers nothing).
inline constexpr UINT WM_INQUIRY_READY = WM_USER + 248;

class CGridCtrl;
class CKPOleDropTarget;
class QMimeData;
class QPoint;
class QMenu;
class CGEdit;
struct ldb_security_info;
struct ldb_watch_info;

class CMarketWatch : public CMDIChildView, public IColourWindow {
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::MarketWatch;
    static constexpr UINT kGridId = 500;
    static constexpr int kHighlightTimer = 1700;
    static constexpr int kRefreshTimer = 1800;
    static constexpr int kHighlightMs = 3700;
    // Drains of the broadcast handler's pending updates come at most this often: no one sees a
    // cell change faster, and a flood's updates merge in the handler meanwhile.
    static constexpr int kDrainFrameMs = 20;
    // A pane no one sees (a tab behind another) drains less often, and at once when shown.
    static constexpr int kHiddenDrainFrameMs = 250;

    static constexpr const char* kNoPaneText = "Maximum Number of Panes possible have already been created !!";
    static constexpr const char* kNoSecurityText = "Security Does Not Exist ";
    static constexpr const char* kDuplicateText = "Security Already Set Up";
    static constexpr const char* kRowLimitText = "Cannot Add Rows To this Market watch";
    static constexpr const char* kInsertLimitText = "Cannot Add More Rows To this Market watch";
    static constexpr const char* kNoShortDescText = "Short Descriptor Does Not Exist";
    static constexpr const char* kShortDescPlaceholder = "Short Descriptor";
    // Refusals of a typed row's fields, said on the row.
    static constexpr const char* kBadInstrumentText = "Invalid Instrument";
    static constexpr const char* kNoSymbolText = "Symbol input is required";
    static constexpr const char* kNoSeriesText = "Series Input is required.";
    static constexpr const char* kNoSettlementDateText = "Settlement Date input is required";
    static constexpr const char* kBadSettlementDateText = "Invalid Settlement Date - type a real date as DDMMMYYYY.";
    static constexpr const char* kSuspendedText = "SUSPENDED";
    static constexpr const char* kExpelledText = "EXPELLED";
    static constexpr const char* kMaxPanesText = "Maximum possible number of Panes have been created";
    static constexpr const char* kNoPortfolioRowsText =
        "Please select at least one security/contract to create the portfolio.";

    // Context-menu commands.
    enum MenuCommand {
        kCmdCopy = 9000, kCmdSelectAll = 9001, kCmdImport = 9003, kCmdGridLines = 9007, kCmdSysConfig = 9008,
        kCmdTabs = 9005, kCmdCaption = 9006, kCmdDefaultColumns = 9009,
        kCmdExportFull = 9011, kCmdPrintFull = 9017, kCmdPortfolioFull = 9035, kCmdNewWatch = 9041, kCmdRename = 9042,
        kCmdErase = 9043, kCmdViewDetails = 9200, kCmdEraseRow = 9201, kCmdBuy = 9300
    };
    // Pane commands: 500 + 5k + i opens (k 0), closes (1) or deletes (2) the pane at list position i.
    static constexpr int kPaneCommandBase = 500;

    // Colours (0x00BBGGRR), in the order of the window's colour record (COLOR_MKTWATCH): the
    // current row is the "Row Selector", the index-key rows take the "Indicator Highlight".
    enum Colour { Background, Text, RiseBk, FallBk, RiseText, FallText, CurrentRowBk, SelectionBk, SelectionText,
                  GridLine, KeyBk, ColourCount };

    CMarketWatch();
    ~CMarketWatch() override;

    // --- The shell's contract ----------------------------------------------------------------
    BOOL SetCaption(const QString& name) override;
    int GetWindowId() override { return 7000; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    // The market watch stays on the screen: hiding requests only redraw it, and Esc is the
    // grid's (it clears the selection) instead of closing the task.
    void HideTask(int ignored) override;
    void OnKeyDown(const KzKeyDescription& key) override;

    // --- Panes and rows ------------------------------------------------------------------------
    i16 GetPaneNumber() const { return static_cast<i16>(m_nPane); }
    CGridCtrl* GetGrid() const { return m_pGrid; }
    u32 GetRowToken(int row) const;
    int GetRowType(int row) const;
    int GetRowStatus(int row) const;
    int GetRowExpelled(int row) const;
    // The row message shown from column 5 ("SUSPENDED", ...), empty when none.
    QString GetRowMessage(int row) const;
    void ReloadRows(int load);
    void LoadRows();
    // -2 at the row limit, -1 when the security is unknown, 0 otherwise.
    int AddSecurity(const mw::MWSECURITYKEY& key, int row, int marketType, int quiet, int flagA, int flagB, int keep);
    int ClearRow(int row);
    void FillRowFromSecurity(int row, const ldb_security_info& security, int marketType);
    void FillRowFromWatchInfo(int row, const ldb_watch_info& info);
    void ResetRowPrices(int row);
    // The best buy and sell volumes and prices and the last traded price of a row.
    void WriteQuoteCells(int row, i64 buyVolume, i64 sellVolume, i64 buyPrice, i64 sellPrice, i64 lastTradedPrice);
    void ShowRowMessage(int row, const QString& text);
    void ClearRowMessage(int row);
    // New prices or a snapshot for the row: its message goes, unless the row is being edited.
    void ClearRowMessageOfLiveRow(int row);
    void ApplyRowStatus(int row, int status, int expelled);
    void SetRowStatusBits(int row, int status, int expelled);
    bool LookupSecurity(const mw::MWSECURITYKEY& key, ldb_security_info* out) const;
    // The instrument a security belongs to; its market's default instrument when the record
    // names none.
    static QString InstrumentNameOf(const ldb_security_info& security);
    void ApplyColours();
    bool AreGridLinesShown() const;

    // --- Editing and keys ------------------------------------------------------------------
    // The Market Watch key (F4): a row edit at the current row.
    void OnMarketWatchKey();
    void FillInstrumentList(int flags);
    void FillCompletionLists(int stage, int reset);
    void PrepareRowEditors(int row);
    // The row editors before an add: a known instrument, a symbol, a series and, for instruments
    // of code 51 and above, a settlement date of the calendar. False, with the reason on the row
    // and the cursor in the field, when one is missing or wrong.
    bool ValidateRowEditors();
    // The settlement date editor's text as DDMMMYYYY when it names a day of the calendar, else
    // empty.
    QByteArray SettlementDateText() const;
    void ReadRowEditors(mw::MWSECURITYKEY& key, int& marketType) const;
    void BeginInsertedRowEdit(int row);
    CGEdit* Editor(int column) const;
    // Instrument code of a name; -1 when unknown.
    int InstrumentCode(const QString& name) const;

    // --- Live prices ---------------------------------------------------------------------------
    LRESULT OnUpdateBlock(WPARAM wParam, LPARAM lParam);
    void ApplyUpdate(const CMwUpdateBlock::Content& content);
    void ApplyWatchUpdate(const CMwUpdateBlock::Content& content);
    void ApplyBestPrices(const CMwUpdateBlock::Content& content);
    // Applies what the broadcast handler holds for this window (CMwCoalescer): each pending
    // security once. Returns the number of securities taken.
    int DrainUpdates();
    // A wake-up from the handler: drains now when the last drain is a frame old, else when it is.
    void DrainWhenFrameDue();
    // A drain waits for its frame.
    bool IsDrainWaiting() const { return m_DrainTimer.isActive(); }
    void ApplySnapshot(const mw::MWSNAPSHOT& snapshot, int local);
    void RefreshRowPrices(int row, u32 token, int market, int flagA, int flagB, int keep);
    int TryLocalSnapshot(int row, int announce, int flagA, int flagB, int keep);
    // The 44-byte request 1130 for a row; the bytes when it was sent, else empty.
    QByteArray RequestSnapshot(int row);
    static QByteArray BuildSnapshotRequest(u32 token, int marketType);
    void OnTimer(int id);
    // The index broadcast: hides the descriptor band of a row whose underlying is one of the
    // message's indexes. Returns the number of records read: every whole record, from the
    // sixteenth on when the message counts more than fifteen.
    int OnIndexData(const unsigned char* message, std::size_t length);
    void LoadIndexTokens();
    int DescriptorRow() const { return m_nDescriptorShownRow; }
    bool IsRefreshGateOpen() const { return m_bRefreshTimerPending != 0; }

    // --- State shared by all market watches (GUI thread only) ----------------------------------
    static int Count() { return s_nCount; }
    static void SetPendingPaneName(const QString& name) { s_strPendingPaneName = name; }
    static bool RowsLoaded() { return s_bRowsLoaded; }

    // --- Files, layouts and export -----------------------------------------------------------
    // Tells the file handler which security stands in the row (its display position).
    void AnnounceRow(int row);
    // Hands display positions first..last of `pane` to the file handler (sent; see
    // MWSAVERANGE). The handler's answer; 0 without a handler or a real pane.
    int SaveRows(int first, int last, int pane, int closed, int deleted, int storeDetails, int reset, int market);
    // The log-off save (reason as the session gives it).
    int OnSaveSettingsRequest(int market, int reason);
    void StoreColumnLayout(int market);
    void RestoreColumnLayout();
    static int CopyWatchFileToTemp(int market);
    static int DeleteTempWatchFile(int market);
    static int IsTempWatchFilePresent(int market);
    // The frame's layout ("MW_CONTAINER", shared by all market watch frames of the user) and
    // this window's grid lines ("MW" + its index among the market watches). LoadSettings
    // returns 0 when the window is not registered; SaveSettings 0 when a value was not written.
    struct ContainerLayout {
        QRect frame; // screen coordinates, as with the main frame's toolbar and menu shown
        int caption = 0;
        QString title;
        int tabs = 1;
        int selectedTab = 0;
    };
    static bool ParseContainerLayout(const QString& value, ContainerLayout& out);
    static QString FormatContainerLayout(const ContainerLayout& layout);
    BOOL LoadSettings() override;
    BOOL SaveSettings(int ignored) override;
    // The frame's placement before its first show: place, size limits, move and resize rules,
    // window order, title; and the window's default settings (SetDefaultSettings).
    void GetDefaultPlacement() override;
    static constexpr const char* kDefaultColumnLayout =
        "0:20,1:56,2:83,3:35,4:71,5:41,6:26,7:23,8:23,9:40,10:59,11:61,12:55,13:60,14:39,15:70,16:23,17:34,18:52,"
        "19:52,20:0,21:39,22:66,23:59,24:65,25:58,26:41,27:33,28:0,29:0,30:46";
    // The default settings block: grid lines shown, kDefaultColumnLayout and the layout key "MW"
    // + the number of open market watches. A watch whose pane has no column layout stored (a new
    // pane) shows it at once; a stored layout stays as the grid set-up restored it.
    void SetDefaultSettings();
    // Puts the default block back and applies it to the grid: grid lines shown, and each pair of
    // the layout that names one of the grid's columns, in its order (pairs of columns the grid
    // lacks are left out).
    void ApplyDefaultSettings();
    // The pairs of a column layout that name columns below `columns`, in their order.
    static QString ColumnLayoutFor(const QString& layout, int columns);
    const QString& LayoutKey() const { return m_strLayoutKey; }
    // The theme state block (malloc'd, the caller frees it): grid lines shown (32-bit), the
    // column layout and the layout key, each with its NUL. Returns its length.
    u16 GetSettingsBlock(void** block) override;
    // Takes back grid lines and column layout from such a block (the key names the window and is
    // not taken); null restores the default settings block (ApplyDefaultSettings). A block whose
    // column layout does not end inside it changes nothing (FALSE).
    BOOL ApplyThemeState(const void* block, std::size_t length) override;
    // 1 with the heading of columns 0-16, 1 without one for column 17, 0 beyond.
    static int GetExportHeading(int column, QString& text);
    // The grid's selection as CSV with the export headings; 1 when the file was written.
    int ExportToFile(const QString& path);
    int ExportToFile();
    int LastFilledPosition() const;

    // --- Menus and commands ----------------------------------------------------------------------
    QMenu* BuildContextMenu();
    void ShowContextMenu();
    int OnMenuCommand(int id);
    int OnPaneCommand(int id);
    // "View Details": the row's descriptor band (kz::SecurityDescriptors); 1 when it is shown.
    int ShowDescriptor(int row);
    // The order fields of the current row for a side (1 buy, 2 sell); false without a row.
    bool GetOrderFields(int side, mw::MWORDERFIELDS& out) const;
    // The current row as an order's initial data, for the record's side: the opposite side's
    // quantity and price, and the row's security (market type letter in the book). A spread
    // row leaves the security empty. FALSE without a current row; side, mode and source stay.
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    // The quantity and price of the row holding `token` (the current row first, then from the
    // top), by the record's side: a buy takes "Sell Vol" and "Sell Price", a sell "Buy Vol" and
    // "Buy Price". False, and the record unchanged, when no row holds the token.
    bool FillRecordFromRow(ORDER_INIT_DATA& record, u32 token) const;
    // The same for the security the record names (instrument, symbol, series, settlement date,
    // strike price, option type; an empty series or option type is "XX"), looked up in the
    // local database for its token. False, the record unchanged, when the security is unknown
    // or no row holds it.
    bool FillRecordFromRow(ORDER_INIT_DATA& record) const;
    // The token of the security an order's initial data names; 0 when it names none known.
    u32 RecordToken(const ORDER_INIT_DATA& record) const;
    // WM_MW_OFFLINE_ORDER, and the first step of a double click: the current row goes to a
    // visible primary inquiry window (WM_INQUIRY_READY), else to the open offline order sheet
    // through the order initiator (source 2, mode 10). 1 when a window took it, else 0.
    int PassRowToOrderEntry();
    // A left double click on a row: PassRowToOrderEntry, and when no window took the row, its
    // "View Details". Nothing while a row is being edited.
    int OnRowDoubleClick(int row);
    // Makes the current row's security the session's selected security, the one the inquiry
    // windows start from; false (the selection untouched) for an empty or spread row.
    bool SelectRowSecurity();
    // Makes the row's key texts (columns 0 to 4, empty for an empty row) the session's current
    // security, the one the other windows and the "MB&O" offer read.
    void PublishRowKey(int row);
    // The session's current-security market type letter (its first character), or a null QChar.
    static QChar PublishedMarketLetter();
    // Esc in a row editor: the row is edited again with the Symbol editor alone, laid over the
    // instrument, which takes a short descriptor (completed from the session's list). Without any
    // short descriptor in the session, Esc ends the row edit instead.
    void BeginShortDescriptorEdit(int row);
    bool IsShortDescriptorEdit() const;
    static bool HasShortDescriptors();
    // Enter in the short-descriptor editor: the descriptor's security goes into the row. 0 when
    // it was added, -1 when no logged-on market knows the descriptor (told to the user), else
    // AddSecurity's refusal.
    int AddShortDescriptor(int row, const QString& text);
    // Hides the descriptor band when one is shown.
    void HideDescriptor();
    // True for a row next to the shown descriptor band's own row that the band covers.
    bool IsRowUnderDescriptor(int row) const;
    static constexpr int kDescriptorHeight = 65;
    // Esc on the grid: handed to the top frame of the session's frame order (not this watch's).
    void OnEscapeKey();
    void EscapeToLastFrame();
    std::vector<mw::MWPORTFDATA> CollectPortfolioEntries() const;
    // "Create Portfolio": the entries go to the security list (WM_SECURITY_LIST_PORTFOLIO), which
    // is opened first when there is none. 1 when a security list took them.
    int CreatePortfolio();
    static constexpr std::size_t kPortfolioEntrySize = 68;
    // The entries as the message carries them; null when no block could be had.
    static HGLOBAL PortfolioBlock(const std::vector<mw::MWPORTFDATA>& entries);
    // WM_ADD_LISTED_SECURITIES (every row of the security list's portfolio list) and
    // WM_ADD_SELECTED_SECURITIES (its selected result rows): each security goes into the next
    // row from the current one on. Returns the number of securities added.
    int OnAddSecurityListItems(bool listed);
    // Adds (token, market type) securities from the current row on, as OnAddSecurityListItems.
    int AddSecurityItems(const std::vector<std::pair<i32, int>>& items, bool listed);
    // Security rows dropped on the grid (kSecurityRowsMimeType): they land from the row under
    // `gridPos` (the grid viewport's point) on, added once the drop has ended. Returns the
    // number of securities the drop carried.
    int OnSecurityRowsDropped(const QMimeData* data, const QPoint& gridPos);
    // The rows a drag of the security list carries: entries of token (i32) and market type
    // index (i16, 0 "N" to 2 "D"), little-endian, as WM_SECURITY_LIST_ITEMS gives them after
    // its count. Partial entries, entries of another market type and rows beyond a watch's
    // size are left out.
    static std::vector<std::pair<i32, int>> DroppedSecurityItems(const QMimeData* data);
    static constexpr const char* kSecurityRowsMimeType = "application/x-kovazora-security-rows";
    // The security list's rows as (token, market type); none when the list is not open.
    static std::vector<std::pair<i32, int>> SecurityListItems(bool listed);
    static constexpr std::size_t kSecurityListItemSize = 6;
    // WM_MW_FOCUS_RECORD: the first row holding the 52-byte record's security in its market
    // type becomes current. Returns the row; -1 when no row holds it (nothing is added).
    static constexpr std::size_t kSecurityTextRecordSize = 52;
    int FocusSecurityRow(const unsigned char* record, std::size_t size);

    // --- Import ----------------------------------------------------------------------------------
    int OnImport();
    // Rows added from the file; 0 when it was refused (with its message).
    int ImportFile(const QString& path);
    int ApplyImport(const CMwImportFile::Parsed& parsed);
    void LogImportError(int result, const mw::MWSECURITYKEY& key);
    // "ImportError.log" in the data folder of the log drive.
    static QString ImportLogPath();
    void SetMenuRow(int row) { m_nDescriptorRow = row; m_nMenuPane = m_nPane; }
    static bool ClosingPane() { return s_bClosingPane; }
    static bool DeletingPane() { return s_bDeletingPane; }
    static void SetRowsLoaded(bool loaded) { s_bRowsLoaded = loaded; }

    // The colour block, laid out as COLOR_MKTWATCH.
    COLORREF m_Colours[ColourCount] = {};
    void* ColourBlock() override { return m_Colours; }
    // The pane id the watch was created with: its place in colour schemes.
    int ColourWatchNumber() const override { return m_nPane; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The export, print and portfolio commands of the full watch, the selection or the row;
    // false for any other command.
    bool OnRangeCommand(int id);
    // The print preview of the rows `bound` picks (GetRangeText's bound).
    void PreviewRange(int bound);
    // "Erase" (all: every row, once the user agrees) or "Erase Row" (the menu's row).
    void EraseRows(bool all);
    // The pane submenus: open lists the closed panes, close the open ones (never the last),
    // delete every pane but this window's own when it is the only market watch.
    void AddPaneMenus(QMenu* menu);
    // The grid's key-down (virtual key) and its row change or end of an edit.
    LRESULT OnGridKeyDown(int key);
    void OnRowChangeOrEndEdit(GCNOTIFY* n);
    // Insert: an empty row at the current one (the grid grows when its last row is taken).
    void InsertEmptyRow();
    // Shift+Delete: the row is emptied and moved to the end, the rows below move up.
    void DeleteRowUp(int row);
    // Keeps the frame's top edge, and with it the column headings, inside the MDI client.
    void WatchFrameTop();
    void KeepFrameTopInClient();
    QObject* m_pWatchedFrame = nullptr;
    bool m_bFrameTopPending = false;
    void InitGrid();
    void SetColumnAlignments();
    // The "Set Columns to Default" width of a column: its width in the default table, or the
    // width its heading needs at the grid's font where that is more.
    int DefaultColumnWidth(int column) const;
    void SetDefaultColumnWidths();
    // A shown column narrower than its "Set Columns to Default" width gets that width: the default
    // block's 23-pixel price columns would show no price whole. Only the default layouts come
    // here; a layout the user saved keeps its widths.
    void WidenToDefaultColumnWidths();
    int RowAtPosition(int position) const;
    mw::MWSAVEROW SaveRowOf(int row) const;
    QString RowDescription(int row) const;
    void SelectForRange(int which);
    int PositionOfRow(int row) const;
    int VisitedRowCount() const;
    // The rows among the visited positions that hold `token`, in position order.
    const std::vector<int>& RowsOfToken(u32 token);
    void ApplySegmentWrites(int row, const mw::MWSEGMENT& segment);
    // Handed to the coalescer at every drain and back, so that a drain allocates nothing.
    mw::CMwCoalescer::Batch m_DrainBatch;
    QTimer m_DrainTimer;
    QElapsedTimer m_SinceDrain;
    std::unordered_map<u32, std::vector<int>> m_RowIndex;
    std::uint64_t m_nRowIndexGeneration = 0;
    int m_nRowIndexVisited = -1;
    bool m_bRowIndexValid = false;
    void GrowRows(int by);
    void RegisterRow(int row, const ldb_security_info& security, int marketType);
    void NotePaneRow(int row);
    void MarkKeyCells(int row, bool on);
    LRESULT OnGridNotify(GCNOTIFY* n);
    LRESULT OnEditorKey(int row, int column, int key);
    void OnKeyUp(int row, int key);
    LRESULT OnTabStripNotify(NMHDR* pHdr);
    void AddTypedRow(int row);

    int m_nPane = 0;
    int m_bEditCommitted = 1;
    CGridCtrl* m_pGrid = nullptr;
    CKPOleDropTarget* m_pDropTarget = nullptr;
    int m_bDuplicateShown = 0;
    int m_bRefreshTimerPending = 1;
    int m_bAddIdle = 1;
    int m_nDragFromPos = -1;
    int m_nSortColumnPending = -1;
    // Set by the log-off save with reason 5: the last save asks the file handler to rebuild the
    // pane's composition from the watch file.
    int m_bResetOnClose = 0;
    int m_nMarkedRow = -1;
    // The settings block (the theme's state of the window): grid lines, column layout, layout
    // key; the default block until GetSettingsBlock takes the grid's state.
    int m_nGridLinesSetting = 1;
    QString m_strColumnLayout = QString::fromLatin1(kDefaultColumnLayout);
    QString m_strLayoutKey;
    // The pane had a column layout or grid lines of its own stored when the grid was set up.
    bool m_bLayoutStored = false;
    QTimer m_HighlightTimer;
    QTimer m_RefreshTimer;

    int m_nDescriptorRow = -1;
    int m_nDescriptorShownRow = -1;
    // The band stands above its row (near the grid's foot) rather than below it.
    bool m_bDescriptorAbove = false;
    std::vector<std::pair<std::string, i32>> m_arrIndexTokens;
    int m_nMenuPane = 0;

    static int s_nCount;
    static bool s_bClosingPane;
    static bool s_bDeletingPane;
    static QString s_strPendingPaneName;
    static bool s_bRowsLoaded;
};

void RegisterMarketWatchView();
