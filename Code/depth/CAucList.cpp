/*
 * Holds what the auction inquiry and details windows share: the page of up to five auctions in the
 * grid, paging with Page Up, Page Down, Home and End, the auction broadcasts that keep the page
 * current, the context menu, order starts and fitting the grid to the window. Requests leave
 * through PostRequest, which appends the window type to one request order shared by both window
 * types; TakeReplyOwner pops its head when an inquiry reply arrives. Within a type, each window's
 * pending queue holds task indexes in send order, and ClaimReply accepts a reply only at the
 * window's own index. TakeReplyPage then fills the grid and the first/last auction numbers that
 * TakeBroadcast and SendPageRequest rely on.
 */
#include "depth/CAucList.h"

#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "depth/CAucGridTools.h"
#include "depth/CAucInqHlpCM.h"
#include "depth/DepthWindowSteps.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "platform/KzKeys.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/FrameFit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// The auction windows alive, of both types.
int& LiveLists()
{
    // Counted over both window types, so the shared request order is cleared only when the last
    // auction window of either type ends.
    static int count = 0;
    return count;
}

} // namespace

// `pending` is the queue of the window's own type and must outlive the list; it is kept by
// reference.
CAucList::CAucList(CMDIChildView* view, std::deque<i16>& pending) : m_pView(view), m_pending(pending) { ++LiveLists(); }

CAucList::~CAucList()
{
    // The window's index leaves its type's queue first, so a reply it still awaited falls to no
    // other window.
    std::erase(m_pending, m_nTaskIndex);
    // The auction windows end only with the session (a log-off or the end of the program), whose
    // link their requests went out on is closed: no reply still awaited will come. A request
    // order kept over it would hand the next session's first reply to the window type of a
    // request that was lost.
    if (--LiveLists() == 0)
        RequestOrder().clear();
}

// The list's notifications, key presses included, come from the grid, and its key presses also
// pass through the view's event filter.
void CAucList::TakeGrid(CGridCtrl* grid, COLORREF lineColour)
{
    m_pGrid = grid;
    m_pGrid->EnableRowChangeNotify(1);
    m_pGrid->SetGridLineColor(lineColour, 0);
    m_pGrid->SetCurrentRowBkColor(lineColour);
    m_pGrid->EnableKeyDownNotify(1);
    m_pGrid->EnableLButtonDownNotify(1);
    m_pGrid->EnableRButtonDownNotify(1);
    m_pGrid->EnableLButtonDblClkNotify(1);
    m_pGrid->EnableRButtonDblClkNotify(1);
    m_pGrid->EnableCellToolTips(1);
    m_pGrid->installEventFilter(m_pView);
}

// Example: a 100-byte buffer whose header declares 120 bytes is refused, as is one declaring fewer
// bytes than the header itself.
bool CAucList::Fits(const uint8_t* message, std::size_t length)
{
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return false;
    const int16_t declared = hostmsg::GetMessageLength(message);
    return declared >= hostmsg::kHeaderSize && std::size_t(declared) <= length;
}

// A strip across the whole primary screen (800 wide without one), 143 high, 335 units down scaled
// by the y factor, with width limits of 300 to 780 and height limits of 150 to 158.
void CAucList::SetListPlacement(PLACEMENT_RECORD& p)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    p.left = 0;
    p.top = int(335 * gApp.m_fYFactor);
    p.right = screen ? screen->geometry().width() : 800;
    p.bottom = p.top + 143;
    p.nMinWidth = 300;
    p.nMinHeight = 150;
    p.nMaxWidth = 780;
    p.nMaxHeight = 158;
}

// One FIFO of window types for every auction request in flight on the interactive capital-market
// link, shared by both window types.
std::deque<int>& CAucList::RequestOrder()
{
    static std::deque<int> order;
    return order;
}

// Only an inquiry reply consumes the head; any other message, or a reply arriving with the order
// empty, gives -1 and leaves the order as it is.
int CAucList::TakeReplyOwner(const unsigned char* message, std::size_t size)
{
    std::deque<int>& order = RequestOrder();
    if (order.empty() || !message || size < std::size_t(hostmsg::kHeaderSize) ||
        hostmsg::GetTransactionCode(message) != TC_AUCTION_INQUIRY_RESPONSE)
        return -1;
    const int owner = order.front();
    order.pop_front();
    return owner;
}

