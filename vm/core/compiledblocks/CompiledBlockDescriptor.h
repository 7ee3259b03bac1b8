#pragma once
// The record the runtime image keeps for each block whose methods are
// compiled into it. The image's fields are constant; the list of pools made
// from the block is the one mutable part, guarded by its own lock because
// several cores may parse the same block at once. A descriptor outlives
// every pool made from its block.

#include "vm/core/tvx/TvxFormat.h"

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
    mutable CompiledBlockPools pools;
};

// The native binding tables' name for the same record: each block compiled
// into the program has one (tools/declgen generates them).
using EmbeddedBlockDescriptor = CompiledBlockDescriptor;

} // namespace qorex
