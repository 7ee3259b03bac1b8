// Timer samples on the millisecond grid, the call stacks they carry, object
// ids, typing in place, delete samples, the sample sizes and a full buffer.

#include "tests/vm/exec/sampler/SamplerTestSupport.h"

#include "vm/core/coreservices/CoreStrings.h"

#include <cstring>

namespace qorex::test {
namespace {

using samples::SampleType;

// Record 0 is the innermost frame. Within a record, word 0 is the method, word 1 the source
// position and word 2 the pseudo-frame label. The record index is not checked, so it must be below
// info.depth.
uintptr_t frameWord(const SampleInfo& info, uint32_t record, uint32_t word)
{
    uintptr_t value;
    std::memcpy(&value, info.frames + record * samples::kFrameRecordBytes + word * samples::kWord, sizeof value);
    return value;
}

struct TimerCase {
    const char* name;
    uint64_t elapsedMicros;
    bool pending;
    bool withStack;
    // Holds the time of each expected sample, which differs from the grid position in
    // lastSampleOffset: samples count back from the present, while the grid moves in whole
    // milliseconds from the start.
    std::vector<uint64_t> sampleOffsets;   // from the start time
    uint64_t lastSampleOffset;
};

// After 3400 us three samples are due, the last one at the present and the others 1000 us apart
// before it: 1400, 2400, 3400. The grid moves only to 3000, so the remaining 400 us count towards
// the next check. At 400 us a pending check still writes one sample but leaves the grid at 0.
// Without a stack or a pending tick nothing is written, yet the grid still moves to 2000.
const TimerCase kTimerCases[] = {
    { "three and a bit ms", 3400, true, true, { 1400, 2400, 3400 }, 3000 },
    { "under one ms", 400, true, true, { 400 }, 0 },
    { "no call stack", 2500, true, false, {}, 2000 },
    { "not pending", 2500, false, true, {}, 2000 },
};

TEST_P(SamplerTest, TimerSamplesFollowTheMillisecondGrid)
{
    TestEnv env { newMethod("f") };
    for (const TimerCase& c : kTimerCases) {
        // Stopping drops the samples of the previous case, and starting again sets a new origin
        // for the grid.
        sampler()->stopSampling();
        sampler()->startSampling();
        uint64_t start = m_clock.nowMicros();
        advanceMicros(c.elapsedMicros);
        // An entry that never enters a method leaves the call stack empty, which is what the case
        // without a stack needs.
        CallStackEntry entry;
        if (c.withStack)
            entry.enterMethod(core(), asEnv(&env), asMethod(env.method));
        if (c.pending)
            raisePending();
        sampler()->sampleCheck();
        EXPECT_FALSE(sampler()->isDue()) << c.name;
        std::vector<SampleInfo> all = readAll();
        ASSERT_EQ(all.size(), c.sampleOffsets.size()) << c.name;
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].type, SampleType::Timer) << c.name;
            EXPECT_EQ(all[i].time, start + c.sampleOffsets[i]) << c.name;
        }
        EXPECT_EQ(sampler()->lastSampleTime(), start + c.lastSampleOffset) << c.name;
    }
}

// An hour covers 3,600,000 grid steps, but one check writes at most kMaxTimerSamplesPerCheck
// samples, the newest of them at the present time. The grid still advances over the whole hour, so
// the skipped samples are not made up later and only the 700 us remainder is carried on.
TEST_P(SamplerTest, LongStallWritesABoundedBurst)
{
    TestEnv env { newMethod("f") };
    CallStackEntry entry;
    entry.enterMethod(core(), asEnv(&env), asMethod(env.method));
    sampler()->startSampling();
    uint64_t start = m_clock.nowMicros();
    advanceMicros(3'600'000'000ull + 700);   // an hour
    raisePending();
    sampler()->sampleCheck();
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), size_t(ProfilerSampler::kMaxTimerSamplesPerCheck));
    EXPECT_EQ(all.back().time, m_clock.nowMicros());
    EXPECT_EQ(sampler()->lastSampleTime(), start + 3'600'000'000ull);
    // A full buffer would have stopped the sampler, so this also shows that the burst fitted.
    EXPECT_TRUE(sampler()->isSampling());
}

