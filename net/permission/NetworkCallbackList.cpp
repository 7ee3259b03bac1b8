/*
 * Keeps the callbacks of a frame step and runs them one at a time. m_lock guards the list, but
 * runAll() releases it around each run() and publishes the entry in m_running and its thread in
 * m_runner, which remove() reads to decide whether it must wait.
 */
#include "net/permission/NetworkCallbackList.h"

#include <algorithm>
#include <chrono>

namespace coreplayer {

void NetworkCallbackList::add(NetworkCallback* entry)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_entries.push_back(entry);
}

void NetworkCallbackList::remove(NetworkCallback* entry)
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    // The thread check keeps an entry that removes itself from waiting for its own end. After a
    // wait the other thread has left the entry, so its owner may destroy it.
    while (m_running == entry && m_runner != std::this_thread::get_id()) {
        hold.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(0));
        std::this_thread::yield();
        hold.lock();
    }
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
}

bool NetworkCallbackList::runAll()
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    bool any = false;
    // Entries may come and go while the lock is released: each pass runs the
    // first entry not yet run, so a removed one is never reached and an
    // added one runs in this same call.
    std::vector<NetworkCallback*> done;
    for (;;) {
        auto next = std::find_if(m_entries.begin(), m_entries.end(),
            [&done](NetworkCallback* entry) { return std::find(done.begin(), done.end(), entry) == done.end(); });
        if (next == m_entries.end())
            break;
        NetworkCallback* entry = *next;
        done.push_back(entry);
        m_running = entry;
        m_runner = std::this_thread::get_id();
        hold.unlock();
        bool did = entry->run();
        hold.lock();
        // Cleared under the lock, so a waiting remove() sees the run as over.
        m_running = nullptr;
        m_runner = std::thread::id();
        any = any || did;
    }
    return any;
}

void NetworkCallbackList::notifyAll1()
{
    // Held across the calls, unlike in runAll().
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (NetworkCallback* entry : m_entries)
        entry->broadcast1();
}

void NetworkCallbackList::notifyAll2()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (NetworkCallback* entry : m_entries)
        entry->broadcast2();
}

size_t NetworkCallbackList::size() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_entries.size();
}

} // namespace coreplayer
