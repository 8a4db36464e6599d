#include "depth/CAucInqDetails.h"

#include "controls/CGStatic.h"
#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/CSysTime.h"
#include "core/NotifyCodes.h"
#include "depth/CAucGridTools.h"
#include "depth/CAucInqHlpCM.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/SessionCoreView.h"
#include "shell/CAppFactory.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"
#include "shell/UtilityUi.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <vector>

std::deque<i16> g_AucDetPendingList;

namespace {

constexpr UINT kDetGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t kDetGridOptions = 0x101002E;
constexpr UINT kDetStaticCentre = 0x1;
const QString kDetTitlePrefix = QStringLiteral("                     Auction  Inquiry  as  of  ");

// A message is read only when its header's length fits the block.
bool DetFits(const uint8_t* message, std::size_t length)
{
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return false;
    const int16_t declared = hostmsg::GetMessageLength(message);
    return declared >= hostmsg::kHeaderSize && std::size_t(declared) <= length;
}

} // namespace

CAucInqDetails::CAucInqDetails()
{
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("CAucInqDetails"));
    SetSlotCounts(0, 0, 2);
    const double f = gApp.m_fXFactor;
    const int right = std::max(width(), int(780 * f));
    m_pGrid = new CGridCtrl(QRect(2, 20, right - 4, 95), this, kGridId, kDetGridStyle, 5, 12, gApp.GetFont(3), kText,
                            kBackground, kText, kGridLine, QString(), kDetGridOptions);
    m_pGrid->EnableRowChangeNotify(1);
    m_pGrid->SetGridLineColor(kGridLine, 0);
    m_pGrid->SetCurrentRowBkColor(kGridLine);
    m_pGrid->SetVertGridLines(0);
    m_pGrid->SetHorzGridLines(0);
    m_pGrid->EnableKeyDownNotify(1);
    m_pGrid->EnableLButtonDownNotify(1);
    m_pGrid->EnableRButtonDownNotify(1);
    m_pGrid->EnableLButtonDblClkNotify(1);
    m_pGrid->EnableRButtonDblClkNotify(1);
    m_pGrid->EnableCellToolTips(1);
    m_pGrid->installEventFilter(this);
    CreateStatic(QString(), WS_CHILD | WS_VISIBLE | kDetStaticCentre, QRect(2, 120, right - 4, 15), this, 0, kStatusText,
                 kStatusBack, kStatusLine);
    CreateStatic(QString(), WS_CHILD | WS_VISIBLE | kDetStaticCentre, QRect(2, 2, right - 4, 15), this, 0, kText,
                 kBackground, kTitleLine);
    CAucInqHlpCM::LayoutGrid(m_pGrid, m_nSavedWidth);
}

CAucInqDetails::~CAucInqDetails()
{
    std::erase(g_AucDetPendingList, m_nTaskIndex);
    m_pHelper.reset();
}

QString CAucInqDetails::StatusText() const
{
    CGStatic* s = GetStatic(kStatusLine);
    return s ? s->text() : QString();
}

QString CAucInqDetails::TitleText() const
{
    CGStatic* s = GetStatic(kTitleLine);
    return s ? s->text() : QString();
}

void CAucInqDetails::SetStatusText(const QString& text)
{
    if (CGStatic* s = GetStatic(kStatusLine))
        s->setText(text);
}

void CAucInqDetails::SetTitleTime()
{
    const QString time =
        QDateTime::fromSecsSinceEpoch(HostClock().GetHostTime()).toString(QStringLiteral("HH:mm:ss"));
    if (CGStatic* s = GetStatic(kTitleLine))
        s->setText(kDetTitlePrefix + time);
}

// --- Task -------------------------------------------------------------------------------------

BOOL CAucInqDetails::InitTask(int, LPARAM kind)
{
    m_bAwaitingReply = 1;
    m_bFirstPage = 1;
    m_nTaskIndex = i16(ShellUtility().FindWindowIndex(kWindowType, this));
    if (kind == 2 || kind == 3) {
        m_cPageKey = 'X';
        m_bEndOfList = 1;
    } else {
        m_cPageKey = ' ';
    }
    SetTitleTime();
    m_nInquiryKind = int(kind);
    return TRUE;
}

void CAucInqDetails::CloseTask()
{
    m_pHelper.reset();
    m_bAwaitingReply = 0;
    // A reply that will never be read must not hold up the other windows' replies.
    std::erase(g_AucDetPendingList, m_nTaskIndex);
    m_nTaskIndex = -1;
    CMDIChildView::CloseTask();
}

void CAucInqDetails::HideTask(int)
{
    // The list stays on screen: hiding the task only fixes the frame's size.
}

int CAucInqDetails::GetWindowId() { return 48000 + gApp.GetTaskCount(kWindowType); }

