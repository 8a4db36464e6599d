#pragma once
// The market-by-order window (window type 12): one security's header line, its auction line,
// the five best buy and sell orders side by side and the two totals, kept current from the
// market-by-order reply and the order-depth broadcasts of the capital market.
#include "depth/MBOMessage.h"
#include "depth/MBOTypes.h"
#include "inquiries/CPrimaryInquiry.h"
#include "shell/CMDIChildView.h"
#include "controls/ControlNotify.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "session/RoutingTables.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <tuple>

class CGridCtrl;
class QTimer;
class QMenu;
struct GCNOTIFY;

struct MBO_SETTINGS
{
    uint32_t bBuyHeader = 0;
    uint32_t bSellHeader = 0;
    uint32_t bGridLines = 0;
    uint32_t bHighlight = 1;
    QString strBuyLayout;
    QString strSellLayout;
    QString strCaption;
};

class CMBO : public CMDIChildView, public IColourWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::MBO;
    static constexpr UINT_PTR kUpdateTimer = 1700;
    enum GridId { HeaderGrid = 1, AuctionGrid, BuyGrid, BuyTotalGrid, SellGrid, SellTotalGrid };
    // Context-menu commands.
    enum Command {
        CmdConfigureColour = 51, CmdGridLines = 52, CmdExport = 53, CmdCopy = 54, CmdCaption = 55,
        CmdPrintPreview = 56, CmdPrint = 57, CmdHighlight = 58, CmdFirstColumn = 59, CmdLastColumn = 68,
        CmdHeader = 71
    };
    static constexpr const char* kTitle = "                               Market  By  Order  as  of  ";

    CMBO();
    ~CMBO() override;

    // --- Criteria, handed over by the glue ---------------------------------------------------
    // Each stores its value only while the criteria are unset (a closed window).
    void SetToken(uint32_t token);
    void SetBookType(uint16_t bookType);
    void SetAuctionNumber(int16_t auctionNo);
    void SetInquiryRow(const INQUIRY_ROW& row, uint32_t fromHost);
    void UpdateTitleTime();
    bool HasCriteria() const { return m_nToken != kUnset; }
    uint32_t Token() const { return m_nToken; }
    int16_t BookType() const { return m_nBookType; }
    int16_t AuctionNo() const { return m_nAuctionNo; }
    uint32_t SwapReply() const { return m_bSwapReply; }
    QString TitleText() const;

    // --- Receiving (book update) --------------------------------------------------------------
    void* ColourBlock() override { return &m_Colours; }
    const COLOR_MBO& Colours() const { return m_Colours; }
    // A new window takes its first colours from the session's default record of its kind
    // (kz::DefaultColours); without one it starts with the built-in colours.

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    LRESULT OnMBOData(WPARAM wParam, LPARAM lParam);
    // One message of the capital market, whole as received.
    void HandleMessage(const uint8_t* message, std::size_t length);
    // True for a whole depth broadcast, still as it arrived, of another security, book or
    // auction: it would change nothing but the reply flag, so it is not decoded.
    bool PassesOver(const uint8_t* message, std::size_t length) const;
    const MBO_HEADER& Header() const { return m_Header; }
    const MBO_ROW& DisplayRow(int r) const { return m_DisplayRows[r]; }
    char TradingStatus() const { return m_cTradingStatus; }

    // --- Grids and commands -------------------------------------------------------------------
    CGridCtrl* Grid(int id) const;
    QMenu* BuildContextMenu();
    void OnMenuCommand(int command);
    bool IsHighlight() const { return m_bHighlight != 0; }
    bool IsGridLines() const { return m_bGridLines != 0; }
    bool IsHeaderShown(int gridId) const;
    // The highlight pair last given to a cell (0 normal, 1 fall, 2 rise, 3 marked).
    int CellPair(int gridId, int row, int col) const;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    void OnKeyDown(const KzKeyDescription& key) override;

    // --- Report (print, export, copy) ---------------------------------------------------------
    enum class ReportKind { Copy, ExportText, ExportComma };
    QStringList ReportLines(ReportKind kind) const;
    QStringList PrintLines() const;
    void CopyToClipboard();
    // The save dialog, then ExportTo. Tests call ExportTo.
    void ExportData();
    bool ExportTo(const QString& path);
    bool PreparePrint(bool preview);

    // --- The task contract --------------------------------------------------------------------
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    void HideTask(int settingsBlock) override;
    u16 GetSettingsBlock(void** block) override;
    // A theme's block goes to ApplySettingsBlock (shorter than its flags: refused); null puts
    // headings, grid lines and highlight back to a new window's, keeping the caption.
    BOOL ApplyThemeState(const void* block, std::size_t length) override;
    BOOL LoadSettings() override { return 1; }
    BOOL SaveSettings(int n) override;
    int GetWindowId() override;
    void CloseTask() override;
    // The settings text SaveSettings writes (without the frame's rectangle when there is none).
    QString SettingsText() const;
    // Applies a settings block as GetSettingsBlock builds it.
    void ApplySettingsBlock(const char* block, std::size_t length);
    const MBO_SETTINGS& Settings() const { return m_Settings; }

    // Reads a cell's text as a number the way the change colouring does: hundredths or a plain
    // number; a text that does not begin with a number reads as 0.
    static int64_t ReadCellNumber(const QString& text, bool hundredths);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;

    void CreateGrids();
    void PlaceGrids();
    void SetPalettes();
    // Takes a changed colour block into every grid and the window's own painting.
    void ApplyColours();
    void ApplyMessage(const mbomsg::MBODecoded& decoded);
    void ResetBook();
    void ShowHeader();
    void ShowOrderRow(int index);
    // The header, both order grids and the totals, from m_Header and m_DisplayRows.
    void ShowBook();
    void ShowTotals();
    void BlankUnusedRows();
    void SetOpenStatus(const uint8_t* message, std::size_t length);
    void OnAuctionStatus(const uint8_t* message, std::size_t length);
    void ShowHostError(const uint8_t* message, std::size_t length, int market);
    // Rewrites a cell, coloured by the change of `value` against the number its text shows.
    void WriteCompared(CGridCtrl* grid, int row, int col, const QString& text, int64_t value, bool hundredths,
                       bool lowerIsRise = false);
    void WritePlain(CGridCtrl* grid, int row, int col, const QString& text);
    void GivePair(CGridCtrl* grid, int row, int col, int pair);
    void ShowContextMenu();
    void ToggleHighlight();
    void SetGridLines(bool on);
    void SetHeaders(bool on);
    void ToggleColumn(int command);
    LRESULT OnGridNotify(int id, GCNOTIFY* n);
    void ClearCurrentRows();
    // A depth broadcast of any security, or a reply, marks later replies as the host's.
    void MarkRepliesFromHost();
    // Tells the router which depth broadcasts the window would pass over unread.
    void PublishRouteFilter();

    COLOR_MBO m_Colours;
    uint32_t m_bSwapReply = 1;
    RouteFilterHolder m_RouteFilter;
    INQUIRY_ROW m_InquiryRow{};
    MBO_SETTINGS m_Settings;
    CGridCtrl* m_pHeaderGrid = nullptr;
    CGridCtrl* m_pAuctionGrid = nullptr;
    CGridCtrl* m_pBuyGrid = nullptr;
    CGridCtrl* m_pSellGrid = nullptr;
    CGridCtrl* m_pBuyTotalGrid = nullptr;
    CGridCtrl* m_pSellTotalGrid = nullptr;
    int16_t m_nBookType = -1;
    uint32_t m_nToken = kUnset;
    int16_t m_nAuctionNo = -1;
    MBO_HEADER m_Header;
    MBO_ROW m_OrderRows[kMBORows];
    MBO_ROW m_DisplayRows[kMBORows];
    char m_cTradingStatus = ' ';
    uint32_t m_bHighlight = 1;
    uint32_t m_bGridLines = 0;
    int m_BuyColWidths[5] = {60, 57, 90, 90, 80};
    int m_SellColWidths[5] = {80, 90, 90, 57, 60};
    QString m_strTitle;
    QTimer* m_pTimer = nullptr;
    std::map<std::tuple<int, int, int>, int> m_Pairs;
};

void RegisterMBOView();
