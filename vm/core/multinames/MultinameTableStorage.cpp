/*
 * Allocates, traces and finalizes the block of entries behind a table, with the entries laid out
 * directly after the capacity word.
 */
#include "vm/core/multinames/MultinameTableStorage.h"

#include "gc/collector/GC.h"
#include "vm/core/names/CountedRelease.h"

#include <cstring>

namespace qorex {

using KKgc::GC;

MultinameTableStorage* MultinameTableStorage::create(GC* gc, int32_t capacity)
{
    // The class already contains one entry, so 8 slots add 7 more; the capacity must be at least
    // 1. The zeroed memory is what makes each slot start empty, as the constructor sets only the
    // capacity.
    size_t size = sizeof(MultinameTableStorage) + size_t(capacity - 1) * sizeof(MultinameTableEntry);
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    return new (memory) MultinameTableStorage(capacity);
}

MultinameTableStorage::~MultinameTableStorage()
{
    for (int32_t i = 0; i < capacity(); ++i) {
        releaseCountedSlot(&m_entries[i].name);
        releaseCountedSlot(&m_entries[i].ns);
    }
}

bool MultinameTableStorage::gcTrace(GC* gc, size_t)
{
    for (int32_t i = 0; i < capacity(); ++i) {
        const MultinameTableEntry& e = m_entries[i];
        if (!e.name)
            continue;
        gc->markPointer(e.name);
        gc->markPointer(e.ns);
        gc->markConservativeWord(e.value, false);
    }
    return false;
}

void MultinameTableStorage::forgetEntries()
{
    // The capacity word stays, so the destructor still walks the slots but finds no references in
    // them.
    std::memset(static_cast<void*>(m_entries), 0, size_t(capacity()) * sizeof(MultinameTableEntry));
}

} // namespace qorex
