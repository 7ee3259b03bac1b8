#include "vm/exec/domainlookup/DomainManager.h"

#include "vm/core/domain/Domain.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/pool/PoolObject.h"

namespace qorex {

namespace {

// Names that can name a type: a compile-time name with at least one namespace.
bool canNameType(const Multiname& name)
{
    return !name.isAttribute() && !name.isRuntimeName() && !name.isRuntimeNamespace() && name.name()
        && name.namespaceCount() > 0;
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

} // namespace qorex