// Recursion of depth n: each level a method entry; the innermost takes a sample.
void recurse(SamplerTest* test, OxmCore* core, TestEnv* envs, int level, int depth, ProfilerSampler* sampler)
{
    // The entry lives in this call's frame and is popped on return, so the sample has to be taken
    // at the deepest level, while all the entries are still linked.
    CallStackEntry entry;
    entry.enterMethod(core, asEnv(&envs[level]), asMethod(envs[level].method));
    // Each level gets its own position, so levels 0 to 3 give 10 to 13 and a swapped frame would
    // show.
    entry.setSourcePosition(nullptr, 10 + level);
    if (level + 1 < depth)
        return recurse(test, core, envs, level + 1, depth, sampler);
    // The word is raised only after the last push. Pushing an entry is itself a check point and
    // would otherwise sample a shallower stack.
    sampler->pendingWord().store(1);
    sampler->sampleCheck();
}

TEST_P(SamplerTest, TimerSamplesCarryTheCallStackInnermostFirst)
{
    TestEnv envs[4] = { { newMethod("a") }, { newMethod("b") }, { newMethod("c") }, { newMethod("d") } };
    String* label = core()->strings().internStringLatin1("[mark]");
    CallStackEntry pseudo(core(), label);
    sampler()->startSampling();
    advanceMicros(1000);
    recurse(this, core(), envs, 0, 4, sampler());
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].depth, 5u);
    // Records run against the order of the calls: record 0 is envs[3] at position 13, and record 3
    // is envs[0] at position 10. The label pushed before the recursion is outermost, as record 4.
    for (uint32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(frameWord(all[0], r, 0), reinterpret_cast<uintptr_t>(envs[3 - r].method)) << r;
        EXPECT_EQ(intptr_t(frameWord(all[0], r, 1)), intptr_t(13 - r)) << r;
        EXPECT_EQ(frameWord(all[0], r, 2), 0u) << r;
    }
    EXPECT_EQ(frameWord(all[0], 4, 0), 0u);   // the VM pseudo-entry: no method, its label
    EXPECT_EQ(frameWord(all[0], 4, 2), reinterpret_cast<uintptr_t>(label));
}

TEST_P(SamplerTest, CheckPointsTakeDueSamplesWithTheStackOfTheMoment)
{
    String* label = core()->strings().internStringLatin1("[verify]");
    sampler()->startSampling();
    // The outer entry is pushed before the word is raised, so its own push takes no sample.
    CallStackEntry outer(core(), label);
    advanceMicros(1000);
    raisePending();
    {
        // The check runs before the new entry is linked, so this sample has depth 1. The pop
        // likewise checks before unlinking, which gives depth 2.
        CallStackEntry inner(core(), label);   // the push samples the stack before it
        EXPECT_FALSE(sampler()->isDue());
        advanceMicros(1000);
        raisePending();
    }   // the pop samples the stack with the inner entry
    // No time has passed since the pop, but a pending check writes a sample even when less than a
    // millisecond has gone by.
    raisePending();
    core()->sampleIfDue();
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].depth, 1u);
    EXPECT_EQ(all[1].depth, 2u);
    EXPECT_EQ(all[2].depth, 1u);
    // A label nobody interned: no entry.
    EXPECT_EQ(internLabel(core(), "[never-interned-label]"), nullptr);
    EXPECT_EQ(internLabel(core(), "[verify]"), label);
}

