/*
 * Derives a semaphore's name and a segment's key from the kind and user id, then opens, takes and
 * releases the semaphore by that name. After a failed open, wait answers false and post does
 * nothing.
 */
#include "platform/sharedmemory/NamedSemaphore.h"

#include "platform/threads/PlatformSleep.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <time.h>

namespace platform {

uint32_t userHash(uint32_t uid)
{
    uint32_t h = uid + ~(uid << 15);
    h ^= h >> 10;
    h += h << 3;
    h ^= h >> 6;
    h *= 16389u;
    h ^= h >> 16;
    // A hash of 0 is turned into 1.
    return h ? h : 1;
}

std::string semaphoreName(SemaphoreKind kind, uint32_t uid)
{
    if (kind == SemaphoreKind::Shared)
        return std::string("/") + kSharedSemaphoreName;
    // A 32-bit value has at most ten digits, so the text fits.
    char text[20];
    snprintf(text, sizeof(text), "%u", userHash(uid));
    return std::string("/") + text;
}

uint32_t segmentKey(SemaphoreKind kind, uint32_t uid)
{
    return kind == SemaphoreKind::Shared ? kSharedSegmentKey : userHash(uid);
}

NamedSemaphore::NamedSemaphore(SemaphoreKind kind, uint32_t uid)
    : m_name(semaphoreName(kind, uid))
{
    mode_t mode = kind == SemaphoreKind::Shared ? 0666 : 0600;
    // Without O_EXCL an existing semaphore is opened as it stands; mode and value apply only on
    // creation.
    m_semaphore = sem_open(m_name.c_str(), O_CREAT, mode, 1u);
}

NamedSemaphore::~NamedSemaphore()
{
    if (isOpen())
        sem_close(m_semaphore);
}

bool NamedSemaphore::wait(uint32_t millis)
{
    if (!isOpen())
        return false;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // An absolute deadline, computed once, so retries after signals do not lengthen the wait.
    const timespec deadline = deadlineAfter(now, millis);
    for (;;) {
        if (sem_clockwait(m_semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void NamedSemaphore::post()
{
    if (isOpen())
        sem_post(m_semaphore);
}

} // namespace platform
