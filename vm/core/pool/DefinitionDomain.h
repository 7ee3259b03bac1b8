#pragma once
// Where a pool finds and registers named definitions beyond its own tables:
// the domain a block is loaded into, with the domains it inherits from.
// The parser and the pool only call through this interface; the domain
// keeps the definitions alive for as long as it lives, and it outlives every
// pool loaded into it.

namespace qorex {

class MethodInfo;
class Namespace;
class String;
class Traits;

class DefinitionDomain {
public:
    virtual ~DefinitionDomain() = default;
    // Searched in this domain and the ones it inherits from; null when absent.
    virtual Traits* findNamedTraits(String* name, Namespace* ns) = 0;
    virtual MethodInfo* findNamedScript(String* name, Namespace* ns) = 0;
    virtual void addNamedTraits(String* name, Namespace* ns, Traits* traits) = 0;
    virtual void addNamedScript(String* name, Namespace* ns, MethodInfo* script) = 0;
};

} // namespace qorex
