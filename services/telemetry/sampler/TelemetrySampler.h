#pragma once
// The allocation traces of one player VM core on its telemetry connection.
//
// Made for a core whose player's telemetry configuration makes an
// allocation category available, it is the core's sampler (the core owns
// it) and, while tracing, its collector's: the collector reports new and
// freed blocks, the VM the type of each new object. Each report becomes an
// event slot with the time and the id of the script call stack of the
// moment; the slots go out as ".memory.newObject" (and
// ".memory.updateObject") records when flushed: at every player tick, when
// the slots are full and after a size change. A freed object that was
// reported, or whose allocation is still waiting, is written at once as
// ".memory.deleteObject".
//
// A stack is sent once, as words of ".memory.stackIdMap" ({count, method
// indices...}; a stack deeper than 128 script frames ends in -1 after 127
// indices), and each method once, by its index, as its name in
// ".sampler.methodNameMap" (UTF-8 names, each ended by a NUL byte).
// Stacks are taken from the core's method frames: every running method,
// compiled bodies and interpreted code alike.
//
// The reports come from inside the collector's allocation and sweep and
// from the constructors of new objects, where nothing may allocate from
// the collector: the slots, stacks and maps are plain heap memory, a type
// is named from the text of its class as it stands, and method names,
// which the VM makes as collected strings, are made at the player's tick
// (the methods waiting for one are held by a root until then).
//
// Everything runs on the core's thread; two flags keep the tracer's own
// work out of its trace.

#include "gc/sampling/AllocationSampler.h"
#include "services/telemetry/tables/OpenHashTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KKgc { class GCRoot; }
namespace qorex {
class MethodInfo;
class OxmCore;
class String;
} // namespace qorex

namespace services::telemetry {

class Telemetry;

class TelemetrySampler final : public KKgc::AllocationSampler {
public:
    // What the type query answers for this kind of sampler.
    static constexpr uint32_t kSamplerKind = 2;
    static constexpr uint32_t kEventCapacity = 1000;
    static constexpr uint32_t kMaxFrames = 128;
    // Words of one block of stored stacks.
    static constexpr uint32_t kStackBlockWords = 300000;
    // Bytes of an event's type text, its NUL included.
    static constexpr uint32_t kTypeNameBytes = 64;
    static constexpr uint32_t kDefaultInternalThreshold = 1024;
    // Methods that may wait for their names between two ticks; a stack
    // that would need one more is recorded as stack 0.
    static constexpr uint32_t kPendingMethodCapacity = 4096;
    static constexpr const char* kInternalObjectType = "[Internal Object]";

    enum class EventKind : uint32_t { NewObject = 0, SizeUpdate = 1, InternalBlock = 2, NamedObject = 3 };

    // The core's telemetry sampler, made and attached to it when it has no
    // sampler; null when it has a sampler of another kind.
    static TelemetrySampler* attachTo(qorex::OxmCore* core);
    // The core's telemetry sampler, or null.
    static TelemetrySampler* of(qorex::OxmCore* core);

    explicit TelemetrySampler(qorex::OxmCore* core);
    ~TelemetrySampler() override;

    uint32_t kind() const { return kSamplerKind; }

    // ---- The reports ----
    // AllocationSampler: a new collector block, a freed one, the type of
    // the object just made in the last new block.
    void recordNew(const void* block, size_t size) override { recordAllocation(block, size); }
    void recordDelete(const void* block, size_t size) override { recordDeallocation(block, size); }
    void recordType(const void* object, uintptr_t typeValue) override { recordNewObject(object, typeValue); }
    void takeDueSamples() override { }

    void recordAllocation(const void* block, size_t size);
    void recordDeallocation(const void* block, size_t size);
    void recordNewObject(const void* object, uintptr_t typeValue);
    // 'object' (or the reported object 'object' is an alias of) has a new
    // size, 'size' bytes.
    void recordSizeChange(const void* object, size_t size);
    // 'secondary' belongs to the reported 'object': its size changes and
    // its free are the object's.
    void recordAlias(const void* object, const void* secondary);
    void recordNewNamedObject(const void* object, const char* typeName, size_t size);

