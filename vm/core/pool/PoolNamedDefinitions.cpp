// The named types and scripts of a pool: lookups through its cache, its
// domain and its own tables, and registration.

#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/pool/PoolObject.h"

namespace qorex {

namespace {

// A table's value for a multiname, with the namespace it matched; null for ambiguous.
uintptr_t valueFor(const MultinameTable* table, const Multiname& name, Namespace** matched)
{
    // The name tables answer 0 for a miss and 1 for an ambiguous name. Both leave here as 0, so
    // callers can cast the result to a pointer and test it for null.
    uintptr_t value = table->get(name, matched);
    return value == table->ambiguous() ? table->notFound() : value;
}

} // namespace

Traits* PoolObject::getNamedTraits(String* name, Namespace* ns, LookupCache cache)
{
    // The cache is read even with LookupCache::No; that argument only governs whether a hit is
    // entered.
    if (auto* t = reinterpret_cast<Traits*>(m_typeCache->get(name, ns)))
        return t;
    // The domain comes before the pool's own table, so its type wins when both hold the same name
    // and namespace.
    Traits* found = m_domain ? m_domain->findNamedTraits(name, ns, cache) : nullptr;
    if (!found)
        found = reinterpret_cast<Traits*>(m_privateTypes->get(name, ns));
    // Misses are not entered, so a type registered later is still found.
    if (found && cache == LookupCache::Yes)
        m_typeCache->add(name, ns, uintptr_t(found));
    return found;
}

Traits* PoolObject::getNamedTraits(const Multiname& name)
{
    Traits* result = nullptr;
    for (int32_t i = 0; i < name.namespaceCount(); ++i) {
        Namespace* ns = name.getNamespace(i);
        // A null namespace is skipped, and a name without namespaces gives null.
        Traits* t = ns ? getNamedTraits(name.name(), ns) : nullptr;
        if (!t)
            continue;
        // One type reached through two namespaces is no conflict: T and T give T, while T and U
        // give the marker. Callers must compare with ambiguousTraits() before using the result,
        // since it is not a real object.
        if (result && result != t)
            return ambiguousTraits();
        result = t;
    }
    return result;
}

Traits* PoolObject::getOwnNamedTraits(const Multiname& name) const
{
    return reinterpret_cast<Traits*>(valueFor(m_privateTypes, name, nullptr));
}

MethodInfo* PoolObject::getNamedScript(String* name, Namespace* ns, LookupCache cache)
{
    if (auto* m = reinterpret_cast<MethodInfo*>(m_scriptCache->get(name, ns)))
        return m;
    MethodInfo* found = m_domain ? m_domain->findNamedScript(name, ns, cache) : nullptr;
    if (!found)
        found = reinterpret_cast<MethodInfo*>(m_privateScripts->get(name, ns));
    if (found && cache == LookupCache::Yes)
        m_scriptCache->add(name, ns, uintptr_t(found));
    return found;
}

MethodInfo* PoolObject::getNamedScript(const Multiname& name)
{
    Namespace* matched = nullptr;
    // An ambiguous answer from the cache counts as a miss, so the domain and then the pool's own
    // table decide.
    if (uintptr_t cached = valueFor(m_scriptCache, name, &matched))
        return reinterpret_cast<MethodInfo*>(cached);
    if (MethodInfo* found = m_domain ? m_domain->findNamedScript(name, LookupCache::Yes) : nullptr)
        return found;
    uintptr_t own = valueFor(m_privateScripts, name, &matched);
    // The name may carry several namespaces, so the entry is made under the one that matched.
    if (own)
        m_scriptCache->add(name.name(), matched, own);
    return reinterpret_cast<MethodInfo*>(own);
}

MethodInfo* PoolObject::getNamedScriptByName(String* name)
{
    if (uintptr_t cached = m_scriptCache->firstByName(name).value)
        return reinterpret_cast<MethodInfo*>(cached);
    if (MethodInfo* found = m_domain ? m_domain->findNamedScriptByName(name, LookupCache::Yes) : nullptr)
        return found;
    MultinameTable::Found own = m_privateScripts->firstByName(name);
    if (own.value)
        m_scriptCache->add(name, own.ns, own.value);
    return reinterpret_cast<MethodInfo*>(own.value);
}

void PoolObject::addNamedTraits(String* name, Namespace* ns, Traits* traits)
{
    // Withheld names stay in the pool. For others the first registration wins: a type already
    // found through the domain is left in place.
    if (m_domain && m_domain->withholds(name, ns))
        addNamedTraitsToPool(name, ns, traits);
    else if (m_domain && !m_domain->findNamedTraits(name, ns, LookupCache::No))
        m_domain->addNamedTraits(name, ns, traits);
}

void PoolObject::addNamedTraitsToPool(String* name, Namespace* ns, Traits* traits)
{
    if (!getNamedTraits(name, ns))
        m_privateTypes->add(name, ns, uintptr_t(traits));
}

void PoolObject::addNamedScript(String* name, Namespace* ns, MethodInfo* script)
{
    if (ns->isPrivate() || (m_domain && m_domain->withholds(name, ns))) {
        // LookupCache::No keeps this existence test from adding entries to the script cache.
        if (!getNamedScript(name, ns, LookupCache::No))
            m_privateScripts->add(name, ns, uintptr_t(script));
        return;
    }
    if (m_domain && !m_domain->findNamedScript(name, ns, LookupCache::No))
        m_domain->addNamedScript(name, ns, script);
}

} // namespace qorex
