#pragma once
// Interface method tables: seven slots per dispatch table, indexed by the
// interface method id (the address of the interface's MethodInfo) mod 7,
// or slot 0 for every id in verify-only mode. A slot holds the MethodEnv of
// the one class method implementing every interface method of the slot, or
// a tagged ImtStub: the table's shared resolver until the slot is first
// used, or a conflict stub holding (id, dispatch id) pairs sorted by id.
// A slot is resolved at most once per table.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace qorex {

class DispatchTable;
class MethodEnv;
class OxmCore;

class ImtStub final : public KKgc::GCTraceableObject {
public:
    struct Pair {
        uintptr_t id;          // interface method id
        uint32_t dispatchId;   // the implementing method in the receiver's table
    };
    // Entry of the unboxed form with the interface method id last.
    using Entry = uint64_t (*)(ImtStub* stub, int32_t argc, uint64_t* args, uintptr_t id);

    static ImtStub* createResolver(KKgc::GC* gc, DispatchTable* table);
    // 'pairs' sorted by id (sortPairs).
    static ImtStub* createConflict(KKgc::GC* gc, const Pair* pairs, uint32_t count);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    bool isResolver() const { return m_table != nullptr; }
    uint64_t enter(int32_t argc, uint64_t* args, uintptr_t id) { return m_entry(this, argc, args, id); }
    // Conflict stubs: the dispatch id of the first pair whose id is not below 'id'.
    uint32_t lowerBound(uintptr_t id) const;
    uint32_t count() const { return m_count; }
    const Pair& pair(uint32_t i) const { return pairs()[i]; }

    // Shell sort over Tokuda's gaps (1, 4, 9, 20, 46, 103, ...). Ids of one
    // table are distinct (interface methods), so stability does not matter.
    static void sortPairs(Pair* pairs, uint32_t count);

private:
    ImtStub(Entry entry, DispatchTable* table, uint32_t count) : m_entry(entry), m_table(table), m_count(count) { }
    Pair* pairs() const { return reinterpret_cast<Pair*>(const_cast<ImtStub*>(this + 1)); }
    static uint64_t resolverEntry(ImtStub* stub, int32_t argc, uint64_t* args, uintptr_t id);
    static uint64_t conflictEntry(ImtStub* stub, int32_t argc, uint64_t* args, uintptr_t id);

    Entry m_entry;
    DispatchTable* m_table;   // resolver: the table whose slots it resolves
    uint32_t m_count;         // conflict: the pair count
};

namespace InterfaceTable {

// A new resolver stub in all seven slots.
void prepare(DispatchTable* table);
uint32_t slotOf(const OxmCore* core, uintptr_t id);
// Calls interface method 'id' on the receiver (args[0], an object pointer) whose table is 'table'.
uint64_t call(DispatchTable* table, uintptr_t id, int32_t argc, uint64_t* args);
// The environment an interface call of 'id' through 'table' reaches; the slot is resolved first when needed.
MethodEnv* findImtMethodEnv(DispatchTable* table, uintptr_t id);

} // namespace InterfaceTable

} // namespace qorex