TEST_P(SamplerTest, ObjectIdsRiseAcrossClearsAndStops)
{
    int objects[3];
    sampler()->startSampling();
    EXPECT_EQ(sampler()->recordNewObject(&objects[0], 8, true), 1u);
    sampler()->clearSamples();
    EXPECT_EQ(sampler()->recordNewObject(&objects[1], 8, true), 2u);
    sampler()->stopSampling();
    // A refused report returns 0 and uses up no id, so the next recorded object gets 3.
    EXPECT_EQ(sampler()->recordNewObject(&objects[2], 8, true), 0u);   // not sampling
    sampler()->startSampling();
    EXPECT_EQ(sampler()->recordNewObject(&objects[2], 8, true), 3u);
    // One clear and one stop with a restart bring the generation to 2, while the ids carry on
    // through both.
    EXPECT_EQ(sampler()->generation(), 2u);
    // Without force, only internal allocations are recorded.
    EXPECT_EQ(sampler()->recordNewObject(&objects[2], 8, false), 0u);
}

TEST_P(SamplerTest, TypingRewritesTheObjectsOwnSampleOrRecordsOne)
{
    alignas(8) char objects[2][16];
    sampler()->startSampling();
    // Not recorded as an allocation: one typed sample of size 0.
    uint64_t first = sampler()->recordObjectType(objects[0], 0x1000);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(sampler()->sampleCount(), 1u);
    // Recorded: the same sample is retyped, nothing is added.
    sampler()->setSampleInternalAllocs(true);
    uint64_t second = sampler()->recordNewObject(objects[1], 48, false);
    size_t used = sampler()->bytesUsed();
    // Typing returns the id that the allocation received. The unchanged byte count shows that the
    // type went into the existing sample, which also keeps its size of 48.
    EXPECT_EQ(sampler()->recordObjectType(objects[1], 0x2000), second);
    EXPECT_EQ(sampler()->sampleCount(), 2u);
    EXPECT_EQ(sampler()->bytesUsed(), used);
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, SampleType::TypedObject);
    EXPECT_EQ(all[0].size, 0u);
    EXPECT_EQ(all[0].typeValue, 0x1000u);
    EXPECT_EQ(all[1].type, SampleType::TypedObject);
    EXPECT_EQ(all[1].id, second);
    EXPECT_EQ(all[1].size, 48u);
    EXPECT_EQ(all[1].typeValue, 0x2000u);
}

// The object's sample was written with an empty stack, and typing happens three methods deep.
// Writing the current stack into it would need more room than the sample has, so the depth must
// stay 0 and the byte count must not change.
TEST_P(SamplerTest, TypingUnderADeeperStackStaysInsideTheSample)
{
    TestEnv envs[3] = { { newMethod("a") }, { newMethod("b") }, { newMethod("c") } };
    alignas(8) char object[16];
    alignas(8) char later[16];
    sampler()->startSampling();
    sampler()->setSampleInternalAllocs(true);
    uint64_t id = sampler()->recordNewObject(object, 16, false);
    uint64_t laterId = sampler()->recordNewObject(later, 24, false);
    // Reporting the same address again gives it a new id, so typing must reach sample 2, not the
    // older sample 0.
    sampler()->recordNewObject(object, 16, false);   // object's sample is the newest again
    CallStackEntry a, b, c;
    a.enterMethod(core(), asEnv(&envs[0]), asMethod(envs[0].method));
    b.enterMethod(core(), asEnv(&envs[1]), asMethod(envs[1].method));
    c.enterMethod(core(), asEnv(&envs[2]), asMethod(envs[2].method));
    size_t used = sampler()->bytesUsed();
    sampler()->recordObjectType(object, 0x3000);
    EXPECT_EQ(sampler()->bytesUsed(), used);
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].id, laterId);
    EXPECT_EQ(all[1].type, SampleType::NewObject);
    EXPECT_EQ(all[2].type, SampleType::TypedObject);
    EXPECT_EQ(all[2].depth, 0u);
    EXPECT_NE(all[2].id, id);   // the newest id of the address
}

// The clear discards the sample that the address referred to, so typing must not write to its old
// place. The size of 0, not 16, shows that a new sample was made.
TEST_P(SamplerTest, TypingAfterAClearRecordsAFreshSample)
{
    alignas(8) char object[16];
    sampler()->startSampling();
    sampler()->setSampleInternalAllocs(true);
    sampler()->recordNewObject(object, 16, false);
    sampler()->clearSamples();
    EXPECT_NE(sampler()->recordObjectType(object, 0x4000), 0u);
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, SampleType::TypedObject);
    EXPECT_EQ(all[0].size, 0u);
}

