/*
 * Holds the program-wide session: a registry of open windows per window type, single-instance
 * slots, thread and network-window slots, the frame stacking and activation lists, and built-in
 * colour records. Nearly every accessor takes m_RegistryMutex, so these can be read and changed
 * from several threads, and each change to a registry entry bumps m_nRegistryChanges. Registering
 * fills the next entry of a type's fixed-size list and removing compacts it, so an index is a
 * position among live windows. Frame queries come through FrameOrderOps, which is copied out under
 * its own mutex before the registry lock is taken.
 */
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include "platform/KzWindow.h"
#include "core/WindowTypes.h"
#include "core/ColourRecords.h"
#include "settings/UtilLog.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <initializer_list>

CAppSession gApp;
int g_bSwitchOver = 0;

namespace {

std::mutex g_frameOpsMutex;
FrameOrderOps g_frameOps;

// Returns a copy, so the hooks run with neither mutex held and g_frameOpsMutex is never taken
// inside m_RegistryMutex.
FrameOrderOps frameOps()
{
    std::lock_guard lk(g_frameOpsMutex);
    return g_frameOps;
}

// Clears the window, handle, layouts, standard height and free flag; the thread id and theme are
// left as they were.
void clearEntry(TASK_INFO& e)
{
    e.pWnd = nullptr;
    e.hWnd = nullptr;
    std::fill(std::begin(e.layout1), std::end(e.layout1), 0u);
    std::fill(std::begin(e.layout2), std::end(e.layout2), 0u);
    e.nStdHeight = 0;
    e.bFree = 0;
}

} // namespace

namespace {
CUtility& UtilityInstance()
{
    static CUtility utility;
    return utility;
}
} // namespace

CAppSession::CAppSession()
    : m_Utility(UtilityInstance())
{
    InitMembers();
}

CAppSession::~CAppSession()
{
    // The windows of the registry belong to their frames and threads; what the session owns
    // (network windows, database object, fonts, hidden lists) is released by the application's
    // shut-down before the static session goes, because their threads must have ended first.
}

