/*
 * Wraps nanosleep and sched_yield, and turns milliseconds into the timespec values that sleeps and
 * timed waits use.
 */
#include "platform/threads/PlatformSleep.h"

#include <cerrno>
#include <sched.h>

namespace platform {

namespace {
constexpr long kNanosPerSecond = 1000000000;
}

void sleepMicros(uint64_t microseconds)
{
    timespec left { time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000 };
    // nanosleep writes the time left back into its argument, so each retry sleeps only the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

void sleepMillis(uint32_t milliseconds)
{
    // Widened first: in 32 bits the product would overflow above 4294967 ms.
    sleepMicros(uint64_t(milliseconds) * 1000);
}

timespec sleepRequest(uint32_t milliseconds)
{
    return timespec { time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000 };
}

timespec deadlineAfter(timespec start, uint32_t milliseconds)
{
    timespec add = sleepRequest(milliseconds);
    // Carry whole seconds out of a start that is itself not normalised.
    start.tv_sec += start.tv_nsec / kNanosPerSecond;
    start.tv_nsec %= kNanosPerSecond;
    // The remainder keeps the sign: -1 ns becomes 999999999 ns with one second less.
    if (start.tv_nsec < 0) {
        start.tv_nsec += kNanosPerSecond;
        start.tv_sec -= 1;
    }
    timespec out { start.tv_sec + add.tv_sec, start.tv_nsec + add.tv_nsec };
    // Both parts are below one second, so one carry is enough: 1.9 s plus 250 ms gives 2 s and
    // 150000000 ns.
    if (out.tv_nsec >= kNanosPerSecond) {
        out.tv_sec += 1;
        out.tv_nsec -= kNanosPerSecond;
    }
    return out;
}

int PlatformSleep(uint32_t milliseconds)
{
    timespec request = sleepRequest(milliseconds);
    return nanosleep(&request, nullptr);
}

void PlatformYield()
{
    sched_yield();
}

} // namespace platform
