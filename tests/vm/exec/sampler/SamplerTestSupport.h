#pragma once
// A core with a sampler on a manual clock and without a tick thread: tests
// raise the pending word themselves. Method entries are the frames tests'
// small records.

#include "base/Clock.h"
#include "tests/vm/core/frames/FramesTestSupport.h"
#include "vm/exec/sampler/ProfilerSampler.h"

#include <vector>

namespace qorex::test {

class SamplerTest : public FramesTest {
protected:
    static constexpr uint64_t kStartMicros = 10'000'000;

    void SetUp() override
    {
        FramesTest::SetUp();
        SamplerOptions options;
        options.clock = &m_clock;
        options.tickThread = false;
        options.maxBufferBytes = bufferBytes();
        m_sampler = ProfilerSampler::makeFor(core(), options);
    }
    virtual uint32_t bufferBytes() const { return 1u << 20; }

    ProfilerSampler* sampler() { return m_sampler; }
    void advanceMicros(uint64_t us) { m_clock.advanceNanos(us * 1000); }
    void raisePending() { m_sampler->pendingWord().store(1); }

    std::vector<SampleInfo> readAll()
    {
        uint32_t count = 0;
        const uint8_t* p = m_sampler->samples(&count);
        std::vector<SampleInfo> out;
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(m_sampler->readSample(p));
        return out;
    }

    base::ManualClock m_clock { kStartMicros * 1000 };
    ProfilerSampler* m_sampler = nullptr;
};

} // namespace qorex::test
