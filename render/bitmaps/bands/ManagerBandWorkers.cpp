#include "render/bitmaps/bands/ManagerBandWorkers.h"

#include "platform/threads/BackgroundJob.h"
#include "platform/threads/BackgroundThreadManager.h"

#include <algorithm>

namespace render {

namespace {

void runBandJob(void* data) { static_cast<BandJob*>(data)->runBand(); }

// Installed by every new object rather than once, so that the bodies hold
// even where something else has replaced them since.
void installBandBodies()
{
    for (BandJobType type : { BandJobType::Filter, BandJobType::ColorTransform, BandJobType::Copy })
        platform::setBackgroundJobBody(platform::BackgroundJobType(int32_t(type)), runBandJob);
}

} // namespace

ManagerBandWorkers::ManagerBandWorkers(platform::BackgroundThreadManager& manager) : m_manager(manager)
{
    installBandBodies();
}

ManagerBandWorkers::~ManagerBandWorkers() { waitAll(); }

int32_t ManagerBandWorkers::acquire(int32_t wanted, bool useAll)
{
    waitAll();
    wanted = std::clamp(wanted, 0, kMaxBandWorkers);
    m_count = wanted > 0 ? m_manager.acquireThreads(wanted, m_taken, useAll) : 0;
    return m_count;
}

int32_t ManagerBandWorkers::available(int32_t wanted, bool useAll)
{
    wanted = std::clamp(wanted, 0, kMaxBandWorkers);
    return wanted > 0 ? m_manager.acquireThreads(wanted, nullptr, useAll) : 0;
}

void ManagerBandWorkers::start(int32_t index, BandJobType type, BandJob& job)
{
    if (index < 0 || index >= m_count || m_started[index])
        return;
    m_started[index] = true;
    m_taken[index]->startJob(platform::BackgroundJobType(int32_t(type)), static_cast<void*>(&job));
}

void ManagerBandWorkers::waitAll()
{
    // A taken worker stays busy until it has run a job; one that was not
    // given a band runs the empty job so that waiting hands it back.
    for (int32_t i = 0; i < m_count; ++i) {
        if (!m_started[i])
            m_taken[i]->startJob(platform::BackgroundJobType::Nothing, nullptr);
        m_taken[i]->waitForJob();
        m_started[i] = false;
        m_taken[i] = nullptr;
    }
    m_count = 0;
}

} // namespace render
