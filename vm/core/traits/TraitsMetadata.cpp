/*
 * Builds and searches the table that says where the metadata of each slot and method of a type
 * lies. Generating it needs the type's bindings, which turn each trait's name into a slot or
 * dispatch index, and the base's metadata, which is generated first. Only traits of this level
 * fill entries; a lookup that meets an empty entry goes on to the base. The finished table is held
 * weakly by the type and handed to a cache.
 */
#include "vm/core/traits/TraitsMetadata.h"

#include "gc/collector/GC.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/TraitListReader.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

using KKgc::GC;

TraitsMetadata* TraitsMetadata::create(TraitsMetadata* base, PoolObject* pool, const uint8_t* ownPosition,
                                       uint32_t slotCount, uint32_t methodCount)
{
    GC* gc = pool->gc();
    // One array serves both uses, slots first: with 3 slots, dispatch index 2 is entry 5. Zeroed
    // memory makes each entry start as "none".
    size_t bytes = sizeof(TraitsMetadata) + (slotCount + methodCount) * sizeof(const uint8_t*);
    void* memory = gc->alloc(bytes, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    auto* m = new (memory) TraitsMetadata();
    GC::writeBarrier(gc, m, &m->m_base, base);
    GC::writeBarrier(gc, m, &m->m_pool, pool);
    m->m_ownPosition = ownPosition;
    m->m_slotCount = slotCount;
    m->m_methodCount = methodCount;
    return m;
}

bool TraitsMetadata::gcTrace(GC* gc, size_t cursor)
{
    // The positions are plain byte pointers, not collected objects, so they are neither marked
    // here nor stored through a barrier.
    BoundedCacheNode::gcTrace(gc, cursor);
    gc->markPointer(m_base);
    gc->markPointer(m_pool);
    return false;
}

TraitsMetadata::Found TraitsMetadata::slotMetadata(uint32_t slot) const
{
    // Ends at the first level too small to have the slot, since an entry past its count would be
    // read as something else. The pool returned is that of the level that matched, not of the type
    // asked.
    for (const TraitsMetadata* level = this; level && slot < level->m_slotCount; level = level->m_base) {
        if (const uint8_t* p = level->positions()[slot])
            return {p, level->m_pool};
    }
    return {nullptr, nullptr};
}

TraitsMetadata::Found TraitsMetadata::methodMetadata(uint32_t dispatchIndex) const
{
    for (const TraitsMetadata* level = this; level && dispatchIndex < level->m_methodCount; level = level->m_base) {
        if (const uint8_t* p = level->positions()[level->m_slotCount + dispatchIndex])
            return {p, level->m_pool};
    }
    return {nullptr, nullptr};
}

TraitsMetadata* Traits::generateMetadata()
{
    OxmCore* c = core();
    if (c->isVerbose(VerboseFlag::kTraits)) {
        c->console().writeCString("Generate TraitsMetadata for ");
        print(c->console());
        c->console().writeChar('\n');
    }
    TraitsBindings* bindings = getTraitsBindings();
    TraitsMetadata* base = m_base ? m_base->getTraitsMetadata() : nullptr;
    TraitsMetadata* metadata = TraitsMetadata::create(base, m_pool, m_metadataPosition, bindings->slotCount(),
                                                      bindings->methodCount());
    if (traitListPosition()) {
        TraitListReader reader(this);
        TraitEntry trait;
        while (reader.next(trait)) {
            Multiname name;
            if (!trait.metadata || !m_pool->resolveMultiname(trait.nameIndex, name, PoolChecks::Quiet))
                continue;
            // Only this level's own table is asked, so an inherited binding cannot receive the
            // metadata of a trait declared here.
            Binding b = bindings->table()->get(name.name(), name.getNamespace(0));
            if (b == kNoBinding || b == kAmbiguousBinding)
                continue;
            if (trait.isSlotKind())
                metadata->setSlotMetadata(bindingIndex(b), trait.metadata);
            else
                metadata->setMethodMetadata(bindingIndex(b) + (trait.kind == TraitKind::Setter ? 1 : 0), trait.metadata);
        }
    }
    holdMetadata(metadata);
    return metadata;
}

} // namespace qorex