// The market comes from the low byte of wParam; `before` can keep a message from being handled
// here by returning false.
LRESULT CAucList::ReadDataBlock(WPARAM wParam, LPARAM lParam,
                                const std::function<bool(const unsigned char* data, std::size_t size)>& before)
{
    LRESULT result = 0;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        if (before && !before(data, size))
            return;
        // HandleMessage gets its own writable copy of each message.
        std::vector<uint8_t> copy(data, data + size);
        result = HandleMessage(int(wParam & 0xFF), copy.data(), copy.size());
    });
    return result;
}

bool CAucList::RunMenuCommandOf(WPARAM wParam)
{
    // Only the context menu's ids, from SysConfig to Copy inclusive, are run here; any other
    // command goes back to the caller.
    const int id = int(wParam & 0xFFFF);
    if (id < CAucGridTools::SysConfig || id > CAucGridTools::Copy)
        return false;
    OnMenuCommand(id);
    return true;
}

void CAucList::ShowContextMenu(const QPoint& at)
{
    CMDIChildView* view = m_pView;
    // The menu is told whether the frame shows its caption; a zero id means it was dismissed.
    const int id = CAucGridTools::RunMenu(view, m_pGrid, view->HasCaption() != 0, at);
    if (id)
        OnMenuCommand(id);
}

void CAucList::BeginInquiry(int kind, i16 taskIndex)
{
    // The first page is marked before the reply, so Page Up and Home are refused until paging
    // moves off it.
    m_bFirstPage = 1;
    m_nTaskIndex = taskIndex;
    // A security's or one auction's list is one page: nothing lies beyond it.
    if (kind == 2 || kind == 3) {
        m_cPageKey = 'X';
        m_bEndOfList = 1;
    } else {
        m_cPageKey = ' ';
    }
    m_nKind = kind;
}

// The window type is queued before posting, so the reply's owner is known whenever it comes back;
// on a failed post the entry is taken back at once.
void CAucList::PostRequest(const uint8_t* request)
{
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveCM);
    RequestOrder().push_back(m_pView->GetWindowType());
    if (!net.hWnd ||
        !gApp.m_Utility.PostBlockToWindow(net.hWnd, u16(WM_HOST_REQUEST), 0, request, i16(auction::kRequestSize))) {
        // A request that never left must not hold up the other windows' replies.
        RequestOrder().pop_back();
        // Drops this window's pending entry as well, since no reply will come for it.
        std::erase(m_pending, m_nTaskIndex);
        ShowListStatus(QStringLiteral("Communications has failed - Call Support"));
    }
}

bool CAucList::ClaimReply()
{
    // Replies are matched by position: the head of the type's queue names the window the next
    // reply is for, so a window not at the head leaves the reply alone.
    if (!m_pending.empty()) {
        if (m_pending.front() != m_nTaskIndex)
            return false;
        m_pending.pop_front();
        return true;
    }
    // With the queue empty, only a window still awaiting its first reply takes it.
    return m_bAwaitingReply != 0;
}

