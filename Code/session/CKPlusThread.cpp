#include "session/CKPlusThread.h"

#include "session/CAppSession.h"
#include "platform/KzWindowMessages.h"

CKPlusThread::CKPlusThread(int index)
    : m_nThreadIndex(index)
{
    m_ThreadWnd.m_nThreadIndex = index;
}

CKPlusThread::~CKPlusThread() = default;

bool CKPlusThread::InitInstance()
{
    // The slot is filled here, before the starter gets the thread back, so that a request
    // sent right after the start already finds the worker by its thread id.
    if (m_nThreadIndex >= 1 && m_nThreadIndex < kThreadSlotCount)
        gApp.SetThreadSlot(m_nThreadIndex, this, kz::GetCurrentThreadId());
    if (m_ThreadWnd.CreateEndpoint(QStringLiteral("Thread Window"), static_cast<int>(kz::GetCurrentThreadId())))
        gApp.SetThreadWindow(m_nThreadIndex, m_ThreadWnd.GetSafeHwnd());
    // The loop runs whether or not the window came up; the starter reports a failed start.
    return true;
}

int CKPlusThread::ExitInstance()
{
    // The loop may also have ended without the quit request: the windows of this thread must
    // still end here, in their own thread.
    if (m_ThreadWnd.GetSafeHwnd())
        m_ThreadWnd.DestroyWindow();
    return 0;
}

void CKPlusThread::OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_THREAD_START_BROADCAST || message == WM_THREAD_START_INTERACTIVE)
        m_ThreadWnd.SendMessage(message, wParam, lParam);
}

void CKPlusThread::OnThreadWindowGone(int index)
{
    if (index < 1 || index >= kThreadSlotCount)
        return;
    QThread* current = QThread::currentThread();
    // A new worker may already stand in the slot; only the ending one leaves it.
    if (gApp.GetThread(index) == current)
        gApp.ClearThreadSlot(index);
}

CKPlusThread* CKPlusThread::StartWorker(int index)
{
    if (index < 1 || index >= kThreadSlotCount)
        return nullptr;
    auto* t = new CKPlusThread(index);
    if (!t->CreateThread()) {
        delete t;
        return nullptr;
    }
    return t;
}

bool CKPlusThread::StopWorker(int index, unsigned long timeoutMs)
{
    auto* t = dynamic_cast<CKPlusThread*>(gApp.GetThread(index));
    if (!t)
        return false;
    if (HWND w = gApp.GetThreadWindow(index))
        kz::SendMessage(w, WM_THREAD_QUIT);
    else
        t->quit();
    if (!t->wait(timeoutMs))
        return false; // still running: leaking the object beats deleting a live thread
    if (gApp.GetThread(index) == t)
        gApp.ClearThreadSlot(index);
    delete t;
    return true;
}
