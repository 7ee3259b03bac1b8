#pragma once
// The lock that serialises the text engine between threads: line creation
// and the display's outline requests both shape text. Waiting is on a
// condition variable, so the lock may be held across long layouts. It is
// not recursive: it records the thread that holds it, and a waiting acquire
// by that thread again stops the process (a silent hang otherwise); a
// try-only one returns without the lock, as from any other thread.

#include <pthread.h>

#include <cstdint>

namespace coreplayer::textengine {

class TextEngineLock {
public:
    TextEngineLock();
    ~TextEngineLock();
    TextEngineLock(const TextEngineLock&) = delete;
    TextEngineLock& operator=(const TextEngineLock&) = delete;

    // Sets 'holder' to 1 once the lock is taken. With 'tryOnly', returns at
    // once with 'holder' 0 while another holder has it.
    void acquire(uint8_t& holder, bool tryOnly);
    // Releases only when 'holder' is 1, and clears it.
    void release(uint8_t& holder);
    bool busy();

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_busy = false;
    pthread_t m_owner {};
};

// The process's one lock.
TextEngineLock& textEngineLock();

// Holds the process's lock for a scope (never try-only).
class TextEngineLockHolder {
public:
    TextEngineLockHolder() { textEngineLock().acquire(m_holder, false); }
    ~TextEngineLockHolder() { textEngineLock().release(m_holder); }
    TextEngineLockHolder(const TextEngineLockHolder&) = delete;
    TextEngineLockHolder& operator=(const TextEngineLockHolder&) = delete;

private:
    uint8_t m_holder = 0;
};

} // namespace coreplayer::textengine
