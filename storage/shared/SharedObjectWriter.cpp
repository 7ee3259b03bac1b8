/*
 * Writes shared-object images either directly or through a queue served by one thread, which
 * starts with the first queued write. One mutex guards the queue, the flags and the set of failed
 * targets, and it is released during file writes so that callers can go on queueing.
 */
#include "storage/shared/SharedObjectWriter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace storage::sharedobjectwriter {

namespace {

struct Job {
    std::string target;
    Bytes image;
};

class Writer {
public:
    ~Writer()
    {
        std::unique_lock lock(m_mutex);
        m_ending = true;
        m_wake.notify_all();
        lock.unlock();
        if (m_thread.joinable())
            m_thread.join();
    }

    void setBackground(bool on)
    {
        // The wait comes before the lock, because waitForWrites takes the same mutex, which cannot
        // be locked twice by one thread.
        if (!on)
            waitForWrites();
        std::lock_guard lock(m_mutex);
        m_background = on;
    }

    // The image is copied only when it is queued.
    bool write(const std::string& target, const Bytes& image)
    {
        std::unique_lock lock(m_mutex);
        if (!m_background) {
            lock.unlock();
            return writeSharedObjectFile(target, image);
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { serve(); });
        // A waiting write of the same file is replaced where it stands, so
        // the order of the other files' writes is kept.
        for (Job& job : m_queue) {
            if (job.target == target) {
                job.image = image;
                return true;
            }
        }
        m_queue.push_back({target, image});
        m_wake.notify_all();
        return true;
    }

    void waitForWrites()
    {
        std::unique_lock lock(m_mutex);
        // The queue is already empty while its last job is being written, hence the check of
        // m_busy.
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

    bool takeFailure(const std::string& target)
    {
        std::lock_guard lock(m_mutex);
        return m_failed.erase(target) != 0;
    }

private:
    // The queue is emptied before the thread ends, so the process's last
    // flushes land.
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_ending || !m_queue.empty(); });
            // An empty queue here means that the end was asked for.
            if (m_queue.empty())
                return;
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            const bool written = writeSharedObjectFile(job.target, job.image);
            lock.lock();
            m_busy = false;
            // A failure is recorded before waiters are woken, so takeFailure sees it right after
            // waitForWrites.
            if (!written)
                m_failed.insert(job.target);
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::set<std::string> m_failed;
    std::thread m_thread;
    bool m_background = false;
    bool m_busy = false;
    bool m_ending = false;
};

Writer& writer()
{
    // Destroyed at normal process exit, where the destructor joins the thread.
    static Writer instance;
    return instance;
}

} // namespace

void setBackgroundWrites(bool on) { writer().setBackground(on); }
bool write(const std::string& target, const Bytes& image) { return writer().write(target, image); }
void waitForWrites() { writer().waitForWrites(); }
bool takeFailure(const std::string& target) { return writer().takeFailure(target); }

} // namespace storage::sharedobjectwriter
