#include "platform/KzAppLog.h"
#include "platform/KzServices.h"

namespace {

// The writer may itself post (a box when the file cannot be opened): a full queue must not bring
// the same thread back here for ever.
thread_local bool tl_writing = false;

} // namespace

namespace kz {

void WriteAppLog(const QString& text)
{
    if (tl_writing)
        return;
    AppLog* log = Service<AppLog>();
    if (!log)
        return;
    tl_writing = true;
    log->Write(text);
    tl_writing = false;
}

} // namespace kz