// `count` must not exceed kPageSize, the size of the local array. A taken page sets the shown
// range, the row count and the first-page and end-of-list flags; a paging key then overrides both
// flags by key alone: Home marks the first page, End the end of the list, and Page Up or Page Down
// clear both.
bool CAucList::TakeReplyPage(const uint8_t* message, int count)
{
    m_bAwaitingReply = 0;
    if (count > 0) {
        if (!m_pHelper)
            m_pHelper = std::make_unique<CAucInqHlpCM>();
        auction::AUCTION_INQ_RECORD records[auction::kPageSize];
        std::memcpy(records, message + auction::kRecordsOffset, std::size_t(count) * sizeof records[0]);
        m_pHelper->ConvertRecords(records, count);
        m_pHelper->FillGrid(m_pGrid, records, count);
        m_nFirstAuctionNo = i16(records[0].AuctionNo);
        // These bounds decide which broadcasts touch the page and where Page Up and Page Down
        // start.
        m_nLastAuctionNo = i16(records[count - 1].AuctionNo);
        m_nRowCount = unsigned(count);
        if (m_nFirstAuctionNo == 1)
            m_bFirstPage = 1;
        // Example: a Page Down returning 3 records with the cursor on row 4 moves the cursor to
        // row 2, the last filled row.
        if (count < auction::kPageSize) {
            m_bEndOfList = 1;
            if (m_cPageKey == 'D' && m_pGrid->GetCurrentRow() >= count)
                m_pGrid->SetCurrentRow(count - 1, 1);
        } else {
            m_bEndOfList = 0;
        }
        if (m_cPageKey != 'X' && m_cPageKey != ' ') {
            m_bFirstPage = m_cPageKey == 'H' ? 1 : 0;
            m_bEndOfList = m_cPageKey == 'E' ? 1 : 0;
        }
        return true;
    }
    // An empty page leaves the grid as it was and only reports why.
    if (m_cPageKey == 'D') {
        m_bEndOfList = 1;
        ShowListStatus(QStringLiteral("End of list"));
    } else if (m_cPageKey == 'U') {
        m_bFirstPage = 1;
        ShowListStatus(QStringLiteral("First page is being viewed"));
    }
    return false;
}

LRESULT CAucList::TakeBroadcast(int16_t code, const uint8_t* message, std::size_t length)
{
    // A status broadcast changes the status letter of one shown auction; its auction number is
    // read big-endian from the message.
    if (code == TC_BCAST_AUCTION_STATUS) {
        if (!m_pHelper || length < auction::kStatusLetterOffset + 1)
            return 0;
        const auto n = i16(hostmsg::GetU16BE(message + auction::kStatusAuctionOffset));
        if (n < m_nFirstAuctionNo || n > m_nLastAuctionNo)
            return 0;
        for (int r = 0; r < int(m_nRowCount); ++r) {
            int16_t shown = 0;
            if (m_pGrid->GetCellShort(r, 0, &shown) >= 0 && shown == n) {
                m_pGrid->SetCellChar(r, 1, char(message[auction::kStatusLetterOffset]), 0);
                break;
            }
        }
        return 1;
    }
    if (code == TC_BCAST_AUCTION_6582) {
        // The record in a 6582 broadcast has the same layout as an inquiry reply's, so it is
        // converted the same way.
        if (!m_pHelper || length < auction::kBroadcastRecordOffset + sizeof(auction::AUCTION_INQ_RECORD))
            return 0;
        auction::AUCTION_INQ_RECORD record;
        std::memcpy(&record, message + auction::kBroadcastRecordOffset, sizeof record);
        m_pHelper->ConvertRecords(&record, 1);
        const auto n = i16(record.AuctionNo);
        // Auctions before the page are ignored.
        if (n < m_nFirstAuctionNo)
            return 1;
        if (n > m_nLastAuctionNo) {
            // An auction past the last one shown is appended only while the page has room and the
            // list is not a one-page security or auction list.
            if (m_nRowCount >= unsigned(auction::kPageSize) || m_cPageKey == 'X')
                return 1;
            m_pHelper->UpdateRow(m_pGrid, record, m_nRowCount, 1);
            m_nLastAuctionNo = n;
            // Reaching five rows clears the end-of-list mark, so Page Down can ask for what lies
            // beyond.
            if (++m_nRowCount == unsigned(auction::kPageSize))
                m_bEndOfList = 0;
        } else {
            m_pHelper->UpdateRow(m_pGrid, record, m_nRowCount, 0);
        }
        return 1;
    }
    // Any other code is ignored but still counted as handled.
    return 1;
}

// --- Paging -----------------------------------------------------------------------------------

