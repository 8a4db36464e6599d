/*
 * A hidden window's routing for one market's transport. Each received message is checked
 * (CheckReceived), looked up by transaction code in each of the three routing tables, and either
 * posted to every registered window of the listed kinds (DeliverByMask) or appended to a linked
 * list of global-memory blocks while the hold is on. OnDrainQueue replays that list 30 at a time
 * and reposts itself until it is empty, then switches to direct routing; DeleteList at logoff
 * frees the list and arms the hold again. When lagging receivers are kept, a 5 ms timer flushes
 * what they have not yet taken.
 */
#include "hostcomm/CNetworkWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>
#include <string>

#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostCommServices.h"
#include "hostcomm/HostMessage.h"
#include "core/WindowTypes.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtility.h"

namespace {

// Order and trade replies (and the limits replies that go with them) that must not reach their
// windows before the day's messages have been downloaded.
constexpr i16 kHeldCodes[CNetworkWindow::kHeldCodeCount] = {
    2044, 1741, 2001, 2011, 2021, 2005, 2007, 2003, 2071, 2081, 2041, 5446, 9002, 9004, 2077, 2078, 2170,
    2212, 2222, 2012, 2231, 2282, 2287, 2292, 2073, 2075, 2074, 2042, 2072, 2286, 2288, 2008, 2076, 5442,
    5447, 6013, 5295, 1701, 1711, 1721, 1731, 2061, 5123, 5125, 5717, 5127, 5129, 5731, 5733, 2101, 2124,
    2107, 2130, 2127, 2119, 2133, 2136, 2154, 1723, 1725, 2103, 2125, 2109, 2131, 2128, 2121, 2134, 2137,
    2155, 2105, 2126, 2111, 2132, 2129, 2123, 2135, 2138, 2156, 5303, 5294, 18120};


const char* marketName(int market)
{
    return market == 0 ? "CM" : market == 1 ? "ZORA" : "";
}

bool isMarket(int market) { return market == 0 || market == 1; }

HWND firstWindowOfKind(int kind)
{
    const std::vector<HWND> handles = gApp.GetRegisteredHandles(kind);
    return handles.empty() ? nullptr : handles.front();
}

void heldBlockError(const QString& text)
{
    hostcomm::WriteAppLog(text.toStdString());
    kz::MessageBox(text);
}

} // namespace

CNetworkWindow::CNetworkWindow(int market, const ROUTING_TABLE* tables, const i32* counts)
    : m_nMarket(market), m_pRouteTables(tables ? tables : gApp.m_RoutingTables),
      m_pRouteCounts(counts ? counts : gApp.m_nRoutingCount)
{
    // The codes are sorted once here so IsHeldCode can binary-search them for every received
    // message.
    SortHeldCodes();
}

CNetworkWindow::~CNetworkWindow()
{
    DeleteList();
    DeleteProtocol();
}

void CNetworkWindow::DeleteProtocol()
{
    delete m_pProtocol;
    m_pProtocol = nullptr;
}

void CNetworkWindow::SortHeldCodes()
{
    std::copy(std::begin(kHeldCodes), std::end(kHeldCodes), m_HeldCodes);
    std::sort(std::begin(m_HeldCodes), std::end(m_HeldCodes));
}

bool CNetworkWindow::IsHeldCode(i16 code) const
{
    return std::binary_search(std::begin(m_HeldCodes), std::end(m_HeldCodes), code);
}

bool CNetworkWindow::Create(const QString& name, int controlId)
{
    if (!CreateEndpoint(name, controlId))
        return false;
    WindowProc(WM_NETWORK_CREATE, 0, 0);
    return true;
}

