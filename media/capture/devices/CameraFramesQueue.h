#pragma once
// A serial queue: tasks run one at a time, in the order they were queued,
// on one thread of the queue's own (named after the queue). drain waits
// until everything queued before it has run. The destructor runs what is
// queued, then ends the thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class CameraFramesQueue {
public:
    explicit CameraFramesQueue(std::string name = "CameraFramesQueue");
    ~CameraFramesQueue();
    CameraFramesQueue(const CameraFramesQueue&) = delete;
    CameraFramesQueue& operator=(const CameraFramesQueue&) = delete;

    void async(std::function<void()> task);
    // Returns once every task queued before the call has run. Not from a task.
    void drain();
    const std::string& name() const { return m_name; }
    // Tasks run so far.
    uint64_t completed() const;

private:
    void run();

    std::string m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_tasks;
    uint64_t m_queued = 0;
    uint64_t m_completed = 0;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace platform