void CAucList::OnPageKey(int key)
{
    // The previous key is kept so a refused key does not change what the next reply is taken as.
    const char saved = m_cPageKey;
    switch (key) {
    case VK_PRIOR: m_cPageKey = 'U'; break;
    case VK_NEXT: m_cPageKey = 'D'; break;
    case VK_END: m_cPageKey = 'E'; break;
    case VK_HOME: m_cPageKey = 'H'; break;
    default: return;
    }
    // Refused keys send nothing; the status line says why.
    if ((m_cPageKey == 'D' || m_cPageKey == 'E') && m_bEndOfList) {
        ShowListStatus(QStringLiteral("End of list"));
        m_cPageKey = saved;
        return;
    }
    if ((m_cPageKey == 'U' || m_cPageKey == 'H') && m_bFirstPage) {
        ShowListStatus(QStringLiteral("First page is being viewed"));
        m_cPageKey = saved;
        return;
    }
    ShowListStatus(QString());
    SendPageRequest(m_cPageKey);
}

// Page Down asks from the last auction shown and Page Up from the first; Home and End send auction
// number 0 and set their flag before the reply comes.
void CAucList::SendPageRequest(char pageKey)
{
    uint16_t auctionNo = 0;
    if (pageKey == 'D')
        auctionNo = uint16_t(m_nLastAuctionNo);
    else if (pageKey == 'U')
        auctionNo = uint16_t(m_nFirstAuctionNo);
    else if (pageKey == 'H')
        m_bFirstPage = 1;
    else if (pageKey == 'E')
        m_bEndOfList = 1;
    QByteArray symbol, series;
    // For a one-security list, the symbol and series are read back from the first row; otherwise
    // both go out empty.
    if (m_nKind == 2) {
        symbol = m_pGrid->GetCellText(0, 3).toLatin1();
        series = m_pGrid->GetCellText(0, 4).toLatin1();
    }
    uint8_t request[auction::kRequestSize];
    auction::BuildRequest(request, symbol.constData(), series.constData(), auctionNo, pageKey, false);
    // A window waits for one page at a time: an earlier request of its own is no longer awaited.
    std::erase(m_pending, m_nTaskIndex);
    m_pending.push_back(m_nTaskIndex);
    PostRequest(request);
}

// --- Notifications, menu and orders -----------------------------------------------------------

LRESULT CAucList::OnListNotify(GCNOTIFY* n)
{
    // Each case returns what the grid is told about the notification; a header click returns 0.
    switch (int(n->hdr.code)) {
    case GridNotify::HeaderClick: return 0;
    case GridNotify::LButtonDblClk: StartCounterOrder(); return 1;
    case GridNotify::LButtonDown: m_pView->SetRestoreFocus(0); return 1;
    case GridNotify::RButtonDown: ShowContextMenu(QCursor::pos()); return 1;
    case GridNotify::RowChange: {
        const int row = m_pGrid->GetCurrentRow();
        // Example: with 3 rows filled, moving onto row 3 wraps to row 0, and landing on row 4 goes
        // back to row 2.
        if (row >= 0 && unsigned(row) == m_nRowCount)
            m_pGrid->SetCurrentRow(0, 1);
        else if (row == 4 && m_nRowCount < 5 && m_nRowCount > 0)
            m_pGrid->SetCurrentRow(int(m_nRowCount) - 1, 1);
        return 1;
    }
    case GridNotify::KeyDown: {
        const int key = n->value2;
        // A non-negative result means the key went to an order window and is the answer itself.
        const int passed = CAucGridTools::PassKeyToOrderWindow(m_pGrid, key, m_bKeypadKey);
        if (passed >= 0)
            return passed;
        if (key == VK_ESCAPE)
            m_pView->CloseTask();
        else if (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME)
            OnPageKey(key);
        else
            OnOtherListKey(key);
        return 1;
    }
    case GridNotify::ColumnToggle: {
        const int col = n->column;
        // A hidden column comes back at the saved layout width; a shown one is hidden by width 0.
        if (col >= 0 && col < 12)
            m_pGrid->SetColumnWidth(col, m_pGrid->GetColumnWidth(col) == 0 ? m_nSavedWidth[col] : 0, 1);
        return 0;
    }
    default: return 1;
    }
}

