// The collector's allocation path and call-stack pushes without a sampler,
// with one attached but not sampling, and sampling every allocation.

#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/sampler/ProfilerSampler.h"

#include <benchmark/benchmark.h>

namespace {

enum Mode { kNoSampler, kAttachedIdle, kSamplingAll };

// The member order matters: heap, frame, collector, enter scope and core are built in that order
// and destroyed in reverse, so the heap goes last.
struct Runtime {
    explicit Runtime(Mode mode)
    {
        // This mode makes no sampler, which is why BM_Allocate tests its pointer before using it.
        if (mode == kNoSampler)
            return;
        qorex::SamplerOptions options;
        options.tickThread = false;
        auto* sampler = qorex::ProfilerSampler::makeFor(&core, options);
        // kAttachedIdle skips this step: its sampler exists but is never started.
        if (mode == kSamplingAll) {
            sampler->startSampling();
            sampler->setSampleInternalAllocs(true);
        }
    }
    struct HeapScope {
        HeapScope() { KKgc::GCHeap::init(); }
        ~HeapScope() { KKgc::GCHeap::destroy(); }
    } heap;
    KKgc::HeapEnterFrame frame;
    KKgc::GC gc { KKgc::GCHeap::instance() };
    KKgc::GCAutoEnter enter { &gc };
    qorex::OxmCore core { &gc };
};

// The check of the sample buffer and any clearing sit inside the timed loop, so their cost is part
// of the sampling figure. With a buffer of 1000 bytes, clearing happens once more than 500 are
// used.
void BM_Allocate(benchmark::State& state)
{
    Runtime runtime(Mode(state.range(0)));
    auto* sampler = static_cast<qorex::ProfilerSampler*>(runtime.core.sampler());
    for (auto _ : state) {
        void* object = runtime.gc.alloc(32, KKgc::GC::kZero);
        benchmark::DoNotOptimize(object);
        // Freed in the same iteration, so the figure covers an allocation and its release, and the
        // loop piles up no live objects.
        KKgc::GC::free(object);
        // A full buffer would turn sampling off: start afresh before it is.
        if (sampler && sampler->isSampling() && sampler->bytesUsed() > (sampler->bufferSize() >> 1))
            sampler->clearSamples();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Allocate)->Arg(kNoSampler)->Arg(kAttachedIdle)->Arg(kSamplingAll);

void BM_CallStackPushPop(benchmark::State& state)
{
    Runtime runtime(Mode(state.range(0)));
    qorex::String* label = runtime.core.strings().internStringLatin1("[bench]");
    for (auto _ : state) {
        // The entry's destructor runs at the end of each iteration, so a push and its pop are
        // timed together and the depth does not grow.
        qorex::CallStackEntry entry(&runtime.core, label);
        benchmark::DoNotOptimize(entry.depth());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallStackPushPop)->Arg(kNoSampler)->Arg(kAttachedIdle);

} // namespace
