#pragma once
// The player's background workers as the bitmap code uses them: typed jobs
// on idle workers of the process's pool. CallingThreadJobs runs each job at
// once on the calling thread (deterministic mode, and every run until the
// process pool is wired in).

#include <cstdint>

namespace coreplayer {

enum class BackgroundJobType : int32_t {
    YuvRowsToRgb = 6,
};

class BackgroundJobs {
public:
    virtual ~BackgroundJobs() = default;
    // Takes up to 'wanted' idle workers (numbered 0 ... count - 1); the count.
    virtual int32_t acquireWorkers(int32_t wanted) = 0;
    // Starts a job on a worker taken by acquireWorkers.
    virtual void startJob(int32_t worker, BackgroundJobType type, void (*run)(void* data), void* data) = 0;
    // Waits until the worker's job is done and gives the worker back.
    virtual void waitForJob(int32_t worker) = 0;
    // Gives back a worker that got no job.
    virtual void releaseWorker(int32_t worker) = 0;
};

class CallingThreadJobs final : public BackgroundJobs {
public:
    // 'workers' is the count acquireWorkers offers at most.
    explicit CallingThreadJobs(int32_t workers) : m_workers(workers) { }
    int32_t acquireWorkers(int32_t wanted) override { return wanted < m_workers ? wanted : m_workers; }
    void startJob(int32_t, BackgroundJobType, void (*run)(void*), void* data) override { run(data); }
    void waitForJob(int32_t) override { }
    void releaseWorker(int32_t) override { }

private:
    int32_t m_workers;
};

} // namespace coreplayer
