#pragma once
// Test hooks that make operating-system requests fail on purpose, so that
// the out-of-memory and reservation-failure paths can be exercised. They are
// process-wide and cost one relaxed atomic load when unused.

#include <atomic>
#include <cstdint>

namespace base {

class FaultInjection {
public:
    // The next 'count' address-space reservations fail (count < 0: all of
    // them until reset). Consumed by the page reservation code.
    static void failReservations(int count) { s_failReservations.store(count, std::memory_order_relaxed); }
    // The next 'count' secure random-byte requests fail (count < 0: all of
    // them until reset). Consumed by SecureRandomSource::fill.
    static void failRandomBytes(int count) { s_failRandomBytes.store(count, std::memory_order_relaxed); }
    // The next 'count' pixel-store allocations fail (count < 0: all of them
    // until reset). Consumed by CpuPixelStore.
    static void failPixelStores(int count) { s_failPixelStores.store(count, std::memory_order_relaxed); }
    static void reset()
    {
        failReservations(0);
        failRandomBytes(0);
        failPixelStores(0);
    }

    // True when the caller's reservation must fail; counts one down.
    static bool shouldFailReservation() { return consume(s_failReservations); }
    static bool shouldFailRandomBytes() { return consume(s_failRandomBytes); }
    static bool shouldFailPixelStore() { return consume(s_failPixelStores); }

private:
    static bool consume(std::atomic<int>& counter);

    static std::atomic<int> s_failReservations;
    static std::atomic<int> s_failRandomBytes;
    static std::atomic<int> s_failPixelStores;
};

// Sets up a reservation failure for one scope and resets it on exit.
class ScopedReservationFailure {
public:
    explicit ScopedReservationFailure(int count = -1) { FaultInjection::failReservations(count); }
    ~ScopedReservationFailure() { FaultInjection::reset(); }
    ScopedReservationFailure(const ScopedReservationFailure&) = delete;
    ScopedReservationFailure& operator=(const ScopedReservationFailure&) = delete;
};

} // namespace base