// Resets every member to its starting value under the registry lock. The default colours are
// value-initialised and then given the built-in sets. Task counts go to zero, so the registry
// starts empty.
void CAppSession::InitMembers()
{
    std::lock_guard lk(m_RegistryMutex);
    std::fill(std::begin(m_nMessageStreams), std::end(m_nMessageStreams), u16{0});
    std::fill(std::begin(m_bMultiStream), std::end(m_bMultiStream), 0);
    m_nOrderRequestFlag[0] = m_nOrderRequestFlag[1] = 1;
    m_bInteractiveClosed = m_bMarketWatchFocused = 0;
    m_bRoutingHold = m_bReLogonFilter = 0;
    m_bLogonRequested = m_bConfigFromLogon = m_bLogonWaiting = 0;
    m_bTrackActivation = 0;
    m_bLinkLost = 0;
    m_nMBPAlternate = 0;
    m_fThemeXFactor = m_fThemeYFactor = 1.0f;
    for (auto& s : m_SingleInstance)
        s = SINGLE_INSTANCE{};
    std::fill(std::begin(m_ThreadDBOpen), std::end(m_ThreadDBOpen), 0);
    for (auto& t : m_ThreadUserDBOpen)
        t[0] = t[1] = 0;
    std::fill(std::begin(m_nTaskCount), std::end(m_nTaskCount), 0);
    std::fill(std::begin(m_Threads), std::end(m_Threads), nullptr);
    std::fill(std::begin(m_ThreadIds), std::end(m_ThreadIds), 0u);
    std::fill(std::begin(m_ThreadWindows), std::end(m_ThreadWindows), nullptr);
    for (auto& n : m_NetworkWindows)
        n = TASK_INFO{};
    m_WndZOrder.clear();
    m_FrameZOrder.clear();
    m_nBroadcastCircuits = 0;
    m_bBroadcastConfigError = 0;
    m_nBroadcastStreamId[0] = 4;
    m_nBroadcastStreamId[1] = 7;
    m_nColorPageType = WindowType::Logon;
    m_nColorPageIndex = 0;
    m_DefaultColours = SESSION_DEFAULT_COLOURS{};
    m_DefaultColours.SetBuiltIn();
    m_bRestoreFocus = 1;
    m_nLogonCompletionValue1 = -1;
    m_nLogonCompletionValue2 = 1;
    m_MarketSession[0].Initialise();
    m_MarketSession[1].Initialise();

    // Limits first: the registry lists are sized from them.
    std::fill(std::begin(m_nTaskLimit), std::end(m_nTaskLimit), 1);
    m_nTaskLimit[WindowType::MessageWindow] = 2; // message windows
    m_nTaskLimit[WindowType::MBP] = 2; // market by price
    m_nTaskLimit[WindowType::MarketWatch] = 5; // market watch
    m_nRegistryChanges.fetch_add(1, std::memory_order_release);
    // Each type's list gets exactly its limit of empty entries, five for market watch, and
    // registering beyond that fails.
    m_WindowRegistry.assign(kWindowTypeCount, {});
    for (int t = 0; t < kWindowTypeCount; ++t)
        m_WindowRegistry[t].assign(static_cast<std::size_t>(m_nTaskLimit[t]), TASK_INFO{});

    ::BuildRoutingTables(m_RoutingTables, m_nRoutingCount);
    m_bBroadcastUp[0] = m_bBroadcastUp[1] = 0;
    InitRightsRecord(0);
    InitRightsRecord(1);
    std::memset(m_OrderEntryDefaults, 0, sizeof m_OrderEntryDefaults);
    m_bFullMsgParked = 0;
    m_bToolbarWasShown = 0;
    m_StandardFrames.clear();
}

void CAppSession::ResetForTest()
{
    InitMembers();
    // A security a window made current outlives a log-off, but not a test: the next one starts
    // with none, as a fresh program does.
    std::memset(m_SelectedSecurity, 0, sizeof m_SelectedSecurity);
}

// Resets only the limits; the registry lists keep the sizes InitMembers gave them.
void CAppSession::InitTaskLimits()
{
    std::lock_guard lk(m_RegistryMutex);
    std::fill(std::begin(m_nTaskLimit), std::end(m_nTaskLimit), 1);
    m_nTaskLimit[WindowType::MessageWindow] = 2;
    m_nTaskLimit[WindowType::MBP] = 2;
    m_nTaskLimit[WindowType::MarketWatch] = 5;
}

void CAppSession::BuildRoutingTables()
{
    ::BuildRoutingTables(m_RoutingTables, m_nRoutingCount);
}

void CAppSession::ClearBroadcastUpFlags()
{
    m_bBroadcastUp[0] = m_bBroadcastUp[1] = 0;
}

// Scales against an 800 by 600 screen: 1920 by 1080 gives factors 2.4 and 1.8, and with no primary
// screen both are 1.0.
void CAppSession::InitScreenFactors(int captionHeight)
{
    int width = 800;
    int height = 600;
    if (auto* screen = QGuiApplication::primaryScreen()) {
        width = screen->geometry().width();
        height = screen->geometry().height();
    }
    m_fXFactor = static_cast<float>(width) / 800.0f;
    m_fYFactor = static_cast<float>(height) / 600.0f;
    // No screen exists while the static session is built, so the row count starts here.
    m_nFullMsgRows = height - captionHeight - 2;
}

// --- Registry ------------------------------------------------------------------------------

