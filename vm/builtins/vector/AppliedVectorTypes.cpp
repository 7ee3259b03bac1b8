/*
 * Builds the types and dispatch tables of an applied vector class by deriving them from the
 * template's instead of defining members anew. The instance type is found or made first, then the
 * class type that points to it, and last the two tables, with the instance table attached to the
 * class table. New types belong to the pool of the element type, so the name is looked up and
 * registered in that pool's domain and not in the template's.
 */
#include "vm/builtins/vector/AppliedVectorTypes.h"

#include "gc/collector/GCPageHeader.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/DefinitionDomain.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

namespace {

// A type derived from 'templateType' with its sizes, no traits of its own.
Traits* deriveType(PoolObject* pool, Traits* templateType, String* name, TraitsKind kind)
{
    // The template's native size and slot offset are passed on unchanged, as the derived type adds
    // no slots.
    Traits* t = Traits::create(pool, templateType, templateType->nativeSize(), templateType->slotOffset(), nullptr, kind);
    t->setNames(templateType->ns(), name);
    t->setFinal();
    if (templateType->isDynamic())
        t->setDynamic();
    t->setBuiltinType(templateType->builtinType());
    t->resolveSignatures(PoolChecks::Raise);
    return t;
}

Traits* appliedInstanceType(Traits* templateType, Traits* elementType, String* name)
{
    PoolObject* pool = elementType->pool();
    DefinitionDomain* domain = pool->domain();
    if (domain) {
        // Also the applied type a signature of the pool resolved first.
        Traits* known = domain->findNamedTraits(name, templateType->ns(), LookupCache::Yes);
        const bool instanceKind = known && (known->kind() == TraitsKind::Instance ||
                                            known->kind() == TraitsKind::AppliedVector);
        // A type of the same name counts only if it derives from the template; an unrelated
        // definition that happens to have the name is passed over.
        if (instanceKind && known->isSubtypeOf(templateType))
            return known;
    }
    Traits* t = deriveType(pool, templateType, name, TraitsKind::Instance);
    // If the name is already taken by a type refused above, that entry stays and the new type is
    // returned unregistered.
    if (domain && !domain->findNamedTraits(name, templateType->ns(), LookupCache::No))
        domain->addNamedTraits(name, templateType->ns(), t);
    return t;
}

// Every method of the applied table is its base's: share the environments.
DispatchTable* inheritingTable(DispatchTable* base, Traits* traits)
{
    // The collector is taken from the base table's page, so the new table is allocated by the same
    // collector.
    KKgc::GC* gc = KKgc::pageHeaderOf(base)->gc;
    DispatchTable* table = DispatchTable::create(gc, traits, base, base->toplevel(), base->methodCount());
    table->setCreateInstance(base->createInstance());
    if (base->init())
        table->setInit(base->init());
    for (uint32_t i = 0; i < base->methodCount(); ++i) {
        // Empty slots of the base are skipped.
        if (MethodEnv* env = base->methodEnv(i))
            table->setMethodEnv(i, env);
    }
    if (base->isLinked())
        table->setLinked();
    return table;
}

} // namespace

DispatchTable* newAppliedVectorClassTable(DispatchTable* templateClassTable, Traits* elementType, String* name)
{
    OxmCore* core = elementType->core();
    DispatchTable* templateInstanceTable = templateClassTable->ivtable();
    Traits* itraits = appliedInstanceType(templateInstanceTable->traits(), elementType, name);
    String* className = core->strings().internString(core->strings().concatStrings(name, core->strings().internConstantString("$")));
    // The class type is made anew on each call, even when the instance type was reused, so two
    // calls with one name give two class types and two pairs of tables.
    Traits* ctraits = deriveType(elementType->pool(), templateClassTable->traits(), className, TraitsKind::Class);
    ctraits->setInstanceTraits(itraits);
    DispatchTable* cvtable = inheritingTable(templateClassTable, ctraits);
    cvtable->setIvtable(inheritingTable(templateInstanceTable, itraits));
    return cvtable;
}

} // namespace qorex