TEST_P(SamplerTest, DeleteSamples)
{
    int recorded = 0, unknown = 0;
    sampler()->startSampling();
    uint64_t id = sampler()->recordNewObject(&recorded, 8, true);
    uint32_t before = sampler()->sampleCount();
    // Never given an id: nothing at all.
    sampler()->recordDelete(&unknown, 8);
    EXPECT_EQ(sampler()->sampleCount(), before);
    // While paused the delete is still written.
    sampler()->pauseSampling();
    size_t used = sampler()->bytesUsed();
    // A pause differs from a stop: the buffer stays readable and the delete is appended to it.
    // Either way the address loses its id, so a later object at the same address cannot inherit
    // it.
    sampler()->recordDelete(&recorded, 8);
    EXPECT_EQ(sampler()->bytesUsed() - used, samples::deletedSampleBytes());
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].type, SampleType::DeletedObject);
    EXPECT_EQ(all[1].id, id);
    EXPECT_EQ(all[1].size, 8u);
    EXPECT_EQ(sampler()->objectIds().lookup(reinterpret_cast<uintptr_t>(&recorded)), nullptr);
    // After a stop: no sample, but the id goes.
    sampler()->startSampling();
    sampler()->recordNewObject(&recorded, 8, true);
    sampler()->stopSampling();
    sampler()->recordDelete(&recorded, 8);
    // The stop has already emptied the buffer, and the delete that follows adds nothing to it.
    EXPECT_EQ(sampler()->sampleCount(), 0u);
    EXPECT_EQ(sampler()->objectIds().lookup(reinterpret_cast<uintptr_t>(&recorded)), nullptr);
}

TEST_P(SamplerTest, SampleSizesFollowTheLayout)
{
    TestEnv env { newMethod("f") };
    int object = 0;
    sampler()->startSampling();
    size_t used = sampler()->bytesUsed();
    sampler()->recordNewObject(&object, 8, true);
    EXPECT_EQ(sampler()->bytesUsed() - used, samples::newObjectSampleBytes(0));
    CallStackEntry entry;
    entry.enterMethod(core(), asEnv(&env), asMethod(env.method));
    // The baseline is taken again because the first record moved it. With one method on the stack,
    // the sample grows by exactly one frame record.
    used = sampler()->bytesUsed();
    sampler()->recordNewObject(&object, 8, true);
    EXPECT_EQ(sampler()->bytesUsed() - used, samples::newObjectSampleBytes(0) + samples::kFrameRecordBytes);
    // The formulas give the 32-bit sizes with 4-byte words.
    static_assert(samples::deletedSampleBytes() == 32);
    // The terms after the header add up to 24, the body size that the next line puts in place of
    // kNewObjectBodyBytes. The header must therefore be 16 bytes, and the reserve must exceed the
    // body by 36.
    EXPECT_EQ(samples::kHeaderWithDepthBytes + 8 + 4 + 4 + 8, 40u);
    EXPECT_EQ(samples::kRoomReserveBytes - samples::kNewObjectBodyBytes + 24, 60u);
}

