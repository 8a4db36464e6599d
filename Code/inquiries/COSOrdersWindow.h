#pragma once
// The outstanding orders window (window type 28), an inquiry window of the common family: the
// user enters a contract and whose orders to see (trading member, branch, dealer, account) in
// the criteria view; the orders view then shows pages of four buy and four sell orders with
// their totals, paged with Page Up, Page Down, Home and End. The selected order is modified or
// cancelled through the order window; Delete cancels it at once after the user confirmed. The
// context menu switches the grids' columns, header, grid lines and the frame's caption, opens the
// system configuration, and previews, prints, exports or copies the shown page.
#include "core/WindowTypes.h"
#include "inquiries/CComInquiryWnd.h"
#include "inquiries/COSOrdersZORA.h"
#include "core/ORDER_INIT_DATA.h"
#include "inquiries/COSOrdersReport.h"

#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QTableWidget;

class COSOrdersWindow : public CComInquiryWnd
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::OutstandingOrdersInq;
    // Criteria fields of this window after the common ones and the user fields.
    enum OwnField { FPosition = FAccount + 1 };
    // Context menu command ids; 59-67 switch the buy grid's columns, 68-76 the sell grid's.
    enum Command { SysConfig = 51, Caption = 52, Export = 53, Copy = 54, Preview = 56, Print = 57,
                   FirstColumnCommand = 59, LastColumnCommand = 76, Header = 79, GridLines = 80 };
    // Control ids of the five grids.
    enum GridId { HeaderGridId = 1, BuyGridId = 2, BuyTotalGridId = 3, SellGridId = 4, SellTotalGridId = 5 };
    // The column command of a column of the buy (2) or sell (4) grid; -1 for any other grid.
    static int MapColumnToCommand(int gridId, int column);
    // The name a grid's own column menu shows for a column; empty past the named ones.
    static QString GetColumnName(int column);
    // Where an opening takes its contract when the session has no selected security; false
    // without one. The first market watch's current row unless this window was given another.
    using ContractSource = std::function<bool(ORDER_INIT_DATA&)>;

    COSOrdersWindow();
    ~COSOrdersWindow() override;

    void SetContractSource(ContractSource source) { m_ContractSource = std::move(source); }

    // Asks for the outstanding orders of a contract for the logged-on user and shows the first
    // page (or the status why not).
    void OpenFor(const INQUIRY_CRITERIA& criteria);
    // Page Up 33, Page Down 34, End 35, Home 36.
    void OnPageKey(int key);
    // A host reply 1041 as received; the window takes it only while its model waits for one.
    void OnOrdersReply(const uint8_t* reply, std::size_t size);
    // Modification (3) or cancellation (4) of the selected order in the order window.
    void OnOrderAction(int action);
    // A click (or double click) on an order row: its cancellation goes to the order window, which
    // keeps the action it already has.
    void StartOrderFromRow(int side, int row, bool doubleClick);
    // Delete: cancels the selected order at once once the user confirmed it.
    void CancelSelectedOrder();
    // The exchange or the system cancelled an order: its shown row is marked "CXL".
    void MarkCancelled(double orderNo);
    void SelectRow(int side, int row);
    void OnContextCommand(int id);
    bool ExportTo(const QString& path) const;
    // The symbol and series of the contract asked for (buffers of at least 11 and 3 bytes).
    void GetCriteriaSymbolSeries(char* symbol, char* series) const;

    BOOL InitTask(int mode, LPARAM param) override;
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    void Submit() override;
    void CloseTask() override;
    void Validate(UINT field) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    // A key of the orders view (Qt key code; `keypad` for a key of the numeric keypad); true when
    // the window took it.
    bool HandleKey(int qtKey, bool keypad = false);
    // Left, Up, Right or Down (VK codes) moves the one selection across the buy and sell grids;
    // an open order window is handed the new row's order number. False when nothing moved.
    bool MoveSelection(int key);
    // WM_RESET_TASK: the criteria go back to their defaults and the task is put away.
    void ResetTask();
    // Texts of the orders view's context menu as it would be offered now ("[x]" marks a checked
    // column item; a greyed item ends in " (disabled)").
    QStringList OrdersMenuTexts() const;
    bool IsColumnShown(int side, int column) const;
    bool HasGridLines() const { return m_bGridLines == 1; }
    bool HasGridHeaders() const;
    // The header line of the page and a totals grid's cells as shown.
    QString HeaderText() const;
    // The print lines of the page as the print view is handed them.
    QStringList PrintLines() const;

    const OO_DISPLAY_PAGE& Page() const { return m_Page; }
    bool IsShowingOrders() const { return m_bShowingOrders; }
    QTableWidget* Grid(int side) const { return m_pGrid[side]; }
    QString TotalText(int side) const;
    const COSOrdersZORA* Model() const { return m_pModel.get(); }
    const OO_CRITERIA_REF& CriteriaRef() const { return m_CriteriaRef; }
    int Market() const { return m_nMarket; }
    // The selected order's number: the buy grid's current row, else the sell grid's; 0 without one.
    double SelectedOrderNo() const;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands an order action to the order starter.
    void HandOn(const ORDER_INIT_DATA& r);
    void RunInquiry();
    void ReadOwnCriteria();
    void SelectInstrumentMarket(const QString& instrument);
    void ApplyMarket(int market);
    void LayoutOwnCriteria();
    void ShowCriteria(bool show);
    void ShowOrders(bool show);
    void ShowPage(const OO_DISPLAY_PAGE& page);
    void ShowTitle();
    void ShowStatusId(int id);
    void ClearGrids();
    void CreateOwnFields();
    void BuildOrdersView();
    QSize FitOrdersView();
    int GridRoom() const;
    bool NarrowColumns(int side, int room);
    // The frame grown to the orders view, as far as the frame's work area reaches.
    void GrowToOrdersView();
    int TitleHeight() const;
    void FillOwnIds();
    const RECORD_DATA* SelectedRow(int* side) const;
    // The last row of a grid (0 buy, 1 sell) that holds an order, -1 when the grid is empty.
    int LastFilledRow(int grid) const;
    double RowOrderNo(int grid, int row) const;
    // Hands a key to the topmost visible order window, with the address of an order number or
    // null; false when no order window is open.
    bool SendOrderKey(int key, const double* orderNo);
    // The page as the report forms take it: the grids' hidden columns and "CXL" marks included.
    COSOrdersReport Report() const;
    void ToggleColumn(int command);
    void ToggleHeaders();
    void ToggleGridLines();
    void ShowColumnMenu(int side, const QPoint& globalPos);
    void ApplyGridColours();

    ContractSource m_ContractSource;
    OO_CRITERIA_REF m_CriteriaRef{};
    OO_DISPLAY_PAGE m_Page{};
    std::unique_ptr<COSOrdersZORA> m_pModel;
    bool m_bShowingOrders = false;
    int m_bPresetting = 0;
    int m_nPageStatus = 0;
    int m_nMarket = 1;
    QWidget* m_pOrdersView = nullptr;
    QTableWidget* m_pHeader = nullptr;
    QTableWidget* m_pGrid[2] = {};
    QTableWidget* m_pTotal[2] = {};
    int m_bGridLines = 0;
    // Each order grid's columns: the width each wants, and the least that shows its heading and
    // cells whole (0 for a hidden column).
    int m_nWant[2][COSOrdersReport::kColumns] = {};
    int m_nLeast[2][COSOrdersReport::kColumns] = {};
};

// Registers the window classes and the commands of the inquiries: outstanding orders (F3) and
// the common inquiry window's market by order.
void InstallInquiries();
