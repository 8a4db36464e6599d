#pragma once
// A worker thread with its own message loop, standing in for a UI thread of the class library.
#include "platform/KzTypes.h"
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class KzThread : public QThread {
public:
    KzThread();
    ~KzThread() override;

    // Starts the thread and waits until InitInstance has run in it. False when it did not start.
    bool CreateThread();
    // Platform thread id, valid once CreateThread returned true.
    DWORD ThreadId() const { return m_dwThreadId.load(); }
    // Ends the calling worker's message loop with the given exit code (call from inside it).
    static void EndCurrentThread(int exitCode);

protected:
    // Run in the new thread before its loop starts.
    virtual bool InitInstance() { return true; }
    // Run in the thread after its loop ends.
    virtual int ExitInstance() { return 0; }
    // Messages posted to the thread itself rather than to a window.
    virtual void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {}

private:
    void run() override;
    std::atomic<DWORD> m_dwThreadId{0};
    std::mutex* m_startMutex = nullptr;
    std::condition_variable* m_startCv = nullptr;
    bool* m_startReady = nullptr;
    friend struct KzThreadAccess;
};