TEST_P(SamplerTest, TypedObjectsOfDeletedObjectsReadAsNull)
{
    sampler()->startSampling();
    void* live = gc()->alloc(32, KKgc::GC::kFinalize | KKgc::GC::kZero);
    void* dies = gc()->alloc(32, KKgc::GC::kFinalize | KKgc::GC::kZero);
    // Internal allocations are on only for this object, so its sample comes first. The two earlier
    // objects enter the buffer when they are typed, as samples 1 and 2, and the free adds sample
    // 3.
    sampler()->setSampleInternalAllocs(true);
    void* untyped = gc()->alloc(32, KKgc::GC::kFinalize | KKgc::GC::kZero);
    sampler()->setSampleInternalAllocs(false);
    sampler()->recordObjectType(live, 0x5000);
    sampler()->recordObjectType(dies, 0x5000);
    KKgc::GC::free(dies);
    std::vector<SampleInfo> all = readAll();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].type, SampleType::NewObject);
    EXPECT_EQ(all[0].object, nullptr);   // untyped objects are never handed out
    EXPECT_EQ(all[1].object, live);
    EXPECT_EQ(all[2].object, nullptr);
    EXPECT_EQ(all[3].type, SampleType::DeletedObject);
    // A destructor that ran (finalizable bit gone) also hides the object.
    *KKgc::markByteOf(live) &= uint8_t(~KKgc::MarkBits::kFinalizable);
    // Whether an object may be handed out is decided at each read from its present mark bits, not
    // when the sample was recorded.
    EXPECT_EQ(readAll()[1].object, nullptr);
    *KKgc::markByteOf(live) |= KKgc::MarkBits::kFinalizable;
    KKgc::GC::free(untyped);
}

class SmallBufferSamplerTest : public SamplerTest {
protected:
    // A small buffer lets a short loop of records fill it.
    uint32_t bufferBytes() const override { return 4096; }
};

TEST_P(SmallBufferSamplerTest, AFullBufferDropsEverythingAndStops)
{
    int object = 0;
    sampler()->startSampling();
    EXPECT_EQ(sampler()->bufferSize(), 4096u);
    uint64_t generation = sampler()->generation();
    // A record is accepted while at least kRoomReserveBytes are free before it is written. With a
    // reserve of 96 and samples of 80 bytes, for example, 4000 / 80 = 50, plus 1 makes 51: the
    // last one starts at 4000 and finds exactly 96 bytes left.
    size_t fits = (4096 - samples::kRoomReserveBytes) / samples::newObjectSampleBytes(0) + 1;
    for (size_t i = 0; i < fits; ++i)
        ASSERT_NE(sampler()->recordNewObject(&object, 8, true), 0u) << i;
    // The record that finds too little room returns 0, discards all earlier samples, releases the
    // buffer and ends sampling. The generation rises by one, which tells a reader that its samples
    // are gone.
    EXPECT_EQ(sampler()->recordNewObject(&object, 8, true), 0u);
    EXPECT_FALSE(sampler()->isSampling());
    EXPECT_EQ(sampler()->sampleCount(), 0u);
    EXPECT_EQ(sampler()->bufferSize(), 0u);
    EXPECT_EQ(sampler()->generation(), generation + 1);
}

TEST_P(SamplerTest, DisabledSamplerIgnoresControlsAndReports)
{
    int object = 0;
    // The first argument enables the sampler. While it is false, starting has no effect and
    // pseudo-frame names are not registered.
    sampler()->configure(false, true);
    sampler()->startSampling();
    EXPECT_FALSE(sampler()->isSampling());
    sampler()->addPseudoFrameName("[reap]");
    EXPECT_EQ(sampler()->pseudoFrameNameCount(), 0u);
    sampler()->configure(true, true);
    sampler()->addPseudoFrameName("[reap]");
    sampler()->addPseudoFrameName("[reap]");
    // Registering a name twice counts once. Registration also interns the string, which the lookup
    // below relies on.
    EXPECT_EQ(sampler()->pseudoFrameNameCount(), 1u);
    EXPECT_NE(core()->strings().findInternedStringUTF8("[reap]", 6), nullptr);
    sampler()->startSampling();
    // Disabling takes effect in the middle of a session: the reports that follow leave no sample.
    sampler()->configure(false, true);
    sampler()->recordNew(&object, 8);
    sampler()->recordType(&object, 0x1000);
    EXPECT_EQ(sampler()->sampleCount(), 0u);
}

// Supplies the collector modes that GetParam returns. GoogleTest collects parameterized tests by
// suite name, so this also covers SamplerTest cases defined in other source files of the same
// program.
QX_CORE_TEST_MODES(SamplerTest);
QX_CORE_TEST_MODES(SmallBufferSamplerTest);

} // namespace
} // namespace qorex::test