void CAucInqDetails::GetDefaultPlacement()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    PLACEMENT_RECORD& p = frame->Placement();
    const QScreen* screen = QGuiApplication::primaryScreen();
    p.left = 0;
    p.top = int(335 * gApp.m_fYFactor);
    p.right = screen ? screen->geometry().width() : 800;
    p.bottom = p.top + 143;
    p.nMinWidth = 300;
    p.nMinHeight = 150;
    p.nMaxWidth = 780;
    p.nMaxHeight = 158;
    p.byOrderLevel = 30;
    SetCaption(QStringLiteral("Auction Inquiry"));
}

// --- Messages ---------------------------------------------------------------------------------

LRESULT CAucInqDetails::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_ORDER_ACTION: return OnOrderAction(int(wParam));
    case WM_APPLY_COLOURS: ApplyColours(); return 0;
    default: break;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

BOOL CAucInqDetails::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(wParam & 0xFFFF);
    if (id >= CAucGridTools::SysConfig && id <= CAucGridTools::Copy) {
        OnMenuCommand(id);
        return TRUE;
    }
    return CMDIChildView::OnCommand(wParam, lParam);
}

LRESULT CAucInqDetails::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        std::vector<uint8_t> copy(data, data + size);
        result = HandleMessage(int(wParam & 0xFF), copy.data(), copy.size());
    });
    return result;
}

LRESULT CAucInqDetails::HandleMessage(int market, uint8_t* message, std::size_t length)
{
    if (!DetFits(message, length))
        return 0;
    length = std::size_t(hostmsg::GetMessageLength(message));
    if (m_nTaskIndex < 0 || m_nTaskIndex >= gApp.GetTaskCount(kWindowType))
        return 0;
    const int16_t code = hostmsg::GetTransactionCode(message);
    const int16_t error = hostmsg::GetErrorCode(message);
    if (error != 0 && !m_bAwaitingReply) {
        QString text;
        CUtilSession::GetReplyErrorTextString(reinterpret_cast<const char*>(message), length, text, i16(market), 1);
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_ICONEXCLAMATION);
        return 0;
    }
    if (code == auction::kReplyCode) {
        if (!g_AucDetPendingList.empty()) {
            if (g_AucDetPendingList.front() != m_nTaskIndex)
                return 0;
            g_AucDetPendingList.pop_front();
        } else if (!m_bAwaitingReply) {
            return 0;
        }
        const int count = error != 0 ? 0 : auction::ReplyRecordCount(message, length);
        if (count == 0 && m_bAwaitingReply) {
            // No auction for the criteria (or the host refused them): the auction inquiry window
            // says so under its criteria.
            const TASK_INFO inquiry = gApp.GetTaskInfo(WindowType::AucInquiry, 0);
            if (inquiry.hWnd)
                gApp.m_Utility.PostBlockToWindow(inquiry.hWnd, u16(WM_DATA_BLOCK), 0, message, i16(length));
            CloseTask();
            return 0;
        }
        m_bAwaitingReply = 0;
        if (count > 0) {
            // The list now lives here: the criteria window steps aside.
            const TASK_INFO inquiry = gApp.GetTaskInfo(WindowType::AucInquiry, 0);
            if (auto* view = dynamic_cast<CMDIChildView*>(inquiry.pWnd); view && view != this)
                view->CloseTask();
            if (!m_pHelper)
                m_pHelper = std::make_unique<CAucInqHlpCM>();
            auction::AUCTION_INQ_RECORD records[auction::kPageSize];
            std::memcpy(records, message + auction::kRecordsOffset, std::size_t(count) * sizeof records[0]);
            m_pHelper->ConvertRecords(records, count);
            m_pHelper->FillGrid(m_pGrid, records, count);
            m_nFirstAuctionNo = i16(records[0].AuctionNo);
            m_nLastAuctionNo = i16(records[count - 1].AuctionNo);
            m_nRowCount = unsigned(count);
            if (m_nFirstAuctionNo == 1)
                m_bFirstPage = 1;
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
            SetTitleTime();
            if (CMDIChild* frame = GetParentFrame())
                frame->SetTaskVisible(SW_SHOW);
            else
                show();
            SetStatusText(QString());
        } else if (m_cPageKey == 'D') {
            m_bEndOfList = 1;
            SetStatusText(QStringLiteral("End of list"));
        } else if (m_cPageKey == 'U') {
            m_bFirstPage = 1;
            SetStatusText(QStringLiteral("First page is being viewed"));
        }
        return 1;
    }
    if (code == auction::kStatusCode) {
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
    if (code == auction::kRecordCode) {
        if (!m_pHelper || length < auction::kBroadcastRecordOffset + sizeof(auction::AUCTION_INQ_RECORD))
            return 0;
        auction::AUCTION_INQ_RECORD record;
        std::memcpy(&record, message + auction::kBroadcastRecordOffset, sizeof record);
        m_pHelper->ConvertRecords(&record, 1);
        const auto n = i16(record.AuctionNo);
        if (n < m_nFirstAuctionNo)
            return 1;
        if (n > m_nLastAuctionNo) {
            if (m_nRowCount >= unsigned(auction::kPageSize) || m_cPageKey == 'X')
                return 1;
            m_pHelper->UpdateRow(m_pGrid, record, m_nRowCount, 1);
            m_nLastAuctionNo = n;
            if (++m_nRowCount == unsigned(auction::kPageSize))
                m_bEndOfList = 0;
        } else {
            m_pHelper->UpdateRow(m_pGrid, record, m_nRowCount, 0);
        }
        return 1;
    }
    return 1;
}

