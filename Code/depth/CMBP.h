#pragma once
// The market-by-price window (window type 5): one security's five best buy and sell price
// levels with its day figures, totals and carrying cost, kept current from the broadcasts.
// Two exist from the first logon on; the market-by-price inquiry hands them out in turn.
//
// Every data block is this window's own copy: it is converted from host order once, here, and
// read only as far as it arrived.
#include "depth/MBPRecords.h"
#include "hostmsg/MBPWindowInfo.h"
#include "inquiries/CPrimaryInquiry.h"
#include "shell/CMDIChildView.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "session/RoutingTables.h"
#include "localdb/ldb_records.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class CGridCtrl;
class CKovaPlusDB;
class CKovaPlusTip;
class QMenu;
struct ORDER_INIT_DATA;

class CMBP : public CMDIChildView, public IMBPWindowInfo, public IColourWindow {
public:
    static constexpr int kWindowType = WindowType::MBP;
    static constexpr UINT_PTR kHighlightTimer = 1700;
    static constexpr u32 kNoToken = 0xFFFFFFFFu;
    // In a data block's value (wParam low word): the reply was built from the local database and
    // is already in processor order. The mark travels with the block, so a host reply that
    // reaches the window first is still converted and the database's reply is not.
    static constexpr u16 kFromDatabase = 0x8000;
    enum GridId { ContractGrid = 1, ChangeGrid = 2, BuyGrid = 3, BuyTotalGrid = 4, SellGrid = 5, SellTotalGrid = 6,
                  TitleGrid = 7, PriceGrid = 8 };
    enum Command { SysConfig = 51, GridLines = 52, Export = 53, Copy = 54, Caption = 55, PrintPreview = 56,
                   Print = 57, Highlight = 58, ColumnFirst = 59, ColumnLast = 64, Header = 67 };

    CMBP();
    ~CMBP() override;

    // --- What the market-by-price inquiry gives the window --------------------------------
    void ClearAllGrids();
    void SetToken(u32 token);
    void SetBookType(i16 bookType);
    void SetInquiry(INQUIRY_ROW row, int swapReply);

    // IMBPWindowInfo: what the best-price helper asks of the window from its own thread.
    u32 GetToken() const override;
    i16 GetMarketType() const override;
    Shown GetShown() const override;

    // --- Data blocks ----------------------------------------------------------------------
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // Applies one message of `market` in place (the caller's own copy of `length` bytes): 1 when
    // it was applied, 0 when dropped. `fromDatabase`: a 1021 built from the local database.
    int ApplyMessage(int market, uint8_t* message, std::size_t length, bool fromDatabase = false);
    // True when a message, still as it arrived, is a whole depth broadcast of another security or
    // book: it would change nothing, so it is neither copied nor converted.
    bool PassesOver(int market, const uint8_t* message, std::size_t length) const;

    // --- Display --------------------------------------------------------------------------
    void ShowSecurityHeader(int market);
    // The day's figures: high, low, last, change, average, traded quantity and value.
    void ShowDayFigures(int market);
    void ShowBookLevel(int market, int index);
    void ShowTotals(int market);
    double ComputeCarryingCost(INQUIRY_ROW row, int32_t bestPrice, int16_t* defined) const;
    int MoveBookSelection(int gridId, int key);
    void ResetSecurityInfo();

    // --- Orders from the book -------------------------------------------------------------
    // side 1 from the sell grid (a buy), 2 from the buy grid (a sell).
    bool InitiateOrderFromDepth(int side, int returnFocus);
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;

    // --- Report ---------------------------------------------------------------------------
    QStringList PrintLines() const;
    QStringList ReportText(const QString& cellSeparator, const QString& sideSeparator) const;
    bool PrintReport(bool preview = false);
    // Writes the report to `path`: blank-padded for a name ending in "txt", else commas.
    bool ExportTo(const QString& path) const;
    void ExportReport();
    QString ClipboardText() const;
    void CopyReportToClipboard();

    // --- Menu and commands ----------------------------------------------------------------
    QMenu* BuildContextMenu();
    void OnContextCommand(int command);