int CAppSession::RegisterLocked(int type, KzWindow* window, DWORD threadId, bool clearFree, u8 theme)
{
    // The caller holds m_RegistryMutex. The window takes the entry at the current count, so a
    // sixth market watch, with five entries, gets -1.
    if (!ValidType(type) || !window)
        return -1;
    auto& list = m_WindowRegistry[type];
    const int index = m_nTaskCount[type];
    if (index < 0 || index >= static_cast<int>(list.size()))
        return -1;
    TASK_INFO& e = list[static_cast<std::size_t>(index)];
    m_nRegistryChanges.fetch_add(1, std::memory_order_release);
    e.pWnd = window;
    e.hWnd = window->GetSafeHwnd();
    e.dwThreadId = threadId;
    e.bTheme = theme;
    // Without clearFree, a free flag already set on this entry, as MarkNextEntryFree does,
    // survives registration so that OpenTask can hand the window out.
    if (clearFree)
        e.bFree = 0;
    ++m_nTaskCount[type];
    return index;
}

int CAppSession::RegisterWindow(int type, KzWindow* window, bool clearFree, u8 theme)
{
    if (!window)
        return -1;
    // A window with no owner thread is recorded as belonging to the calling thread.
    DWORD owner = window->OwnerThreadId();
    if (owner == 0)
        owner = kz::GetCurrentThreadId();
    std::lock_guard lk(m_RegistryMutex);
    return RegisterLocked(type, window, owner, clearFree, theme);
}

bool CAppSession::RemoveRegisteredWindow(int type, const KzWindow* window)
{
    if (!ValidType(type) || !window)
        return false;
    std::lock_guard lk(m_RegistryMutex);
    auto& list = m_WindowRegistry[type];
    const int count = std::min<int>(m_nTaskCount[type], static_cast<int>(list.size()));
    int found = -1;
    // Only the first entry holding the window is removed.
    for (int i = 0; i < count; ++i) {
        if (list[static_cast<std::size_t>(i)].pWnd == window) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    m_nRegistryChanges.fetch_add(1, std::memory_order_release);
    clearEntry(list[static_cast<std::size_t>(found)]);
    // Later entries move down one place: with three windows, removing index 0 moves entries 1 and
    // 2 to 0 and 1 and clears entry 2, so the stored indices of those windows drop by one.
    for (int i = found; i + 1 < count; ++i)
        list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i + 1)];
    // The vacated last entry keeps its owning thread and theme flag.
    clearEntry(list[static_cast<std::size_t>(count - 1)]);
    --m_nTaskCount[type];
    return true;
}

int CAppSession::FindRegisteredWindow(int type, const KzWindow* window) const
{
    if (!ValidType(type) || !window)
        return -1;
    std::lock_guard lk(m_RegistryMutex);
    const auto& list = m_WindowRegistry[type];
    for (int i = 0; i < m_nTaskCount[type] && i < static_cast<int>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].pWnd == window)
            return i;
    return -1;
}

void CAppSession::SelectColourPage(int type, const KzWindow* window)
{
    m_nColorPageType = type;
    // Gives -1 when the window is not registered under that type.
    m_nColorPageIndex = FindRegisteredWindow(type, window);
    m_nSysConfigPage = 2;
}

KzWindow* CAppSession::OpenTask(int type, int eligible)
{
    if (!ValidType(type))
        return nullptr;
    std::lock_guard lk(m_RegistryMutex);
    auto& list = m_WindowRegistry[type];
    // Hands out the first live entry among the first `eligible` that is marked free and clears its
    // flag under the lock, so no two callers get the same window; entries at or beyond `eligible`
    // are never chosen.
    for (int i = 0; i < m_nTaskCount[type] && i < static_cast<int>(list.size()); ++i) {
        TASK_INFO& e = list[static_cast<std::size_t>(i)];
        if (i < eligible && e.bFree) {
            e.bFree = 0;
            return e.pWnd;
        }
    }
    return nullptr;
}

