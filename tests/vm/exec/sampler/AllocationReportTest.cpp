// What the collector, FixedMalloc and the core's constructors report to an
// attached sampler, and the sampler's attachment and detachment.

#include "gc/heap/FixedMalloc.h"
#include "gc/heap/Sampler.h"
#include "tests/vm/exec/sampler/SamplerTestSupport.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Namespace.h"

namespace qorex::test {
namespace {

using samples::SampleType;

struct AllocCase {
    const char* name;
    size_t size;
};

// The larger size comes to 3 * 4096 = 12288 bytes. Both cases run the same checks, so both
// allocation sizes must give the same pair of samples.
const AllocCase kAllocCases[] = {
    { "small object", 40 },
    { "large object", 3 * 4096 },
};

TEST_P(SamplerTest, CollectorReportsAllocationsAndFrees)
{
    sampler()->startSampling();
    sampler()->setSampleInternalAllocs(true);
    for (const AllocCase& c : kAllocCases) {
        // Clearing for each case keeps the indices fixed: the allocation is sample 0 and the free
        // is sample 1.
        sampler()->clearSamples();
        void* object = gc()->alloc(c.size, KKgc::GC::kZero);
        std::vector<SampleInfo> all = readAll();
        ASSERT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(all[0].type, SampleType::NewObject) << c.name;
        // The recorded size may exceed the request, so only a lower bound is checked here. The
        // delete sample must then repeat the recorded size exactly.
        EXPECT_GE(all[0].size, c.size) << c.name;
        EXPECT_EQ(all[0].typeValue, KKgc::AllocationSampler::kUnknownType) << c.name;
        KKgc::GC::free(object);
        // Reading does not consume samples, so the second read returns the allocation again,
        // followed by the delete.
        all = readAll();
        ASSERT_EQ(all.size(), 2u) << c.name;
        EXPECT_EQ(all[1].type, SampleType::DeletedObject) << c.name;
        EXPECT_EQ(all[1].id, all[0].id) << c.name;
        EXPECT_EQ(all[1].size, all[0].size) << c.name;
    }
}

TEST_P(SamplerTest, FixedMallocReportsThroughTheThreadsSampler)
{
    EXPECT_EQ(KKgc::Sampler::current(), sampler());
    EXPECT_TRUE(KKgc::Sampler::heapSamplingEnabled());
    sampler()->startSampling();
    sampler()->setSampleInternalAllocs(true);
    KKgc::FixedMalloc* fixed = KKgc::FixedMalloc::slice(3);
    void* block = fixed->alloc(100);
    // The sample reports the block's capacity, not the 100 bytes asked for. The capacity has to be
    // read before the free, while the block is still live.
    size_t capacity = fixed->blockCapacity(block);
    fixed->free(block);
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, SampleType::NewObject);
    EXPECT_EQ(all[0].size, capacity);
    EXPECT_EQ(all[1].type, SampleType::DeletedObject);
    EXPECT_EQ(all[1].id, all[0].id);
}

TEST_P(SamplerTest, StringsNamespacesAndObjectsReportTheirTypes)
{
    sampler()->startSampling();
    String* s = core()->strings().newStringLatin1("sampled text");
    // The namespace is created last, so its sample ends the buffer and the string's comes just
    // before it. Counting from the end tolerates earlier typed samples.
    Namespace* ns = core()->namespaces().newNamespaceForURI(s, NamespaceKind(0));
    std::vector<SampleInfo> all = readAll();
    ASSERT_GE(all.size(), 2u);
    // Typed samples only (internal allocations are off); no Toplevel here.
    EXPECT_EQ(all[all.size() - 2].typeValue, KKgc::AllocationSampler::kStringType);
    EXPECT_EQ(all[all.size() - 2].object, s);
    EXPECT_EQ(all.back().typeValue, KKgc::AllocationSampler::kNamespaceType);
    EXPECT_EQ(all.back().object, ns);
    for (const SampleInfo& info : all)
        EXPECT_EQ(info.type, SampleType::TypedObject);
}

TEST_P(SamplerTest, TheSamplerDetachesWhenTheCoreDeletesIt)
{
    EXPECT_EQ(gc()->sampler(), sampler());
    EXPECT_EQ(ProfilerSampler::makeFor(core()), sampler());
    // This destroys the fixture's sampler, so the test does not call sampler() from here on.
    core()->attachSampler(nullptr);
    EXPECT_EQ(gc()->sampler(), nullptr);
    EXPECT_EQ(KKgc::Sampler::current(), nullptr);
    // Reports without a sampler go nowhere.
    void* object = gc()->alloc(16, 0);
    KKgc::GC::free(object);
    KKgc::Sampler::recordAllocation(object, 16);
    // The thread attachment keeps the first sampler of a collector.
    ProfilerSampler* fresh = ProfilerSampler::makeFor(core());
    // Clearing the thread's sampler also clears the collector's, and setting it again restores
    // both.
    KKgc::Sampler::setThreadSampler(nullptr);
    EXPECT_EQ(gc()->sampler(), nullptr);
    KKgc::Sampler::setThreadSampler(fresh);
    EXPECT_EQ(gc()->sampler(), fresh);
}

TEST_P(SamplerTest, TickThreadRaisesThePendingWordUntilStopped)
{
    SamplerOptions options;
    options.clock = &m_clock;
    // makeFor returns a sampler that is already attached, so the fixture's one is removed first to
    // let the options apply.
    core()->attachSampler(nullptr);
    ProfilerSampler* ticking = ProfilerSampler::makeFor(core(), options);
    ticking->startSampling();
    EXPECT_TRUE(ticking->hasTickThread());
    // Nothing here advances the manual clock or raises the word, so only the tick thread can end
    // this loop.
    while (!ticking->isDue()) { }
    ticking->stopSampling();
    EXPECT_FALSE(ticking->hasTickThread());
}

} // namespace
} // namespace qorex::test
