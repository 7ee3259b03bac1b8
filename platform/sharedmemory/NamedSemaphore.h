#pragma once
// The named POSIX semaphores that guard the shared segments, and their
// names. A semaphore persists in the system under its name and is never
// unlinked here, so a run killed while holding it leaves it taken: waits are
// bounded (5 s on CLOCK_MONOTONIC) and a wait that runs out fails like any
// other, instead of blocking the main thread forever.

#include <cstdint>
#include <semaphore.h>
#include <string>

namespace platform {

enum class SemaphoreKind : uint8_t { Shared, PerUser };

constexpr const char* kSharedSemaphoreName = "TessarantaSemaphoreDig";
constexpr uint32_t kSharedSegmentKey = 0x53414E44;   // "SAND"
constexpr int32_t kSharedSegmentBytes = 64528;
constexpr uint32_t kSemaphoreWaitMillis = 5000;

// The per-user hash of a real user id, in 32-bit unsigned arithmetic; never 0.
uint32_t userHash(uint32_t uid);

// The kind's semaphore name ("/" + the name for sem_open): the shared name,
// or the decimal text of the user hash of 'uid'.
std::string semaphoreName(SemaphoreKind kind, uint32_t uid);
// The kind's segment key: "SAND", or the user hash.
uint32_t segmentKey(SemaphoreKind kind, uint32_t uid);

class NamedSemaphore {
public:
    // Opens (creating with value 1) the kind's semaphore: mode 0666 for the
    // shared kind, 0600 per user.
    NamedSemaphore(SemaphoreKind kind, uint32_t uid);
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

    bool isOpen() const { return m_semaphore != SEM_FAILED; }
    const std::string& name() const { return m_name; }
    // Takes the semaphore, waiting at most 'millis'; false on time-out or error.
    [[nodiscard]] bool wait(uint32_t millis = kSemaphoreWaitMillis);
    void post();

private:
    std::string m_name;
    sem_t* m_semaphore = SEM_FAILED;
};

} // namespace platform
