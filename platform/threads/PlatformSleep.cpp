#include "platform/threads/PlatformSleep.h"

#include <cerrno>
#include <ctime>

namespace platform {

void sleepMicros(uint64_t microseconds)
{
    timespec left { time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000 };
    while (nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

void sleepMillis(uint32_t milliseconds)
{
    sleepMicros(uint64_t(milliseconds) * 1000);
}

} // namespace platform
