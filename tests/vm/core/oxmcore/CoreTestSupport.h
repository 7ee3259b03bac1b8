#pragma once
// A collector and a core on it for one test, parameterised by collector
// mode (incremental, and greedy: collection work on every allocation).

#include "tests/gc/collector/CollectorTestSupport.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <gtest/gtest.h>

#include <memory>

namespace qorex::test {

inline KKgc::GCConfig coreTestConfig(uint32_t mode)
{
    KKgc::GCConfig config;
    config.mode = mode;
    return config;
}

class CoreTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void TearDown() override
    {
        m_core.reset();
        m_collector.reset();
    }
    KKgc::GC* gc() { return m_collector->get(); }
    OxmCore* core() { return m_core.get(); }

    // Held by pointer: the collector's destructor may throw.
    std::unique_ptr<KKgc::test::TestCollector> m_collector
        = std::make_unique<KKgc::test::TestCollector>(coreTestConfig(GetParam()));
    std::unique_ptr<OxmCore> m_core = std::make_unique<OxmCore>(m_collector->get());
};

#define QX_CORE_TEST_MODES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Modes, Suite, \
        ::testing::Values(KKgc::GCConfig::kModeIncremental, KKgc::GCConfig::kModeGreedy))

} // namespace qorex::test