// --- Paging -----------------------------------------------------------------------------------

void CAucInqDetails::OnKeyDown(const KzKeyDescription& key)
{
    CMDIChildView::OnKeyDown(key);
    OnPageKey(key.nVirtKey);
}

void CAucInqDetails::OnPageKey(int key)
{
    const char saved = m_cPageKey;
    switch (key) {
    case VK_PRIOR: m_cPageKey = 'U'; break;
    case VK_NEXT: m_cPageKey = 'D'; break;
    case VK_END: m_cPageKey = 'E'; break;
    case VK_HOME: m_cPageKey = 'H'; break;
    default: return;
    }
    if ((m_cPageKey == 'D' || m_cPageKey == 'E') && m_bEndOfList) {
        SetStatusText(QStringLiteral("End of list"));
        m_cPageKey = saved;
        return;
    }
    if ((m_cPageKey == 'U' || m_cPageKey == 'H') && m_bFirstPage) {
        SetStatusText(QStringLiteral("First page is being viewed"));
        m_cPageKey = saved;
        return;
    }
    SetStatusText(QString());
    SendPageRequest(m_cPageKey);
}

void CAucInqDetails::SendPageRequest(char pageKey)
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
    if (m_nInquiryKind == 2) {
        symbol = m_pGrid->GetCellText(0, 3).toLatin1();
        series = m_pGrid->GetCellText(0, 4).toLatin1();
    }
    uint8_t request[auction::kRequestSize];
    auction::BuildRequest(request, symbol.constData(), series.constData(), auctionNo, pageKey, false);
    // A window waits for one page at a time: an earlier request of its own is no longer awaited.
    std::erase(g_AucDetPendingList, m_nTaskIndex);
    g_AucDetPendingList.push_back(m_nTaskIndex);
    PostRequest(request);
}

void CAucInqDetails::PostRequest(const uint8_t* request)
{
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveCM);
    if (!net.hWnd ||
        !gApp.m_Utility.PostBlockToWindow(net.hWnd, u16(WM_HOST_REQUEST), 0, request, i16(auction::kRequestSize))) {
        std::erase(g_AucDetPendingList, m_nTaskIndex);
        SetStatusText(QStringLiteral("Communications has failed - Call Support"));
    }
}

// --- Notifications, menu and orders -------------------------------------------------------------

LRESULT CAucInqDetails::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    if (pHdr && pHdr->hwndFrom == m_pGrid)
        return OnGridNotify(reinterpret_cast<GCNOTIFY*>(pHdr));
    return CMDIChildView::OnControlNotify(wParam, pHdr);
}

LRESULT CAucInqDetails::OnGridNotify(GCNOTIFY* n)
{
    switch (int(n->hdr.code)) {
    case GridNotify::HeaderClick: return 0;
    case GridNotify::RButtonDown: ShowContextMenu(QCursor::pos()); return 1;
    case GridNotify::LButtonDblClk: StartCounterOrder(); return 1;
    case GridNotify::LButtonDown: SetRestoreFocus(0); return 1;
    case GridNotify::RowChange: {
        const int row = m_pGrid->GetCurrentRow();
        if (row >= 0 && unsigned(row) == m_nRowCount)
            m_pGrid->SetCurrentRow(0, 1);
        else if (row == 4 && m_nRowCount < 5 && m_nRowCount > 0)
            m_pGrid->SetCurrentRow(int(m_nRowCount) - 1, 1);
        return 1;
    }
    case GridNotify::KeyDown: {
        const int key = n->value2;
        const int passed = CAucGridTools::PassKeyToOrderWindow(m_pGrid, key, m_bKeypadKey);
        if (passed >= 0)
            return passed;
        if (key == VK_ESCAPE) {
            CloseTask();
            return 1;
        }
        if (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME)
            OnPageKey(key);
        return 1;
    }
    case GridNotify::ColumnToggle: {
        const int col = n->column;
        if (col >= 0 && col < 12)
            m_pGrid->SetColumnWidth(col, m_pGrid->GetColumnWidth(col) == 0 ? m_nSavedWidth[col] : 0, 1);
        return 0;
    }
    default: return 1;
    }
}

