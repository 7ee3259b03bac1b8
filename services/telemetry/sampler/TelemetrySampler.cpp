/*
 * Turns allocation reports from the collector and the VM into event slots, and the slots into
 * telemetry records. A report enters through one of the record methods, recordEvent() gives it a
 * time and a stack id, and sendEvents() later empties the slots in order. m_reported joins the two
 * halves: it holds the slot index plus one while an event waits and kReported once it is out, so a
 * free or a size change can tell which state the object is in. While m_recording or m_flushing is
 * set, no new event is taken and the buffers are not freed.
 */
#include "services/telemetry/sampler/TelemetrySampler.h"

#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Writer.h"
#include "services/telemetry/connection/Telemetry.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/unicode/UtfConversion.h"
#include "vm/core/dispatch/DispatchTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace services::telemetry {

using qorex::MethodInfo;

namespace {

// The value a reported object or block maps to once its record is out.
void* const kReported = reinterpret_cast<void*>(~uintptr_t(0));
constexpr uint32_t kTruncatedStack = 0xffffffffu;

// Appends the UTF-8 text of 's' while it fits in 'capacity' bytes (its
// terminating NUL included), allocating nothing. The length written.
size_t appendUtf8(char* out, size_t at, size_t capacity, const qorex::String* s)
{
    if (!s)
        return at;
    const int32_t n = s->length();
    for (int32_t i = 0; i < n; ++i) {
        char bytes[4];
        int32_t length = 0;
        if (s->is8Bit()) {
            const uint8_t c = s->chars8()[i];
            if (c < 0x80) {
                bytes[length++] = char(c);
            } else {
                // Two bytes cover the 8-bit characters above ASCII: 0xe9 gives 0xc0 | 3 = 0xc3,
                // then 0x80 | 0x29 = 0xa9.
                bytes[length++] = char(0xc0 | c >> 6);
                bytes[length++] = char(0x80 | (c & 0x3f));
            }
        } else {
            const char16_t* units = s->chars16() + i;
            // The i + 1 < n test comes before units[1] is read, so a high surrogate at the end of
            // the text is converted alone.
            const bool pair = units[0] >= 0xd800 && units[0] < 0xdc00 && i + 1 < n && units[1] >= 0xdc00 && units[1] < 0xe000;
            length = std::max(0, qorex::convertUtf16ToUtf8(units, pair ? 2 : 1, bytes, 4));
            i += pair;
        }
        // Stops before a character that does not fit whole, so the cut never falls inside a UTF-8
        // sequence. The byte kept back is for the caller's NUL, which is not written here.
        if (at + size_t(length) + 1 > capacity)
            break;
        std::memcpy(out + at, bytes, size_t(length));
        at += size_t(length);
    }
    // This is the end offset from the start of 'out', not the number of bytes added; callers go on
    // writing or resize at it.
    return at;
}

// 'text' must not be null, which is why recordEvent() passes "" when there is no type. Longer text
// is cut to 63 bytes.
void copyText(char (&out)[TelemetrySampler::kTypeNameBytes], const char* text)
{
    const size_t length = std::min(std::strlen(text), sizeof out - 1);
    std::memcpy(out, text, length);
    out[length] = 0;
}

// The type text of a new object by what the VM said it is.
void typeTextOf(uintptr_t typeValue, char (&out)[TelemetrySampler::kTypeNameBytes])
{
    const uintptr_t tag = typeValue & KKgc::AllocationSampler::kTypeTagMask;
    if (tag == KKgc::AllocationSampler::kStringType) {
        copyText(out, "[class String]");
        return;
    }
    if (tag == KKgc::AllocationSampler::kNamespaceType) {
        copyText(out, "[class Namespace]");
        return;
    }
    // An untagged value is the address of a DispatchTable. Another tag, a zero value or traits
    // without a name all end as "[Unknown]".
    const auto* table = tag ? nullptr : reinterpret_cast<const qorex::DispatchTable*>(typeValue);
    const qorex::Traits* traits = table ? table->traits() : nullptr;
    if (!traits || !traits->name()) {
        copyText(out, "[Unknown]");
        return;
    }
    size_t at = 0;
    std::memcpy(out, "[object ", 8);
    // With a capacity of 63 the name ends at offset 62 at the latest, so ']' and the NUL still fit
    // at 62 and 63. That leaves 54 bytes for the name.
    at = appendUtf8(out, 8, sizeof out - 1, traits->name());
    out[at++] = ']';
    out[at] = 0;
}

// The size of a new object the collector did not report as a block.
uint32_t ownSizeOf(uintptr_t object, const char* typeName)
{
    // Reads the object itself, so it must still be alive; sendEvents() checks that first. The
    // strings compared here must stay the same as those typeTextOf() writes.
    uint64_t size = 0;
    if (std::strcmp(typeName, "[class String]") == 0)
        size = reinterpret_cast<const qorex::String*>(object)->bytesUsed();
    else if (std::strcmp(typeName, "[class Namespace]") == 0)
        size = reinterpret_cast<const qorex::Namespace*>(object)->bytesUsed();
    else
        size = reinterpret_cast<const qorex::OxmObject*>(object)->bytesUsed();
    return uint32_t(std::min<uint64_t>(size, UINT32_MAX));
}

// The record classes. Ids are the objects' addresses, written as Numbers
// so that a 64-bit address reaches the tool whole. An allocation names its
// type; a reallocation (no type) gives the new size.
class ObjectRecord final : public Amf3RecordObject {
public:
    // The type text is kept by pointer and must outlive the record; sendEvents() passes the text
    // in the event slot and writes the record at once.
    ObjectRecord(uint64_t time, uintptr_t id, uint32_t size, uint32_t stackId, const char* type = nullptr)
        : m_time(time), m_id(id), m_size(size), m_stackId(stackId), m_type(type)
    {
    }
    const Amf3Traits* traits() const override
    {
        static const Amf3StaticTraits allocation(".memory.objectAllocation", {"time", "id", "size", "stackid", "type"});
        static const Amf3StaticTraits reallocation(".memory.reallocation", {"time", "id", "size", "stackid"});
        // Uses the same test as writeSealedMembers(), so the number of values written matches the
        // traits chosen.
        return m_type ? &allocation : &reallocation;
    }
    void writeSealedMembers(Amf3Writer& w) override
    {
        w.writeUint64(m_time);
        w.writeDouble(double(m_id));
        w.writeUint(m_size);
        w.writeUint(m_stackId);
        if (m_type)
            w.writeString(m_type);
    }

private:
    uint64_t m_time;
    uintptr_t m_id;
    uint32_t m_size, m_stackId;
    const char* m_type;
};

class DeallocationRecord final : public Amf3RecordObject {
public:
    DeallocationRecord(uint64_t time, uintptr_t id) : m_time(time), m_id(id) { }
    const Amf3Traits* traits() const override
    {
        static const Amf3StaticTraits traits(".memory.deallocation", {"time", "id"});
        return &traits;
    }
    void writeSealedMembers(Amf3Writer& w) override
    {
        w.writeUint64(m_time);
        w.writeDouble(double(m_id));
    }

private:
    uint64_t m_time;
    uintptr_t m_id;
};

} // namespace

