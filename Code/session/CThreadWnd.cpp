#include "session/CThreadWnd.h"
#include "session/SessionDatabase.h"

#include "session/CAppSession.h"
#include "session/CKPlusThread.h"
#include "session/CUtilBlocks.h"
#include "platform/KzMessageBox.h"
#include "platform/KzThread.h"
#include "core/WindowTypes.h"
#include "platform/KzWindowMessages.h"
#include "settings/UtilLog.h"
#include "platform/KzServices.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

struct Hooks {
    ThreadDatabaseOps db;
    std::map<int, CThreadWnd::StoreMaker> stores;
};

std::mutex g_hooksMutex;
Hooks g_hooks;

Hooks hooks()
{
    std::lock_guard lk(g_hooksMutex);
    return g_hooks;
}

const QString kThreadsFailed =
    QStringLiteral("Couldn't initialize application threads!\n\nApplication may terminate abnormally.");

// Without a factory for it a plain endpoint stands in for the window of another subsystem, so
// that the registry and the routing work before (and without) that subsystem.
// It frees the data blocks the routing posts to it: a posted block belongs to the receiver.
class CStandInWindow : public KzWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return CUtilBlocks::DiscardDataBlock(message, lParam) ? 0 : KzWindow::WindowProc(message, wParam, lParam);
    }
};

CreatedWindow StandIn()
{
    return CreatedWindow{new CStandInWindow, nullptr, true};
}

CreatedWindow OrStandIn(const std::optional<CreatedWindow>& made)
{
    return made ? *made : StandIn();
}

kz::ThreadWindowFactory& Factory()
{
    static kz::ThreadWindowFactory none;
    kz::ThreadWindowFactory* installed = kz::Service<kz::ThreadWindowFactory>();
    return installed ? *installed : none;
}

int marketOnCircuit(const CAppSession& s, char circuit)
{
    for (int m = 0; m < 2; ++m)
        if (s.m_cMarketRole[m] == circuit)
            return m;
    // The settings reader puts market 0 on P and market 1 on S.
    return circuit == 'S' ? 1 : 0;
}

int streamIdOf(CAppSession& s, int market)
{
    UtilLog util;
    util.SetSettingsFields(&s);
    const int id = util.GetStreamId(market, 0);
    s.m_nBroadcastStreamId[market] = id;
    return id;
}

} // namespace

CThreadWnd::~CThreadWnd() = default;

// --- Hooks ---------------------------------------------------------------------------------

void CThreadWnd::SetDatabaseOps(ThreadDatabaseOps ops)
{
    std::lock_guard lk(g_hooksMutex);
    g_hooks.db = std::move(ops);
}

void CThreadWnd::RegisterStoreMaker(int type, StoreMaker make)
{
    std::lock_guard lk(g_hooksMutex);
    g_hooks.stores[type] = make;
}

KzWindow* CThreadWnd::MakeStore(int type)
{
    StoreMaker make = nullptr;
    {
        std::lock_guard lk(g_hooksMutex);
        if (auto it = g_hooks.stores.find(type); it != g_hooks.stores.end())
            make = it->second;
    }
    KzWindow* store = make ? make() : nullptr;
    return store ? store : new CStandInWindow;
}

void CThreadWnd::ClearCreators()
{
    std::lock_guard lk(g_hooksMutex);
    g_hooks.db = ThreadDatabaseOps{};
}

// --- Ownership -----------------------------------------------------------------------------

KzWindow* CThreadWnd::Adopt(const CreatedWindow& created, const QString& name, int controlId)
{
    KzWindow* w = created.window;
    bool owned = created.ownedByThread;
    if (!w)
        return nullptr;
    if (!w->GetSafeHwnd())
        w->CreateEndpoint(name, controlId);
    if (owned)
        m_Owned.push_back(w);
    return w;
}

bool CThreadWnd::Owns(const KzWindow* window) const
{
    return std::find(m_Owned.begin(), m_Owned.end(), window) != m_Owned.end();
}

void CThreadWnd::DestroyOwned(KzWindow* window)
{
    auto it = std::find(m_Owned.begin(), m_Owned.end(), window);
    if (it == m_Owned.end())
        return;
    m_Owned.erase(it);
    // Whatever still points at the window lets go before it goes.
    for (int type = 0; type < kWindowTypeCount; ++type)
        gApp.RemoveRegisteredWindow(type, window);
    for (int slot = 0; slot < kNetworkWindowCount; ++slot)
        if (gApp.GetNetworkWindow(slot).pWnd == window)
            gApp.SetNetworkWindow(slot, nullptr);
    for (int slot = 0; slot < kSingleInstanceCount; ++slot)
        gApp.ReleaseSingleInstance(slot, window);
    {
        auto lk = gApp.LockRegistry();
        if (gApp.g_pPrintThreadWnd == window)
            gApp.g_pPrintThreadWnd = nullptr;
    }
    if (window->GetSafeHwnd() && window->OwnerThreadId() != kz::GetCurrentThreadId()) {
        // A window of another thread can only be ended there; leave it to its owner.
        UtilLog::WriteAppLog(QStringLiteral("Thread window %1: window \"%2\" belongs to another thread")
                                  .arg(m_nThreadIndex)
                                  .arg(window->WindowName()));
        return;
    }
    window->DestroyWindow();
    delete window;
}

