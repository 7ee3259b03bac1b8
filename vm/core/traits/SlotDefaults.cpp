#include "vm/core/traits/SlotDefaults.h"

#include "gc/collector/GC.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/TraitListReader.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <vector>

namespace qorex {

// One slot trait of a resolved type, in trait-list order: its slot and, when
// the value is no pointer (undefined, null, a boolean, an integer), the
// value itself; otherwise the pool entry it is made from again at each store
// (strings, namespaces and doubles live in the collector, which does not
// scan this table).
struct SlotDefaultEntry {
    uint32_t slot;
    uint32_t valueIndex;
    uint8_t valueKind;
    bool fixed;
    Atom value;
};

struct SlotDefaultTable {
    uint32_t count;
    bool anyMade;   // some entry is made again at each store
    SlotDefaultEntry* entries() { return reinterpret_cast<SlotDefaultEntry*>(this + 1); }
    const SlotDefaultEntry* entries() const { return reinterpret_cast<const SlotDefaultEntry*>(this + 1); }
};

namespace {

bool holdsNoPointer(Atom value)
{
    const uintptr_t tag = atomTag(value);
    return isNullAtom(value) || tag == AtomTag::kSpecial || tag == AtomTag::kBoolean || tag == AtomTag::kInteger;
}

// Walks the trait list of 'traits' (its own slots, not its bases'), stores
// each declared value into 'object' and returns the entries seen.
std::vector<SlotDefaultEntry> storeFromTraitList(OxmObject* object, Traits* traits, TraitsBindings* bindings)
{
    std::vector<SlotDefaultEntry> seen;
    PoolObject* pool = traits->pool();
    TraitListReader reader(traits);
    TraitEntry trait;
    while (reader.next(trait)) {
        if (trait.kind != TraitKind::Slot && trait.kind != TraitKind::Const)
            continue;
        Multiname name;
        if (!pool->resolveMultiname(trait.nameIndex, name, PoolChecks::Quiet))
            continue;
        Binding b = bindings->findBinding(name.name(), name.getNamespace(0));
        if (!isSlotBinding(b))
            continue;
        uint32_t index = bindingIndex(b);
        Atom value = pool->getLegalDefaultValue(PoolChecks::Quiet, trait.valueIndex, trait.valueKind,
                                                bindings->slot(index).type);
        object->setSlotAtom(index, value);
        const bool fixed = holdsNoPointer(value);
        seen.push_back({index, trait.valueIndex, trait.valueKind, fixed, fixed ? value : kUndefinedAtom});
    }
    return seen;
}

void keepTable(Traits* traits, const std::vector<SlotDefaultEntry>& seen)
{
    KKgc::GC* gc = traits->pool()->gc();
    auto* table = static_cast<SlotDefaultTable*>(gc->alloc(sizeof(SlotDefaultTable) + seen.size() * sizeof(SlotDefaultEntry), KKgc::GC::kZero));
    table->count = uint32_t(seen.size());
    for (uint32_t i = 0; i < table->count; ++i) {
        table->entries()[i] = seen[i];
        table->anyMade |= !seen[i].fixed;
    }
    traits->setSlotDefaultTable(table);
}

void storeFromTable(OxmObject* object, Traits* traits, const SlotDefaultTable& table)
{
    TraitsBindings* bindings = table.anyMade ? traits->getTraitsBindings() : nullptr;
    for (uint32_t i = 0; i < table.count; ++i) {
        const SlotDefaultEntry& e = table.entries()[i];
        object->setSlotAtom(e.slot, e.fixed ? e.value
                                            : traits->pool()->getLegalDefaultValue(PoolChecks::Quiet, e.valueIndex, e.valueKind,
                                                                                  bindings->slot(e.slot).type));
    }
}

} // namespace

void storeSlotDefaults(OxmObject* object, Traits* traits)
{
    if (!traits)
        return;
    storeSlotDefaults(object, traits->base());
    if (const SlotDefaultTable* kept = traits->slotDefaultTable()) {
        storeFromTable(object, traits, *kept);
        return;
    }
    if (!traits->traitListPosition())
        return;
    TraitsBindings* bindings = traits->getTraitsBindings();
    std::vector<SlotDefaultEntry> seen = storeFromTraitList(object, traits, bindings);
    // Slot types, and with them the values, are final once the type is resolved.
    if (traits->isResolved() && bindings->typesValid())
        keepTable(traits, seen);
}

} // namespace qorex