LRESULT CNetworkWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        // The lag timer is caught before the derived OnTimer so that it reaches FlushLagging
        // whatever a channel does with its own timers (idle 200, reconnect 100).
        if (wParam == kLagTimerId && m_pLagging) {
            FlushLagging();
            return 0;
        }
        return OnTimer(wParam);
    case WM_X25_EVENT:
        return OnX25Event(wParam, lParam);
    case WM_UDP_EVENT:
        return OnUdpEvent(wParam, lParam);
    case WM_TCP_EVENT:
        return OnTcpEvent(wParam, lParam);
    case WM_HOST_REQUEST:
        return OnSendRequest(wParam, lParam);
    case WM_DRAIN_QUEUE:
        return OnDrainQueue(wParam, lParam);
    case WM_NETWORK_CREATE:
        return OnWindowCreated(wParam, lParam);
    case WM_LINK_LOST:
        return OnLinkLost(wParam, lParam);
    case WM_LOGOFF:
        return OnLogoff(wParam, lParam);
    case WM_LOGON_COMPLETE:
        return OnLogonComplete(wParam, lParam);
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}

// --- Base operations ---------------------------------------------------------------------------

LRESULT CNetworkWindow::OnTimer(UINT_PTR) { return 0; }
void CNetworkWindow::Dispatch(uint8_t*, int, int) {}
// The market goes as the replay's value, so replayed copies carry the same low byte as live ones.
int CNetworkWindow::ReRouteMessage() { return ReplayHeld(static_cast<u16>(m_nMarket)); }
int CNetworkWindow::IsConnected() { return m_pProtocol ? m_pProtocol->IsConnected() : 0; }

void CNetworkWindow::SetAddresses(const char* remote, const char* local, const char* callData)
{
    if (m_pProtocol)
        m_pProtocol->SetAddresses(remote, local, callData);
}

LRESULT CNetworkWindow::OnX25Event(WPARAM wParam, LPARAM lParam)
{
    return m_pProtocol ? m_pProtocol->OnSocketEvent(wParam, lParam) : 0;
}

LRESULT CNetworkWindow::OnUdpEvent(WPARAM, LPARAM) { return 0; }
LRESULT CNetworkWindow::OnTcpEvent(WPARAM, LPARAM) { return 0; }

LRESULT CNetworkWindow::OnSendRequest(WPARAM, LPARAM lParam)
{
    // A window that sends nothing still owns the block it was handed.
    if (lParam)
        CUtilBlocks::FreeBlock(reinterpret_cast<HGLOBAL>(lParam));
    return 0;
}

LRESULT CNetworkWindow::OnDrainQueue(WPARAM, LPARAM) { return DrainHeld(); }
LRESULT CNetworkWindow::OnWindowCreated(WPARAM, LPARAM) { return 0; }
LRESULT CNetworkWindow::OnLinkLost(WPARAM wParam, LPARAM lParam) { return HandleLinkLost(wParam, lParam); }

LRESULT CNetworkWindow::OnLogoff(WPARAM, LPARAM)
{
    if (m_pProtocol && m_pProtocol->IsConnected())
        m_pProtocol->Close();
    DeleteList();
    return 0;
}

LRESULT CNetworkWindow::OnLogonComplete(WPARAM, LPARAM) { return 0; }

void CNetworkWindow::StartIdleTimer(unsigned milliseconds)
{
    // A non-zero override wins over the transport's period; for example, with an override of 50,
    // StartIdleTimer(1000) runs every 50 ms.
    SetTimer(m_nIdleTimerId, m_nIdlePeriodOverride ? m_nIdlePeriodOverride : milliseconds);
}

void CNetworkWindow::PostMessageLine(const char* text)
{
    HWND server = firstWindowOfKind(WindowType::MessageServer);
    if (!server || !text)
        return;
    char line[256];
    // The market name and two spaces go before the text; for market 1 and "Link up" the line is
    // "ZORA  Link up".
    const int n = std::snprintf(line, sizeof line, "%s%s%s", marketName(m_nMarket), "  ", text);
    // snprintf returns the length it would have written, so a long text is capped at the 255 bytes
    // actually in the buffer, and a negative result becomes 0.
    const int length = std::clamp(n, 0, int(sizeof line) - 1);
    // Market in the low byte with bit 8 set: market 1 gives 0x101.
    const u16 value = static_cast<u16>((m_nMarket & 0xFF) | 0x100);
    gApp.m_Utility.PostBlockToWindow(server, static_cast<u16>(WM_MESSAGE_LINE), value, line, static_cast<i16>(length));
}

