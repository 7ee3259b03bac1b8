#include "platform/threads/PlatformEvent.h"

#include <cerrno>
#include <ctime>

namespace platform {

PlatformEvent::PlatformEvent()
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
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
    while (!m_set)
        pthread_cond_wait(&m_condition, &m_mutex);
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
}

bool PlatformEvent::waitFor(uint32_t milliseconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    pthread_mutex_lock(&m_mutex);
    while (!m_set) {
        if (pthread_cond_timedwait(&m_condition, &m_mutex, &deadline) == ETIMEDOUT)
            break;
    }
    bool was = m_set;
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
    return was;
}

} // namespace platform
