// The weakly held bindings and metadata of a type.

#include "vm/core/traits/Traits.h"

#include "base/FatalStop.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/coreservices/CoreCaches.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/BindingsBuilder.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsMetadata.h"

namespace qorex {

using KKgc::GC;

TraitsBindings* Traits::getTraitsBindings()
{
    // The weak reference empties once the bindings are collected, so callers must expect a rebuild
    // here. The rebuilt bindings carry types only if the type is resolved.
    if (auto* b = m_bindings->get<TraitsBindings>())
        return b;
    return generateBindings(PoolChecks::Quiet, m_resolved);
}

// Copies the storage words out of the bindings into an array the type holds itself, so they
// outlast the weakly held bindings. Entry 0 is the slot count: for 3 slots the array has 4 words,
// and slot 2 is words[3].
uint32_t Traits::slotStorageWordSlow(uint32_t index)
{
    TraitsBindings* bindings = getTraitsBindings();
    if (!bindings->typesValid() || index >= bindings->slotCount())
        base::fatalStopWithMessage("slot access on an unresolved type");
    uint32_t count = bindings->slotCount();
    GC* gc = m_pool->gc();
    auto* words = static_cast<uint32_t*>(gc->alloc((size_t(count) + 1) * sizeof(uint32_t), GC::kZero));
    words[0] = count;
    for (uint32_t i = 0; i < count; ++i)
        words[i + 1] = bindings->slot(i).storage;
    GC::writeBarrier(gc, this, &m_slotWords, words);
    return words[index + 1];
}

void Traits::setSlotDefaultTable(SlotDefaultTable* table)
{
    GC::writeBarrier(m_pool->gc(), this, &m_slotDefaults, table);
}

void Traits::generateBindingsFor(PoolChecks checks)
{
    // Names only: slot types and methods are left out, so typesValid() is false on the result.
    generateBindings(checks, false);
}

TraitsBindings* Traits::generateBindings(PoolChecks checks, bool withTypes)
{
    TraitsBindings* bindings = BindingsBuilder(this, checks, withTypes).build();
    holdBindings(bindings);
    return bindings;
}

// Null drops the current bindings, which resolving does before it builds typed ones. The type's
// own reference is weak, so the cache is given the bindings as well.
void Traits::holdBindings(TraitsBindings* bindings)
{
    GC* gc = m_pool->gc();
    GC::writeBarrier(gc, this, &m_bindings, gc->getWeakRef(bindings));
    if (bindings)
        CoreCaches::of(core()).bindingsCache()->add(bindings);
}

TraitsMetadata* Traits::getTraitsMetadata()
{
    if (auto* m = m_metadata->get<TraitsMetadata>())
        return m;
    return generateMetadata();
}

void Traits::holdMetadata(TraitsMetadata* metadata)
{
    GC* gc = m_pool->gc();
    GC::writeBarrier(gc, this, &m_metadata, gc->getWeakRef(metadata));
    CoreCaches::of(core()).metadataCache()->add(metadata);
}

} // namespace qorex