    // ---- The player's side ----
    // False when the buffers cannot be had (tracing stays off).
    bool startAllocationTraces(Telemetry& telemetry);
    void startAllGCAllocationTraces(Telemetry& telemetry, uint32_t threshold);
    // The waiting events, then the new method names and stacks. At a tick
    // only: the names are made here.
    void flushAllocationEvents();
    void sendMethodNameMap();
    void sendStackIdMap();
    // Tracing off, the buffers freed, the collector's reports off.
    void stop();
    // A measuring scope: the collector blocks made inside it are summed
    // into 'counter' (while tracing) and make no events.
    void beginMeasuring(uint32_t* counter);
    void endMeasuring();
    // Running methods on the core's stack, at most kMaxFrames + 1 (more
    // than kMaxFrames).
    uint32_t callDepth() const;
    uint64_t memoryUsed() const;

    bool isTracing() const { return m_allocTracing; }
    bool isTracingAll() const { return m_allGCTracing; }
    uint32_t internalThreshold() const { return m_internalThreshold; }
    uint32_t pendingEvents() const { return m_eventCount; }

private:
    struct Event {
        EventKind kind;
        uint32_t size;
        uint32_t stackId;
        uintptr_t object;
        uint64_t time;
        char typeName[kTypeNameBytes];
    };
    class Guard;

    bool recordEvent(EventKind kind, const void* object, uint32_t size, const char* typeName);
    // The stack id of the moment (0: no running method); false when no
    // stack block could be had (tracing then stops).
    bool captureStack(uint32_t& id);
    uint32_t methodIndex(qorex::MethodInfo* method);
    bool storeStack(uint32_t words, uint32_t& id);
    void sendEvents(bool nameMethods);
    void nameWaitingMethods();
    void reportingOn();
    void reportingOff();
    void freeBuffers();
    bool connected() const;
    uint64_t now() const;

    qorex::OxmCore* m_core;
    Telemetry* m_telemetry = nullptr;
    bool m_allocTracing = false;
    bool m_allGCTracing = false;
    bool m_reporting = false;
    bool m_recording = false;
    bool m_flushing = false;
    bool m_freePending = false;
    uint32_t m_internalThreshold = kDefaultInternalThreshold;

    // The new block the collector reported last: the next typed object is it.
    const void* m_lastBlock = nullptr;
    uint32_t m_lastBlockSize = 0;

    std::unique_ptr<Event[]> m_events;
    uint32_t m_eventCount = 0;

    // Method indices from 1; the methods still to be named wait in a root.
    PointerHashMap m_methodIndex;
    uint32_t m_nextMethodIndex = 1;
    std::unique_ptr<qorex::MethodInfo*[]> m_waitingMethods;
    std::unique_ptr<KKgc::GCRoot> m_waitingRoot;
    uint32_t m_waitingCount = 0;
    std::string m_methodNames;

    // Stored stacks {count, indices...} in blocks; the ids' table points
    // into them. 'm_capture' is the stack being taken.
    std::vector<std::unique_ptr<uint32_t[]>> m_stackBlocks;
    uint32_t m_stackEnd = 0;        // words used in the last block
    uint32_t m_unsentBlock = 0;     // the first unsent stack: block and word
    uint32_t m_unsentStart = 0;
    uint32_t m_capture[kMaxFrames + 1] = {};
    StackTraceHashMap m_stackIds;
    uint32_t m_nextStackId = 1;

    // Object to its waiting event's slot + 1, or kReported once written.
    PointerHashMap m_reported;
    PointerHashMap m_internalReported;
    PointerHashMap m_aliases;
    uint32_t* m_accumulator = nullptr;
    PointerHashMap m_accumulated;
};

} // namespace services::telemetry
