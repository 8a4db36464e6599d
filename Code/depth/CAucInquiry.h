#pragma once
// The auction inquiry window (window type 47): criteria (symbol, series, auction number) on the
// common inquiry strip, then the capital market's auctions five at a time in the auction grid,
// paged with Page Up, Page Down, Home and End and kept current by the auction broadcasts.
// Orders start from a row: Buy and Sell, or a double click against the auction's initiator.
#include "depth/CAuctionFormats.h"
#include "inquiries/CComInquiryWnd.h"

#include <deque>
#include <functional>
#include <memory>

class CAucInqHelper;
class CGridCtrl;
struct ORDER_INIT_DATA;
struct GCNOTIFY;

// The task indexes of the auction inquiry windows whose page request waits for its reply, in
// the order they were sent: replies reach every window of the type, the head says whose it is.
extern std::deque<i16> g_AucInqPendingList;

class CAucInquiry : public CComInquiryWnd {
public:
    static constexpr int kWindowType = WindowType::AucInquiry;
    static constexpr UINT kGridId = 1;
    static constexpr int kTitleLine = 23;
    using OrderSink = std::function<void(const ORDER_INIT_DATA&)>;

    CAucInquiry();
    ~CAucInquiry() override;

    BOOL InitTask(int mode, LPARAM value) override;
    void Submit() override;
    // The kind of the request sent (1 to 3), or 0 when nothing was sent.
    int SubmitCriteria();
    void CloseTask() override;
    BOOL GetOrderRecord(void* record) override;
    void GetDefaultPlacement() override;
    int GetWindowId() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // One received message (`length` bytes, header in processor order, body as the host sent it).
    LRESULT HandleMessage(int market, uint8_t* message, std::size_t length);
    void OnPageKey(int key);
    void SendPageRequest(char pageKey);
    LRESULT OnOrderAction(int side);
    void StartCounterOrder();
    // The context menu's commands (51 to 58) and the menu itself.
    void OnMenuCommand(int command);
    void ShowContextMenu(const QPoint& at);
    // Moves the shown inquiry into the details window (type 48): opens its task with the
    // inquiry's kind and asks the host for the inquiry's first page on its behalf. False when
    // no list is shown or no details window could be had.
    bool OpenDetails();

    // Where the orders go; by default the order initiator. Tests put their own.
    static void SetOrderSink(OrderSink sink);

    // --- State for the tests -------------------------------------------------------------------
    CGridCtrl* Grid() const { return m_pGrid; }
    bool IsListShown() const { return m_bListShown != 0; }
    bool IsAwaitingReply() const { return m_bAwaitingReply != 0; }
    bool IsFirstPage() const { return m_bFirstPage != 0; }
    bool IsEndOfList() const { return m_bEndOfList != 0; }
    char PageKey() const { return m_cPageKey; }
    int AuctionKind() const { return m_nAuctionKind; }
    unsigned RowCount() const { return m_nRowCount; }
    i16 TaskIndex() const { return m_nTaskIndex; }
    QString ListTitle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ForwardToDetails(WPARAM wParam, const unsigned char* data, std::size_t size);
    void ShowCriteria(bool show);
    void ShowList(bool show);
    void EnableAuctionCriteria(bool enable);
    void PostRequest(const uint8_t* request);
    void StartOrder(int row, int side);
    LRESULT OnGridNotify(GCNOTIFY* n);

    int m_bAwaitingReply = 0;
    CGridCtrl* m_pGrid = nullptr;
    int m_bFirstPage = 1;
    int m_bEndOfList = 1;
    int m_bListShown = 0;
    std::unique_ptr<CAucInqHelper> m_pHelper;
    char m_cPageKey = ' ';
    int m_nSavedWidth[12] = {};
    i16 m_nLastAuctionNo = -1;
    i16 m_nFirstAuctionNo = -1;
    i16 m_nTaskIndex = -1;
    int m_nAuctionKind = 0;
    unsigned m_nRowCount = 0;
    bool m_bKeypadKey = false;
    // The inquiry's first request, asked again for a details window.
    uint8_t m_FirstRequest[auction::kRequestSize] = {};
};

// Registers the window class of type 47 and the "Auction Inquiry" command (Shift+F11).
void InstallAuctionInquiry();
