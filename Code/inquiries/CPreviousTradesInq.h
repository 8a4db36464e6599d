#pragma once
// The previous trades window of the lending market (window type 33, F8): the user enters a
// contract and whose trades to see (trading member, branch, dealer, account, a time window of the
// day); the trades view then shows the contract's market data, a page of at most four trades and
// the totals of the borrowed and lent trades, read from the individual database or asked of the
// host through a previous trades helper. A trade of the page goes to the trade window for its
// modification or cancellation; the context menu prints, exports or copies the page.
#include "core/WindowTypes.h"
#include "inquiries/CComInquiryWnd.h"
#include "inquiries/CPrimaryOTInq.h"
#include "inquiries/PrevTradeTypes.h"
#include "core/ORDER_INIT_DATA.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class KzWindow;
class QTableWidget;

class CPreviousTradesInq : public CComInquiryWnd
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::PreviousTradesInq;
    // Criteria fields of this window after the common ones and the user fields; 22 and 23 stay
    // hidden.
    enum OwnField { FHidden1 = FAccount + 1, FHidden2, FStartTime, FEndTime };
    // Grid ids.
    enum Grid { SecurityGrid = 1, TradesGrid = 2, TotalsGrid = 3 };
    // Trades grid columns.
    enum TradeColumn { COrderType = 0, CProCli, CParticipant, COrderNo, CAccount, CTradeNo, CTradeQty, CTradePrice,
                       CTradeTime, kTradeColumns };
    // Context menu commands (the base takes 51 and 52).
    enum Command { HeaderCommand = 22400, GridLinesCommand = 22402, ExportCommand = 22403, CopyCommand = 22404,
                   PreviewCommand = 22406, PrintCommand = 22407, FirstColumnCommand = 22408, LastCommand = 22417 };

    // The open trade window: the topmost visible one of type 22 unless this window was given another.
    using TradeWindowLookup = std::function<KzWindow*()>;

    CPreviousTradesInq();
    ~CPreviousTradesInq() override;

    void SetTradeWindowLookup(TradeWindowLookup lookup) { m_TradeWindowLookup = std::move(lookup); }

    // --- The contract with the shell -------------------------------------------------------------
    BOOL InitTask(int mode, LPARAM param) override;
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    void Submit() override;
    void CloseTask() override;
    void Validate(UINT field) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;

    // --- Host replies ----------------------------------------------------------------------------
    // A reply 1061 or 1141 of a market as received; taken only while an inquiry waits for it.
    void OnReplyBytes(int market, const uint8_t* reply, std::size_t size);

    // --- Keys and actions of the trades view -----------------------------------------------------
    // A key of the trades view (virtual-key code: 13, 27, 33-36, 38, 40); true when the window
    // acted on it itself (the grid then leaves it alone).
    bool OnTradesKey(int key);
    // A click (or double click) on a row of the trades grid: its trade goes to the trade window.
    void OnTradeRowClicked(int row, bool doubleClick);
    // The application's trade cancellation command (action 2) on the current row.
    void OnOrderAction(int action);
    void OnContextCommand(int id);
    // Texts of the context menu as it would be offered now, submenu items after "&Columns Visible".
    QStringList TradesMenuTexts() const;

    // --- Report output ---------------------------------------------------------------------------
    // Lines of the three grids as the outputs take them (each grid line preceded by an empty one).
    QStringList GridReportLines(const QString& separator) const;
    QStringList PrintLines() const;
    QString ClipboardText() const;
    // The export of the shown page to a file; false when it could not be written.
    bool ExportTo(const QString& path) const;

    // --- State, read by tests --------------------------------------------------------------------
    bool IsShowingTrades() const { return m_bShowingTrades != 0; }
    QTableWidget* GridOf(int id) const;
    QString CellText(int grid, int row, int column) const;
    const CPrimaryOTInq* TradesObject() const { return m_pPrevTrd.get(); }
    const PREV_TRADE_CRITERIA& RequestCriteria() const { return m_RequestCriteria; }
    int Market() const { return m_nMarket; }
    bool HasGridLines() const { return m_bGridLines != 0; }
    bool HasTradesHeader() const;
    int TradesTop() const;

    // "HH:MM" of host seconds; empty for 0 and for a negative time.
    static QString FormatTradeTime(int64_t hostSeconds);
    // The text up to and including its first '.', whole when it has none.
    static QString CutAfterFirstDot(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateOwnFields();
    void CreateGrids();
    void PresetUserFields();
    void EnableUserFields();
    void FillInstrumentList();
    void SelectInstrumentMarket(const QString& instrument);
    void ApplyMarket(int market);
    void LayoutOwnCriteria();
    void ReadRequestCriteria();
    uint32_t ReadTimeField(int field) const;
    void ShowCriteria(bool show);
    void ShowTrades(bool show);
    void ShowTitle();
    void ShowStatus(int id);
    void ShowPage();
    void SetColumnHeadings();
    void SetColumnWidths();
    void FillGrids(const char* security, const PREV_TRADE_TOTALS& totals, const CPrimaryOTInq& trades,
                   const PREV_TRADE_ROW* page);
    void UpdateMarketData(const CPrimaryOTInq& trades);
    void ClearGrids();
    void ShowReplyError(const uint8_t* reply, std::size_t size);
    void PageStep(int key);
    int NavigationStep(int key, bool moveRow);
    uint32_t TradeNumberOfRow(int row) const;
    KzWindow* OpenTradeWindow() const;
    void SendTradeAction(int key, uint32_t tradeNo);
    void HandOn(const ORDER_INIT_DATA& record) const;
    void ToggleColumn(int column);
    void ToggleHeader();
    QSize PlaceGrids();
    void FitContractColumns();
    void FitTotalsColumns();
    QString ExportPath();
    void ExportToFile();
    void CopyToClipboard();
    void PrintReport(bool preview);

    std::unique_ptr<CPrimaryOTInq> m_pPrevTrd;
    TradeWindowLookup m_TradeWindowLookup;
    int m_bShowingTrades = 0;
    QTableWidget* m_pSecurityGrid = nullptr;
    QTableWidget* m_pTradesGrid = nullptr;
    QTableWidget* m_pTotalsGrid = nullptr;
    int m_nMarket = 1;
    int m_bGridLines = 0;
    int m_nShowWidth[kTradeColumns] = {};
    int m_bPresetting = 0;
    int m_bTradesHeader = 1;
    PREV_TRADE_CRITERIA m_RequestCriteria{};
};

// Registers the window class, F8 (the application's own command opens it) and the trade
// cancellation command, which acts on the topmost previous trades window.
void InstallPreviousTrades();
