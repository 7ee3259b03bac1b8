#pragma once
// Work for the player's background queue: run on a worker thread, then
// complete on the main thread. SynchronousWorkQueue keeps the work and runs
// it on the calling thread when drained (deterministic mode, and every run
// until the process's background pool takes the queue over).

#include <vector>

namespace coreplayer {

class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    // Worker thread.
    virtual void run() = 0;
    // Main thread, after run.
    virtual void complete() = 0;
};

class BackgroundWorkQueue {
public:
    virtual ~BackgroundWorkQueue() = default;
    // The work stays the caller's; it must outlive its completion.
    virtual void queue(BackgroundWork* work) = 0;
};

class SynchronousWorkQueue final : public BackgroundWorkQueue {
public:
    void queue(BackgroundWork* work) override { m_pending.push_back(work); }
    // Runs and completes the queued work in order; the count done.
    int drain()
    {
        std::vector<BackgroundWork*> pending;
        pending.swap(m_pending);
        for (BackgroundWork* work : pending) {
            work->run();
            work->complete();
        }
        return int(pending.size());
    }

private:
    std::vector<BackgroundWork*> m_pending;
};

} // namespace coreplayer
