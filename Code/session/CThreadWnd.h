#pragma once
// The hidden window of a worker thread. Other threads never create windows for a worker: they
// send its thread window a request (KzWindowMessages.h) and wait, and the window is made inside
// the worker so that its messages are served there.
//
// The windows a worker holds belong to other subsystems (network windows, handler windows,
// database handler views). The program makes them through its kz::ThreadWindowFactory service;
// for a kind the factory does not make (or with no factory) a plain message endpoint stands in,
// so that the registry and the routing work on their own.
#include "platform/KzWindow.h"

#include <functional>
#include <optional>
#include <vector>

struct TASK_CREATE_INFO;
class CAppSession;

// The circuit record handed to a broadcast window: the number of streams (1 or 2) and their
// ids. Left at 0 streams when both markets use X.25.
#pragma pack(push, 1)
struct BROADCAST_CIRCUITS {
    u8 nStreams = 0;
    u8 streamIds[2] = {};
};
#pragma pack(pop)
static_assert(sizeof(BROADCAST_CIRCUITS) == 3);

// What a factory hands back. `registerAs` is the object entered in the registry when it
// is not the window itself (the offline order sheet registers its first page). Objects owned
// by the thread are destroyed and deleted by it when it ends or is asked to destroy them.
// A factory that hands back no window reports that the window could not be created.
struct CreatedWindow {
    KzWindow* window = nullptr;
    KzWindow* registerAs = nullptr;
    bool ownedByThread = true;
};

// The per-thread database operations of the session (open/close for the calling thread).
struct ThreadDatabaseOps {
    std::function<bool(int market)> openCommon;
    std::function<bool(int market)> openUser;
    std::function<bool()> closeCommon;
    std::function<bool(int market)> closeUser;
};

class CThreadWnd : public KzWindow {
public:
    CThreadWnd() = default;
    ~CThreadWnd() override;

    int m_nThreadIndex = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void CreateBroadcastWindows();
    void CreateInteractiveWindows();
    void CreateHandlerWindow(int type);
    void CreateViewInThread(TASK_CREATE_INFO* info);
    void DestroyRegisteredWindow(int type, int index);

    // Chooses the broadcast circuits for `market` from the active connection profile and fills
    // the record; returns the number of broadcast windows to create (0, 1 or 2).
    static int ChooseBroadcastCircuits(int market, BROADCAST_CIRCUITS* record);
    static int ChooseBroadcastCircuits(CAppSession& session, int market, BROADCAST_CIRCUITS* record);

    static void SetDatabaseOps(ThreadDatabaseOps ops);

    // The broadcast stores (window types 14, 15 and 16) are made by their own libraries, which
    // register a maker at start-up; the store worker's thread window makes them with it when the
    // window factory asks (WM_THREAD_CREATE_HANDLER with the type).
    using StoreMaker = KzWindow* (*)();
    static void RegisterStoreMaker(int type, StoreMaker make);
    // A new store of the type (its maker's, or a stand-in that frees what it is sent), without
    // its handle.
    static KzWindow* MakeStore(int type);
    // Removes the database operations (tests).
    static void ClearCreators();

    // Objects this thread window created and still owns.
    const std::vector<KzWindow*>& OwnedWindows() const { return m_Owned; }

private:
    // Gives the window its endpoint in this thread when the hook did not, and takes ownership.
    KzWindow* Adopt(const CreatedWindow& created, const QString& name, int controlId);
    void DestroyOwned(KzWindow* window);
    void DestroyAllOwned();
    // The requests of WindowProc, one each.
    void OpenCommonDatabase(WPARAM market);
    void OpenUserDatabase(WPARAM market);
    void CloseCommonDatabase();
    void CloseUserDatabase(WPARAM market);
    void OnQuit();
    // A single-instance window's reply: the window in `slot` goes and its slot is released.
    void DestroySingleInstance(int slot);
    void OnWindowGone();
    bool Owns(const KzWindow* window) const;

    std::vector<KzWindow*> m_Owned;
};

namespace kz {

// Makes the windows of other subsystems inside a worker (kz::Service<kz::ThreadWindowFactory>(),
// called in the worker that asked). A kind it does not make answers std::nullopt and gets a
// stand-in endpoint.
class ThreadWindowFactory {
public:
    virtual ~ThreadWindowFactory() = default;
    virtual std::optional<CreatedWindow> Broadcast(int /*market*/, const BROADCAST_CIRCUITS& /*circuits*/) { return std::nullopt; }
    virtual std::optional<CreatedWindow> Interactive(int /*market*/) { return std::nullopt; }
    // Types 8, 24, 27, 43, 58, 61 and 1001.
    virtual std::optional<CreatedWindow> Handler(int /*type*/) { return std::nullopt; }
    // The view of a child frame's creation record; stores the record's window type (nothing
    // is made while it stays below 0).
    virtual CreatedWindow View(TASK_CREATE_INFO* /*info*/, int* /*windowType*/) { return CreatedWindow{}; }
};

} // namespace kz
