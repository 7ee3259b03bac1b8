#pragma once
// The core's sampler. While sampling it appends to one buffer of system
// memory a timer sample (with the call stack) for every elapsed millisecond
// of script execution, a sample for every reported new object (with a
// 64-bit id and its size, rewritten in place once the type is known) and a
// sample for every freed object that has an id (see SampleLayout.h).
//
// Samples are never taken on the tick thread: it only raises the pending
// word, and the VM thread takes the due samples at its next check point.
// Everything else runs on the thread of the core. The object itself is a
// root scanned conservatively, so the interned labels it holds stay alive;
// it is allocated from FixedMalloc's root slice.

#include "base/Clock.h"
#include "gc/maps/AddressMap.h"
#include "gc/containers/RCList.h"
#include "gc/roots/GCRoot.h"
#include "gc/sampling/AllocationSampler.h"
#include "gc/sampling/CollectorPhases.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/exec/sampler/PollIntervalRecorder.h"
#include "vm/exec/sampler/SampleLayout.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace qorex {

class OxmCore;
class SampleTimer;
class String;

// One sample as read back. Untyped samples and samples whose object is
// gone report a null object.
struct SampleInfo {
    uint64_t time = 0;
    samples::SampleType type {};
    uint32_t depth = 0;
    const uint8_t* frames = nullptr;   // the first frame record
    uint64_t id = 0;
    uintptr_t typeValue = 0;
    void* object = nullptr;
    uint64_t size = 0;
};

struct SamplerOptions {
    base::Clock* clock = &base::Clock::system();
    // The first buffer size tried; halved on failure down to 1 MiB (or to
    // this size when it is smaller).
    uint32_t maxBufferBytes = 256u << 20;
    // Off: the pending word is only raised by whoever holds it (tests).
    bool tickThread = true;
};

class ProfilerSampler final : public KKgc::GCRoot, public KKgc::AllocationSampler, public KKgc::CollectorPhaseObserver {
public:
    // At most this many timer samples are written by one check: a stalled
    // thread does not fill the buffer with copies of one stack.
    static constexpr int32_t kMaxTimerSamplesPerCheck = 1000;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    // Attaches itself to the calling thread's collector and turns heap
    // sampling on. The core owns it (OxmCore::attachSampler).
    explicit ProfilerSampler(OxmCore* core, const SamplerOptions& options = SamplerOptions());
    ~ProfilerSampler() override;

    // Makes the core's sampler when it has none; answers the core's.
    static ProfilerSampler* makeFor(OxmCore* core, const SamplerOptions& options = SamplerOptions());

    void configure(bool enabled, bool auxiliary)
    {
        m_enabled = enabled;
        m_auxiliaryFlag = auxiliary;
    }
    // Interns 'text' and keeps it as a label of pseudo-entries. The
    // collector's phases show as pseudo-entries once their names ("[mark]",
    // "[sweep]", "[reap]") are registered here.
    void addPseudoFrameName(const char* text);

    // ---- Controls. ----
    void startSampling();
    void pauseSampling();
    void stopSampling();
    void clearSamples();
    void setSampleInternalAllocs(bool flag) { m_internalAllocs = flag; }
    void setCallback(void*) { }   // a full buffer stops sampling; no callback is kept

    // ---- The samples. ----
    const uint8_t* samples(uint32_t* count) const
    {
        *count = m_sampleCount;
        return m_bufferStart;
    }
    // Reads the sample at 'position' and moves past it.
    SampleInfo readSample(const uint8_t*& position) const;

    // ---- Reports. ----
    // The new object's id, or 0 when no sample was written.
    uint64_t recordNewObject(const void* object, size_t size, bool force);
    void recordDeleteReport(const void* object, size_t size);
    // The typed object's id, or 0 when no sample was written.
    uint64_t recordObjectType(const void* object, uintptr_t typeValue);
    // The due timer samples (the pending word is cleared).
    void sampleCheck();

