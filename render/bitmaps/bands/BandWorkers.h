#pragma once
// The background workers a banded pixel operation may take: the seam to the
// process-wide worker pool. An operation over rows [top, bottom) takes up to
// kMaxBandWorkers idle workers; with n of them each band has
// (bottom - top) / (n + 1) rows, worker i gets band i and the calling
// thread runs the last band with the remainder, then waits for all. Every
// band writes its own rows only, so the result never depends on n. Without
// a pool (null) everything runs on the calling thread.

#include <array>
#include <cstdint>

namespace render {

// The pool's job types of pixel work.
enum class BandJobType : int32_t {
    Filter = 2,           // a band of a filter kernel
    ColorTransform = 3,   // a band of a store's colour transform
    Copy = 4,             // a band of a pixel copy of more than 65536 pixels
};

// One band's work, run on a worker thread. Jobs never allocate from the
// collector.
class BandJob {
public:
    virtual void runBand() = 0;

protected:
    ~BandJob() = default;
};

class BandWorkers {
public:
    virtual ~BandWorkers() = default;
    // Takes up to 'wanted' idle workers (all but a reserved one unless
    // 'useAll'); returns how many were taken.
    virtual int32_t acquire(int32_t wanted, bool useAll) = 0;
    // How many acquire would take now, without taking them.
    virtual int32_t available(int32_t wanted, bool useAll) = 0;
    // Starts taken worker 'index' (below what acquire returned) on 'job'.
    virtual void start(int32_t index, BandJobType type, BandJob& job) = 0;
    // Waits for every started worker and hands the taken ones back.
    virtual void waitAll() = 0;
};

inline constexpr int32_t kMaxBandWorkers = 15;

// A pool of 'count' pretend workers that run each band at once on the
// calling thread: the band split of a real pool of that size, without
// threads (headless runs with workers off, band-independence checks).
class InlineBandWorkers final : public BandWorkers {
public:
    explicit InlineBandWorkers(int32_t count) : m_count(count) { }
    int32_t acquire(int32_t wanted, bool useAll) override { return available(wanted, useAll); }
    int32_t available(int32_t wanted, bool useAll) override;
    void start(int32_t index, BandJobType type, BandJob& job) override { job.runBand(); }
    void waitAll() override { }

private:
    int32_t m_count;
};

// Runs band(top, bottom) over [top, bottom) split as the header says.
// 'pool' may be null.
template<typename Band>
void runInBands(BandWorkers* pool, BandJobType type, bool useAll, int32_t top, int32_t bottom, Band& band)
{
    int32_t n = pool && bottom > top ? pool->acquire(kMaxBandWorkers, useAll) : 0;
    if (n <= 0) {
        band(top, bottom);
        return;
    }
    struct Job final : BandJob {
        Band* band = nullptr;
        int32_t top = 0;
        int32_t bottom = 0;
        void runBand() override { (*band)(top, bottom); }
    };
    std::array<Job, kMaxBandWorkers> jobs;
    int32_t rows = (bottom - top) / (n + 1);
    for (int32_t i = 0; i < n; ++i) {
        jobs[i].band = &band;
        jobs[i].top = top + i * rows;
        jobs[i].bottom = top + (i + 1) * rows;
        pool->start(i, type, jobs[i]);
    }
    band(top + n * rows, bottom);
    pool->waitAll();
}

} // namespace render
