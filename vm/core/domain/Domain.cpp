/*
 * Builds domains and looks up types and scripts through their chain. The public finders differ
 * only in the probe they hand to findInChain, which does the search and fills the caches.
 * Definitions go into this domain's own tables alone; caches are filled by later lookups. Table
 * values are pointers stored as integers, cast back by the finder that knows their type.
 */
#include "vm/core/domain/Domain.h"

#include "gc/collector/GC.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/heaptable/WeakValueHashtable.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cstring>

namespace qorex {

using KKgc::GC;

namespace {

constexpr int32_t kTableCapacity = 8;
// These two values are given to each MultinameTable as its answers for a missing and an ambiguous
// name. Neither can be the address of a definition, so isHit can tell them apart from real values.
constexpr uintptr_t kNotFound = 0;
constexpr uintptr_t kAmbiguous = 1;

bool isHit(uintptr_t value) { return value != kNotFound && value != kAmbiguous; }

Atom objectAtom(const void* object) { return reinterpret_cast<uintptr_t>(object) | AtomTag::kObject; }

} // namespace

Domain::Domain(OxmCore* core, Domain* base)
    : m_core(core)
    , m_count(base ? base->m_count + 1 : 1)
{
}

Domain* Domain::create(OxmCore* core, Domain* base)
{
    GC* gc = core->gc();
    int32_t count = base ? base->m_count + 1 : 1;
    // sizeof(Domain) already covers one chain entry, so only the other count - 1 are added.
    size_t size = sizeof(Domain) + size_t(count - 1) * sizeof(Domain*);
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    Domain* domain = new (memory) Domain(core, base);
    GC::writeBarrier(gc, domain, &domain->m_chain[0], domain);
    // The base's chain is copied one place down: over a base with chain [B, R], the new domain D
    // gets [D, B, R]. Lookups can then walk an array without following base pointers.
    for (int32_t i = 1; i < count; ++i)
        GC::writeBarrier(gc, domain, &domain->m_chain[i], base->m_chain[i - 1]);
    for (MultinameTable*& table : domain->m_tables) {
        MultinameTable* made = MultinameTable::create(gc, kTableCapacity, MultinameTable::Values::Pointers, kNotFound, kAmbiguous);
        GC::writeBarrier(gc, domain, &table, made);
    }
    GC::writeBarrier(gc, domain, &domain->m_parameterizedTypes, WeakValueHashtable::create(gc));
    return domain;
}

// Marks everything in one call, so the cursor is unused and false ends the trace. The chain starts
// at 1 because entry 0 is this domain, which is already being traced.
bool Domain::gcTrace(GC* gc, size_t)
{
    for (MultinameTable* table : m_tables)
        gc->markPointer(table);
    gc->markPointer(m_parameterizedTypes);
    for (int32_t i = 1; i < m_count; ++i)
        gc->markPointer(m_chain[i]);
    return false;
}

// For a chain [D, B, R] and a name defined in R, the first cached lookup from D misses three
// caches, finds the definition in R and enters it in the caches of R and D. The next one from D
// hits at once, and one from B hits R's cache and copies the entry to its own.
template<class Probe>
uintptr_t Domain::findInChain(String* name, Table definitions, Table cacheTable, Cache cache, const Probe& probe)
{
    MultinameTable* ownCache = m_tables[cacheTable];
    for (int32_t i = 0; i < m_count; ++i) {
        MultinameTable::Found hit = probe(m_chain[i]->m_tables[cacheTable]);
        // An ambiguous answer is treated like a miss, so the search goes on to the next domain.
        if (!isHit(hit.value))
            continue;
        // Entries are keyed by the namespace that matched, so a hit found through a multiname also
        // serves later lookups with that single namespace. At i == 0 the entry is already in this
        // cache.
        if (i != 0 && cache == Cache::Yes)
            ownCache->add(name, hit.ns, hit.value);
        return hit.value;
    }
    for (int32_t i = m_count - 1; i >= 0; --i) {
        Domain* definer = m_chain[i];
        MultinameTable::Found hit = probe(definer->m_tables[definitions]);
        if (!isHit(hit.value))
            continue;
        if (cache == Cache::Yes) {
            // When this domain is the definer, its cache is ownCache, and the add below is enough.
            if (definer != this)
                definer->m_tables[cacheTable]->add(name, hit.ns, hit.value);
            ownCache->add(name, hit.ns, hit.value);
        }
        return hit.value;
    }
    return kNotFound;
}

Traits* Domain::findTraits(String* name, Namespace* ns, Cache cache)
{
    auto probe = [name, ns](MultinameTable* t) { return MultinameTable::Found { ns, t->get(name, ns) }; };
    return reinterpret_cast<Traits*>(findInChain(name, TypeDefinitions, TypeCache, cache, probe));
}

MethodInfo* Domain::findScript(String* name, Namespace* ns, Cache cache)
{
    auto probe = [name, ns](MultinameTable* t) { return MultinameTable::Found { ns, t->get(name, ns) }; };
    return reinterpret_cast<MethodInfo*>(findInChain(name, ScriptDefinitions, ScriptCache, cache, probe));
}

MethodInfo* Domain::findScript(const Multiname& name, Cache cache)
{
    auto probe = [&name](MultinameTable* t) {
        Namespace* matched = nullptr;
        uintptr_t value = t->get(name, &matched);
        return MultinameTable::Found { matched, value };
    };
    return reinterpret_cast<MethodInfo*>(findInChain(name.name(), ScriptDefinitions, ScriptCache, cache, probe));
}

MethodInfo* Domain::findScriptByName(String* name, Cache cache)
{
    auto probe = [name](MultinameTable* t) { return t->firstByName(name); };
    return reinterpret_cast<MethodInfo*>(findInChain(name, ScriptDefinitions, ScriptCache, cache, probe));
}

// Both the URI and the local name must match the same entry. A null name, namespace or URI is
// never withheld.
bool Domain::withholds(String* name, Namespace* ns) const
{
    String* uri = ns ? ns->uri() : nullptr;
    if (!name || !uri)
        return false;
    for (const WithheldName& w : m_withheld) {
        if (String::equalsLatin1(name, w.name, int32_t(std::strlen(w.name))) && String::equalsLatin1(uri, w.uri, int32_t(std::strlen(w.uri))))
            return true;
    }
    return false;
}

void Domain::defineTraits(String* name, Namespace* ns, Traits* traits)
{
    m_tables[TypeDefinitions]->add(name, ns, reinterpret_cast<uintptr_t>(traits));
}

void Domain::defineScript(String* name, Namespace* ns, MethodInfo* script)
{
    m_tables[ScriptDefinitions]->add(name, ns, reinterpret_cast<uintptr_t>(script));
}

ClassClosure* Domain::getParameterizedType(ClassClosure* argument)
{
    if (!argument)
        return nullptr;
    Atom found = m_parameterizedTypes->get(objectAtom(argument));
    // Anything other than an object atom counts as not found.
    return isObjectAtom(found) ? atomPointer<ClassClosure>(found) : nullptr;
}

void Domain::addParameterizedType(ClassClosure* argument, ClassClosure* type)
{
    if (argument)
        m_parameterizedTypes->add(objectAtom(argument), objectAtom(type));
}

} // namespace qorex
