#pragma once
// The band workers of the process's background pool: acquire takes idle
// workers from the manager, start runs a band as a job of its band type,
// waitAll waits for each taken worker and so hands it back. One object
// serves one calling thread at a time; operations on it may follow one
// another (a filter's blur after its copy) but not nest.

#include "render/bitmaps/bands/BandWorkers.h"

namespace platform {
class BackgroundThread;
class BackgroundThreadManager;
}

namespace render {

class ManagerBandWorkers final : public BandWorkers {
public:
    explicit ManagerBandWorkers(platform::BackgroundThreadManager& manager);
    ~ManagerBandWorkers() override;
    ManagerBandWorkers(const ManagerBandWorkers&) = delete;
    ManagerBandWorkers& operator=(const ManagerBandWorkers&) = delete;

    int32_t acquire(int32_t wanted, bool useAll) override;
    int32_t available(int32_t wanted, bool useAll) override;
    void start(int32_t index, BandJobType type, BandJob& job) override;
    void waitAll() override;

private:
    platform::BackgroundThreadManager& m_manager;
    platform::BackgroundThread* m_taken[kMaxBandWorkers] = {};
    bool m_started[kMaxBandWorkers] = {};
    int32_t m_count = 0;
};

} // namespace render
