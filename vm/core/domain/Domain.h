#pragma once
// The definitions that blocks loaded into one application domain contribute:
// named types and the scripts defining global names, each with a cache of
// names found through the chain. A domain sees the definitions of its base
// domains; one made higher up the chain (nearer the root) wins over one made
// lower. The chain is inline: entry 0 is this domain, the last the root.
//
// Nothing is ever removed, so a cache entry never goes stale. Values of the
// type tables are Traits, of the script tables the defining script's
// initializer MethodInfo; the tables keep them alive, and every pool loaded
// into the domain keeps the domain alive.

#include "gc/collector/GCObject.h"
#include "vm/core/pool/DefinitionDomain.h"

#include <cstdint>
#include <span>

namespace KKgc { class GC; }

namespace qorex {

class ClassClosure;
class Multiname;
class MultinameTable;
class OxmCore;
class WeakValueHashtable;

// A definition a domain withholds: its package's URI and its local name.
struct WithheldName {
    const char* uri;
    const char* name;
};

class Domain final : public KKgc::GCTraceableObject, public DefinitionDomain {
public:
    using Cache = LookupCache;

    static Domain* create(OxmCore* core, Domain* base);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    OxmCore* core() const { return m_core; }
    // Null for a root domain.
    Domain* base() const { return m_count > 1 ? m_chain[1] : nullptr; }
    // The domains this one sees, itself included.
    int32_t chainLength() const { return m_count; }
    Domain* chainAt(int32_t position) const { return m_chain[position]; }

    // Lookups through the chain: the caches from this domain outward, then
    // the definitions from the root inward. With Cache::Yes a hit is entered
    // in this domain's cache and in the cache of the domain that defines it.
    Traits* findTraits(String* name, Namespace* ns, Cache cache);
    MethodInfo* findScript(String* name, Namespace* ns, Cache cache);
    // Every namespace of 'name'; tables that answer ambiguous are skipped.
    MethodInfo* findScript(const Multiname& name, Cache cache);
    // The first script defining 'name' in any namespace.
    MethodInfo* findScriptByName(String* name, Cache cache);

    // This domain's own definitions; callers check the chain first.
    void defineTraits(String* name, Namespace* ns, Traits* traits);
    void defineScript(String* name, Namespace* ns, MethodInfo* script);
    // Names this domain never defines: a pool loaded into it keeps their
    // definitions in its own tables (its own code finds them, no other
    // block does), so that a library loaded into a domain below defines
    // them in its place. Set before a pool is loaded; the names are kept,
    // not copied.
    void withhold(std::span<const WithheldName> names) { m_withheld = names; }
    bool withholds(String* name, Namespace* ns) const override;

    // This domain's own script definitions, for iteration.
    const MultinameTable* scriptDefinitions() const { return m_tables[ScriptDefinitions]; }

    // The pool's seam: additions define here.
    Traits* findNamedTraits(String* name, Namespace* ns, Cache cache) override { return findTraits(name, ns, cache); }
    MethodInfo* findNamedScript(String* name, Namespace* ns, Cache cache) override { return findScript(name, ns, cache); }
    MethodInfo* findNamedScript(const Multiname& name, Cache cache) override { return findScript(name, cache); }
    MethodInfo* findNamedScriptByName(String* name, Cache cache) override { return findScriptByName(name, cache); }
    void addNamedTraits(String* name, Namespace* ns, Traits* traits) override { defineTraits(name, ns, traits); }
    void addNamedScript(String* name, Namespace* ns, MethodInfo* script) override { defineScript(name, ns, script); }
    const void* collectedObject() const override { return this; }

    // Parameterized classes by type argument, held weakly. A null argument
    // finds nothing and caches nothing.
    ClassClosure* getParameterizedType(ClassClosure* argument);
    void addParameterizedType(ClassClosure* argument, ClassClosure* type);

private:
    enum Table { TypeDefinitions, TypeCache, ScriptDefinitions, ScriptCache, TableCount };
    // 'probe' answers a table's {namespace matched, value} for the name.
    template<class Probe>
    uintptr_t findInChain(String* name, Table definitions, Table cacheTable, Cache cache, const Probe& probe);

    Domain(OxmCore* core, Domain* base);

    OxmCore* m_core;
    MultinameTable* m_tables[TableCount] = {};
    WeakValueHashtable* m_parameterizedTypes = nullptr;
    std::span<const WithheldName> m_withheld;
    int32_t m_count;
    Domain* m_chain[1];
};

} // namespace qorex