    // --- Task -----------------------------------------------------------------------------
    // With an order window open, Esc closes that form and this window stays (see HandEscToOrderWindow).
    void CloseTask() override;
    // Esc goes to a visible order window first (WM_ORDER_KEY_MBP 27); false when none is open.
    bool HandEscToOrderWindow();
    void GetDefaultPlacement() override;
    // The window's part of a theme: four flags (buy header, sell header, grid lines, highlight)
    // and the buy layout, sell layout and caption, each ending in a zero.
    u16 GetSettingsBlock(void** block) override;
    BOOL ApplyThemeState(const void* block, std::size_t length) override;
    void HideTask(int settingsBlock) override;
    BOOL SaveSettings(int index) override;
    BOOL LoadSettings() override { return 1; }
    int GetWindowId() override;
    // The "MBP-%d" text of SaveSettings for a frame rectangle and title.
    QString SettingsText(const QRect& frame, bool caption, const QString& title) const;

    // --- State for the tests and the report -----------------------------------------------
    CGridCtrl* Grid(int id) const;
    u32 Token() const { return m_nToken; }
    i16 BookType() const { return m_nBookType; }
    int SwapReply() const { return m_bSwapReply; }
    const MBP_SECURITY_INFO& Security() const { return m_Security; }
    const MBP_ROW* DisplayRows() const { return m_DisplayRows; }
    char TradingStatus() const { return m_cTradingStatus; }
    int32_t CarryRefPrice() const { return m_lCarryRefPrice; }
    bool Highlighting() const { return m_bHighlight != 0; }
    bool ShowsGridLines() const { return m_bGridLines != 0; }
    bool ShowsHeader(int gridId) const;
    // The tooltip of a cell of one of the one-row grids, as the contract in view asks.
    QString CellToolTip(int gridId, int column) const;
    const CKovaPlusTip* ToolTips() const { return m_pTips.get(); }

