#pragma once
// The record the runtime image keeps for each block whose methods are
// compiled into it. The image's fields are constant; the list of pools made
// from the block is the one mutable part, guarded by its own lock because
// several cores may parse the same block at once. A descriptor outlives
// every pool made from its block.

#include "vm/core/tvx/TvxFormat.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qorex {

class OxmCore;
class PoolObject;

// A compiled method body; the typed entry is cast from this by the caller.
using CompiledMethod = void (*)();

// A boxed invoker written for a compiled method, and the shape of call it
// converts (vm/exec/execmgr/ShapedInvoke.h; 0: none).
struct CompiledBoxedEntry {
    void (*invoker)() = nullptr;
    uint32_t shape = 0;
};

// Where every instance laid out with one slot of a compiled class keeps it,
// for the class's generated accessors to read and write in place: the byte
// offset, 0 while no type with the slot has been resolved, negative once
// two types disagreed or the slot is not stored in the accessor's kind.
// Types record their layout when they are resolved (before any instance
// exists); a refused word stays refused, and the accessors then take the
// general path.
class CompiledSlotWord {
public:
    static constexpr int32_t kRefused = -1;
    int32_t offset() const { return m_offset.load(std::memory_order_relaxed); }
    // A type laid the slot out at 'offset' (kRefused: not in the accessor's kind).
    void record(int32_t offset)
    {
        int32_t seen = 0;
        if (!m_offset.compare_exchange_strong(seen, offset, std::memory_order_relaxed) && seen != offset)
            m_offset.store(kRefused, std::memory_order_relaxed);
    }

private:
    std::atomic<int32_t> m_offset {0};
};

// One instance slot of a compiled class with a word: the class's index in
// the block, the slot's index among its instances' slots, the storage kind
// (SlotStorage) its accessors read in place.
struct CompiledSlotRow {
    uint32_t classIndex;
    uint32_t slotIndex;
    uint8_t kind;
    CompiledSlotWord* word;
};

struct CompiledMethodScope {
    int32_t scope = -1;   // -1: no compiled activation scope
    int32_t extra = 0;
};

// Pools made from a descriptor's block, each with its core. Entries are
// identities, not references: a pool removes itself when it is destroyed.
class CompiledBlockPools {
public:
    void add(PoolObject* pool, OxmCore* core);
    void remove(const PoolObject* pool);
    bool contains(const PoolObject* pool) const;
    size_t count() const;
    // The pool made for 'core' (the last one when there are several), or
    // null; another worker's core may be added meanwhile.
    PoolObject* findForCore(const OxmCore* core) const;

private:
    struct Entry {
        PoolObject* pool;
        OxmCore* core;
    };
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

struct CompiledBlockDescriptor {
    uint8_t identifier[kCompiledBlockIdLength] = {};
    const uint8_t* block = nullptr;           // a plain block of version 46.16
    uint32_t blockLength = 0;
    const void* debugInfo = nullptr;          // per-method debugger records, or null
    const CompiledMethod* methodTable = nullptr;   // entry i: compiled function of method i, or null
    uint32_t methodCount = 0;
    const int32_t* methodMarks = nullptr;     // one word per method
    const CompiledMethodScope* methodScopes = nullptr;
    const CompiledBoxedEntry* boxedEntries = nullptr;   // entry i: method i's, or null
    const CompiledSlotRow* slotRows = nullptr;   // by class index
    uint32_t slotRowCount = 0;
    mutable CompiledBlockPools pools;
};

// The native binding tables' name for the same record: each block compiled
// into the program has one (tools/declgen generates them).
using EmbeddedBlockDescriptor = CompiledBlockDescriptor;

} // namespace qorex
