#pragma once
// A band pool of real threads for tests and benchmarks: start runs the band
// on a new thread, waitAll joins them. It records what it was asked.

#include "render/bitmaps/bands/BandWorkers.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace coreplayer::test {

class ThreadBandWorkers final : public render::BandWorkers {
public:
    explicit ThreadBandWorkers(int32_t count) : m_count(count) { }
    int32_t acquire(int32_t wanted, bool useAll) override
    {
        int32_t n = available(wanted, useAll);
        acquisitions.push_back(n);
        return n;
    }
    int32_t available(int32_t wanted, bool useAll) override
    {
        return std::max(0, std::min(wanted, useAll ? m_count : m_count - 1));
    }
    void start(int32_t, render::BandJobType type, render::BandJob& job) override
    {
        types.push_back(type);
        m_threads.emplace_back([&job] { job.runBand(); });
    }
    void waitAll() override
    {
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }
    std::vector<int32_t> acquisitions;
    std::vector<render::BandJobType> types;

private:
    int32_t m_count;
    std::vector<std::thread> m_threads;
};

} // namespace coreplayer::test