// --- Routing -----------------------------------------------------------------------------------

std::string CNetworkWindow::ReceivedProblem(const u8* message, int size, int* length) const
{
    // For example, 20 bytes received is less than the 38-byte header, so the length field is not
    // read at all.
    if (!message || size < kHostHeaderSize) {
        char line[128];
        std::snprintf(line, sizeof line, "Message dropped: %d bytes received, less than a header (%s)", size,
                      marketName(m_nMarket));
        return line;
    }
    const int declared = hostmsg::GetMessageLength(message);
    // The declared length must lie between the header size and both the bytes received and 1024; a
    // field of 1500 with 1500 received is still dropped.
    if (declared < kHostHeaderSize || declared > size || declared > kMaxHostMessage) {
        char line[160];
        std::snprintf(line, sizeof line, "Message dropped: TCode - %d, Msg Len - %d, Recv Len - %d (%s)",
                      int(hostmsg::GetTransactionCode(message)), declared, size, marketName(m_nMarket));
        return line;
    }
    if (length)
        *length = declared;
    return {};
}

bool CNetworkWindow::CheckReceived(const u8* message, int size, int* length) const
{
    const std::string problem = ReceivedProblem(message, size, length);
    if (!problem.empty())
        hostcomm::WriteAppLog(problem);
    return problem.empty();
}

int CNetworkWindow::DeliverByMask(int table, u32 mask, u16 value, const u8* message, int size, bool* lastPosted)
{
    int posted = 0;
    // Read here, per message: a window that changed its security misses nothing routed since.
    m_RouteFilters.Refresh();
    // Filters apply only to messages without an error code and only when some window has set one;
    // otherwise every window of the kinds gets its copy.
    const bool judged = !m_RouteFilters.Empty() && hostmsg::GetErrorCode(message) == 0;
    const i16 code = judged ? hostmsg::GetTransactionCode(message) : 0;
    const int market = value & 0xFF;
    const auto post = [&](HWND h) {
        if (m_pLagging) {
            const bool ok = m_pLagging->Deliver(h, value, message, size);
            if (lastPosted)
                *lastPosted = ok;
            return ok;
        }
        std::size_t queued = 0;
        const bool ok = gApp.m_Utility.PostBlockToWindow(h, static_cast<u16>(WM_DATA_BLOCK), value, message,
                                                         static_cast<i16>(size), &queued) != 0;
        // A refused post means a full queue: busy as well.
        if (!ok ? kz::IsWindow(h) : queued >= kz::PostQueueLimit() / 2)
            m_hBusyReceiver = h;
        if (lastPosted)
            *lastPosted = ok;
        return ok;
    };
    // The windows that take this message through the helper: it gets one copy for all of them.
    int handedOver = 0;
    HWND helper = nullptr;
    if (judged) {
        // Taken before the loop: looking it up may refresh the lists the loop walks.
        const std::vector<HWND>& helpers = RouteHandles(WindowType::UIHelperThdHdlr);
        helper = helpers.empty() ? nullptr : helpers.front();
    }
    ForEachRoutedType(table, mask, [&](int kind) {
        if (kind >= kWindowTypeCount)
            return;
        for (const HWND h : RouteHandles(kind)) {
            if (judged) {
                const ROUTE_FILTER* filter = m_RouteFilters.Find(h);
                // Reached all the same: the window would have passed over its copy unread.
                if (filter && RouteFilterLeavesOut(*filter, code, market, message, size)) {
                    ++posted;
                    continue;
                }
                // Windows whose filter hands the message over are only counted here; the helper
                // gets a single copy after the loop, and a successful post counts for all of them.
                if (helper && filter && RouteFilterHandsOver(*filter, code, market, size) && kz::IsWindow(helper)) {
                    ++handedOver;
                    continue;
                }
            }
            posted += post(h) ? 1 : 0;
        }
    });
    if (handedOver > 0)
        posted += post(helper) ? handedOver : 0;
    if (m_pLagging && !m_bLagTimer && m_pLagging->AnyKept() && GetSafeHwnd())
        m_bLagTimer = SetTimer(kLagTimerId, kLagTimerMs) != 0;
    return posted;
}

