#pragma once
// A thread-local slot of one pointer per thread (a pthread key). Values start
// null on every thread; no destructor runs for them at thread exit.

#include <pthread.h>

namespace platform {

class ThreadLocalKey {
public:
    ThreadLocalKey() { m_valid = pthread_key_create(&m_key, nullptr) == 0; }
    ~ThreadLocalKey()
    {
        if (m_valid)
            pthread_key_delete(m_key);
    }
    ThreadLocalKey(const ThreadLocalKey&) = delete;
    ThreadLocalKey& operator=(const ThreadLocalKey&) = delete;

    // False when the process ran out of keys; get() then gives null and set() fails.
    bool isValid() const { return m_valid; }
    void* get() const { return m_valid ? pthread_getspecific(m_key) : nullptr; }
    bool set(void* value) { return m_valid && pthread_setspecific(m_key, value) == 0; }

private:
    pthread_key_t m_key {};
    bool m_valid = false;
};

} // namespace platform
