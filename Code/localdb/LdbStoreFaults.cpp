#include "localdb/LdbStoreFaults.h"

#include "localdb/LdbHooks.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <set>

namespace
{
std::mutex g_mutex;
LdbOpenFault g_lastOpen; // guarded by g_mutex
std::set<std::string> g_said; // files already said, guarded by g_mutex

const char* const kCaption = "KOVAZORA";

// The box after the caller's operation has ended: from a worker the box service would not wait
// anyway, and in the main thread the operation may hold a transaction and locks.
void ShowLater(const std::string& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
    {
        LdbMessageBox(text, kCaption);
        return;
    }
    QMetaObject::invokeMethod(app, [text] { LdbMessageBox(text, kCaption); }, Qt::QueuedConnection);
}
} // namespace

LdbOpenFault LdbLastOpenFault()
{
    std::lock_guard lock(g_mutex);
    return g_lastOpen;
}

void LdbNoteOpenFault(const std::string& path, const std::string& text, bool damaged)
{
    {
        std::lock_guard lock(g_mutex);
        g_lastOpen = LdbOpenFault{text, damaged};
        // The refused open is said by its caller; the other connections' failures on the same
        // file are not said again.
        if (!text.empty())
            g_said.insert(path);
    }
    if (!text.empty())
        LdbWriteAppLog(text);
}

void LdbClearLastOpenFault()
{
    LdbNoteOpenSucceeded();
}

void LdbNoteOpenSucceeded()
{
    std::lock_guard lock(g_mutex);
    g_lastOpen = LdbOpenFault{};
}

void LdbReportStoreFault(const std::string& path, const std::string& text)
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_said.insert(path).second)
            return;
    }
    LdbWriteAppLog(text);
    ShowLater(text);
}

void LdbForgetStoreFaults()
{
    std::lock_guard lock(g_mutex);
    g_said.clear();
    g_lastOpen = LdbOpenFault{};
}
