#pragma once
// The auction inquiry details window (window type 48): the auction list of an inquiry typed in the
// auction inquiry window, without criteria of its own. The auction inquiry window opens it with
// the inquiry's kind and asks the host for its first page; the details window takes that page,
// closes the auction inquiry window's task and from then on pages, follows the auction broadcasts
// (which reach it through the auction inquiry window) and starts orders as that window does.
// When the host has no auction for the criteria, the empty reply goes back to the auction inquiry
// window, which says so under its criteria, and the details window closes.
#include "core/WindowTypes.h"
#include "depth/CAucList.h"
#include "depth/CAuctionFormats.h"
#include "shell/CMDIChildView.h"

#include <deque>

struct GCNOTIFY;

// The task indexes of the details windows whose page request waits for its reply, in the order
// they were sent: the replies reach every details window, the head says whose it is.
extern std::deque<i16> g_AucDetPendingList;

class CAucInqDetails : public CMDIChildView, public CAucList {
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::AucInqDetails;
    static constexpr UINT kGridId = 1;
    static constexpr int kStatusLine = 0;
    static constexpr int kTitleLine = 1;
    static constexpr COLORREF kBackground = 0x00009664; // RGB(100,150,0)
    static constexpr COLORREF kText = 0x000000;
    static constexpr COLORREF kGridLine = 0xFFFFFF;
    static constexpr COLORREF kStatusBack = 0x0064FFFF;  // RGB(255,255,100)
    static constexpr COLORREF kStatusText = 0x000000;

    CAucInqDetails();

    // `kind` (1 all auctions, 2 one security, 3 one auction) comes with WM_OPEN_TASK's lParam.
    BOOL InitTask(int mode, LPARAM kind) override;
    void CloseTask() override;
    void HideTask(int ignored) override;
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    int GetWindowId() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(const KzKeyDescription& key) override;

    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // One received message (`length` bytes, header in processor order, body as the host sent it).
    LRESULT HandleMessage(int market, uint8_t* message, std::size_t length) override;
    LRESULT OnOrderAction(int side);
    void OnMenuCommand(int command) override;
    void ApplyColours();

    // --- State for the tests -------------------------------------------------------------------
    int InquiryKind() const { return m_nKind; }
    QString StatusText() const;
    QString TitleText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void ShowListStatus(const QString& text) override;
    void LayOutList() override;

private:
    void SetStatusText(const QString& text);
    void SetTitleTime();
};

// Registers the window class of type 48.
void InstallAuctionDetails();
