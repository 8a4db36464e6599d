#pragma once
// The auction inquiry window (window type 47): criteria (symbol, series, auction number) on the
// common inquiry strip, then the capital market's auctions five at a time in the auction grid,
// paged with Page Up, Page Down, Home and End and kept current by the auction broadcasts.
// Orders start from a row: Buy and Sell, or a double click against the auction's initiator.
#include "depth/CAucList.h"
#include "depth/CAuctionFormats.h"
#include "inquiries/CComInquiryWnd.h"

#include <deque>

struct GCNOTIFY;

// The task indexes of the auction inquiry windows whose page request waits for its reply, in
// the order they were sent: replies reach every window of the type, the head says whose it is.
extern std::deque<i16> g_AucInqPendingList;

class CAucInquiry : public CComInquiryWnd, public CAucList {
public:
    static constexpr int kWindowType = WindowType::AucInquiry;
    static constexpr UINT kGridId = 1;
    static constexpr int kTitleLine = 23;

    CAucInquiry();

    BOOL InitTask(int mode, LPARAM value) override;
    void Submit() override;
    // The kind of the request sent (1 to 3), or 0 when nothing was sent.
    int SubmitCriteria();
    void CloseTask() override;
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // One received message (`length` bytes, header in processor order, body as the host sent it).
    LRESULT HandleMessage(int market, uint8_t* message, std::size_t length) override;
    LRESULT OnOrderAction(int side);
    // The context menu's commands (51 to 58).
    void OnMenuCommand(int command) override;
    // Moves the shown inquiry into the details window (type 48): opens its task with the
    // inquiry's kind and asks the host for the inquiry's first page on its behalf. False when
    // no list is shown or no details window could be had.
    bool OpenDetails();

    // --- State for the tests -------------------------------------------------------------------
    bool IsListShown() const { return m_bListShown != 0; }
    int AuctionKind() const { return m_nKind; }
    QString ListTitle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void ShowListStatus(const QString& text) override;
    void OnOtherListKey(int key) override;
    void LayOutList() override;

private:
    void ForwardToDetails(WPARAM wParam, const unsigned char* data, std::size_t size);
    void ShowCriteria(bool show);
    void ShowList(bool show);
    void EnableAuctionCriteria(bool enable);

    int m_bListShown = 0;
    // The inquiry's first request, asked again for a details window.
    uint8_t m_FirstRequest[auction::kRequestSize] = {};
};

// Registers the window class of type 47 and the "Auction Inquiry" command (Shift+F11).
void InstallAuctionInquiry();
