#pragma once
// The outstanding orders window (window type 28): pages of four buy and four sell orders of one
// contract with their totals, paged with Page Up, Page Down, Home and End. The selected order is
// modified or cancelled through the order window; Delete cancels it at once after the user
// confirmed. The context menu prints, exports or copies the shown page.
#include "core/WindowTypes.h"
#include "inquiries/COSOrdersZORA.h"
#include "orderentry/ORDER_INIT_DATA.h"
#include "shell/CMDIChildView.h"

#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QTableWidget;

class COSOrdersWindow : public CMDIChildView
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::OutstandingOrdersInq;
    // Context menu command ids.
    enum Command { Print = 51, Export = 52, Copy = 53 };
    // Where order actions go (the order initiator unless a test replaced it).
    using OrderSink = std::function<void(const ORDER_INIT_DATA&)>;
    // Where the export file name comes from (a save dialog unless a test replaced it); empty: cancelled.
    using ExportPathSource = std::function<QString()>;
    // Where the outstanding orders command takes its contract (the first market watch's current
    // row unless a test replaced it); false without one.
    using ContractSource = std::function<bool(ORDER_INIT_DATA&)>;

    COSOrdersWindow();
    ~COSOrdersWindow() override;

    static void SetOrderSink(OrderSink sink);
    static void SetExportPathSource(ExportPathSource source);
    static void SetContractSource(ContractSource source);

    // Asks for the outstanding orders of a contract and shows the first page (or the status why not).
    void OpenFor(const INQUIRY_CRITERIA& criteria);
    // Page Up 33, Page Down 34, End 35, Home 36.
    void OnPageKey(int key);
    // A host reply 1041 as received; the window takes it only while its model waits for one.
    void OnOrdersReply(const uint8_t* reply, std::size_t size);
    // Modification (3) or cancellation (4) of the selected order in the order window.
    void OnOrderAction(int action);
    // Delete: cancels the selected order at once once the user confirmed it.
    void CancelSelectedOrder();
    void SelectRow(int side, int row);
    void OnContextCommand(int id);
    bool ExportTo(const QString& path) const;

    BOOL InitTask(int mode, LPARAM param) override;
    void CloseTask() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A key of the orders view (Qt key code); true when the window took it.
    bool HandleKey(int qtKey);

    const OO_DISPLAY_PAGE& Page() const { return m_Page; }
    bool IsShowingOrders() const { return m_bShowingOrders; }
    QString StatusText() const;
    QTableWidget* Grid(int side) const { return m_pGrid[side]; }
    QString TotalText(int side) const;
    const COSOrdersZORA* Model() const { return m_pModel.get(); }
    // The selected order's number: the buy grid's current row, else the sell grid's; 0 without one.
    double SelectedOrderNo() const;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPage(const OO_DISPLAY_PAGE& page);
    void ShowStatus(const QString& text);
    void ShowStatusId(int id);
    void ClearGrids();
    const RECORD_DATA* SelectedRow(int* side) const;

    INQUIRY_CRITERIA m_Criteria{};
    OO_CRITERIA_REF m_CriteriaRef{};
    OO_DISPLAY_PAGE m_Page{};
    std::unique_ptr<COSOrdersZORA> m_pModel;
    bool m_bShowingOrders = false;
    int m_nPageStatus = 0;
    int m_nMarket = 1;
    QLabel* m_pTitle = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pHeader = nullptr;
    QTableWidget* m_pGrid[2] = {};
    QLabel* m_pTotal[2] = {};
};

// Registers the window class and the outstanding orders command (F3) of the application.
void InstallInquiries();
