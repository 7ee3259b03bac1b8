#pragma once
// The two reference tables of a player's VM core: atom tables 0 and 1,
// each starting with room for two entries. The core makes its pair with
// its start-up services and lets it go at its end; while the pair lives,
// of(core) finds it. clear(i) empties table i (its block is freed and a
// new one of two entries made) and tells the collector's table observer
// (gc/sampling/ReferenceTableObserver.h) when one is attached. The drag
// manager empties table 1 when it lets go of its drag.

#include "gc/roots/GCRoot.h"

#include <cstdint>

namespace KKgc { class GC; }
namespace qorex { class AtomHashtable; class HeapHashtable; }

namespace coreplayer {

class PlayerOxmCore;

class ReferenceTablePair {
public:
    static constexpr uint32_t kInitialCapacity = 2;

    // Allocates both tables (the collector must be entered) and registers
    // the pair as the one of 'core'.
    ReferenceTablePair(KKgc::GC* gc, const PlayerOxmCore* core);
    ~ReferenceTablePair();
    ReferenceTablePair(const ReferenceTablePair&) = delete;
    ReferenceTablePair& operator=(const ReferenceTablePair&) = delete;

    // The pair of 'core'; null for none (or a null core).
    static ReferenceTablePair* of(const PlayerOxmCore* core);

    // Table 0, or table 1 for any other index.
    qorex::AtomHashtable& table(int32_t index);
    // Empties table 0 or 1; any other index does nothing.
    void clear(int32_t index);

private:
    KKgc::GC* m_gc;
    const PlayerOxmCore* m_core;
    qorex::HeapHashtable* m_tables[2] = {nullptr, nullptr};
    KKgc::GCRoot m_root;
};

} // namespace coreplayer