void CNetworkWindow::KeepLatestForLaggingReceivers()
{
    // The four callbacks give the keeper the same posting, queue-count, window check and log as
    // direct routing, so it can post on its own later.
    m_pLagging = std::make_unique<broadcast::LaggingReceivers>(
        [](HWND h, u16 value, const u8* message, int size, std::size_t* queued) {
            return gApp.m_Utility.PostBlockToWindow(h, static_cast<u16>(WM_DATA_BLOCK), value, message,
                                                    static_cast<i16>(size), queued) != 0;
        },
        [](HWND h) { return kz::PostedCount(h); }, [](HWND h) { return kz::IsWindow(h); },
        [](const std::string& line) { hostcomm::WriteAppLog(line); });
}

void CNetworkWindow::FlushLagging()
{
    // While Flush reports true the timer keeps running; otherwise it is stopped and may be armed
    // again by DeliverByMask.
    if (m_pLagging && m_pLagging->Flush())
        return;
    if (m_bLagTimer)
        KillTimer(kLagTimerId);
    m_bLagTimer = false;
}

const std::vector<HWND>& CNetworkWindow::RouteHandles(int kind)
{
    const std::uint64_t changes = gApp.RegistryChanges();
    // The initial stamp of all ones and an empty cache both force a fresh table, and every
    // registry change throws away every kind's list, not only the changed one.
    if (changes != m_nRouteHandlesAt || m_RouteHandles.empty()) {
        m_RouteHandles.assign(kWindowTypeCount, {});
        m_RouteHandlesKnown.assign(kWindowTypeCount, false);
        m_nRouteHandlesAt = changes;
    }
    // Kinds are fetched lazily: only those a message actually routes to are read from the registry
    // after a change.
    if (!m_RouteHandlesKnown[std::size_t(kind)]) {
        // Read after the value above: a change made since shows as a new value next time.
        m_RouteHandles[std::size_t(kind)] = gApp.GetRegisteredHandles(kind);
        m_RouteHandlesKnown[std::size_t(kind)] = true;
    }
    return m_RouteHandles[std::size_t(kind)];
}

bool CNetworkWindow::ReceiversBusy() const
{
    // Once lagging receivers are kept, reading never pauses for a receiver.
    if (m_pLagging || !m_hBusyReceiver)
        return false;
    // Busy until the receiver has taken most of its queue (or is gone); then it is forgotten,
    // so that the next pause begins at half the queue again, not at a quarter.
    if (kz::PostedCount(m_hBusyReceiver) >= kz::PostQueueLimit() / 4)
        return true;
    m_hBusyReceiver = nullptr;
    return false;
}