// Returns false only for the caption command, leaving it to the caller; unknown commands count as
// handled.
bool CAucList::RunListCommand(QWidget* view, int command, int printLeading)
{
    switch (command) {
    case CAucGridTools::SysConfig:
        OpenDepthColourPage(m_pView);
        return true;
    case CAucGridTools::Caption: return false;
    case CAucGridTools::Header:
        CAucGridTools::ToggleHeader(m_pGrid, view->width());
        LayOutList();
        return true;
    case CAucGridTools::GridLines: CAucGridTools::ToggleGridLines(m_pGrid); return true;
    case CAucGridTools::PrintPreview: CAucGridTools::PrintReport(m_pGrid, printLeading, true); return true;
    case CAucGridTools::Print: CAucGridTools::PrintReport(m_pGrid, printLeading); return true;
    case CAucGridTools::Export:
        m_pGrid->update();
        CAucGridTools::ExportData(view, m_pGrid);
        return true;
    case CAucGridTools::Copy: CAucGridTools::CopyToClipboard(m_pGrid); return true;
    default: return true;
    }
}

void CAucList::StartOrder(int row, int side)
{
    CAucGridTools::InitiateOrder(CAucGridTools::OrderRecord(m_pGrid, row, side));
}

void CAucList::StartOrderFromCurrentRow(int side)
{
    // No order starts from an empty list; with no current row, the first row is used and made
    // current.
    if (m_nRowCount == 0)
        return;
    int row = m_pGrid->GetCurrentRow();
    if (row < 0)
        row = 0;
    m_pGrid->SetCurrentRow(row, 1);
    StartOrder(row, side);
}

void CAucList::StartCounterOrder()
{
    const int row = m_pGrid->GetCurrentRow();
    // Rows past the filled ones start nothing.
    if (row < 0 || unsigned(row) >= m_nRowCount)
        return;
    // The order goes against the auction's initiator: side 2 for a "Buy" initiator, 1 otherwise.
    StartOrder(row, m_pGrid->GetCellText(row, 2) == QStringLiteral("Buy") ? 2 : 1);
}

void CAucList::FillOrderRecord(const CGridCtrl* grid, ORDER_INIT_DATA& record)
{
    // Only the first row's book, instrument, symbol, series and auction number are taken; market,
    // mode and source are set to 0, 5 and 17.
    const ORDER_INIT_DATA row = CAucGridTools::OrderRecord(grid, 0, 0);
    std::memcpy(record.szBook, row.szBook, sizeof record.szBook);
    std::memcpy(record.szInstrument, row.szInstrument, sizeof record.szInstrument);
    std::memcpy(record.szSymbol, row.szSymbol, sizeof record.szSymbol);
    std::memcpy(record.szSeries, row.szSeries, sizeof record.szSeries);
    record.nAuctionNumber = row.nAuctionNumber;
    record.nMarket = 0;
    record.nMode = 5;
    record.nSource = 17;
}

void CAucList::NoteGridKey(QObject* watched, QEvent* event)
{
    // Only grid key presses update the flag; other events leave the last value.
    if (watched == m_pGrid && event->type() == QEvent::KeyPress)
        m_bKeypadKey = (static_cast<QKeyEvent*>(event)->modifiers() & Qt::KeypadModifier) != 0;
}

void CAucList::EndInquiry()
{
    // Broadcasts need the helper, so after this they change nothing until the next reply page
    // creates one.
    m_pHelper.reset();
    m_bAwaitingReply = 0;
    // A reply that will never be read must not hold up the other windows' replies.
    std::erase(m_pending, m_nTaskIndex);
    // A task index of -1 makes HandleMessage drop further messages.
    m_nTaskIndex = -1;
}

// --- Layout -----------------------------------------------------------------------------------

