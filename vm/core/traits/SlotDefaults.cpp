#include "vm/core/traits/SlotDefaults.h"

#include "vm/core/names/Multiname.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/TraitListReader.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

void storeSlotDefaults(OxmObject* object, Traits* traits)
{
    if (!traits)
        return;
    storeSlotDefaults(object, traits->base());
    if (!traits->traitListPosition())
        return;
    TraitsBindings* bindings = traits->getTraitsBindings();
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
    }
}

} // namespace qorex