bool CAppSession::MarkNextEntryFree(int type)
{
    if (!ValidType(type))
        return false;
    std::lock_guard lk(m_RegistryMutex);
    // Marks the entry the next registration will fill, before that window is registered; fails
    // once the type has reached its limit.
    const int next = m_nTaskCount[type];
    if (next >= m_nTaskLimit[type] || next >= static_cast<int>(m_WindowRegistry[type].size()))
        return false;
    m_WindowRegistry[type][static_cast<std::size_t>(next)].bFree = 1;
    return true;
}

bool CAppSession::SetTaskFree(int type, int index, bool free)
{
    if (!ValidType(type))
        return false;
    std::lock_guard lk(m_RegistryMutex);
    auto& list = m_WindowRegistry[type];
    // Any entry of the list can be set, live or not.
    if (index < 0 || index >= static_cast<int>(list.size()))
        return false;
    list[static_cast<std::size_t>(index)].bFree = free ? 1 : 0;
    return true;
}

int CAppSession::GetTaskCount(int type) const
{
    if (!ValidType(type))
        return 0;
    std::lock_guard lk(m_RegistryMutex);
    return m_nTaskCount[type];
}

int CAppSession::GetTaskLimit(int type) const
{
    if (!ValidType(type))
        return 0;
    std::lock_guard lk(m_RegistryMutex);
    return m_nTaskLimit[type];
}

TASK_INFO CAppSession::GetTaskInfo(int type, int index) const
{
    if (!ValidType(type))
        return {};
    std::lock_guard lk(m_RegistryMutex);
    const auto& list = m_WindowRegistry[type];
    if (index < 0 || index >= static_cast<int>(list.size()))
        return {};
    // A copy, which does not follow later changes to the registry.
    return list[static_cast<std::size_t>(index)];
}

std::vector<HWND> CAppSession::GetRegisteredHandles(int type) const
{
    std::vector<HWND> out;
    if (!ValidType(type))
        return out;
    std::lock_guard lk(m_RegistryMutex);
    const auto& list = m_WindowRegistry[type];
    for (int i = 0; i < m_nTaskCount[type] && i < static_cast<int>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].hWnd)
            out.push_back(list[static_cast<std::size_t>(i)].hWnd);
    return out;
}

int CAppSession::CopyRegisteredHandles(int type, HWND* out, int capacity) const
{
    if (!ValidType(type))
        return 0;
    std::lock_guard lk(m_RegistryMutex);
    const auto& list = m_WindowRegistry[type];
    int n = 0;
    // Counts every handle but writes only the first `capacity`: with capacity 2 and three handles
    // it writes two and returns 3, so the caller can tell its buffer was too small.
    for (int i = 0; i < m_nTaskCount[type] && i < static_cast<int>(list.size()); ++i) {
        if (HWND h = list[static_cast<std::size_t>(i)].hWnd) {
            if (n < capacity)
                out[n] = h;
            ++n;
        }
    }
    return n;
}

// --- Single instances ------------------------------------------------------------------------

SINGLE_INSTANCE CAppSession::GetSingleInstance(int slot) const
{
    if (slot < 0 || slot >= kSingleInstanceCount)
        return {};
    std::lock_guard lk(m_RegistryMutex);
    return m_SingleInstance[slot];
}

bool CAppSession::ClaimSingleInstance(int slot, KzWindow* window, DWORD threadId)
{
    if (slot < 0 || slot >= kSingleInstanceCount || !window)
        return false;
    std::lock_guard lk(m_RegistryMutex);
    SINGLE_INSTANCE& s = m_SingleInstance[slot];
    // A slot already held, by window or by object, is not taken over.
    if (s.pWnd || s.pObject)
        return false;
    // The window is recorded as both the slot's window and its object.
    s.pWnd = window;
    s.pObject = window;
    s.dwThreadId = threadId;
    return true;
}

