#include "base/vmpi/VMPILog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<VMPI_LogCallback> s_logCallback { nullptr };
}

void VMPI_setLogCallback(VMPI_LogCallback callback)
{
    s_logCallback.store(callback, std::memory_order_release);
}

VMPI_LogCallback VMPI_logCallback()
{
    return s_logCallback.load(std::memory_order_acquire);
}

void VMPI_debugLog(const char* text)
{
    if (VMPI_LogCallback callback = s_logCallback.load(std::memory_order_acquire)) {
        callback(text);
        return;
    }
    fputs(text, stdout);
}

void VMPI_errorLog(const char* text)
{
    if (VMPI_LogCallback callback = s_logCallback.load(std::memory_order_acquire)) {
        callback(text);
        return;
    }
    fputs(text, stderr);
    fflush(stderr);
}

void VMPI_flushLog()
{
    fflush(stdout);
}

void KKgcLog(const char* format, ...)
{
    char buffer[kKKgcLogBufferBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    VMPI_debugLog(buffer);
}

const char* VMPI_readEnvironment(const char* name)
{
    return getenv(name);
}