int CNetworkWindow::RouteReceived(const u8* message, int size, u16 value, bool* held)
{
    if (held)
        *held = false;
    const i16 code = hostmsg::GetTransactionCode(message);
    int posted = 0;
    for (int t = 0; t < kRoutingTableCount; ++t) {
        // A code may be enabled in more than one table; each table's entry is handled on its own,
        // so one message can be both held for one table and posted for another.
        const ROUTE_ENTRY* e = FindRouteEntry(m_pRouteTables[t], m_pRouteCounts[t], code);
        if (!e || e->enabled != 1)
            continue;

        // The download has ended since the last message: let the held ones out first.
        if (m_bReplayPending && !m_bDirect && isMarket(m_nMarket) && gApp.m_MarketSession[m_nMarket].m_bDownloadDone) {
            // A non-empty remainder after one turn leaves the rest to WM_DRAIN_QUEUE, so this
            // message is still held behind the older ones rather than overtaking them.
            if (ReRouteMessage() > 0) {
                PostMessage(WM_DRAIN_QUEUE, 0, 0);
            } else {
                m_bDirect = 1;
                m_bReplayPending = 0;
            }
        }

        // Until direct routing starts, held codes are queued even after the download is done,
        // which keeps them in arrival order behind the replay.
        if (!m_bDirect && IsHeldCode(code)) {
            HELD_MESSAGE record;
            std::memset(&record, 0, sizeof record);
            std::memcpy(record.message, message, static_cast<size_t>(size));
            record.mask = e->mask;
            record.table = static_cast<u16>(t);
            // The first window kind of the table: table 2 gives 60.
            record.firstKind = static_cast<u16>(30 * t);
            record.size = static_cast<u16>(size);
            AddMessageToList(record);
            if (held)
                *held = true;
            continue;
        }
        posted += DeliverByMask(t, e->mask, value, message, size, nullptr);
    }
    return posted;
}

// --- Hold queue --------------------------------------------------------------------------------

void CNetworkWindow::AddMessageToList(const HELD_MESSAGE& record)
{
    // A flood during a long download must not take the memory with it: the oldest held reply
    // makes room. It is neither shown nor stored; the log says that replies went and how many.
    if (m_nHeldCount >= kMaxHeld && m_hHeldHead) {
        // At 10000 held replies the head is dropped before the new one is added; if the head
        // cannot be read, nothing is dropped and the list grows past the cap.
        HGLOBAL oldest = m_hHeldHead;
        auto* p = static_cast<HELD_MESSAGE_BLOCK*>(kz::GlobalLock(oldest));
        if (p && kz::GlobalSize(oldest) >= sizeof(HELD_MESSAGE_BLOCK)) {
            m_hHeldHead = p->next;
            if (!m_hHeldHead)
                m_hHeldTail = nullptr;
            kz::GlobalUnlock(oldest);
            kz::GlobalFree(oldest);
            --m_nHeldCount;
            // Only the first drop of a hold is logged here; the total is logged by
            // ReportHeldDropped when the hold ends.
            if (m_nHeldDropped++ == 0)
                hostcomm::WriteAppLog("Held replies reached " + std::to_string(kMaxHeld) +
                                      " during the message-area download: the oldest are dropped");
        } else if (p) {
            kz::GlobalUnlock(oldest);
        }
    }
    HGLOBAL block = kz::GlobalAlloc(static_cast<long long>(sizeof(HELD_MESSAGE_BLOCK)));
    if (!block) {
        heldBlockError(QStringLiteral("Error in allocating memory in AddMessageToList in x25"));
        return;
    }
    auto* p = static_cast<HELD_MESSAGE_BLOCK*>(kz::GlobalLock(block));
    std::memset(p, 0, sizeof *p);
    p->record = record;
    // The stored size never exceeds the 1024-byte message buffer.
    p->record.size = static_cast<u16>(std::min<int>(record.size, kMaxHostMessage));
    p->next = nullptr;
    kz::GlobalUnlock(block);

    // Blocks are appended at the tail, so replay from the head keeps arrival order.
    if (m_hHeldTail) {
        auto* tail = static_cast<HELD_MESSAGE_BLOCK*>(kz::GlobalLock(m_hHeldTail));
        if (!tail) {
            kz::GlobalFree(block);
            heldBlockError(QStringLiteral("Error in GlobalLock (AddMessageToList)"));
            return;
        }
        tail->next = block;
        kz::GlobalUnlock(m_hHeldTail);
    } else {
        m_hHeldHead = block;
    }
    m_hHeldTail = block;
    ++m_nHeldCount;
}