bool CAppSession::ReleaseSingleInstance(int slot, const KzWindow* window)
{
    if (slot < 0 || slot >= kSingleInstanceCount)
        return false;
    std::lock_guard lk(m_RegistryMutex);
    SINGLE_INSTANCE& s = m_SingleInstance[slot];
    // Returns false on an empty slot. A null window releases any holder; otherwise only a match on
    // either field does.
    if (!s.pWnd && !s.pObject)
        return false;
    if (window && s.pWnd != window && s.pObject != window)
        return false;
    s.pWnd = nullptr;
    s.pObject = nullptr;
    return true;
}

// --- Thread slots ----------------------------------------------------------------------------

void CAppSession::SetThreadSlot(int slot, QThread* thread, DWORD threadId)
{
    if (slot < 0 || slot >= kThreadSlotCount)
        return;
    std::lock_guard lk(m_RegistryMutex);
    m_Threads[slot] = thread;
    // A null thread clears the slot's id and its window as well.
    m_ThreadIds[slot] = thread ? threadId : 0;
    if (!thread)
        m_ThreadWindows[slot] = nullptr;
}

void CAppSession::ClearThreadSlot(int slot)
{
    SetThreadSlot(slot, nullptr, 0);
}

QThread* CAppSession::GetThread(int slot) const
{
    if (slot < 0 || slot >= kThreadSlotCount)
        return nullptr;
    std::lock_guard lk(m_RegistryMutex);
    return m_Threads[slot];
}

DWORD CAppSession::GetThreadIdOfSlot(int slot) const
{
    if (slot < 0 || slot >= kThreadSlotCount)
        return 0;
    std::lock_guard lk(m_RegistryMutex);
    return m_Threads[slot] ? m_ThreadIds[slot] : 0;
}

void CAppSession::SetThreadWindow(int slot, HWND window)
{
    if (slot < 0 || slot >= kThreadSlotCount)
        return;
    std::lock_guard lk(m_RegistryMutex);
    m_ThreadWindows[slot] = window;
}

HWND CAppSession::GetThreadWindow(int slot) const
{
    if (slot < 0 || slot >= kThreadSlotCount)
        return nullptr;
    std::lock_guard lk(m_RegistryMutex);
    return m_Threads[slot] ? m_ThreadWindows[slot] : nullptr;
}

int CAppSession::GetThreadIndex(DWORD threadId) const
{
    // Id 0 marks an empty slot, so it never matches.
    if (threadId == 0)
        return -1;
    std::lock_guard lk(m_RegistryMutex);
    for (int i = 0; i < kThreadSlotCount; ++i)
        if (m_Threads[i] && m_ThreadIds[i] == threadId)
            return i;
    return -1;
}

int CAppSession::GetThreadSlot(const QThread* thread) const
{
    if (!thread)
        return -1;
    std::lock_guard lk(m_RegistryMutex);
    for (int i = 0; i < kThreadSlotCount; ++i)
        if (m_Threads[i] == thread)
            return i;
    return -1;
}

// --- Network windows -------------------------------------------------------------------------

void CAppSession::SetNetworkWindow(int slot, KzWindow* window)
{
    if (slot < 0 || slot >= kNetworkWindowCount)
        return;
    std::lock_guard lk(m_RegistryMutex);
    TASK_INFO& e = m_NetworkWindows[slot];
    e.pWnd = window;
    // A null window clears the handle and thread id; the theme flag is reset either way.
    e.hWnd = window ? window->GetSafeHwnd() : nullptr;
    e.dwThreadId = window ? window->OwnerThreadId() : 0;
    e.bTheme = 0;
}

TASK_INFO CAppSession::GetNetworkWindow(int slot) const
{
    if (slot < 0 || slot >= kNetworkWindowCount)
        return {};
    std::lock_guard lk(m_RegistryMutex);
    return m_NetworkWindows[slot];
}

// --- Window order ----------------------------------------------------------------------------

void CAppSession::SetFrameOrderOps(FrameOrderOps ops)
{
    std::lock_guard lk(g_frameOpsMutex);
    g_frameOps = std::move(ops);
}

