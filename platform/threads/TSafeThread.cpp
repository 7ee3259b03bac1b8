#include "platform/threads/TSafeThread.h"

#include "base/Clock.h"
#include "platform/threads/PlatformSleep.h"

#include <cstring>

namespace platform {

TSafeThread::~TSafeThread()
{
    m_stopRequested.store(true, std::memory_order_release);
    join();
}

bool TSafeThread::start(Body body, const char* name, size_t stackBytes)
{
    if (m_started || !body)
        return false;
    m_body = std::move(body);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool sized = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    m_running.store(true, std::memory_order_release);
    bool made = sized && pthread_create(&m_thread, &attributes, entry, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) {
        m_running.store(false, std::memory_order_release);
        m_body = nullptr;
        return false;
    }
    m_started = true;
    if (name) {
        char shortName[16];
        strncpy(shortName, name, sizeof(shortName) - 1);
        shortName[sizeof(shortName) - 1] = 0;
        pthread_setname_np(m_thread, shortName);
    }
    return true;
}

void* TSafeThread::entry(void* self)
{
    auto* thread = static_cast<TSafeThread*>(self);
    try {
        thread->m_body(*thread);
    } catch (...) {
        // A thread top: nothing may escape into pthreads.
    }
    thread->m_running.store(false, std::memory_order_release);
    return nullptr;
}

bool TSafeThread::stop(uint32_t timeoutMillis)
{
    m_stopRequested.store(true, std::memory_order_release);
    uint64_t deadline = base::monotonicMillis() + timeoutMillis;
    while (isRunning()) {
        uint64_t now = base::monotonicMillis();
        if (now >= deadline)
            return false;
        uint64_t left = deadline - now;
        sleepMillis(uint32_t(left < kStopPollMillis ? left : kStopPollMillis));
    }
    join();
    return true;
}

void TSafeThread::join()
{
    if (!m_started || m_joined)
        return;
    pthread_join(m_thread, nullptr);
    m_joined = true;
}

} // namespace platform
