#include "hostcomm/HostCommLog.h"

#include <cstdio>
#include <mutex>

namespace hostcomm {

namespace {

std::mutex g_mutex;
TextSink g_appLog;
TextSink g_notice;

void Emit(const TextSink& sink, const char* prefix, const std::string& text)
{
    if (sink)
        sink(text);
    else
        std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

} // namespace

void WriteAppLog(const std::string& text)
{
    TextSink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_appLog;
    }
    Emit(sink, "appln.log: ", text);
}

void ShowNotice(const std::string& text)
{
    TextSink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_notice;
    }
    Emit(sink, "notice: ", text);
}

void SetAppLogHook(TextSink sink)
{
    std::lock_guard lock(g_mutex);
    g_appLog = std::move(sink);
}

void SetNoticeHook(TextSink sink)
{
    std::lock_guard lock(g_mutex);
    g_notice = std::move(sink);
}

} // namespace hostcomm
