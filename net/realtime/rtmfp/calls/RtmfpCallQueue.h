#pragma once
// How other threads reach the thread that runs the peer-to-peer library:
// posted calls (a queue under its own lock; the caller goes on) and the
// marshalled call (one at a time; the caller waits until the loop has run
// it). Each kind wakes the loop through a pipe of its own.
//
// Stopping wakes every caller still waiting with "not run", and refuses
// calls from then on: a caller that checked the state just before the loop
// stopped cannot wait for ever, since the state and the wait share one
// lock. A marshalled call the loop has begun is waited for to its end.

#include "net/realtime/rtmfp/calls/RtmfpWakePipe.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class RtmfpCallQueue {
public:
    using Call = std::function<void()>;
    enum class Result { Ran, NotRun };

    RtmfpCallQueue() = default;
    RtmfpCallQueue(const RtmfpCallQueue&) = delete;
    RtmfpCallQueue& operator=(const RtmfpCallQueue&) = delete;

    // Opens the pipes and accepts calls; false when a pipe cannot be made.
    bool start();
    // Refuses calls from now on, drops the posted ones not yet run, and
    // wakes every waiting caller whose call has not begun with NotRun.
    void stop();
    bool running() const;

    // Any thread: false (and nothing queued) unless running.
    bool post(Call call);
    // Any thread but the loop's: waits until the loop has run the call, or
    // the queue stopped first (NotRun; also at once when not running).
    Result call(Call call);

    // The loop's side, when their pipes are readable: one posted call (true
    // when one ran), and the marshalled call if one waits.
    int postedFd() const { return m_postedPipe.readFd(); }
    int marshalledFd() const { return m_marshalledPipe.readFd(); }
    bool runOnePosted();
    void runMarshalled();
    size_t postedCount() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_done;
    std::mutex m_callers;   // one marshalled call at a time
    bool m_running = false;
    std::deque<Call> m_posted;
    Call m_marshalled;
    bool m_pending = false;
    bool m_begun = false;
    bool m_finished = false;
    RtmfpWakePipe m_postedPipe;
    RtmfpWakePipe m_marshalledPipe;
};
