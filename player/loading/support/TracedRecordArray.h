#pragma once
// A collected array of records: a header (trace table, record count, owner
// or null, finalizer hook) with the first record inside it and the others
// after it. The collector traces it exactly, 500 records per call, so a
// large array is marked in slices. With an owner the array is finalized;
// without one it goes only when freed explicitly.
//
// A record type is default-constructed in place (its initial record) and
// supplies gcTrace(GC*) const and release(), which the destructor runs on
// every record.

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace coreplayer {

template<class Record>
class TracedRecordArray final : public KKgc::GCTraceableObject {
public:
    using Finalizer = void (*)(TracedRecordArray&);
    static constexpr uint32_t kTraceSlice = 500;
    // The records after the first must fit in 32 bits of bytes.
    static constexpr uint64_t kMaxCount = uint64_t(UINT32_MAX) / sizeof(Record) + 1;
    static constexpr uint32_t kOwnedFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize
        | KKgc::GC::kExactlyTraced;
    static constexpr uint32_t kUnownedFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kExactlyTraced;

    // 'count' initial records; more than kMaxCount raises the collector's too-large error.
    static TracedRecordArray* create(KKgc::GC* gc, const void* owner, uint64_t count)
    {
        if (count > kMaxCount)
            KKgc::GCHeap::instance()->signalObjectTooLarge();
        const size_t extra = size_t(std::max<uint64_t>(count, 1) - 1) * sizeof(Record);
        void* memory = gc->allocExtra(sizeof(TracedRecordArray), extra, owner ? kOwnedFlags : kUnownedFlags);
        return new (memory) TracedRecordArray(owner, uint32_t(count));
    }

    uint32_t count() const { return m_count; }
    const void* owner() const { return m_owner; }
    Record& operator[](uint32_t i) { return records()[i]; }
    const Record& operator[](uint32_t i) const { return const_cast<TracedRecordArray*>(this)->records()[i]; }
    // Runs first when the array is destroyed.
    void setFinalizer(Finalizer hook) { m_finalizer = hook; }

    ~TracedRecordArray() override
    {
        if (m_finalizer)
            m_finalizer(*this);
        Record* all = records();
        for (uint32_t i = 0; i < m_count; ++i) {
            all[i].release();
            all[i].~Record();
        }
    }

    // Traces records [cursor * 500, cursor * 500 + 500); true while more remain.
    bool gcTrace(KKgc::GC* gc, size_t cursor) override
    {
        const uint64_t from = uint64_t(cursor) * kTraceSlice;
        if (from >= m_count)
            return false;
        const uint64_t to = std::min<uint64_t>(m_count, from + kTraceSlice);
        const Record* all = records();
        for (uint64_t i = from; i < to; ++i)
            all[i].gcTrace(gc);
        return to < m_count;
    }

private:
    TracedRecordArray(const void* owner, uint32_t count) : m_count(count), m_owner(owner)
    {
        for (uint32_t i = 0; i < count; ++i)
            new (reinterpret_cast<Record*>(m_first) + i) Record();
    }
    Record* records() { return std::launder(reinterpret_cast<Record*>(m_first)); }

    uint32_t m_count;
    const void* m_owner;
    Finalizer m_finalizer = nullptr;
    // The first record; the others follow in the same allocation.
    alignas(Record) unsigned char m_first[sizeof(Record)];
};

// A bucket of a legacy object name table: the name (a collector pointer,
// or 1 for a deleted entry) and its value word, which may point into the
// inside of a collected object.
struct NameTableBucket {
    static constexpr uintptr_t kDeleted = 1;

    void gcTrace(KKgc::GC* gc) const
    {
        if (reinterpret_cast<uintptr_t>(name) != kDeleted)
            gc->markPointer(name);
        gc->markConservativeWord(value, true);
    }
    void release()
    {
        name = nullptr;
        value = 0;
    }

    const void* name = nullptr;
    uintptr_t value = 0;
};

using NameTableBuckets = TracedRecordArray<NameTableBucket>;

} // namespace coreplayer
