/*
 * Keeps thread pointers in a fixed array, in order of arrival, with each call under the lock.
 */
#include "player/core/services/ThreadList.h"

namespace coreplayer {

void ThreadList::add(platform::TSafeThread* thread)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // When the array is full the thread is left out and the caller is not told.
    if (m_count < kCapacity)
        m_threads[m_count++] = thread;
}

void ThreadList::remove(platform::TSafeThread* thread)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_count; ++i) {
        if (m_threads[i] == thread) {
            // Closing the gap keeps the order and leaves no hole below m_count.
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

platform::TSafeThread* ThreadList::at(size_t index) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The list may have shrunk since size() was called, so a walk must expect null.
    return index < m_count ? m_threads[index] : nullptr;
}

} // namespace coreplayer
