/*
 * Creates two garbage-collected hash tables for a VM core and records the pair in a process-wide
 * map keyed by the core's address. The constructor adds the entry and the destructor removes it,
 * while of() looks it up; all three take the registry's lock, as they may run on different
 * threads. The core pointer serves purely as a key here and is never dereferenced.
 */
#include "player/core/reftables/ReferenceTablePair.h"

#include "gc/collector/GC.h"
#include "gc/sampling/AllocationSampler.h"
#include "gc/sampling/ReferenceTableObserver.h"
#include "vm/core/heaptable/HeapHashtable.h"

#include <mutex>
#include <unordered_map>

namespace coreplayer {

namespace {

// Cores of workers live on their own threads.
struct Registry {
    std::mutex lock;
    std::unordered_map<const PlayerOxmCore*, ReferenceTablePair*> pairs;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

ReferenceTablePair::ReferenceTablePair(KKgc::GC* gc, const PlayerOxmCore* core)
    : m_gc(gc), m_core(core), m_root(gc, m_tables, sizeof m_tables)
{
    // The root already spans m_tables, whose entries start as null, so the first table stays
    // reachable if creating the second one triggers a collection.
    for (auto*& table : m_tables)
        table = qorex::HeapHashtable::create(gc, kInitialCapacity);
    std::lock_guard<std::mutex> hold(registry().lock);
    // Registered last, so of() cannot hand out a pair whose tables are still null.
    registry().pairs[m_core] = this;
}

ReferenceTablePair::~ReferenceTablePair()
{
    std::lock_guard<std::mutex> hold(registry().lock);
    auto found = registry().pairs.find(m_core);
    // A newer pair for the same core replaces this one's entry; the comparison keeps the older
    // pair's destructor from removing it.
    if (found != registry().pairs.end() && found->second == this)
        registry().pairs.erase(found);
}

// The lock covers the lookup alone. The caller must make sure that the pair outlives its use of
// the returned pointer.
ReferenceTablePair* ReferenceTablePair::of(const PlayerOxmCore* core)
{
    if (!core)
        return nullptr;
    std::lock_guard<std::mutex> hold(registry().lock);
    auto found = registry().pairs.find(core);
    return found == registry().pairs.end() ? nullptr : found->second;
}

qorex::AtomHashtable& ReferenceTablePair::table(int32_t index) { return m_tables[index == 0 ? 0 : 1]->table(); }

void ReferenceTablePair::clear(int32_t index)
{
    if (index != 0 && index != 1)
        return;
    qorex::AtomHashtable& emptied = m_tables[index]->table();
    // The table object is emptied in place, so references obtained from table() still name the
    // same table afterwards.
    emptied.destroy();
    emptied.initialize(m_gc, kInitialCapacity);
    if (auto* observer = dynamic_cast<KKgc::ReferenceTableObserver*>(m_gc->sampler()))
        observer->referenceTableCleared(&emptied);
}

} // namespace coreplayer