    // AllocationSampler.
    void recordNew(const void* object, size_t size) override;
    void recordDelete(const void* object, size_t size) override { recordDeleteReport(object, size); }
    void recordType(const void* object, uintptr_t typeValue) override;
    void takeDueSamples() override { sampleCheck(); }
    void presweep() override;
    // CollectorPhaseObserver.
    void enterCollectorPhase(KKgc::CollectorPhase phase) override;
    void leaveCollectorPhase() override;

    // ---- Worker polls. ----
    // One poll of a worker: counted and its interval recorded on the
    // sampler's clock, under the sampler's lock. Any thread.
    void recordPoll();
    uint64_t pollCount() const { return m_pollCount; }
    const PollIntervalRecorder& pollIntervals() const { return *m_polls; }

    // ---- State. ----
    OxmCore* core() const { return m_core; }
    uint64_t generation() const { return m_generation; }
    uint64_t nextObjectId() const { return m_nextObjectId; }
    uint64_t lastSampleTime() const { return m_lastSampleTime; }
    uint32_t sampleCount() const { return m_sampleCount; }
    uint32_t bufferSize() const { return m_bufferSize; }
    size_t bytesUsed() const { return size_t(m_cursor - m_bufferStart); }
    bool isSampling() const { return m_sampling; }
    bool isEnabled() const { return m_enabled; }
    bool sampleInternalAllocs() const { return m_internalAllocs; }
    bool auxiliaryFlag() const { return m_auxiliaryFlag; }
    bool hasTickThread() const { return m_timer != nullptr; }
    const KKgc::AddressMap<uint64_t>& objectIds() const { return m_objectIds; }
    uint32_t pseudoFrameNameCount() const { return m_pseudoFrameNames.length(); }

private:
    uint64_t now() const { return m_clock->nowMicros(); }
    uint32_t currentDepth() const;
    bool hasRoom();
    void writeHeader(samples::SampleType type, uint64_t time);
    void writeFrames();
    // The untyped sample of 'object' at lastNewObjectPos, or null.
    uint8_t* untypedSampleOf(const void* object) const;
    uintptr_t typeValueOfTheMoment(uintptr_t typeValue) const;
    void forgetSamples();

    OxmCore* m_core;
    base::Clock* m_clock;
    KKgc::RCList<String> m_pseudoFrameNames;
    uint64_t m_nextObjectId = 1;
    uint64_t m_generation = 0;
    uint8_t* m_bufferStart = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_lastNewObjectPos = nullptr;
    uint64_t m_lastSampleTime = 0;
    std::unique_ptr<SampleTimer> m_timer;
    KKgc::AddressMap<uint64_t> m_objectIds { 1024 };
    KKgc::AddressMap<uint64_t> m_typedPositions { 1024 };   // object -> address of its object word
    uint32_t m_sampleCount = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_maxBufferBytes;
    bool m_useTickThread;
    bool m_sampling = false;
    bool m_internalAllocs = false;
    bool m_auxiliaryFlag = false;
    bool m_enabled = true;
    // Collector phases: the registered labels (found without a lookup, which
    // could allocate mid-collection) and the pseudo-entries of the phases
    // running now, innermost last; deeper nesting is counted, not shown.
    static constexpr int kCollectorPhases = 3;
    static constexpr int kMaxPhaseDepth = 4;
    String* m_phaseLabels[kCollectorPhases] = {};
    std::optional<CallStackEntry> m_phaseEntries[kMaxPhaseDepth];
    int m_phaseDepth = 0;
    // Worker polls: the recorder's tables are large, so they live outside
    // the conservatively scanned sampler.
    std::unique_ptr<KKgc::PlatformCriticalSection> m_lock;
    std::unique_ptr<PollIntervalRecorder> m_polls;
    uint64_t m_pollCount = 0;
};

// Labels a pseudo-entry: the interned string of 'text' without making one,
// or null (the entry then stays unlinked). Takes due samples first.
String* internLabel(OxmCore* core, const char* text);

} // namespace qorex
