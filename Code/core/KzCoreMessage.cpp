/*
 * Hands each message to the sink read from an atomic pointer, which may be replaced while other
 * threads report. With no sink installed, the message goes to standard error.
 */
#include "core/KzCoreMessage.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<KzCoreMessageSink> g_sink{nullptr};
}

void KzCoreMessage(const std::string& text)
{
    if (KzCoreMessageSink sink = g_sink.load(std::memory_order_acquire))
        sink(text);
    else
        std::fprintf(stderr, "KOVAZORA: %s\n", text.c_str());
}

void KzSetCoreMessageSink(KzCoreMessageSink sink)
{
    g_sink.store(sink, std::memory_order_release);
}