    void* ColourBlock() override { return &m_Colours; }
    const COLOR_MBP& Colours() const { return m_Colours; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    // Keys of the view itself: Esc closes; Enter, Up and Down act on the book only while an
    // order window is open, any other key goes back to the market watch.
    void OnKeyDown(const KzKeyDescription& key) override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void CreateGrids();
    void LayoutGrids();
    void ApplyHighlightPairs();
    void ApplySettingsBlock(const char* block, std::size_t length);
    void SetHeaders(bool buy, bool sell);
    // The cell tooltips: the texts of the grid table, adapted to the contract's market.
    void SetToolTipTexts(int instrumentCode);
    void RebuildToolTips();
    void SetResizeLock(u8 value);
    // Takes a changed colour block into every grid.
    void ApplyColours();
    void SetBatchRedrawAll(bool on);
    void ReselectCurrentRows();
    // Timer 1700 needs the window's handle, which the frame gives after construction.
    void StartHighlightTimer();
    // Tells the router which depth broadcasts the window would pass over unread, and the other
    // threads which security and book it shows.
    void PublishRouteFilter();
    int OnGridNotify(int gridId, int code, int row, int key);
    int InstrumentCode(const char* instrument) const;

    // Update paths (each 1 applied, 0 dropped).
    int UpdateMBPMessage(int market, uint8_t* message, std::size_t length, bool reply, bool fromDatabase);
    int UpdateBestPrices(int market, uint8_t* message, std::size_t length);
    int UpdateTradingStatus(int market, const uint8_t* message, std::size_t length);
    int MarkSecurityOpen(int market, const uint8_t* message, std::size_t length);
    // Steps shared by every applied security: the master record, status and figures.
    // `hostOrderLevels` false: a reply built from the local database, whose levels are already
    // in processor order like the rest of it.
    bool TakeSecurity(int market, const uint8_t* base, bool fillShownRow, bool broadcast, bool record,
                      bool hostOrderLevels = true);
    void ShowAll(int market);
    void SetStatusLetter(int16_t status);

    // The comparison rule: indexes 2 for a rise, 1 for a fall, 0 otherwise (old 0 too).
    void Mark(CGridCtrl* grid, int row, int col, double oldValue, double newValue, bool reversed = false);

    // --- Cells written only as far as their figures changed -----------------------------------
    // What a cell was last given: the figures its text is made of (`key`, with the market), the
    // text and the number that text reads as. A cell whose key is the same and that still shows
    // that text is written again (restarting its highlight) without making or reading a text.
    struct ShownCell {
        bool valid = false;
        int64_t key[2] = {};
        int market = -1;
        QString text;
        double read = 0;
    };
    struct CellKey {
        int gridId, row, col;
        int64_t a, b;
    };
    ShownCell& Shown(const CellKey& k);
    // Writes a cell marked by the change from the number its text shows to `compared` (null: to
    // the number the new text reads as); `read` reads a text as a number.
    template <class MakeText>
    void WriteFigure(const CellKey& k, int market, MakeText makeText, double (*read)(const QString&),
                     const double* compared, bool reversed = false);
    // Writes a cell without marking it.
    template <class MakeText>
    void WriteText(const CellKey& k, int market, MakeText makeText);
    ShownCell m_Shown[9][5][5];

    // --- The security master, read once per security -----------------------------------------
    // The window's security's record, with its instrument's code and the carrying cost's
    // contract (token and maturity), read when first needed after SetToken, SetInquiry or
    // CloseTask. The trading status messages the window takes keep the record's status current.
    struct MasterCache {
        bool valid = false;
        u32 token = kNoToken;
        int16_t result = 0;
        ldb_security_info security{};
        int instrumentId = -1; // -1: not read yet
        bool contractRead = false;
        char contractKey[64] = {};
        bool contractFound = false;
        int32_t contractToken = 0, contractMaturity = 0;
    };
    // The record of `token` (null when the database has none).
    const ldb_security_info* Master(u32 token);
    void ForgetMaster();
    // ValidateInstrument's code of the security's instrument (0 when refused).
    int SecurityInstrumentId();
    // The carrying cost's contract of a row in the database, and the cost from it.
    bool FindContract(CKovaPlusDB* db, const INQUIRY_ROW& row, int32_t* token, int32_t* maturity) const;
    double CarryingCost(bool found, int32_t token, int32_t maturity, int32_t bestPrice, int16_t* defined) const;
    void KeepMasterStatus(int market, int16_t status);
    mutable MasterCache m_Master;

    COLOR_MBP m_Colours{KzRgb(100, 150, 0),   KzRgb(255, 255, 255), KzRgb(0, 0, 255),     KzRgb(255, 0, 0),
                        KzRgb(255, 255, 255), KzRgb(255, 255, 255), KzRgb(255, 150, 100), KzRgb(255, 255, 255)};
    int m_bSwapReply = 1;
    INQUIRY_ROW m_InquiryRow{};
    CGridCtrl* m_pTitleGrid = nullptr;
    CGridCtrl* m_pPriceGrid = nullptr;
    CGridCtrl* m_pContractGrid = nullptr;
    CGridCtrl* m_pChangeGrid = nullptr;
    CGridCtrl* m_pBuyGrid = nullptr;
    CGridCtrl* m_pSellGrid = nullptr;
    CGridCtrl* m_pBuyTotalGrid = nullptr;
    CGridCtrl* m_pSellTotalGrid = nullptr;
    int m_nMsgMarket = 0;
    INQUIRY_ROW m_ShownRow{};
    i16 m_nBookType = -1;
    u32 m_nToken = kNoToken;
    RouteFilterHolder m_RouteFilter;
    // The token (low half) and book type (high half) as last published, one load for a reader
    // of another thread.
    std::atomic<u64> m_PublishedSecurity{PackShown(kNoToken, -1)};
    static constexpr u64 PackShown(u32 token, i16 bookType) { return u64(token) | (u64(u16(bookType)) << 32); }
    int m_bGridLines = 0;
    int m_bHighlight = 1;
    int32_t m_lCarryRefPrice = 0;
    char m_cTradingStatus = ' ';
    MBP_SECURITY_INFO m_Security;
    MBP_ROW m_ReceivedRows[5] = {};
    MBP_ROW m_DisplayRows[5] = {};
    int m_nColumnWidths[2][3] = {};
    bool m_bHeaders = false;
    bool m_bSellHeader = false;
    QString m_strBuyLayout, m_strSellLayout, m_strCaption = QStringLiteral("Market By Price");
    std::map<std::pair<int, int>, QString> m_ToolTips;
    std::unique_ptr<CKovaPlusTip> m_pTips;
    bool m_bTimerStarted = false;
};

// Registers the window class for type 5 and the market-by-price glue of both markets.
void RegisterMBPView();
