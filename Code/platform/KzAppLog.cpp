#include "platform/KzAppLog.h"

#include <mutex>

namespace {

std::mutex g_writerMutex;
kz::AppLogWriter g_writer; // guarded by g_writerMutex
// The writer may itself post (a box when the file cannot be opened): a full queue must not bring
// the same thread back here for ever.
thread_local bool tl_writing = false;

} // namespace

namespace kz {

void SetAppLogWriter(AppLogWriter writer)
{
    std::lock_guard lock(g_writerMutex);
    g_writer = std::move(writer);
}

void WriteAppLog(const QString& text)
{
    if (tl_writing)
        return;
    AppLogWriter writer;
    {
        std::lock_guard lock(g_writerMutex);
        writer = g_writer;
    }
    if (!writer)
        return;
    tl_writing = true;
    writer(text);
    tl_writing = false;
}

} // namespace kz
