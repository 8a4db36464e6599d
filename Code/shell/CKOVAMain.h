#pragma once
// The program's one MDI main frame (window type 0). It covers the whole screen, starts the five
// worker threads, waits for the broadcast links, opens the logon window, and on closing logs the
// markets off and stops the workers.
#include "KzWindow.h"

#include <QMainWindow>
#include <functional>

class QMdiArea;
class CKPlusThread;

inline constexpr UINT WM_LOGON_COMPLETE = WM_USER + 202;     // 0x4CA, wParam market
inline constexpr UINT WM_LOGOFF = WM_USER + 207;             // 0x4CF, wParam market
inline constexpr UINT WM_BROADCAST_UP = WM_USER + 209;       // 0x4D1, wParam market
inline constexpr UINT WM_LOGON_FINISHED = WM_USER + 221;     // 0x4DD, wParam 1226
inline constexpr UINT WM_LOGON_SETTLED = WM_USER + 222;      // 0x4DE
inline constexpr UINT WM_INTERACTIVE_CLOSED = WM_USER + 261; // 0x505

class CKOVAMain : public QMainWindow, public KzWindow {
public:
    CKOVAMain();
    ~CKOVAMain() override;

    // Window creation: the frame's creation handler runs here. False when the frame could not come up.
    bool Create();

    int StartWorkerThreads();
    // Asks every worker to end and waits until each has ended, so nothing still runs on a
    // worker when the session and the database object go away.
    void StopWorkerThreads();
    int AreAllBroadcastsUp() const;
    // The close handler. Returns true when the frame may close.
    virtual bool OnCloseFrame();

    LRESULT OnBroadcastUp(WPARAM market);
    LRESULT OnCloseUserDB(WPARAM index);

    // The accelerator table in use: 143 before logon, 128 while logged on.
    int GetAcceleratorTable() const { return m_nAcceleratorTable; }
    void SetAcceleratorTable(int id) { m_nAcceleratorTable = id; }
    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CKPlusThread* Worker(int index) const;

    // The logon window comes from its own subsystem; the executable installs its creator.
    // Without one the frame records that it would have opened it.
    static void SetLogonWindowCreator(std::function<bool()> creator);
    bool LogonWindowRequested() const { return m_bLogonWindowRequested; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool OnCreate();

    QMdiArea* m_pMdiArea = nullptr;
    int m_nAcceleratorTable = 143;
    bool m_bLogonWindowRequested = false;
    bool m_bClosing = false;
};
