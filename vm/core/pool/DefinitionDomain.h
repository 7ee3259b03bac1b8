#pragma once
// Where a pool finds and registers named definitions beyond its own tables:
// the domain a block is loaded into, with the domains it inherits from.
// The parser and the pool only call through this interface; the domain
// keeps the definitions alive for as long as it lives, and it outlives every
// pool loaded into it.

namespace qorex {

class MethodInfo;
class Multiname;
class Namespace;
class String;
class Traits;

// Whether a lookup enters its hit in the caches it passed.
enum class LookupCache : bool { No, Yes };

class DefinitionDomain {
public:
    virtual ~DefinitionDomain() = default;
    // Searched in this domain and the ones it inherits from; null when absent.
    virtual Traits* findNamedTraits(String* name, Namespace* ns, LookupCache cache) = 0;
    virtual MethodInfo* findNamedScript(String* name, Namespace* ns, LookupCache cache) = 0;
    // Every namespace of 'name'; null when absent or ambiguous.
    virtual MethodInfo* findNamedScript(const Multiname& name, LookupCache cache) = 0;
    // A script defining 'name' in any namespace.
    virtual MethodInfo* findNamedScriptByName(String* name, LookupCache cache) = 0;
    virtual void addNamedTraits(String* name, Namespace* ns, Traits* traits) = 0;
    virtual void addNamedScript(String* name, Namespace* ns, MethodInfo* script) = 0;
    // A name the domain never takes: a pool keeps its definition in its own
    // tables instead, so that only the pool's own code finds it.
    virtual bool withholds(String* name, Namespace* ns) const
    {
        (void)name, (void)ns;
        return false;
    }
    // The collected object a pool keeps alive while it uses this domain;
    // null for a domain outside the collected heap.
    virtual const void* collectedObject() const = 0;
};

} // namespace qorex
