/*
 * Appends samples to one flat buffer through m_cursor and reads them back by walking the same
 * layout. A writer asks hasRoom first, lets writeHeader lay down time, type and call stack, adds
 * the body for that type and then raises m_sampleCount, so the count covers finished samples only.
 * When room runs out, stopSampling frees the buffer and drops what was recorded, so no pointer
 * into it may be kept across a record call. m_objectIds outlives the samples, while
 * m_typedPositions holds addresses inside the buffer and is cleared with them.
 */
#include "vm/exec/sampler/ProfilerSampler.h"

#include "gc/util/locks/PlatformCriticalSectionLock.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/Sampler.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/sampler/SampleTimer.h"

#include <cstring>
#include <cstdlib>

namespace qorex {

using samples::SampleType;

namespace {

constexpr uint32_t kMinBufferBytes = 1u << 20;
// Must agree with samples::kFrameRecordBytes, by which readSample skips the records that
// writeFrames copies.
constexpr uint32_t kFrameRecordWords = 4;

// Copies bytes instead of storing through a cast pointer, so no field depends on the alignment of
// the cursor. The width written is that of T, which is why callers name T explicitly; get has to
// use the same types in the same order.
template<class T>
void put(uint8_t*& p, T value)
{
    std::memcpy(p, &value, sizeof value);
    p += sizeof value;
}

template<class T>
T get(const uint8_t*& p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

// Indexed by the numeric value of KKgc::CollectorPhase, as m_phaseLabels is, so the order here has
// to follow that enumeration.
constexpr const char* kPhaseNames[] = { "[mark]", "[sweep]", "[reap]" };

// Aligns the offset from the buffer start, not the address, so writer and reader agree wherever
// the buffer lies. A deleted sample's 12 header bytes round up to 16; an offset of 16 stays 16.
size_t alignedOffset(const uint8_t* start, const uint8_t* p) { return samples::alignSample(size_t(p - start)); }

// Whether 'address' starts an object of the collector: only then is its mark byte read.
bool isCollectedObject(KKgc::GC* gc, uintptr_t address) { return address && gc->findBeginning(address) == address; }

} // namespace

void* ProfilerSampler::operator new(size_t size) { return KKgc::FixedMalloc::slice(3)->alloc(size, base::kAllocZero); }

// Has to name the same slice as operator new.
void ProfilerSampler::operator delete(void* memory) { KKgc::FixedMalloc::slice(3)->free(memory); }

ProfilerSampler::ProfilerSampler(OxmCore* core, const SamplerOptions& options)
    : GCRoot(core->gc())
    , m_core(core)
    , m_clock(options.clock)
    , m_pseudoFrameNames(core->gc(), 128)
    , m_maxBufferBytes(options.maxBufferBytes)
    , m_useTickThread(options.tickThread)
    , m_lock(std::make_unique<KKgc::PlatformCriticalSection>())
    , m_polls(std::make_unique<PollIntervalRecorder>(*options.clock))
{
    KKgc::Sampler::setHeapSamplingEnabled(true);
    // The core's own collector, which is the calling thread's as a rule.
    if (!core->gc()->sampler())
        core->gc()->setSampler(this);
}

ProfilerSampler::~ProfilerSampler()
{
    stopSampling();
    m_timer.reset();   // also when disabled
    if (m_core->gc()->sampler() == this)
        m_core->gc()->setSampler(nullptr);
    // Still set only if stopSampling returned early because the sampler was disabled.
    if (m_bufferStart)
        VMPI_platformFree(m_bufferStart);
    m_pseudoFrameNames.destroy();
}

// The options count only when the sampler is made; if the core has one already, it is returned
// unchanged and they are ignored.
ProfilerSampler* ProfilerSampler::makeFor(OxmCore* core, const SamplerOptions& options)
{
    if (auto* existing = static_cast<ProfilerSampler*>(core->sampler()))
        return existing;
    auto* sampler = new ProfilerSampler(core, options);
    core->attachSampler(sampler);
    return sampler;
}

void ProfilerSampler::recordPoll()
{
    // Polls come from any thread, so the count and the recorder are updated under one lock and
    // stay in step.
    KKgc::PlatformCriticalSectionLock hold(*m_lock);
    ++m_pollCount;
    m_polls->record();
}

void ProfilerSampler::addPseudoFrameName(const char* text)
{
    if (!m_enabled)
        return;
    String* name = m_core->strings().internConstantString(text);
    // The list holds a label once however often it is registered. Being in the list keeps the
    // string referenced, so the raw pointer in m_phaseLabels stays usable.
    if (m_pseudoFrameNames.indexOf(name) < 0)
        m_pseudoFrameNames.add(name);
    for (int i = 0; i < kCollectorPhases; ++i) {
        if (std::strcmp(text, kPhaseNames[i]) == 0)
            m_phaseLabels[i] = name;
    }
}

// Counts the phase even when it has no label or lies too deep, so that each leave undoes exactly
// one enter. With five nested phases the fifth sees depth 4, makes no entry and only raises the
// count to 5.
void ProfilerSampler::enterCollectorPhase(KKgc::CollectorPhase phase)
{
    int depth = m_phaseDepth++;
    String* label = m_phaseLabels[int(phase)];
    if (depth < kMaxPhaseDepth && label)
        m_phaseEntries[depth].emplace(m_core, label);
}

void ProfilerSampler::leaveCollectorPhase()
{
    if (m_phaseDepth == 0)
        return;
    int depth = --m_phaseDepth;
    // Resetting a slot that was never filled, because its phase had no label, does nothing.
    if (depth < kMaxPhaseDepth)
        m_phaseEntries[depth].reset();
}

// ---- Writing ----

uint32_t ProfilerSampler::currentDepth() const
{
    CallStackEntry* top = m_core->callStackTop();
    return top ? uint32_t(top->depth()) : 0;
}

// A false answer can change state: if the buffer is too full, it has been freed and sampling is
// off on return. On a 64-bit build three call-stack entries need 68 + 3 * 32 = 164 bytes, a little
// more than the largest sample of that depth, so one check covers header, frames and body.
bool ProfilerSampler::hasRoom()
{
    if (!m_bufferStart)
        return false;
    size_t left = m_bufferSize - bytesUsed();
    if (samples::roomNeeded(currentDepth()) > left) {
        stopSampling();
        return false;
    }
    return true;
}

void ProfilerSampler::writeFrames()
{
    // The reader skips exactly this many records, so the depth of the top entry must equal the
    // number of entries the loop below walks.
    put<uint32_t>(m_cursor, currentDepth());
    for (CallStackEntry* e = m_core->callStackTop(); e; e = e->caller()) {
        uintptr_t record[kFrameRecordWords] = {};
        if (e->isPseudoEntry()) {
            // The word 1 in the method position tells readers that the last two words are native
            // positions and not a label and a source file.
            record[0] = 1;
            record[1] = uintptr_t(intptr_t(e->line()));
            record[2] = e->nativePosition(0);
            record[3] = e->nativePosition(1);
        } else {
            record[0] = reinterpret_cast<uintptr_t>(e->method());
            record[1] = uintptr_t(intptr_t(e->line()));
            // The label is stored only when there is no method to name the frame.
            record[2] = reinterpret_cast<uintptr_t>(e->method() ? nullptr : e->label());
            record[3] = reinterpret_cast<uintptr_t>(e->sourceFile());
        }
        std::memcpy(m_cursor, record, sizeof record);
        m_cursor += sizeof record;
    }
}

// A time of 0 means now. Leaves the cursor at a multiple of 8, where the body starts; the skipped
// bytes are zeroed so that no stale memory shows in the buffer.
void ProfilerSampler::writeHeader(SampleType type, uint64_t time)
{
    put<uint64_t>(m_cursor, time ? time : now());
    put<uint32_t>(m_cursor, uint32_t(type));
    if (type != SampleType::DeletedObject)
        writeFrames();
    uint8_t* aligned = m_bufferStart + alignedOffset(m_bufferStart, m_cursor);
    std::memset(m_cursor, 0, size_t(aligned - m_cursor));
    m_cursor = aligned;
}

// ---- Reading ----

SampleInfo ProfilerSampler::readSample(const uint8_t*& position) const
{
    SampleInfo info;
    const uint8_t* p = position;
    info.time = get<uint64_t>(p);
    info.type = SampleType(get<uint32_t>(p));
    if (info.type != SampleType::DeletedObject) {
        info.depth = get<uint32_t>(p);
        info.frames = p;
        p += size_t(info.depth) * samples::kFrameRecordBytes;
    }
    p = m_bufferStart + alignedOffset(m_bufferStart, p);
    if (info.type != SampleType::Timer) {
        info.id = get<uint64_t>(p);
        if (info.type == SampleType::DeletedObject) {
            info.size = get<uint64_t>(p);
        } else {
            auto object = get<uintptr_t>(p);
            info.typeValue = get<uintptr_t>(p);
            info.size = get<uint64_t>(p);
            // Untyped objects may be freed without the sampler hearing of
            // them; typed ones are cleared when deleted and must still be
            // finalizable (their destructor has not run).
            bool typed = info.type == SampleType::TypedObject;
            if (typed && isCollectedObject(m_core->gc(), object)
                && (*KKgc::markByteOf(reinterpret_cast<void*>(object)) & KKgc::MarkBits::kFinalizable))
                info.object = reinterpret_cast<void*>(object);
        }
    }
    position = p;
    return info;
}

// ---- Timer samples ----

void ProfilerSampler::sampleCheck()
{
    if (!m_sampling)
        return;
    uint64_t t = now();
    // A clock that stepped back counts as no time elapsed, which keeps the unsigned difference
    // from wrapping.
    uint64_t elapsed = t >= m_lastSampleTime ? t - m_lastSampleTime : 0;
    if (isDue() && m_core->callStackTop()) {
        int32_t n = 1;
        if (m_lastSampleTime != 0) {
            uint64_t ms = elapsed / 1000;
            // One sample per whole millisecond, at least one and at most the cap: 3400
            // microseconds give 3, and a stall of 5 seconds gives 1000 instead of 5000.
            n = ms > uint64_t(kMaxTimerSamplesPerCheck) ? kMaxTimerSamplesPerCheck : int32_t(ms);
            if (n <= 0)
                n = 1;
        }
        // Oldest first, one millisecond apart and ending at t: with t = 13400 and n = 3 the times
        // are 11400, 12400 and 13400.
        for (int32_t k = n - 1; k >= 0; --k) {
            if (!hasRoom())
                break;
            writeHeader(SampleType::Timer, t - 1000 * uint64_t(k));
            ++m_sampleCount;
        }
    }
    m_pending.store(0, std::memory_order_relaxed);
    // Carries the unfinished millisecond over to the next check: last = 10000 and t = 13400 leave
    // 13000, not 13400. If hasRoom stopped sampling above, the 0 set by forgetSamples stays.
    if (m_sampling)
        m_lastSampleTime = t - elapsed % 1000;
}

// ---- Object samples ----

uint64_t ProfilerSampler::recordNewObject(const void* object, size_t size, bool force)
{
    // hasRoom comes last because it may stop sampling; a report that is not wanted must not
    // trigger that.
    if (!m_sampling || !(force || m_internalAllocs) || !hasRoom())
        return 0;
    m_lastNewObjectPos = m_cursor;
    writeHeader(SampleType::NewObject, 0);
    // Taken only once a sample is being written, so 0 stays free to mean that no id exists.
    uint64_t id = m_nextObjectId++;
    m_objectIds.put(reinterpret_cast<uintptr_t>(object), id);
    put<uint64_t>(m_cursor, id);
    put<uintptr_t>(m_cursor, reinterpret_cast<uintptr_t>(object));
    put<uintptr_t>(m_cursor, KKgc::AllocationSampler::kUnknownType);
    put<uint64_t>(m_cursor, uint64_t(uint32_t(size)));
    ++m_sampleCount;
    return id;
}

void ProfilerSampler::recordNew(const void* object, size_t size)
{
    if (m_enabled)
        recordNewObject(object, size, false);
}

void ProfilerSampler::recordDeleteReport(const void* object, size_t size)
{
    if (m_objectIds.count() == m_objectIds.deleted())
        return;   // no object has an id (typed positions only hold objects with ids)
    auto key = reinterpret_cast<uintptr_t>(object);
    uint64_t id = m_objectIds.get(key);
    // Objects without an id leave no deletion sample. Only the buffer is tested, not m_sampling,
    // so deletions are still written while sampling is paused.
    if (id && hasRoom()) {
        writeHeader(SampleType::DeletedObject, 0);
        put<uint64_t>(m_cursor, id);
        put<uint64_t>(m_cursor, uint64_t(uint32_t(size)));
        ++m_sampleCount;
    }
    // Tested again because hasRoom may just have freed the buffer.
    if (m_bufferStart) {
        if (const uint64_t* position = m_typedPositions.lookup(key)) {
            // Clears the object word inside the earlier typed sample, so readSample reports a null
            // object instead of testing an address that may be reused.
            std::memset(reinterpret_cast<void*>(uintptr_t(*position)), 0, sizeof(uintptr_t));
            m_typedPositions.remove(key);
        }
    }
    if (id) {
        m_objectIds.remove(key);
        // Shrink when few entries live, or purge deleted entries once they
        // fill a quarter: a rehash on every removal would copy the table each time.
        uint64_t live = m_objectIds.liveCount();
        uint32_t capacity = m_objectIds.capacity();
        // With capacity 1024, 204 live entries shrink the table (1020 < 1024) and 205 do not; 256
        // deleted ones purge it whatever the live count.
        if ((live && capacity > 16 && live * 5 < capacity) || uint64_t(m_objectIds.deleted()) * 4 >= capacity)
            m_objectIds.grow(true);
    }
}

// Looks only at the latest new-object sample, so the type report must follow its allocation before
// another one is recorded. A sample already retyped no longer matches.
uint8_t* ProfilerSampler::untypedSampleOf(const void* object) const
{
    if (!m_lastNewObjectPos || m_lastNewObjectPos < m_bufferStart || m_lastNewObjectPos >= m_cursor)
        return nullptr;
    const uint8_t* p = m_lastNewObjectPos;
    SampleInfo info = readSample(p);
    if (info.type != SampleType::NewObject || p > m_cursor)
        return nullptr;
    // Counts back from the end of the body: 8 bytes of size, the type value, then the object word.
    const uint8_t* objectWord = p - 8 - 2 * samples::kWord;
    if (get<uintptr_t>(objectWord) != reinterpret_cast<uintptr_t>(object))
        return nullptr;
    return m_lastNewObjectPos;
}

// Strings and namespaces are recorded with the current toplevel, or null without hooks, in place
// of the reported pointer; the tag is kept.
uintptr_t ProfilerSampler::typeValueOfTheMoment(uintptr_t typeValue) const
{
    uintptr_t tag = typeValue & KKgc::AllocationSampler::kTypeTagMask;
    if (tag != KKgc::AllocationSampler::kStringType && tag != KKgc::AllocationSampler::kNamespaceType)
        return typeValue;
    Toplevel* toplevel = m_core->hasHooks() ? m_core->hooks().currentToplevel() : nullptr;
    return reinterpret_cast<uintptr_t>(toplevel) | tag;
}

uint64_t ProfilerSampler::recordObjectType(const void* object, uintptr_t typeValue)
{
    if (!m_sampling)
        return 0;
    // The object's own untyped sample is retyped in place; an allocation
    // that was not recorded gets a sample of size 0 now.
    uint8_t* sample = untypedSampleOf(object);
    if (!sample) {
        if (!recordNewObject(object, 0, true))
            return 0;
        sample = m_lastNewObjectPos;
    }
    const uint8_t* end = sample;
    SampleInfo info = readSample(end);
    uint8_t* body = const_cast<uint8_t*>(end) - samples::kNewObjectBodyBytes;
    // Only the type word and the body's type value change: the stack and
    // the length of the sample stay as written.
    uint8_t* typeWord = sample + 8;
    put<uint32_t>(typeWord, uint32_t(SampleType::TypedObject));
    uint8_t* objectWord = body + 8;
    // Remembers where the object word lies so that a deletion can clear it. The buffer does not
    // move while sampling, and forgetSamples drops these addresses.
    m_typedPositions.put(reinterpret_cast<uintptr_t>(object), reinterpret_cast<uintptr_t>(objectWord));
    uint8_t* typeValueWord = objectWord + samples::kWord;
    put<uintptr_t>(typeValueWord, typeValueOfTheMoment(typeValue));
    return info.id;
}

void ProfilerSampler::recordType(const void* object, uintptr_t typeValue)
{
    if (m_enabled)
        recordObjectType(object, typeValue);
}

// ---- Controls ----

void ProfilerSampler::startSampling()
{
    if (!m_enabled || m_sampling)
        return;
    // A buffer kept through a pause is reused and appended to; only a null cursor, as at first or
    // after a stop, leads to an allocation.
    if (!m_cursor) {
        uint32_t size = m_maxBufferBytes;
        uint32_t floor = size < kMinBufferBytes ? size : kMinBufferBytes;
        void* buffer = nullptr;
        // Starting from 256 MiB this tries 256, 128, 64 and so on down to 1 MiB. If the last try
        // fails too, the sampler disables itself.
        for (;;) {
            buffer = VMPI_platformAlloc(size);
            if (buffer || size <= floor)
                break;
            size /= 2;
        }
        if (!buffer) {
            m_auxiliaryFlag = false;
            m_enabled = false;
            return;
        }
        m_bufferStart = m_cursor = static_cast<uint8_t*>(buffer);
        m_bufferSize = size;
    }
    m_sampling = true;
    // Time spent paused or stopped is thereby not counted as elapsed.
    m_lastSampleTime = now();
    if (!m_timer && m_useTickThread)
        m_timer = std::make_unique<SampleTimer>(1, &m_pending);
}

// Keeps the buffer, the samples and the tick thread, so startSampling can resume at once.
void ProfilerSampler::pauseSampling()
{
    if (m_enabled && m_sampling)
        m_sampling = false;
}

void ProfilerSampler::forgetSamples()
{
    m_cursor = m_bufferStart;
    m_lastNewObjectPos = nullptr;
    // These addresses point into the samples being dropped. m_objectIds is kept, so an object
    // recorded earlier still gets its deletion sample under its old id.
    m_typedPositions.clear();
    m_sampleCount = 0;
    // Zero makes the next sampleCheck write a single sample instead of one for each millisecond
    // since the last.
    m_lastSampleTime = 0;
    ++m_generation;
}

void ProfilerSampler::stopSampling()
{
    if (!m_enabled)
        return;
    m_timer.reset();
    if (m_bufferStart)
        VMPI_platformFree(m_bufferStart);
    // Nulled before forgetSamples, which copies it into the cursor; the null cursor then makes
    // startSampling allocate afresh.
    m_bufferStart = nullptr;
    m_bufferSize = 0;
    m_sampling = false;
    forgetSamples();
}

void ProfilerSampler::clearSamples() { forgetSamples(); }

// Marks the type objects that typed samples refer to, so the coming sweep does not free them while
// the buffer still holds their addresses. The tag bits are masked off first, as the mark byte
// belongs to the bare address.
void ProfilerSampler::presweep()
{
    KKgc::GC* gc = m_core->gc();
    bool overflowedBefore = gc->markStackOverflowed();
    const uint8_t* p = m_bufferStart;
    for (uint32_t i = 0; i < m_sampleCount; ++i) {
        SampleInfo info = readSample(p);
        if (info.type != SampleType::TypedObject)
            continue;
        uintptr_t type = info.typeValue & ~KKgc::AllocationSampler::kTypeTagMask;
        if (isCollectedObject(gc, type) && !(*KKgc::markByteOf(reinterpret_cast<void*>(type)) & KKgc::MarkBits::kMarked))
            gc->markPointer(reinterpret_cast<void*>(type));
    }
    // If this marking itself overflowed the mark stack, the samples are given up. An overflow that
    // was there before does not count.
    if (!overflowedBefore && gc->markStackOverflowed())
        stopSampling();
}

String* internLabel(OxmCore* core, const char* text)
{
    // Looks up without interning, so an unknown text yields null and no due samples are taken.
    String* label = core->strings().findInternedStringUTF8(text, int32_t(std::strlen(text)));
    if (label)
        core->sampleIfDue();
    return label;
}

} // namespace qorex