void CAucInqDetails::ShowContextMenu(const QPoint& at)
{
    const int id = CAucGridTools::RunMenu(this, m_pGrid, HasCaption() != 0, at);
    if (id)
        OnMenuCommand(id);
}

void CAucInqDetails::OnMenuCommand(int command)
{
    switch (command) {
    case CAucGridTools::SysConfig:
        gApp.m_nColorPageType = GetWindowType();
        gApp.m_nColorPageIndex = gApp.FindRegisteredWindow(GetWindowType(), this);
        gApp.m_nSysConfigPage = 2;
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        break;
    case CAucGridTools::Caption: ToggleFrameCaption(0); break;
    case CAucGridTools::Header: CAucGridTools::ToggleHeader(m_pGrid, width()); break;
    case CAucGridTools::GridLines: CAucGridTools::ToggleGridLines(m_pGrid); break;
    case CAucGridTools::PrintPreview:
    case CAucGridTools::Print: CAucGridTools::PrintReport(m_pGrid, 12); break;
    case CAucGridTools::Export:
        m_pGrid->update();
        CAucGridTools::ExportData(this, m_pGrid);
        break;
    case CAucGridTools::Copy: CAucGridTools::CopyToClipboard(m_pGrid); break;
    default: break;
    }
}

void CAucInqDetails::StartOrder(int row, int side)
{
    CAucGridTools::InitiateOrder(CAucGridTools::OrderRecord(m_pGrid, row, side));
}

LRESULT CAucInqDetails::OnOrderAction(int side)
{
    if (m_nRowCount == 0)
        return 0;
    int row = m_pGrid->GetCurrentRow();
    if (row < 0)
        row = 0;
    m_pGrid->SetCurrentRow(row, 1);
    StartOrder(row, side);
    return 0;
}

void CAucInqDetails::StartCounterOrder()
{
    const int row = m_pGrid->GetCurrentRow();
    if (row < 0 || unsigned(row) >= m_nRowCount)
        return;
    StartOrder(row, m_pGrid->GetCellText(row, 2) == QStringLiteral("Buy") ? 2 : 1);
}

BOOL CAucInqDetails::GetOrderRecord(void* out)
{
    if (!out)
        return FALSE;
    auto& record = *static_cast<ORDER_INIT_DATA*>(out);
    const ORDER_INIT_DATA row = CAucGridTools::OrderRecord(m_pGrid, 0, 0);
    std::memcpy(record.szBook, row.szBook, sizeof record.szBook);
    std::memcpy(record.szInstrument, row.szInstrument, sizeof record.szInstrument);
    std::memcpy(record.szSymbol, row.szSymbol, sizeof record.szSymbol);
    std::memcpy(record.szSeries, row.szSeries, sizeof record.szSeries);
    record.nAuctionNumber = row.nAuctionNumber;
    record.nMarket = 0;
    record.nMode = 5;
    record.nSource = 17;
    return TRUE;
}

// --- Colours, painting, mouse and focus ---------------------------------------------------------

void CAucInqDetails::ApplyColours()
{
    m_pGrid->SetBkColor(kBackground);
    m_pGrid->SetTextColor(kText);
    m_pGrid->SetHighlightColorPair(kText, kGridLine, 0, nullptr, nullptr);
    m_pGrid->SetCurrentRowBkColor(kGridLine);
    m_pGrid->SetGridLineColor(kGridLine, 0);
    m_pGrid->update();
    update();
}

void CAucInqDetails::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kz::controls::ToQColor(kBackground));
}

void CAucInqDetails::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        ShowContextMenu(e->globalPosition().toPoint());
    CMDIChildView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        m_pGrid->setFocus(Qt::MouseFocusReason);
}

void CAucInqDetails::focusInEvent(QFocusEvent* e)
{
    CMDIChildView::focusInEvent(e);
    m_pGrid->setFocus(Qt::OtherFocusReason);
}

bool CAucInqDetails::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's key notification does not say where the key sits: only the keypad Enter goes
    // on to the order window.
    if (watched == m_pGrid && event->type() == QEvent::KeyPress)
        m_bKeypadKey = (static_cast<QKeyEvent*>(event)->modifiers() & Qt::KeypadModifier) != 0;
    return CMDIChildView::eventFilter(watched, event);
}

void InstallAuctionDetails()
{
    RegisterViewClass(CAucInqDetails::kWindowType, "CAucInqDetails",
                      [] { return static_cast<CMDIChildView*>(new CAucInqDetails); });
}