void CThreadWnd::DestroyAllOwned()
{
    while (!m_Owned.empty())
        DestroyOwned(m_Owned.back());
}

// --- Requests ------------------------------------------------------------------------------

LRESULT CThreadWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_THREAD_START_BROADCAST: CreateBroadcastWindows(); return 1;
    case WM_THREAD_START_INTERACTIVE: CreateInteractiveWindows(); return 1;
    case WM_THREAD_CREATE_HANDLER: CreateHandlerWindow(static_cast<int>(wParam)); return 0;
    case WM_THREAD_DESTROY_WINDOW: DestroyRegisteredWindow(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case WM_THREAD_CREATE_VIEW: CreateViewInThread(reinterpret_cast<TASK_CREATE_INFO*>(lParam)); return 0;
    case WM_THREAD_OPEN_COMMON_DB: OpenCommonDatabase(wParam); return 1;
    case WM_THREAD_OPEN_USER_DB: OpenUserDatabase(wParam); return 1;
    case WM_THREAD_CLOSE_COMMON_DB: CloseCommonDatabase(); return 1;
    case WM_THREAD_CLOSE_USER_DB: CloseUserDatabase(wParam); return 1;
    case WM_THREAD_QUIT: OnQuit(); return 1;
    case WM_SUOQL_REPLY: DestroySingleInstance(static_cast<int>(wParam)); return 0;
    case WM_DESTROY: DestroyAllOwned(); return 0;
    case WM_NCDESTROY: OnWindowGone(); return 0;
    default: return KzWindow::WindowProc(message, wParam, lParam);
    }
}

// --- This thread's databases ----------------------------------------------------------------------
// A flag is set only by an open that succeeded and cleared only by a close that succeeded, so a
// later request retries.

void CThreadWnd::OpenCommonDatabase(WPARAM market)
{
    const int slot = m_nThreadIndex;
    const auto ops = hooks().db;
    if (slot < 0 || slot >= kThreadSlotCount || market > 1)
        return;
    bool open;
    {
        auto lk = gApp.LockRegistry();
        open = gApp.m_ThreadDBOpen[slot] != 0;
    }
    if (!open && ops.openCommon && ops.openCommon(static_cast<int>(market))) {
        auto lk = gApp.LockRegistry();
        gApp.m_ThreadDBOpen[slot] = 1;
    }
}

void CThreadWnd::OpenUserDatabase(WPARAM market)
{
    const int slot = gApp.GetThreadIndex(kz::GetCurrentThreadId());
    const auto ops = hooks().db;
    if (slot < 0 || market > 1)
        return;
    bool open;
    {
        auto lk = gApp.LockRegistry();
        open = gApp.m_ThreadUserDBOpen[slot][market] != 0;
    }
    if (!open && ops.openUser && ops.openUser(static_cast<int>(market))) {
        auto lk = gApp.LockRegistry();
        gApp.m_ThreadUserDBOpen[slot][market] = 1;
    }
}

void CThreadWnd::CloseCommonDatabase()
{
    const int slot = gApp.GetThreadIndex(kz::GetCurrentThreadId());
    const auto ops = hooks().db;
    if (slot >= 0 && ops.closeCommon && ops.closeCommon()) {
        auto lk = gApp.LockRegistry();
        gApp.m_ThreadDBOpen[slot] = 0;
    }
}

void CThreadWnd::CloseUserDatabase(WPARAM market)
{
    const int slot = gApp.GetThreadIndex(kz::GetCurrentThreadId());
    const auto ops = hooks().db;
    if (slot >= 0 && market <= 1 && ops.closeUser && ops.closeUser(static_cast<int>(market))) {
        auto lk = gApp.LockRegistry();
        gApp.m_ThreadUserDBOpen[slot][market] = 0;
    }
}

// --- Ending -----------------------------------------------------------------------------------

void CThreadWnd::OnQuit()
{
    // The windows go first, while their databases are still open: a store commits what it
    // holds and writes its files as it goes.
    DestroyAllOwned();
    // Give back this thread's connections and locks while it still holds its slot, so a
    // worker started again in the slot begins with clear flags.
    CloseDatabasesOfEndingThread();
    DestroyWindow();
}

