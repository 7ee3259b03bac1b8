// The demo played for 300 frames with the profiler sampling from its first
// frame, internal allocations included, its samples held against the
// collector's own counts of the objects it made and freed over the same span.
//
// Every collected allocation of the span is reported to the sampler, which
// writes one new-object sample for each: they equal the rise in the
// collector's allocated count. Every free is reported too, but a delete
// sample is written only for an object the profiler gave an id, one made
// while it sampled: each delete sample names an object of the span, once,
// and there are no more of them than the collector freed.

#include "tools/qvxrun/MovieRun.h"

#include "gc/collector/GC.h"
#include "player/core/player/CorePlayer.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/demo/DemoBlockIds.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/exec/sampler/ProfilerSampler.h"
#include "vm/exec/sampler/SampleLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace qorex {
namespace {

struct SpanFigures {
    bool started = false;
    bool sampledThroughout = false;   // a full buffer would have stopped it
    KKgc::GC::ObjectCounts before, after;
    uint64_t newSamples = 0;
    uint64_t deleteSamples = 0;
    uint64_t deletesOfUnknownIds = 0;
    uint64_t idsDeletedTwice = 0;
};

void readSamples(const ProfilerSampler& sampler, SpanFigures& figures)
{
    std::set<uint64_t> made, deleted;
    uint32_t count = 0;
    const uint8_t* p = sampler.samples(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const SampleInfo sample = sampler.readSample(p);
        switch (sample.type) {
        case samples::SampleType::NewObject:
        case samples::SampleType::TypedObject:
            ++figures.newSamples;
            made.insert(sample.id);
            break;
        case samples::SampleType::DeletedObject:
            ++figures.deleteSamples;
            figures.deletesOfUnknownIds += made.count(sample.id) ? 0 : 1;
            figures.idsDeletedTwice += deleted.insert(sample.id).second ? 0 : 1;
            break;
        case samples::SampleType::Timer:
            break;
        }
    }
}

TEST(SampleCountsRun, OverThreeHundredFramesTheSamplesMatchTheCollectorsCounts)
{
    constexpr int kSpan = 300;
    ScopedCompiledBlock code(&scriptblocks::demo::descriptor);
    coreplayer::MovieRunOptions options;
    options.path = QX_DEMO;
    options.frames = kSpan + 1;
    options.framesGiven = true;
    options.summary = true;
    options.renderWorkers = 0;
    SpanFigures figures;
    options.afterFrame = [&](coreplayer::CorePlayer& player, int frame) {
        OxmCore* core = player.oxmCore();
        if (!core)
            return;
        if (!figures.started) {
            SamplerOptions samplerOptions;
            samplerOptions.tickThread = false;
            ProfilerSampler* sampler = ProfilerSampler::makeFor(core, samplerOptions);
            sampler->setSampleInternalAllocs(true);
            sampler->startSampling();
            figures.started = sampler->isSampling();
            figures.before = core->gc()->objectCounts();
            return;
        }
        if (frame != kSpan)
            return;
        figures.after = core->gc()->objectCounts();
        auto* sampler = static_cast<ProfilerSampler*>(core->sampler());
        figures.sampledThroughout = sampler->isSampling();
        sampler->pauseSampling();
        readSamples(*sampler, figures);
    };
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const int status = coreplayer::runMovie(options, out);
    std::fclose(out);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(figures.started) << "the movie had no core after its first frame";
    ASSERT_TRUE(figures.sampledThroughout) << "the sample buffer filled";

    const uint64_t allocated = figures.after.allocated - figures.before.allocated;
    const uint64_t freed = figures.after.freed - figures.before.freed;
    // The span allocates and collects (or the comparison says nothing).
    ASSERT_GT(allocated, uint64_t(kSpan));
    ASSERT_GT(figures.deleteSamples, 0u);
    EXPECT_EQ(figures.newSamples, allocated);
    EXPECT_LE(figures.deleteSamples, freed);
    EXPECT_EQ(figures.deletesOfUnknownIds, 0u);
    EXPECT_EQ(figures.idsDeletedTwice, 0u);
}

} // namespace
} // namespace qorex
