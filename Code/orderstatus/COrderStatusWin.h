#pragma once
// The order status window (window type 40): the user names an order by market and number; the
// window reads it from that market's own database (dealers and managers) or asks that market's
// host (control and inquiry users), and shows its security, entry details, terms, trades (three
// at a time) and quantities in five grids. A host inquiry that gets no reply ends after a
// time-out. The context menu (full once an order is shown, short at the criteria) opens the
// system configuration, switches the caption and the trades header, and previews, prints,
// exports or copies what the grids show.
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "orderstatus/COrderStatusCM.h"
#include "orderstatus/OrderStatusReport.h"
#include "shell/CMDIChildView.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTableWidget;
class QTimer;

class COrderStatusWin : public CMDIChildView, public IColourWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::OrderStatusWin;
    enum Control { MarketEdit = 0, OrderNoEdit = 1 };
    enum Grid { SecurityGrid = 0, OrderGrid, TermsGrid, TradesGrid, QuantityGrid };
    enum Command { SysConfig = 24000, Caption = 24001, Print = 24002, Export = 24003, Copy = 24004, Header = 24005,
                   Preview = 24006 };

    COrderStatusWin();
    ~COrderStatusWin() override;

    // How long a host inquiry waits for its reply.
    static void SetReplyTimeout(int milliseconds);
    static QString MessageText(int id);

    BOOL InitTask(int mode, LPARAM param) override;
    void HideTask(int ignored) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    void Submit() override;
    void CloseTask() override;
    // The frame's first placement: across the screen below the market watch, shown when opened.
    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void* ColourBlock() override { return &m_Colours; }
    const COLOR_ORDSTAT& Colours() const { return m_Colours; }
    // A new window takes its first colours from the session's default record of its kind
    // (kz::DefaultColours); without one it starts with the built-in colours.

    // A reply 1031 as received from `market`'s side (the low byte of the data block's wParam):
    // an error reply's text is read where that market's side puts it.
    void OnReply(const uint8_t* reply, std::size_t size, int market);
    // Page Up 33, Page Down 34, End 35, Home 36 over the trades.
    void OnPageKey(int key);
    void OnContextCommand(int id);
    OrderStatusReport Report() const;
    // Texts of the context menu offered now: the full one in state 1, the short one in state 0.
    QStringList MenuTexts() const;
    // The full menu was shown; the next Esc from the market only clears this mark.
    bool MenuShown() const { return m_bMenuShown; }
    // A trades column hidden or shown again from the grid's header (width 0, or its default).
    void ToggleTradeColumn(int column);
    // The default widths of the trades grid's columns.
    int TradeColumnWidth(int column) const { return column >= 0 && column < 4 ? m_nTradeColWidth[column] : 0; }

    int State() const { return m_nState; }
    bool IsPending() const { return m_bPending; }
    QString MessageLine() const;
    QTableWidget* GridAt(int grid) const { return m_pGrids[grid]; }
    const std::vector<ORDER_STATUS_ACTIVITY_REC>& Activities() const { return m_Activities; }
    static double LastOrderNo(int market);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QSize LayoutToFont();
    void PlaceMessageLine();
    void FitToFont();
    int RequestOrderStatus(int market, double number);
    void ShowState(int state);
    void ShowMessage(int id);
    void ShowMessageText(const QString& text);
    void FillMarketList();
    void ShowRecord();
    void ShowTradeRow(int row);
    void ClearTrades();
    void OnReplyTimeout();
    void SetCell(int grid, int row, int col, const QString& text);
    // The window, its captions and grids in the background and text colours, the message line
    // in the error line colours.
    void ApplyColours();
    void SetResizeLock(u8 value);
    void SetAndSaveResizeLock(u8 value);
    void ShowTradeColumnMenu(const QPoint& globalPos);

    COLOR_ORDSTAT m_Colours{KzRgb(244, 164, 211), KzRgb(0, 0, 0), KzRgb(255, 255, 255), KzRgb(0, 0, 0)};
    std::vector<ORDER_STATUS_ACTIVITY_REC> m_Activities;
    int m_nActivityIndex = -1;
    std::unique_ptr<COrderStatus> m_pOrderStatus;
    int m_nState = 0;
    bool m_bPending = false;
    int m_nPendingMarket = -1;
    QTableWidget* m_pGrids[5] = {};
    QTimer* m_pReplyTimer = nullptr;
    char m_szTradeText[100] = {};
    bool m_bMenuShown = false;
    int m_nTradeColWidth[4] = {};
};

// Registers the window class and the order status command (Shift+F12).
void InstallOrderStatus();
