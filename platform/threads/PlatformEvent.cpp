/*
 * Builds an event from a flag, a mutex and a condition variable. The flag holds the state, so a
 * signal sent before anyone waits is not lost.
 */
#include "platform/threads/PlatformEvent.h"

#include "platform/threads/PlatformSleep.h"

#include <cerrno>
#include <ctime>

namespace platform {

PlatformEvent::PlatformEvent()
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Must be the clock that waitFor reads for its deadline; the default is the realtime clock,
    // whose values do not compare with it.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

PlatformEvent::~PlatformEvent()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void PlatformEvent::signal()
{
    pthread_mutex_lock(&m_mutex);
    m_set = true;
    pthread_cond_signal(&m_condition);
    pthread_mutex_unlock(&m_mutex);
}

void PlatformEvent::reset()
{
    pthread_mutex_lock(&m_mutex);
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
}

void PlatformEvent::wait()
{
    pthread_mutex_lock(&m_mutex);
    // A condition wait may wake without a signal, so the flag is tested again.
    while (!m_set)
        pthread_cond_wait(&m_condition, &m_mutex);
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
}

bool PlatformEvent::waitFor(uint32_t milliseconds)
{
    if (milliseconds == kNoLimit) {
        wait();
        return true;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // An absolute time, so repeated wake-ups do not lengthen the wait.
    const timespec deadline = deadlineAfter(now, milliseconds);
    pthread_mutex_lock(&m_mutex);
    bool failed = false;
    while (!m_set && !failed)
        failed = pthread_cond_timedwait(&m_condition, &m_mutex, &deadline) != 0;
    bool signalled = m_set && !failed;
    if (signalled)
        m_set = false;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}

} // namespace platform
