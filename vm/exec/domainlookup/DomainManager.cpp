/*
 * Forwards type and script lookups to a domain or a block's pool, and links the scripts found
 * there to their live environments. A script lookup yields a MethodInfo, the script's initializer,
 * which findScriptEnv then uses as the key into a domain environment's entries. registerScriptEnvs
 * makes such entries for a block's new environments, and findScriptEnv adds more as it copies hits
 * down from bases.
 */
#include "vm/exec/domainlookup/DomainManager.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/heaptable/HeapHashtable.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"

namespace qorex {

namespace {

// Names that can name a type: a compile-time name with at least one namespace.
bool canNameType(const Multiname& name)
{
    return !name.isAttribute() && !name.isRuntimeName() && !name.isRuntimeNamespace() && name.name()
        && name.namespaceCount() > 0;
}

constexpr uint32_t kInitializerSetWords = 4;

// The address goes in under a fixed tag so that it can serve as a table key, and the set is probed
// with keys made the same way. It points to no double value, so the atom must not be read as a
// number.
Atom identityAtom(const void* p) { return reinterpret_cast<uintptr_t>(p) | AtomTag::kDouble; }

void collectInitializers(HeapHashtable* set, const MultinameTable* table)
{
    // Position 0 starts the walk and a result of 0 or less ends it. A script that defines several
    // names comes up once per name, with the same key each time.
    for (int32_t p = table->next(0); p > 0; p = table->next(p))
        set->add(identityAtom(reinterpret_cast<const void*>(table->valueAt(p))), kTrueAtom);
}

} // namespace

Traits* DomainManager::ambiguousTraits() { return PoolObject::ambiguousTraits(); }

Traits* DomainManager::findTraitsInDomain(Domain* domain, String* name, Namespace* ns, LookupCache cache)
{
    return domain->findTraits(name, ns, cache);
}

Traits* DomainManager::findTraitsInPool(PoolObject* pool, String* name, Namespace* ns, LookupCache cache)
{
    return pool->getNamedTraits(name, ns, cache);
}

Traits* DomainManager::findTraitsInPoolOwn(PoolObject* pool, const Multiname& name)
{
    return pool->getOwnNamedTraits(name);
}

Traits* DomainManager::findTraitsInPoolByMultiname(PoolObject* pool, const Multiname& name)
{
    return canNameType(name) ? pool->getNamedTraits(name) : nullptr;
}

void DomainManager::addNamedTraits(PoolObject* pool, String* name, Namespace* ns, Traits* traits)
{
    pool->addNamedTraits(name, ns, traits);
}

void DomainManager::addNamedTraitsToPool(PoolObject* pool, String* name, Namespace* ns, Traits* traits)
{
    pool->addNamedTraitsToPool(name, ns, traits);
}

void DomainManager::addNamedScript(PoolObject* pool, String* name, Namespace* ns, MethodInfo* script)
{
    pool->addNamedScript(name, ns, script);
}

MethodInfo* DomainManager::findScriptInDomain(Domain* domain, String* name, Namespace* ns, LookupCache cache)
{
    return domain->findScript(name, ns, cache);
}

MethodInfo* DomainManager::findScriptInPool(PoolObject* pool, String* name, Namespace* ns, LookupCache cache)
{
    return pool->getNamedScript(name, ns, cache);
}

MethodInfo* DomainManager::findScriptInDomainByMultiname(Domain* domain, const Multiname& name)
{
    return domain->findScript(name, LookupCache::Yes);
}

MethodInfo* DomainManager::findScriptInPoolByMultiname(PoolObject* pool, const Multiname& name)
{
    return pool->getNamedScript(name);
}

MethodInfo* DomainManager::findScriptInDomainByName(Domain* domain, String* name)
{
    return domain->findScriptByName(name, LookupCache::Yes);
}

MethodInfo* DomainManager::findScriptInPoolByName(PoolObject* pool, String* name)
{
    return pool->getNamedScriptByName(name);
}

void DomainManager::registerScriptEnvs(PoolObject* pool, DomainEnv* domainEnv, std::span<const NewScriptEnv> envs)
{
    // Gathering the initializers once lets each new environment be checked by a lookup instead of
    // a walk over both tables.
    HeapHashtable* defining = HeapHashtable::create(m_core->gc(), kInitializerSetWords);
    collectInitializers(defining, pool->ownNamedScripts());
    collectInitializers(defining, domainEnv->domain()->scriptDefinitions());
    for (const NewScriptEnv& e : envs) {
        // An environment whose initializer defines no name in either table is skipped and gets no
        // entry here.
        if (defining->contains(identityAtom(e.initializer)))
            domainEnv->addScriptEnv(e.initializer, e.env);
    }
}

ScriptEnv* DomainManager::findScriptEnv(DomainEnv* domainEnv, MethodInfo* initializer)
{
    if (ScriptEnv* env = domainEnv->scriptEnv(initializer))
        return env;
    const DefinitionDomain* home = initializer->pool()->domain();
    // The environment's own entries were tried above, so the walk starts at its first base.
    for (int32_t i = 1; i < domainEnv->chainLength(); ++i) {
        DomainEnv* base = domainEnv->chainAt(i);
        // Only a base environment of the domain that the initializer's pool belongs to can answer.
        if (static_cast<const DefinitionDomain*>(base->domain()) != home)
            continue;
        // The first base with the home domain settles the result, even when it is null. A hit is
        // copied down, so the next call returns at the first test.
        ScriptEnv* env = base->scriptEnv(initializer);
        if (env)
            domainEnv->addScriptEnv(initializer, env);
        return env;
    }
    return nullptr;
}

ScriptEnv* DomainManager::findScriptEnvByMultiname(DomainEnv* domainEnv, const Multiname& name)
{
    MethodInfo* script = domainEnv->domain()->findScript(name, LookupCache::Yes);
    return script ? findScriptEnv(domainEnv, script) : nullptr;
}

ScriptEnv* DomainManager::findScriptEnvByMultiname(BytecodeEnv* env, const Multiname& name)
{
    // The script is found through the block's pool, but its environment still comes from the
    // block's domain environment.
    MethodInfo* script = env->pool()->getNamedScript(name);
    return script ? findScriptEnv(env->domainEnv(), script) : nullptr;
}

ScriptEnv* DomainManager::findScriptEnvByName(BytecodeEnv* env, String* name)
{
    MethodInfo* script = env->pool()->getNamedScriptByName(name);
    return script ? findScriptEnv(env->domainEnv(), script) : nullptr;
}

} // namespace qorex
