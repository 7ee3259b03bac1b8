/*
 * Keeps raw pointers to running threads in a fixed array, packed from the front in order of
 * arrival; TSafeThread adds itself in start() and removes itself when its body ends.
 */
#include "platform/threads/ThreadList.h"

#include "platform/threads/TSafeThread.h"

namespace platform {

void ThreadList::add(TSafeThread* thread)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_count < kCapacity)
        m_threads[m_count++] = thread;
}

void ThreadList::remove(TSafeThread* thread)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_count; ++i) {
        if (m_threads[i] == thread) {
            // Removing A from A, B, C leaves B, C, null.
            for (size_t j = i + 1; j < m_count; ++j)
                m_threads[j - 1] = m_threads[j];
            m_threads[--m_count] = nullptr;
            return;
        }
    }
}

size_t ThreadList::size() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_count;
}

TSafeThread* ThreadList::at(size_t index) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return index < m_count ? m_threads[index] : nullptr;
}

void ThreadList::markAllForSuspend()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // start() and bodyEnded() take this lock while holding the thread's m_lock, so calls made here
    // must not take m_lock; markForSuspend() takes just the suspend mutex.
    for (size_t i = 0; i < m_count; ++i)
        m_threads[i]->markForSuspend();
}

void ThreadList::resumeAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_count; ++i)
        m_threads[i]->resume();
}

} // namespace platform