void CThreadWnd::DestroySingleInstance(int slot)
{
    const SINGLE_INSTANCE entry = gApp.GetSingleInstance(slot);
    KzWindow* w = entry.pWnd ? entry.pWnd : entry.pObject;
    if (!w)
        return;
    if (Owns(w)) {
        DestroyOwned(w);
    } else if (w->OwnerThreadId() == kz::GetCurrentThreadId() || !w->GetSafeHwnd()) {
        w->DestroyWindow();
        // A window that deletes itself on destruction empties its slot first.
        const SINGLE_INSTANCE after = gApp.GetSingleInstance(slot);
        if (after.pObject == w || after.pWnd == w) {
            gApp.ReleaseSingleInstance(slot, w);
            delete w;
        }
    }
    gApp.ReleaseSingleInstance(slot, w);
}

void CThreadWnd::OnWindowGone()
{
    CKPlusThread::OnThreadWindowGone(m_nThreadIndex);
    // Only a worker ends with its thread window; the GUI thread's loop is not ours to stop.
    if (kz::GetCurrentThreadId() != kz::GuiThreadId())
        KzThread::EndCurrentThread(0);
}

int CThreadWnd::ChooseBroadcastCircuits(int market, BROADCAST_CIRCUITS* record)
{
    return ChooseBroadcastCircuits(gApp, market, record);
}

int CThreadWnd::ChooseBroadcastCircuits(CAppSession& s, int market, BROADCAST_CIRCUITS* record)
{
    if (market != 0 && market != 1)
        return 0;
    BROADCAST_CIRCUITS scratch;
    if (!record)
        record = &scratch;
    *record = BROADCAST_CIRCUITS{};

    CONNECTION_SETTINGS rec{};
    if (s.m_ConnectionProfile == 0 || s.m_ConnectionProfile == 1)
        rec = s.m_Config[s.m_ConnectionProfile].m_ConnectionSettings;
    const QString primary = RecordField(rec.PrimaryMarketProtocol);
    const QString secondary = RecordField(rec.SecondaryMarketProtocol);
    const QString udp = QStringLiteral("UDP");

    if (primary == secondary) {
        if (primary == QLatin1String("X25"))
            return 2;
        if (primary != udp) {
            // Nothing would ever report a broadcast link up, and the logon window waits for
            // that: say so instead of leaving the terminal without a logon for ever.
            const QString text =
                QStringLiteral("Broadcast configuration error: both market protocols are \"%1\"; "
                               "each must be \"UDP\" or \"X25\". No broadcast connection is opened.")
                    .arg(primary);
            s.m_bBroadcastConfigError = 1;
            UtilLog::WriteAppLog(text);
            kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        if (RecordField(rec.PrimaryMarketCallDataUDP) != RecordField(rec.SecondaryMarketCallDataUDP)) {
            record->nStreams = 1;
            record->streamIds[0] = static_cast<u8>(streamIdOf(s, market));
            return 2;
        }
        record->nStreams = 2;
        record->streamIds[0] = static_cast<u8>(streamIdOf(s, 0));
        record->streamIds[1] = static_cast<u8>(streamIdOf(s, 1));
        return 1;
    }

    record->nStreams = 1;
    if (primary == udp)
        record->streamIds[0] = static_cast<u8>(streamIdOf(s, marketOnCircuit(s, 'P')));
    if (secondary == udp)
        record->streamIds[0] = static_cast<u8>(streamIdOf(s, marketOnCircuit(s, 'S')));
    return 2;
}

void CThreadWnd::CreateBroadcastWindows()
{
    kz::ThreadWindowFactory& factory = Factory();
    BROADCAST_CIRCUITS circuits;
    const int count = ChooseBroadcastCircuits(0, &circuits);
    {
        auto lk = gApp.LockRegistry();
        gApp.m_nBroadcastCircuits = count;
    }
    if (count >= 1) {
        const CreatedWindow made = OrStandIn(factory.Broadcast(0, circuits));
        gApp.SetNetworkWindow(NetworkWindowSlot::BroadcastCM,
                              Adopt(made, QStringLiteral("KOVAPLUS CM Broadcast"), 2));
    }
    // With no circuit for market 0 the configuration has none for market 1 either; asking
    // again would only report the same error twice.
    BROADCAST_CIRCUITS second;
    if (count >= 1 && ChooseBroadcastCircuits(1, &second) >= 2) {
        const CreatedWindow made = OrStandIn(factory.Broadcast(1, second));
        gApp.SetNetworkWindow(NetworkWindowSlot::BroadcastZORA,
                              Adopt(made, QStringLiteral("KOVAPLUS ZORA Broadcast"), 3));
    }
}

void CThreadWnd::CreateInteractiveWindows()
{
    kz::ThreadWindowFactory& factory = Factory();
    // Market 1 first, as the connection order of the two markets has always been.
    const CreatedWindow zora = OrStandIn(factory.Interactive(1));
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveZORA,
                          Adopt(zora, QStringLiteral("KOVAPLUS ZORA Interactive"), 1));
    const CreatedWindow cm = OrStandIn(factory.Interactive(0));
    gApp.SetNetworkWindow(NetworkWindowSlot::InteractiveCM, Adopt(cm, QStringLiteral("KOVAPLUS CM Interactive"), 0));
}

