/*
 * Keeps a separate countdown for each kind of failure, all run down by consume.
 */
#include "base/FaultInjection.h"

namespace base {

std::atomic<int> FaultInjection::s_failReservations { 0 };
std::atomic<int> FaultInjection::s_failRandomBytes { 0 };
std::atomic<int> FaultInjection::s_failPixelStores { 0 };

bool FaultInjection::consume(std::atomic<int>& counter)
{
    int current = counter.load(std::memory_order_relaxed);
    while (current != 0) {
        if (current < 0)
            return true;
        // A failed exchange reloads 'current', so racing callers never share a count: 2 fails two
        // calls.
        if (counter.compare_exchange_weak(current, current - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

} // namespace base
