#include "platform/threads/ProcessorCount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int32_t> g_statedCount { 0 };
std::atomic<int32_t> g_statedIdle { -1 };
// The last measured idle count and when it may be measured again.
std::atomic<int32_t> g_measuredIdle { 0 };
std::atomic<int64_t> g_nextMeasureNanos { 0 };
constexpr int64_t kMeasureIntervalNanos = 500'000'000;

int64_t nowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The threads of other work that want a processor: the runnable threads
// the kernel counts at this moment less the one asking (it is running),
// averaged with the last readings so that one busy moment does not decide;
// -1 when the count cannot be read.
double othersRunnable()
{
    static std::atomic<double> average { -1 };
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return -1;
    double one = 0, five = 0, fifteen = 0;
    int running = 0, total = 0;
    const bool read = std::fscanf(file, "%lf %lf %lf %d/%d", &one, &five, &fifteen, &running, &total) == 5;
    std::fclose(file);
    if (!read || running < 1)
        return -1;
    const double now = running - 1;
    const double last = average.load(std::memory_order_relaxed);
    const double next = last < 0 ? now : (last + now) / 2;
    average.store(next, std::memory_order_relaxed);
    return next;
}

int32_t onlineProcessors()
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int32_t(online) : 1;
}

int32_t measureIdle(int32_t processors)
{
    double load = othersRunnable();
    if (load < 0 && (getloadavg(&load, 1) != 1 || !std::isfinite(load) || load < 0))
        load = -1;
    return PlatformIdleProcessorsOf(processors, onlineProcessors(), load);
}

} // namespace

int32_t PlatformIdleProcessorsOf(int32_t processors, int32_t online, double others)
{
    if (others < 0 || !std::isfinite(others))
        return processors;
    return int32_t(std::clamp<double>(std::floor(online - others), 0, processors));
}

int32_t PlatformGetProcessorCount()
{
    int32_t stated = g_statedCount.load(std::memory_order_relaxed);
    if (stated > 0)
        return stated;
    return onlineProcessors();
}

void PlatformSetProcessorCount(int32_t count) { g_statedCount.store(count > 0 ? count : 0, std::memory_order_relaxed); }

int32_t PlatformGetIdleProcessorCount()
{
    const int32_t stated = g_statedIdle.load(std::memory_order_relaxed);
    if (stated >= 0)
        return stated;
    const int64_t now = nowNanos();
    int64_t due = g_nextMeasureNanos.load(std::memory_order_relaxed);
    // One caller measures when the last reading is due; the others keep it.
    if (now >= due && g_nextMeasureNanos.compare_exchange_strong(due, now + kMeasureIntervalNanos, std::memory_order_relaxed))
        g_measuredIdle.store(measureIdle(PlatformGetProcessorCount()), std::memory_order_relaxed);
    return g_measuredIdle.load(std::memory_order_relaxed);
}

void PlatformSetIdleProcessorCount(int32_t count) { g_statedIdle.store(count >= 0 ? count : -1, std::memory_order_relaxed); }

} // namespace platform