void CThreadWnd::CreateHandlerWindow(int type)
{
    std::optional<CreatedWindow> handler = Factory().Handler(type);
    if (!handler && WindowType::IsStore(type))
        handler = CreatedWindow{MakeStore(type)};
    const CreatedWindow made = OrStandIn(handler);

    switch (type) {
    case WindowType::OfflineOrderWindow: {
        KzWindow* sheet = Adopt(made, QStringLiteral("Offline Order Entry"), 0);
        if (!sheet)
            return;
        KzWindow* page = made.registerAs ? made.registerAs : sheet;
        DWORD owner = sheet->OwnerThreadId() ? sheet->OwnerThreadId() : kz::GetCurrentThreadId();
        gApp.ClaimSingleInstance(SingleInstanceSlot::OfflineOrderEntry, sheet, owner);
        gApp.RegisterWindow(WindowType::OfflnOrd, page, true);
        return;
    }
    case WindowType::MktWatchDBHandler:
    case WindowType::IndexDBHandler:
    case WindowType::InqDBHandler:
    case WindowType::MktWatchThrdHndlr:
    case WindowType::MsgServerTH:
    case WindowType::MBOThrdHndlr:
    case WindowType::UIHelperThdHdlr: {
        KzWindow* w = Adopt(made, QStringLiteral("Thread Handler"), type);
        if (!w)
            return; // these handlers are not checked: the program goes on without one
        gApp.RegisterWindow(type, made.registerAs ? made.registerAs : w, false, 0);
        return;
    }
    case WindowType::TickerThrdHndlr: {
        KzWindow* w = Adopt(made, QStringLiteral("Ticker Thread Handler"), WindowType::TickerThrdHndlr);
        if (w && w->IsWindow())
            gApp.RegisterWindow(WindowType::TickerThrdHndlr, made.registerAs ? made.registerAs : w);
        else
            kz::MessageBox(kThreadsFailed, QStringLiteral("KOVAZORA"), MB_OK);
        return;
    }
    case WindowType::PrintThrdHndlr: {
        KzWindow* w = Adopt(made, QStringLiteral("Thread Handler"), WindowType::PrintThrdHndlr);
        {
            auto lk = gApp.LockRegistry();
            gApp.g_pPrintThreadWnd = w;
        }
        if (!w || !w->IsWindow())
            kz::MessageBox(kThreadsFailed, QStringLiteral("KOVAZORA"), MB_OK);
        return;
    }
    default:
        // Only the types above are ever requested; anything else creates nothing.
        if (made.window && made.ownedByThread && !made.window->GetSafeHwnd())
            delete made.window;
        return;
    }
}

void CThreadWnd::CreateViewInThread(TASK_CREATE_INFO* info)
{
    int type = -1;
    const CreatedWindow made = Factory().View(info, &type);
    if (type < 0 || type >= kWindowTypeCount) {
        if (made.window && made.ownedByThread && !made.window->GetSafeHwnd())
            delete made.window;
        return;
    }
    KzWindow* w = Adopt(made, QString(), 0xE900);
    if (!w)
        return;
    if (gApp.RegisterWindow(type, made.registerAs ? made.registerAs : w) < 0 && Owns(w))
        DestroyOwned(w); // the type is full: a view nobody can reach would only leak
}

void CThreadWnd::DestroyRegisteredWindow(int type, int index)
{
    const TASK_INFO entry = gApp.GetTaskInfo(type, index);
    KzWindow* w = entry.pWnd;
    if (!w || index >= gApp.GetTaskCount(type))
        return;
    if (Owns(w)) {
        DestroyOwned(w);
        return;
    }
    if (w->GetSafeHwnd() && w->OwnerThreadId() != kz::GetCurrentThreadId())
        return; // not ours to end
    w->DestroyWindow();
    // A window that removed its own entry while it was destroyed is gone with it; only an entry
    // that still holds the object is cleared here, so the count is lowered once.
    if (gApp.FindRegisteredWindow(type, w) >= 0) {
        gApp.RemoveRegisteredWindow(type, w);
        delete w;
    }
}
