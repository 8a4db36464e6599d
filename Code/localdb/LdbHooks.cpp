#include "localdb/LdbHooks.h"

#include <mutex>

namespace
{
LdbEnvironment g_env;
std::mutex g_logMutex;
} // namespace

LdbEnvironment& GetLdbEnvironment()
{
    return g_env;
}

void SetLdbEnvironment(const LdbEnvironment& env)
{
    g_env = env;
}

void LdbWriteAppLog(const std::string& text)
{
    // Several threads log; the writer sees one record at a time.
    std::lock_guard lock(g_logMutex);
    if (g_env.writeAppLog)
        g_env.writeAppLog(text);
}

void LdbMessageBox(const std::string& text, const std::string& caption)
{
    if (g_env.messageBox)
        g_env.messageBox(text, caption);
}