void CAppSession::UpdateWindowOrder(QWidget* frame, u8 level)
{
    // Level 0 frames are not kept in the order.
    if (level == 0)
        return;
    const FrameOrderOps ops = frameOps();
    // The level of an element is the frame's own level now, not the one it was placed with.
    auto levelOf = [&](const WNDZORDER& z) {
        return ops.orderLevel && z.pFrame ? ops.orderLevel(z.pFrame) : z.nLevel;
    };
    std::lock_guard lk(m_RegistryMutex);
    const WNDZORDER item{frame, level};
    if (m_WndZOrder.isEmpty()) {
        m_WndZOrder.append(item);
        return;
    }
    // A frame appears only once: its old place is dropped before it is placed again.
    for (int i = 0; i < m_WndZOrder.size(); ++i) {
        if (m_WndZOrder[i].pFrame == frame) {
            m_WndZOrder.removeAt(i);
            break;
        }
    }
    // A level lower than that of the last element goes to the end.
    if (m_WndZOrder.isEmpty() || level < levelOf(m_WndZOrder.last())) {
        m_WndZOrder.append(item);
        return;
    }
    // The list runs from highest level to lowest, and a frame goes in front of others of its
    // level: with levels 3, 2, 1, a new level-2 frame lands at index 1, giving 3, 2, 2, 1.
    for (int i = 0; i < m_WndZOrder.size(); ++i) {
        if (levelOf(m_WndZOrder[i]) <= level) {
            m_WndZOrder.insert(i, item);
            return;
        }
    }
    m_WndZOrder.append(item);
}

// Frames are recorded only while activation is tracked, and the same frame can be appended more
// than once.
void CAppSession::AddToFrameOrder(HWND frame)
{
    std::lock_guard lk(m_RegistryMutex);
    if (m_bTrackActivation)
        m_FrameZOrder.append(frame);
}

void CAppSession::RemoveClosedWindow(HWND h)
{
    const FrameOrderOps ops = frameOps();
    auto focusMarketWatch = [&] {
        if (ops.focusMarketWatch)
            ops.focusMarketWatch();
    };
    // A nonzero visibility state for h leaves the list untouched and sends focus to the market
    // watch.
    if (ops.visibilityState && ops.visibilityState(h) != 0) {
        focusMarketWatch();
        return;
    }
    QList<HWND> order;
    {
        std::lock_guard lk(m_RegistryMutex);
        order = m_FrameZOrder;
    }
    if (order.isEmpty()) {
        focusMarketWatch();
        return;
    }

    // Walk from the most recently activated frame; the frame queries run without the lock.
    auto visible = [&](HWND f) { return ops.isVisible ? ops.isVisible(f) : kz::IsWindow(f); };
    QList<HWND> hidden;
    HWND candidate = nullptr;
    bool foundH = false;
    // Newest first. The first match is h, frames no longer visible are collected for removal, and
    // the first other visible frame becomes the candidate; a locked candidate is replaced by the
    // first market-watch frame when there is one. The walk stops once both h and a candidate are
    // found, so older hidden frames stay listed.
    for (int i = order.size() - 1; i >= 0; --i) {
        const HWND node = order[i];
        if (node == h && !foundH) {
            foundH = true;
        } else if (!visible(node)) {
            hidden.append(node);
        } else if (!candidate && node != h) {
            candidate = node;
            if (ops.isLocked && ops.isLocked(candidate) && ops.firstMarketWatchFrame) {
                if (HWND mw = ops.firstMarketWatchFrame())
                    candidate = mw;
            }
        }
        if (candidate && foundH)
            break;
    }

    bool appendCandidate = false;
    if (!candidate) {
        focusMarketWatch();
    } else if (visible(candidate)) {
        if (ops.focusActiveView)
            ops.focusActiveView(candidate);
        // The candidate is re-appended as the newest activation only when its visibility state is
        // 0 or no state is reported.
        appendCandidate = !ops.visibilityState || ops.visibilityState(candidate) == 0;
    }

    std::lock_guard lk(m_RegistryMutex);
    // Only the newest occurrence of each collected hidden frame is dropped, while every occurrence
    // of h goes.
    for (HWND gone : hidden) {
        const int at = m_FrameZOrder.lastIndexOf(gone);
        if (at >= 0)
            m_FrameZOrder.removeAt(at);
    }
    if (appendCandidate && m_bTrackActivation)
        m_FrameZOrder.append(candidate);
    if (foundH)
        m_FrameZOrder.removeAll(h);
}

