#pragma once
// The thread the peer-to-peer library runs on, as its owner sees it: the
// body runs on a thread of its own until it returns; a stop request wakes
// it through its stop pipe (never by cancelling it or closing a descriptor
// under it). The body marks the moment its instance has shut down; the
// owner waits for that at most a bound (a closing session may hold it far
// longer) and the thread ends on its own, which the reap waits for.

#include "net/realtime/rtmfp/calls/RtmfpWakePipe.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class RtmfpLoopThread {
public:
    using Body = std::function<int()>;
    static constexpr int32_t kCloseBound = 3000;

    RtmfpLoopThread() = default;
    // Reaps.
    ~RtmfpLoopThread();
    RtmfpLoopThread(const RtmfpLoopThread&) = delete;
    RtmfpLoopThread& operator=(const RtmfpLoopThread&) = delete;

    // False when the stop pipe cannot be made or a thread runs already.
    bool start(Body body);
    bool started() const { return m_thread.joinable(); }
    // The loop polls this; stop requests make it readable.
    int stopFd() const { return m_stop.readFd(); }
    void drainStop() { m_stop.drain(); }
    // Any thread.
    void requestStop() { m_stop.signal(); }
    // The loop's side: the instance has shut down (the body's end marks it
    // too).
    void markStopped();
    bool stopped() const;
    // Waits at most 'ms' for the mark; true when it came.
    bool waitStopped(int32_t ms = kCloseBound);
    // Joins the thread: the body's result (-1 when none ran).
    int reap();

private:
    RtmfpWakePipe m_stop;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopped = false;
    int m_result = -1;
};