// Sets a re-entrancy flag for a scope; buffers a stop left in place while
// they were in use go when the outermost scope ends.
class TelemetrySampler::Guard {
public:
    // The earlier value is kept for nesting: a free reported during a flush guards m_flushing
    // again, and its end puts back true, not false.
    Guard(TelemetrySampler& sampler, bool& flag) : m_sampler(sampler), m_flag(flag), m_was(flag) { flag = true; }
    ~Guard()
    {
        m_flag = m_was;
        // Both flags are tested because recordEvent() can call sendEvents(): the inner guard ends
        // while m_recording is still set, so the slots outlive it and recordEvent() can go on
        // using them.
        if (m_sampler.m_freePending && !m_sampler.m_recording && !m_sampler.m_flushing) {
            m_sampler.m_freePending = false;
            m_sampler.freeBuffers();
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TelemetrySampler& m_sampler;
    bool& m_flag;
    bool m_was;
};

TelemetrySampler* TelemetrySampler::attachTo(qorex::OxmCore* core)
{
    if (!core->sampler())
        core->attachSampler(new TelemetrySampler(core));
    return of(core);
}

TelemetrySampler* TelemetrySampler::of(qorex::OxmCore* core)
{
    // dynamic_cast gives null for a null sampler too, so a core without one needs no separate
    // test.
    return core ? dynamic_cast<TelemetrySampler*>(core->sampler()) : nullptr;
}

TelemetrySampler::TelemetrySampler(qorex::OxmCore* core) : m_core(core) { }

// Going through stop() detaches this sampler from the collector, which would otherwise keep a
// pointer to a dead object.
TelemetrySampler::~TelemetrySampler() { stop(); }

bool TelemetrySampler::connected() const { return m_telemetry && m_telemetry->isConnected(); }

uint64_t TelemetrySampler::now() const { return m_telemetry ? m_telemetry->now() : 0; }

void TelemetrySampler::reportingOn()
{
    KKgc::GC* gc = m_core->gc();
    // Another sampler already in the collector stays there; m_reporting then remains false, and
    // reportingOff() leaves that sampler alone.
    if (m_reporting || (gc->sampler() && gc->sampler() != this))
        return;
    gc->setSampler(this);
    m_reporting = true;
}

void TelemetrySampler::reportingOff()
{
    if (m_reporting && m_core->gc()->sampler() == this)
        m_core->gc()->setSampler(nullptr);
    m_reporting = false;
}

bool TelemetrySampler::startAllocationTraces(Telemetry& telemetry)
{
    m_telemetry = &telemetry;
    // A second call only switches the connection; the waiting events, stacks and ids carry on.
    if (m_allocTracing)
        return true;
    // All three buffers are obtained before any is stored, so a failure frees what was had and
    // tracing stays off. The method array is zeroed because the root below covers its whole
    // length, used or not.
    std::unique_ptr<uint32_t[]> block(new (std::nothrow) uint32_t[kStackBlockWords]);
    std::unique_ptr<Event[]> events(new (std::nothrow) Event[kEventCapacity]);
    std::unique_ptr<MethodInfo*[]> waiting(new (std::nothrow) MethodInfo*[kPendingMethodCapacity]());
    if (!block || !events || !waiting)
        return false;
    m_stackBlocks.push_back(std::move(block));
    m_stackEnd = m_unsentBlock = m_unsentStart = 0;
    m_events = std::move(events);
    m_eventCount = 0;
    m_waitingMethods = std::move(waiting);
    m_waitingRoot = std::make_unique<KKgc::GCRoot>(m_core->gc(), m_waitingMethods.get(),
        kPendingMethodCapacity * sizeof(MethodInfo*));
    m_waitingCount = 0;
    m_allocTracing = true;
    reportingOn();
    return true;
}

void TelemetrySampler::startAllGCAllocationTraces(Telemetry& telemetry, uint32_t threshold)
{
    m_telemetry = &telemetry;
    // This only lets untyped blocks through recordAllocation(); recordEvent() still needs
    // m_allocTracing, so without startAllocationTraces() they make no events.
    m_allGCTracing = true;
    m_internalThreshold = threshold;
    reportingOn();
}

void TelemetrySampler::freeBuffers()
{
    // m_stackIds points into these blocks, so the two must be emptied together.
    m_stackBlocks.clear();
    m_stackEnd = m_unsentBlock = m_unsentStart = 0;
    m_events.reset();
    m_eventCount = 0;
    // The root goes before the array it covers, so the collector is never left with a range of
    // freed memory.
    m_waitingRoot.reset();
    m_waitingMethods.reset();
    m_waitingCount = 0;
    m_methodNames.clear();
    m_methodNames.shrink_to_fit();
    // The next stack id and method index are not reset, so a later trace on this sampler does not
    // give out numbers already used.
    m_stackIds.clear();
    m_methodIndex.clear();
    m_reported.clear();
    m_internalReported.clear();
    m_aliases.clear();
    m_accumulated.clear();
}

void TelemetrySampler::stop()
{
    reportingOff();
    // A recordEvent() call under way may still fill its slot after this, which is one reason the
    // buffers have to outlast it.
    m_allocTracing = false;
    m_allGCTracing = false;
    m_accumulator = nullptr;
    // A link lost while a record goes out stops the traces from inside a
    // flush or a report: their buffers go when that ends.
    if (m_recording || m_flushing) {
        m_freePending = true;
        return;
    }
    freeBuffers();
}

// ---- Recording ----

bool TelemetrySampler::recordEvent(EventKind kind, const void* object, uint32_t size, const char* typeName)
{
    if (!m_allocTracing || m_recording || m_flushing)
        return false;
    Guard recording(*this, m_recording);
    // Makes room before the slot is taken. Names are left out because this can run inside a
    // collector allocation.
    if (m_eventCount == kEventCapacity)
        sendEvents(false);
    const uint64_t t = now();
    uint32_t stackId = 0;
    if (!captureStack(stackId)) {
        // m_recording is set here, so stop() only marks the buffers; the guard frees them on
        // return.
        stop();
        return false;
    }
    Event& e = m_events[m_eventCount++];
    e.kind = kind;
    e.size = size;
    e.stackId = stackId;
    e.object = reinterpret_cast<uintptr_t>(object);
    e.time = t;
    copyText(e.typeName, typeName ? typeName : "");
    // m_eventCount was raised above and is now the slot index plus one: slot 0 is stored as 1,
    // which leaves null to mean an unknown object.
    if (kind == EventKind::NewObject || kind == EventKind::NamedObject)
        m_reported.put(object, reinterpret_cast<void*>(uintptr_t(m_eventCount)));
    return true;
}

void TelemetrySampler::recordAllocation(const void* block, size_t size)
{
    const uint32_t bytes = uint32_t(std::min<size_t>(size, UINT32_MAX));
    // Noted before the filters below, because recordNewObject() needs the size of a block even
    // when the block makes no event itself.
    m_lastBlock = block;
    m_lastBlockSize = bytes;
    if (!(m_allGCTracing || m_accumulator) || m_recording || m_flushing)
        return;
    if (m_accumulator) {
        *m_accumulator += bytes;
        // Lets recordDeallocation() take back only the blocks this scope counted.
        m_accumulated.put(block, kReported);
        return;
    }
    // With a threshold of 1024, a block of 1023 bytes makes no internal event and one of 1024
    // does.
    if (bytes < m_internalThreshold)
        return;
    if (recordEvent(EventKind::InternalBlock, block, bytes, kInternalObjectType))
        m_internalReported.put(block, kReported);
}

void TelemetrySampler::recordNewObject(const void* object, uintptr_t typeValue)
{
    if (!m_allocTracing || m_recording || m_flushing)
        return;
    // Zero means the size is not known yet; sendEvents() then asks the object, if it is still
    // alive.
    const uint32_t size = object == m_lastBlock ? m_lastBlockSize : 0;
    // The block was just recorded as an internal one: it is this object.
    if (m_eventCount && m_events[m_eventCount - 1].kind == EventKind::InternalBlock
        && m_events[m_eventCount - 1].object == reinterpret_cast<uintptr_t>(object)) {
        // Only the last slot can be taken back like this: m_reported holds slot numbers, so no
        // earlier slot may move.
        --m_eventCount;
        m_internalReported.remove(object, false);
    }
    char type[kTypeNameBytes];
    typeTextOf(typeValue, type);
    recordEvent(EventKind::NewObject, object, size, type);
}

void TelemetrySampler::recordNewNamedObject(const void* object, const char* typeName, size_t size)
{
    recordEvent(EventKind::NamedObject, object, uint32_t(std::min<size_t>(size, UINT32_MAX)), typeName);
}

void TelemetrySampler::recordSizeChange(const void* object, size_t size)
{
    if (!m_allocTracing || m_recording || m_flushing)
        return;
    const void* owner = object;
    // One step is enough, since recordAlias() accepts only an owner that is itself in m_reported.
    if (void* found = m_aliases.find(object))
        owner = found;
    if (m_reported.find(owner) != kReported) {
        m_aliases.remove(object, true);
        return;
    }
    // If the link was lost inside recordEvent(), its guard has already freed the buffers;
    // sendEvents() then finds no events and no stack blocks and does nothing.
    if (recordEvent(EventKind::SizeUpdate, owner, uint32_t(std::min<size_t>(size, UINT32_MAX)), nullptr))
        sendEvents(false);
}

void TelemetrySampler::recordAlias(const void* object, const void* secondary)
{
    if (m_allocTracing && m_reported.find(object))
        m_aliases.put(secondary, const_cast<void*>(object));
}

void TelemetrySampler::recordDeallocation(const void* block, size_t size)
{
    // The address can be handed out again, and an object made there later must not take this
    // block's size.
    if (m_lastBlock == block)
        m_lastBlock = nullptr;
    if (!m_allocTracing)
        return;
    void* pending = m_reported.find(block);
    if (!pending && !m_internalReported.find(block)) {
        // The subtraction stops at zero: with 100 in the counter, a freed block of 160 bytes
        // leaves 0, not a wrapped value.
        if (m_accumulator && m_accumulated.remove(block, false))
            *m_accumulator -= std::min<uint32_t>(*m_accumulator, uint32_t(std::min<size_t>(size, UINT32_MAX)));
        m_aliases.remove(block, true);
        return;
    }
    Guard flushing(*this, m_flushing);
    if (pending && pending != kReported) {
        // The object can no longer be asked for its size, so its waiting event takes the freed
        // size.
        Event& e = m_events[reinterpret_cast<uintptr_t>(pending) - 1];
        e.size = uint32_t(std::min<size_t>(size, UINT32_MAX));
    }
    // With the entry gone, sendEvents() no longer treats the object as alive. A waiting event
    // keeps its slot, so the deletion goes out before the allocation, and the times in the records
    // give the real order.
    m_reported.remove(block, true);
    m_internalReported.remove(block, true);
    if (connected()) {
        DeallocationRecord record(now(), reinterpret_cast<uintptr_t>(block));
        m_telemetry->writeMetric(".memory.deleteObject", record);
    }
}

void TelemetrySampler::beginMeasuring(uint32_t* counter)
{
    if (!m_allocTracing)
        return;
    // Scopes do not nest: a second call drops the blocks of the first and replaces its counter.
    // The counter must stay valid until endMeasuring() or stop().
    m_accumulated.clear();
    m_accumulator = counter;
}

void TelemetrySampler::endMeasuring()
{
    m_accumulator = nullptr;
    m_accumulated.clear();
}

// ---- Stacks ----

uint32_t TelemetrySampler::callDepth() const
{
    uint32_t depth = 0;
    // The walk ends once depth reaches 129, which tells a deeper stack from one of exactly 128.
    // Frames without an env do not count, as in captureStack().
    for (const qorex::MethodFrame* f = m_core->currentMethodFrame(); f && depth <= kMaxFrames; f = f->next)
        depth += f->env() != nullptr;
    return depth;
}

uint32_t TelemetrySampler::methodIndex(MethodInfo* method)
{
    if (void* found = m_methodIndex.find(method))
        return uint32_t(reinterpret_cast<uintptr_t>(found));
    // Index 0 is never given out, so it can mean a full list. Methods that already have an index
    // are still found above.
    if (m_waitingCount == kPendingMethodCapacity)
        return 0;
    // The name map carries no indices, so names must be made in the order the indices were given;
    // the method and its index are therefore added together.
    m_waitingMethods[m_waitingCount++] = method;
    const uint32_t index = m_nextMethodIndex++;
    m_methodIndex.put(method, reinterpret_cast<void*>(uintptr_t(index)));
    return index;
}

bool TelemetrySampler::captureStack(uint32_t& id)
{
    uint32_t n = 0;
    bool deeper = false;
    for (const qorex::MethodFrame* f = m_core->currentMethodFrame(); f; f = f->next) {
        qorex::MethodEnv* env = f->env();
        if (!env)
            continue;
        // Tested only when one more method turns up, so a stack of exactly 128 methods is not
        // marked as cut.
        if (n == kMaxFrames) {
            deeper = true;
            break;
        }
        const uint32_t index = methodIndex(env->method());
        if (!index) {
            // No room to hold the method until it is named.
            id = 0;
            return true;
        }
        // Word 0 is left free for the count, so the first index goes to word 1.
        m_capture[1 + n++] = index;
    }
    id = 0;
    if (!n)
        return true;
    m_capture[0] = n;
    // Here n is 128, so the marker replaces the last index: a stack of 200 methods is stored as
    // 128, 127 indices, then the marker.
    if (deeper)
        m_capture[kMaxFrames] = kTruncatedStack;
    // A stack met before keeps its id and takes no new words.
    if (uintptr_t found = m_stackIds.find(m_capture)) {
        id = uint32_t(found);
        return true;
    }
    return storeStack(n + 1, id);
}

bool TelemetrySampler::storeStack(uint32_t words, uint32_t& id)
{
    if (m_stackBlocks.empty())
        return false;
    // A stack never spans two blocks: with 299,950 words used and 60 wanted, the last 50 stay
    // unused.
    if (m_stackEnd + words > kStackBlockWords) {
        // sendStackIdMap() looks only at the last block, so its unsent words must go out before
        // another block is added.
        sendStackIdMap();
        std::unique_ptr<uint32_t[]> block(new (std::nothrow) uint32_t[kStackBlockWords]);
        if (!block)
            return false;
        m_stackBlocks.push_back(std::move(block));
        m_stackEnd = 0;
        m_unsentBlock = uint32_t(m_stackBlocks.size() - 1);
        m_unsentStart = 0;
    }
    uint32_t* stored = m_stackBlocks.back().get() + m_stackEnd;
    std::memcpy(stored, m_capture, words * sizeof(uint32_t));
    m_stackEnd += words;
    id = m_nextStackId++;
    // The table gets the stored copy because the next capture overwrites m_capture. The words stay
    // put when the vector grows, since it holds only pointers to the blocks.
    m_stackIds.put(stored, id);
    return true;
}

// ---- Sending ----

void TelemetrySampler::sendEvents(bool nameMethods)
{
    Guard flushing(*this, m_flushing);
    const bool up = connected();
    // The loop runs even without a connection, so that the slots are emptied and live objects
    // still move on to kReported.
    for (uint32_t i = 0; i < m_eventCount; ++i) {
        Event& e = m_events[i];
        const void* object = reinterpret_cast<const void*>(e.object);
        switch (e.kind) {
        case EventKind::NewObject:
        case EventKind::NamedObject: {
            // Comparing slot numbers copes with a reused address: if the object of slot 3 is freed
            // and slot 7 gets the same address, m_reported holds 8, so only slot 7 counts as
            // alive.
            const bool waiting = m_reported.find(object) == reinterpret_cast<void*>(uintptr_t(i + 1));
            if (up) {
                // A live object whose block was not reported gives its own size.
                const uint32_t size = e.size || !waiting || e.kind != EventKind::NewObject ? e.size : ownSizeOf(e.object, e.typeName);
                ObjectRecord record(e.time, e.object, size, e.stackId, e.typeName);
                m_telemetry->writeMetric(".memory.newObject", record);
            }
            if (waiting)
                m_reported.put(object, kReported);
            break;
        }
        case EventKind::SizeUpdate:
            if (up) {
                ObjectRecord record(e.time, e.object, e.size, e.stackId);
                m_telemetry->writeMetric(".memory.updateObject", record);
            }
            break;
        // recordAllocation() has already put the block in m_internalReported, so no state changes
        // here.
        case EventKind::InternalBlock:
            if (up) {
                ObjectRecord record(e.time, e.object, e.size, e.stackId, e.typeName);
                m_telemetry->writeMetric(".memory.newObject", record);
            }
            break;
        }
    }
    m_eventCount = 0;
    if (nameMethods) {
        nameWaitingMethods();
        sendMethodNameMap();
    }
    // Without nameMethods, stacks can go out before the names of their methods, which follow at a
    // later flush.
    sendStackIdMap();
}

void TelemetrySampler::flushAllocationEvents()
{
    if (!m_events || m_flushing || m_recording)
        return;
    sendEvents(true);
}

void TelemetrySampler::nameWaitingMethods()
{
    for (uint32_t i = 0; i < m_waitingCount; ++i) {
        // The method stays in the rooted array until its name is made, since making it may run the
        // collector; only then is the slot cleared.
        qorex::String* name = m_waitingMethods[i]->getMethodName();
        m_waitingMethods[i] = nullptr;
        // Three bytes per unit is the most UTF-8 needs, as a surrogate pair takes 4 for its two
        // units; one more satisfies the NUL check in appendUtf8(). A name of 10 units reserves 31
        // bytes. A null name becomes an empty one and so keeps its place in the order.
        const size_t length = name ? size_t(name->length()) * 3 + 1 : 1;
        const size_t at = m_methodNames.size();
        m_methodNames.resize(at + length);
        const size_t end = appendUtf8(m_methodNames.data(), at, at + length, name);
        m_methodNames.resize(end);
        m_methodNames.push_back('\0');
    }
    m_waitingCount = 0;
}

void TelemetrySampler::sendMethodNameMap()
{
    if (!m_methodNames.empty() && connected())
        m_telemetry->writeBytes(".sampler.methodNameMap", reinterpret_cast<const uint8_t*>(m_methodNames.data()),
            uint32_t(m_methodNames.size()));
    // Cleared whether sent or not, so names do not pile up while the connection is down.
    m_methodNames.clear();
}

void TelemetrySampler::sendStackIdMap()
{
    if (m_stackBlocks.empty())
        return;
    const uint32_t last = uint32_t(m_stackBlocks.size() - 1);
    if (m_unsentBlock == last && m_unsentStart == m_stackEnd)
        return;
    // Sends only the words added since the last call: from word 10 to an end of 25, that is 15
    // words. The position below moves on even when nothing could be written.
    if (connected())
        m_telemetry->writeUintArray(".memory.stackIdMap", m_stackBlocks[last].get() + m_unsentStart, m_stackEnd - m_unsentStart);
    m_unsentBlock = last;
    m_unsentStart = m_stackEnd;
}

uint64_t TelemetrySampler::memoryUsed() const
{
    using Slot = PointerHashMap::Slot;
    uint64_t bytes = sizeof *this + m_methodNames.capacity();
    bytes += uint64_t(m_stackBlocks.size()) * kStackBlockWords * sizeof(uint32_t) + m_stackBlocks.capacity() * sizeof(void*);
    if (m_events)
        bytes += kEventCapacity * sizeof(Event);
    if (m_waitingMethods)
        bytes += kPendingMethodCapacity * sizeof(MethodInfo*) + sizeof(KKgc::GCRoot);
    // All six tables are counted with the slot size of PointerHashMap, m_stackIds included; a
    // capacity of 4 or less adds nothing.
    for (uint32_t capacity : {m_methodIndex.capacity(), m_stackIds.capacity(), m_reported.capacity(),
             m_internalReported.capacity(), m_aliases.capacity(), m_accumulated.capacity()})
        bytes += capacity > 4 ? uint64_t(capacity) * sizeof(Slot) : 0;
    return bytes;
}

} // namespace services::telemetry