int CNetworkWindow::ReplayHeld(u16 value)
{
    int handled = 0;
    // At most 30 per call; for 75 held, successive calls return 45, 15 and 0.
    while (m_hHeldHead && handled < kReplayPerTurn) {
        HGLOBAL block = m_hHeldHead;
        const std::size_t size = kz::GlobalSize(block);
        HELD_MESSAGE_BLOCK* p = nullptr;
        if (size < sizeof(HELD_MESSAGE_BLOCK)) {
            heldBlockError(QStringLiteral("Error in GlobalSize (ReRouteMessage) %1").arg(size));
        } else if (!(p = static_cast<HELD_MESSAGE_BLOCK*>(kz::GlobalLock(block)))) {
            heldBlockError(QStringLiteral("Error in GlobalLock (ReRouteMessage)"));
        }
        if (!p) {
            // The rest of the queue cannot be reached from a block that cannot be read; give it
            // up rather than ask for it again for ever.
            m_hHeldHead = m_hHeldTail = nullptr;
            m_nHeldCount = 0;
            return 0;
        }
        // The head is unlinked before the message is routed, so a failed post does not leave it in
        // the list to be replayed again.
        m_hHeldHead = p->next;
        if (!m_hHeldHead)
            m_hHeldTail = nullptr;
        // The record is copied out so the block can be freed before delivery.
        const HELD_MESSAGE record = p->record;
        kz::GlobalUnlock(block);
        kz::GlobalFree(block);
        if (m_nHeldCount > 0)
            --m_nHeldCount;
        const int length = std::min<int>(record.size, kMaxHostMessage);
        DeliverByMask(record.table, record.mask, value, record.message, length, nullptr);
        ++handled;
    }
    // The count left, not the count replayed, which is what DrainHeld and RouteReceived test.
    return m_nHeldCount;
}

LRESULT CNetworkWindow::DrainHeld()
{
    if (ReRouteMessage() > 0) {
        // Posting instead of looping lets other window messages, including newly received data, be
        // handled between turns.
        PostMessage(WM_DRAIN_QUEUE, 0, 0);
    } else {
        m_bDirect = 1;
        m_bReplayPending = 0;
        ReportHeldDropped();
    }
    return 0;
}

void CNetworkWindow::ReportHeldDropped()
{
    if (m_nHeldDropped == 0)
        return;
    hostcomm::WriteAppLog(std::to_string(m_nHeldDropped) + " held replies were dropped during the message-area download");
    m_nHeldDropped = 0;
}

void CNetworkWindow::DeleteList()
{
    while (m_hHeldHead) {
        HGLOBAL block = m_hHeldHead;
        auto* p = static_cast<HELD_MESSAGE_BLOCK*>(kz::GlobalLock(block));
        // A block that cannot be read ends the walk; the blocks after it are no longer reachable
        // and the list is reset all the same.
        if (!p || kz::GlobalSize(block) < sizeof(HELD_MESSAGE_BLOCK)) {
            heldBlockError(p ? QStringLiteral("Error in GlobalSize (DeleteList) %1").arg(kz::GlobalSize(block))
                             : QStringLiteral("Error in GlobalLock (DeleteList)"));
            break;
        }
        m_hHeldHead = p->next;
        kz::GlobalUnlock(block);
        kz::GlobalFree(block);
    }
    m_hHeldHead = m_hHeldTail = nullptr;
    m_nHeldCount = 0;
    ReportHeldDropped();
    // Resetting these arms the hold again, so replies after the next logon wait for that session's
    // download.
    m_bDirect = 0;
    m_bReplayPending = 1;
}

// --- Lost connection ---------------------------------------------------------------------------

LRESULT CNetworkWindow::HandleLinkLost(WPARAM, LPARAM)
{
    const int market = m_nMarket;
    // Only markets 0 and 1 have a session for the frame to log off.
    if (!isMarket(market))
        return 0;
    // Saving a market's settings reads the frame's toolbar and tells the session's windows, and
    // releasing it changes the session that the GUI thread works with: all of it is done there.
    if (HWND frame = firstWindowOfKind(WindowType::KOVAMain))
        kz::PostMessage(frame, WM_INTERACTIVE_LOST, static_cast<WPARAM>(market), 0);
    return 0;
}
