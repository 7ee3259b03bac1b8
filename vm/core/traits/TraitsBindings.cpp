/*
 * Builds the record that maps a type's names to binding words, and answers lookups against it. A
 * record is one collected object: the fixed fields, then the slot entries, then the method
 * pointers, with the last two present only when types are valid. Lookups try the record's own name
 * table first and then follow the base records, so the nearest level wins. Collected pointers are
 * stored through a write barrier and marked again in tracing, so a new pointer field needs both.
 */
#include "vm/core/traits/TraitsBindings.h"

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>

namespace qorex {

using KKgc::GC;

TraitsBindings* TraitsBindings::create(Traits* owner, TraitsBindings* base, MultinameTable* table, uint32_t slotCount,
                                       uint32_t methodCount, bool typesValid)
{
    GC* gc = KKgc::pageHeaderOf(owner)->gc;
    // Without types there is no tail, though both counts are still stored. With 8-byte pointers, 3
    // slots and 5 methods take 3 * 16 + 5 * 8 = 88 extra bytes.
    size_t extra = typesValid ? slotCount * sizeof(SlotEntry) + methodCount * sizeof(MethodInfo*) : 0;
    void* memory = gc->alloc(sizeof(TraitsBindings) + extra,
                             GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    auto* b = new (memory) TraitsBindings();
    GC::writeBarrier(gc, b, &b->m_owner, owner);
    GC::writeBarrier(gc, b, &b->m_base, base);
    GC::writeBarrier(gc, b, &b->m_table, table);
    b->m_slotCount = slotCount;
    b->m_methodCount = methodCount;
    b->m_typesValid = typesValid;
    // A base without types has no tail to copy from. Taking the smaller count keeps each loop
    // inside both tails.
    if (typesValid && base && base->m_typesValid) {
        for (uint32_t i = 0; i < std::min(slotCount, base->m_slotCount); ++i)
            b->setSlot(i, base->slot(i).type, base->slot(i).storage);
        for (uint32_t i = 0; i < std::min(methodCount, base->m_methodCount); ++i)
            b->setMethod(i, base->method(i));
    }
    return b;
}

bool TraitsBindings::gcTrace(GC* gc, size_t cursor)
{
    BoundedCacheNode::gcTrace(gc, cursor);
    gc->markPointer(m_owner);
    gc->markPointer(m_base);
    gc->markPointer(m_table);
    // The counts can be non-zero without types, and reading the tail then would run past the
    // allocation.
    if (m_typesValid) {
        for (uint32_t i = 0; i < m_slotCount; ++i)
            gc->markPointer(slots()[i].type);
        for (uint32_t i = 0; i < m_methodCount; ++i)
            gc->markPointer(methods()[i]);
    }
    return false;
}

void TraitsBindings::setSlot(uint32_t index, Traits* type, uint32_t storage)
{
    SlotEntry& entry = slots()[index];
    GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &entry.type, type);
    entry.storage = storage;
}

void TraitsBindings::setMethod(uint32_t dispatchIndex, MethodInfo* method)
{
    GC::writeBarrier(KKgc::pageHeaderOf(this)->gc, this, &methods()[dispatchIndex], method);
}

Binding TraitsBindings::findBinding(String* name, Namespace* ns) const
{
    for (const TraitsBindings* level = this; level; level = level->m_base) {
        if (Binding b = level->m_table->get(name, ns))
            return b;
    }
    return kNoBinding;
}

Binding TraitsBindings::findBinding(String* name, const NamespaceSet* set) const
{
    for (const TraitsBindings* level = this; level; level = level->m_base) {
        if (Binding b = level->m_table->find(name, set).value)
            return b;
    }
    return kNoBinding;
}

Binding TraitsBindings::findBindingByName(String* name, Namespace** ns) const
{
    for (const TraitsBindings* level = this; level; level = level->m_base) {
        MultinameTable::Found found = level->m_table->firstByName(name);
        if (found.value) {
            *ns = found.ns;
            return found.value;
        }
    }
    *ns = nullptr;
    return kNoBinding;
}

Binding TraitsBindings::findBindingAndDeclarer(const Multiname& name, Traits** declarer) const
{
    *declarer = nullptr;
    // The declarer stays null for the names refused here, as it does when nothing is found.
    if (!name.name() || name.isAttribute() || name.isRuntimeName() || name.isRuntimeNamespace())
        return kNoBinding;
    for (const TraitsBindings* level = this; level; level = level->m_base) {
        Namespace* found = nullptr;
        Binding b = level->m_table->get(name, &found);
        if (!b)
            continue;
        const TraitsBindings* owner = level;
        // Moves the owner down while the base gives the same binding word under its own protected
        // namespace. A different word means this level gave the name its own meaning. With C over
        // B over A and one word found under all three protected namespaces, the declarer is A.
        while (b != kAmbiguousBinding && found && found == owner->m_owner->protectedNamespace() && owner->m_base) {
            const TraitsBindings* up = owner->m_base;
            Namespace* upNs = up->m_owner->protectedNamespace();
            if (!upNs || up->findBinding(name.name(), upNs) != b)
                break;
            owner = up;
            found = upNs;
        }
        *declarer = owner->m_owner;
        return b;
    }
    return kNoBinding;
}

} // namespace qorex
