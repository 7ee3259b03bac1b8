// Samples that fall due while the collector marks, sweeps or reaps carry the
// phase as the innermost pseudo-frame, once its name is registered.

#include "gc/collector/GCObject.h"
#include "gc/collector/RCObject.h"
#include "gc/roots/GCRoot.h"
#include "tests/vm/exec/sampler/SamplerTestSupport.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <cstring>

namespace qorex::test {
namespace {

// Raises the sampler's pending word when traced (mark) or destroyed (sweep,
// or reap for the counted kind), so that the next check point inside the
// phase takes a sample.
KKgc::AllocationSampler* g_raiseOn = nullptr;
void raise()
{
    if (g_raiseOn)
        g_raiseOn->pendingWord().store(1);
}

// A root's range is scanned before the increment, which traces what it
// finds at once; the child is only queued then, and traced by the increment.
struct RaiseWhenTraced final : KKgc::GCTraceableObject {
    bool gcTrace(KKgc::GC* gc, size_t) override
    {
        if (raises)
            raise();
        gc->markPointer(child);
        return false;
    }
    bool raises = false;
    RaiseWhenTraced* child = nullptr;
};

struct RaiseWhenFinalized final : KKgc::GCFinalizedObject {
    ~RaiseWhenFinalized() override { raise(); }
};

struct RaiseWhenReaped final : KKgc::RCObject {
    ~RaiseWhenReaped() override { raise(); }
};

constexpr uint32_t kTracedFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kExactlyTraced;

// Makes the garbage of one collection without leaving its addresses on the stack.
__attribute__((noinline)) void makeGarbage(KKgc::GC* gc)
{
    new (gc->alloc(sizeof(RaiseWhenFinalized), KKgc::GC::kFinalize)) RaiseWhenFinalized();
    new (gc) RaiseWhenReaped();
    KKgc::test::clearStackBelow();
}

class CollectorPhaseFramesTest : public SamplerTest {
protected:
    // How many timer samples have the pseudo-frame 'name' innermost, and how
    // many a method.
    struct Innermost {
        size_t mark = 0, sweep = 0, reap = 0, method = 0;
    };
    Innermost innermost()
    {
        auto interned = [&](const char* name) {
            return reinterpret_cast<uintptr_t>(core()->strings().findInternedStringUTF8(name, int32_t(std::strlen(name))));
        };
        uintptr_t mark = interned("[mark]"), sweep = interned("[sweep]"), reap = interned("[reap]");
        Innermost counts;
        for (const SampleInfo& info : readAll()) {
            if (info.type != samples::SampleType::Timer || info.depth == 0)
                continue;
            uintptr_t method, label;
            std::memcpy(&method, info.frames, sizeof method);
            std::memcpy(&label, info.frames + 2 * samples::kWord, sizeof label);
            if (method)
                ++counts.method;
            else if (label && label == mark)
                ++counts.mark;
            else if (label && label == sweep)
                ++counts.sweep;
            else if (label && label == reap)
                ++counts.reap;
        }
        return counts;
    }
};

// Greedy mode collects on allocations too, so a phase may be sampled more
// than once; a mark increment runs only in incremental mode.
TEST_P(CollectorPhaseFramesTest, PhasesAppearOnceTheirNamesAreRegistered)
{
    struct Case {
        const char* name;
        bool registered;
    };
    const Case cases[] = { { "not registered", false }, { "registered", true } };
    bool incremental = GetParam() == KKgc::GCConfig::kModeIncremental;
    TestEnv env { newMethod("outer") };
    // A root range, scanned when the mark starts (root memory waits for the final phase).
    void* rooted = nullptr;
    KKgc::GCRoot root(gc(), &rooted, sizeof rooted);
    auto* parent = new (gc()->alloc(sizeof(RaiseWhenTraced), kTracedFlags)) RaiseWhenTraced();
    rooted = parent;
    auto* child = new (gc()->alloc(sizeof(RaiseWhenTraced), kTracedFlags)) RaiseWhenTraced();
    child->raises = true;
    KKgc::GC::writeBarrier(gc(), parent, &parent->child, child);
    g_raiseOn = sampler();
    for (const Case& c : cases) {
        if (c.registered) {
            for (const char* name : { "[mark]", "[sweep]", "[reap]" })
                sampler()->addPseudoFrameName(name);
        }
        CallStackEntry entry;
        entry.enterMethod(core(), asEnv(&env), asMethod(env.method));
        sampler()->stopSampling();
        sampler()->startSampling();
        makeGarbage(gc());
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        Innermost counts = innermost();
        if (c.registered) {
            EXPECT_GE(counts.reap, 1u) << c.name;
            EXPECT_GE(counts.sweep, 1u) << c.name;
            EXPECT_EQ(counts.mark >= 1, incremental) << c.name;
        } else {
            EXPECT_EQ(counts.reap + counts.sweep + counts.mark, 0u) << c.name;
            if (incremental) {
                EXPECT_GE(counts.method, 1u) << c.name;   // the mark's check point, under the method
            }
        }
        // The phases' entries are gone again.
        EXPECT_EQ(core()->callStackTop(), &entry) << c.name;
    }
    g_raiseOn = nullptr;
}

QX_CORE_TEST_MODES(CollectorPhaseFramesTest);

} // namespace
} // namespace qorex::test
