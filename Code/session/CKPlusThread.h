#pragma once
// A worker UI thread: its own message loop around one hidden thread window. The five workers
// hold the broadcast windows (1), the interactive windows and the offline order sheet (2), the
// market-by-order, message-server and print handlers (3), the broadcast stores: inquiry,
// market-watch and index database handlers (4, the store worker; ended and started again at
// every log-off, after the stores have gone) and the market-watch, ticker and UI-helper
// handlers (5).
#include "session/CThreadWnd.h"
#include "platform/KzThread.h"
#include "localdb/CKovaPlusDB.h"

class CKPlusThread : public KzThread {
public:
    CKPlusThread() = default;
    explicit CKPlusThread(int index);
    ~CKPlusThread() override;

    int m_nThreadIndex = 0;
    // This thread's database handles: common, spare, individual of market 0 and of market 1.
    DBSLOT m_DBSlots[4];
    CThreadWnd m_ThreadWnd;

    // Starts worker `index` (1..5), puts it in the session's thread slot and returns it once its
    // thread window exists; null when the thread did not start.
    static CKPlusThread* StartWorker(int index);
    // Asks worker `index` to quit through its thread window, waits until the thread has ended
    // and deletes it. A worker ends inside the handling of the request, so the object can only
    // be deleted by the thread that started it, after the end.
    static bool StopWorker(int index, unsigned long timeoutMs = 10000);

    // Called by the thread window when it is gone: the worker leaves its slot.
    static void OnThreadWindowGone(int index);

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
