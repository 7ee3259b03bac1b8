/*
 * Formats thread life-event lines and passes them to one process-wide sink, held in an atomic so
 * that logging takes no lock here.
 */
#include "platform/threads/ThreadLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {
std::atomic<ThreadLogSink> g_sink { nullptr };
}

void setThreadLogSink(ThreadLogSink sink)
{
    g_sink.store(sink, std::memory_order_release);
}

void threadLog(const char* format, ...)
{
    // Loaded once, so the sink tested is the sink called.
    ThreadLogSink sink = g_sink.load(std::memory_order_acquire);
    if (!sink)
        return;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    sink(line);
}

} // namespace platform