namespace kz::shell {

// Forwards the line to the application log.
void WriteLog(const QString& line)
{
    UtilLog::WriteAppLog(line);
}

} // namespace kz::shell

// Returns the colour record for a kind number (30 gives the snap-quote record), or null for a kind
// with no record.
void* SESSION_DEFAULT_COLOURS::Record(int kind)
{
    // Ties each record's size to ColourRecordBytes of the kind it is returned for, so a size
    // mismatch fails the build.
    static_assert(sizeof mktInquiry == ColourRecordBytes(11) && sizeof mbo == ColourRecordBytes(12)
                  && sizeof spreadMbp == ColourRecordBytes(8) && sizeof activityLog == ColourRecordBytes(37)
                  && sizeof spdActivityLog == ColourRecordBytes(39) && sizeof orderStatus == ColourRecordBytes(40)
                  && sizeof spdOrderStatus == ColourRecordBytes(41) && sizeof auctionInquiry == ColourRecordBytes(47)
                  && sizeof spdOutOrders == ColourRecordBytes(31) && sizeof snapQuote == ColourRecordBytes(30));
    switch (kind) {
    case 8: return spreadMbp;
    case 11: return mktInquiry;
    case 12: return mbo;
    case 30: return snapQuote;
    case 31: return spdOutOrders;
    case 37: return activityLog;
    case 39: return spdActivityLog;
    case 40: return orderStatus;
    case 41: return spdOrderStatus;
    case 47: return auctionInquiry;
    default: return nullptr;
    }
}

namespace {

// Writes the colours in order from index 0; colours beyond N are dropped, and entries past the end
// of the list keep their values.
template <std::size_t N>
void SetColours(u32 (&record)[N], std::initializer_list<COLORREF> colours)
{
    std::size_t i = 0;
    for (COLORREF c : colours)
        if (i < N)
            record[i++] = c;
}

} // namespace

void SESSION_DEFAULT_COLOURS::SetBuiltIn()
{
    const COLORREF white = KzRgb(255, 255, 255), black = KzRgb(0, 0, 0);
    SetColours(spreadMbp, {KzRgb(0, 0, 100), white, KzRgb(205, 255, 255), black});
    SetColours(mktInquiry, {KzRgb(225, 225, 225), KzRgb(0, 0, 255), black});
    SetColours(mbo, {KzRgb(150, 0, 155), white, KzRgb(0, 0, 255), KzRgb(255, 0, 0), white, white,
                     KzRgb(255, 150, 100), white});
    // Only background and text are given; the snap-quote record's remaining entries keep what they
    // held before.
    SetColours(snapQuote, {KzRgb(100, 150, 0), black});
    SetColours(spdOutOrders, {KzRgb(0, 0, 100), white});
    SetColours(activityLog, {KzRgb(100, 150, 0), black, KzRgb(255, 255, 100), black});
    SetColours(spdActivityLog, {KzRgb(100, 150, 0), black, KzRgb(255, 255, 100)});
    SetColours(orderStatus, {KzRgb(244, 164, 211), black, white, black});
    SetColours(spdOrderStatus, {KzRgb(176, 178, 4), black, white, black});
    SetColours(auctionInquiry, {KzRgb(100, 150, 0), black, KzRgb(255, 255, 100), black});
}