// The shown columns at their widths (the layout's, at least their headings'), narrowed alike
// when together they come to more than `room`, none below what its heading and its cells show.
// Returns their width together.
int CAucList::FitColumns(int room)
{
    // Each shown column is counted with the width of its vertical line, when the grid draws them.
    const int vl = (m_pGrid->GetOptions() & GC_VERTLINES) ? m_pGrid->GetVertLineWidth() : 0;
    const int count = std::min(m_pGrid->GetColumnCount(), int(std::size(m_nSavedWidth)));
    int total = 0, least = 0;
    std::vector<int> need(std::size_t(count), 0);
    for (int c = 0; c < count; ++c) {
        if (m_pGrid->GetColumnWidth(c) <= 0)
            continue;
        int fit = m_pGrid->HeadingFitWidth(c);
        for (int r = 0; r < m_pGrid->GetRowCount(); ++r)
            fit = std::max(fit, m_pGrid->CellFitWidth(c, m_pGrid->GetCellText(r, c)));
        need[std::size_t(c)] = std::min(fit, m_nSavedWidth[c]);
        total += m_nSavedWidth[c] + vl;
        least += need[std::size_t(c)] + vl;
    }
    // Example: two columns saved at 100 and 80 that need 60 and 50, with 150 room and no lines:
    // share is 30/70, about 0.43, so they give 18 and 13 and end at 82 and 67, 149 together. The
    // share is capped at 1, leaving each column at its need.
    const double share = total > room && total > least ? std::min(1.0, double(total - room) / double(total - least)) : 0.0;
    int width = 0;
    for (int c = 0; c < count; ++c) {
        // Hidden columns stay at width 0 and add nothing.
        if (m_pGrid->GetColumnWidth(c) <= 0)
            continue;
        const int give = int(std::ceil((m_nSavedWidth[c] - need[std::size_t(c)]) * share));
        const int w = m_nSavedWidth[c] - give;
        if (w != m_pGrid->GetColumnWidth(c))
            m_pGrid->SetColumnWidth(c, w, 1);
        width += w + vl;
    }
    return width;
}

// Places the title, the grid and the status line in the view and returns the view size they need:
// the widest of the view and the columns, plus margins, and the status line's bottom plus 3.
QSize CAucList::PlaceList(QWidget* title, QWidget* status)
{
    QWidget* view = m_pView;
    const int frame = 2 * m_pGrid->frameWidth();
    const int hl = (m_pGrid->GetOptions() & GC_HORZLINES) ? m_pGrid->GetHorzLineWidth() : 0;
    // As far across as the frame's work area lets the window grow.
    int room = std::numeric_limits<int>::max() / 2;
    if (const CMDIChild* frameWindow = m_pView->GetParentFrame(); frameWindow && frameWindow->mdiArea())
        room = frameWindow->mdiArea()->viewport()->width() - (frameWindow->width() - view->width()) - 4 - frame;
    const int columns = FitColumns(room);
    const int width = std::max(view->width() - 4, columns + frame);
    const int titleHeight = title ? std::max(15, kz::TextRowHeight(title->font())) : 15;
    if (title)
        title->setGeometry(2, 2, std::min(width, std::max(100, view->width() - 4)), titleHeight);
    // Without its headings the grid starts a heading's height lower, as the numbers have it.
    const bool headings = (m_pGrid->GetOptions() & GC_HEADER) != 0;
    const int heading = m_pGrid->GetHeaderCtrl() ? m_pGrid->GetHeaderCtrl()->sizeHint().height() : 15;
    const int top = 2 + titleHeight + 3 + (headings ? 0 : std::max(15, heading));
    int page = frame + (headings ? m_pGrid->GetHeaderHeight() : 0);
    for (int r = 0; r < m_pGrid->GetRowCount(); ++r)
        page += std::max(0, m_pGrid->GetRowHeight(r)) + hl;
    // Columns wider than the window: the scroll bar across takes its room under the rows.
    const int shown = std::max(100, view->width() - 4);
    if (columns + frame > shown)
        page += m_pGrid->horizontalScrollBar()->sizeHint().height() + 1;
    // The grid is never shorter than what brings its bottom to 115.
    const int height = std::max(115 - top, page);
    m_pGrid->setGeometry(2, top, std::min(width, shown), height);
    int bottom = top + height;
    if (status) {
        const int statusHeight = std::max(15, kz::TextRowHeight(status->font()));
        status->setGeometry(2, bottom + 5, std::min(width, shown), statusHeight);
        bottom += 5 + statusHeight;
    }
    return {width + 4, bottom + 3};
}

// Placed a second time after the frame grows, since the title and grid widths depend on the view's
// width.
void CAucList::FitList(QWidget* title, QWidget* status)
{
    kz::GrowFrameForView(m_pView, PlaceList(title, status));
    PlaceList(title, status);
}
