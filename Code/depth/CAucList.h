#pragma once
// The auction list that the auction inquiry window and its details window both show: the capital
// market's auctions five at a time in the auction grid, the page requests and their replies, the
// auction broadcasts that keep the rows current, the grid's notifications and the orders started
// from a row. Each window adds its own faces and says where its status texts go and which list
// of waiting page requests it queues in.
#include "platform/KzTypes.h"
#include "depth/CAuctionFormats.h"
#include "core/ColourRecords.h"
#include "core/ORDER_INIT_DATA.h"

#include <QSize>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class CAucInqHelper;
class CGridCtrl;
class CMDIChildView;
class QEvent;
class QObject;
class QPoint;
class QWidget;
struct GCNOTIFY;
struct PLACEMENT_RECORD;

class CAucList {
public:
    // The host answers the auction page requests of both windows one by one, in the order they
    // left: the window type (auction inquiry or details) of every request not yet answered,
    // oldest first. The reply at hand belongs to the type at its head.
    static std::deque<int>& RequestOrder();
    // The window type whose request a reply answers, taken off the head of the order; -1 for a
    // message that is not a page reply, or when no request of ours is known to be waiting.
    static int TakeReplyOwner(const unsigned char* message, std::size_t size);
    // Leaves the waiting list of the window type.
    virtual ~CAucList();

    // A reply or broadcast is read only when its header's length fits the block.
    static bool Fits(const uint8_t* message, std::size_t length);
    // The frame both auction windows open in.
    static void SetListPlacement(PLACEMENT_RECORD& p);

    // One received message (`length` bytes, header in processor order, body as the host sent it).
    virtual LRESULT HandleMessage(int market, uint8_t* message, std::size_t length) = 0;
    // The context menu's commands (51 to 58), and the menu itself.
    virtual void OnMenuCommand(int command) = 0;
    void ShowContextMenu(const QPoint& at);

    void OnPageKey(int key);
    void SendPageRequest(char pageKey);
    void StartCounterOrder();

    // --- State for the tests -------------------------------------------------------------------
    CGridCtrl* Grid() const { return m_pGrid; }
    bool IsAwaitingReply() const { return m_bAwaitingReply != 0; }
    bool IsFirstPage() const { return m_bFirstPage != 0; }
    bool IsEndOfList() const { return m_bEndOfList != 0; }
    char PageKey() const { return m_cPageKey; }
    unsigned RowCount() const { return m_nRowCount; }
    i16 TaskIndex() const { return m_nTaskIndex; }

protected:
    // `view` is the window that shows the list; `pending` holds the task indexes of its window
    // type whose page request waits for its reply, in the order they were sent: replies reach
    // every window of the type, the head says whose it is.
    CAucList(CMDIChildView* view, std::deque<i16>& pending);
    // Takes the window's auction grid: the notifications the list reads, the grid lines and
    // the current row in `lineColour`, the tooltips, and the window watching its keys.
    void TakeGrid(CGridCtrl* grid, COLORREF lineColour);

    // A key typed in the grid that means nothing to the list (nor to an open order window).
    virtual void OnOtherListKey(int key) {}
    // Where the list's status texts ("End of list" ...) are shown.
    virtual void ShowListStatus(const QString& text) = 0;

    // A host message posted as a data block: read from a copy, after `before` saw the block and
    // unless it answered false.
    LRESULT ReadDataBlock(WPARAM wParam, LPARAM lParam,
                          const std::function<bool(const unsigned char* data, std::size_t size)>& before = {});
    // WM_COMMAND: true when it was one of the menu's commands, which then ran.
    bool RunMenuCommandOf(WPARAM wParam);
    // A new inquiry of `kind` (1 all auctions, 2 one security, 3 one auction) for task `taskIndex`.
    void BeginInquiry(int kind, i16 taskIndex);
    // Sends a request to the capital market's interactive window; on failure the window no longer
    // waits for a reply and says so.
    void PostRequest(const uint8_t* request);
    // Whether a page reply is this window's: takes the window off the head of the waiting list.
    bool ClaimReply();
    // Shows the page of a reply carrying `count` records; with none, says why the page did not
    // move. True when a page was shown.
    bool TakeReplyPage(const uint8_t* message, int count);
    // The auction status (6581) and auction record (6582) broadcasts; the answer to the message.
    LRESULT TakeBroadcast(int16_t code, const uint8_t* message, std::size_t length);
    // A notification of the grid; the answer to the grid.
    LRESULT OnListNotify(GCNOTIFY* n);
    // A menu command both windows run alike; false for the caption command, which is the window's.
    bool RunListCommand(QWidget* view, int command, int printLeading);
    // Starts an order of `side` from the current row (the first when none is current).
    void StartOrderFromCurrentRow(int side);
    // The auction of the list's first row, as the order window takes it.
    static void FillOrderRecord(const CGridCtrl* grid, ORDER_INIT_DATA& record);
    // Keeps whether a key pressed in the grid sits on the keypad (only the keypad Enter goes on
    // to an order window; the grid's key notification does not say where the key sits).
    void NoteGridKey(QObject* watched, QEvent* event);
    // The task closes: no reply is awaited any more, nor kept in the waiting list.
    void EndInquiry();

    // The list's lines in its window, in the order and with the gaps of the numbers (title line
    // 2..17, grid 20..115 or from 35 without its headings, status line under the grid): each as
    // high as its font shows it, the grid its headings and a page of five rows whole, as wide as
    // its columns (the window's width when that is more). Returns the size the window needs.
    QSize PlaceList(QWidget* title, QWidget* status);
    int FitColumns(int room);
    // PlaceList, the frame grown to what the window needs as far as its work area reaches.
    void FitList(QWidget* title, QWidget* status);
    // The window's own lines placed again (PlaceList with its title and status lines).
    virtual void LayOutList() = 0;

    CGridCtrl* m_pGrid = nullptr;
    int m_nSavedWidth[12] = {};
    int m_nKind = 0;
    char m_cPageKey = ' ';
    int m_bAwaitingReply = 0;
    int m_bFirstPage = 1;
    int m_bEndOfList = 1;
    i16 m_nLastAuctionNo = -1;
    i16 m_nFirstAuctionNo = -1;
    unsigned m_nRowCount = 0;
    i16 m_nTaskIndex = -1;
    bool m_bKeypadKey = false;
    std::unique_ptr<CAucInqHelper> m_pHelper;

private:
    void StartOrder(int row, int side);

    CMDIChildView* m_pView;
    std::deque<i16>& m_pending;
};
