#pragma once
// Every lookup of a named type or defining script, from the block loader,
// type resolution and global-definition lookups: through a domain's chain
// (a definition higher up the chain wins over one lower down) or through a
// block (its cache, its domain, then its own tables; a domain definition
// wins over the block's own). Every hit is cached at the block and at each
// domain it passed when caching is asked for.

#include "vm/core/pool/DefinitionDomain.h"

#include <span>

namespace qorex {

class BytecodeEnv;
class Domain;
class DomainEnv;
class MethodInfo;
class Multiname;
class Namespace;
class OxmCore;
class PoolObject;
class ScriptEnv;
class String;
class Traits;

// A script environment just made for a block, with its script's initializer.
struct NewScriptEnv {
    MethodInfo* initializer;
    ScriptEnv* env;
};

class DomainManager {
public:
    explicit DomainManager(OxmCore* core) : m_core(core) { }
    OxmCore* core() const { return m_core; }

    Traits* findTraitsInDomain(Domain* domain, String* name, Namespace* ns, LookupCache cache);
    Traits* findTraitsInPool(PoolObject* pool, String* name, Namespace* ns, LookupCache cache);
    Traits* findTraitsInPoolCached(PoolObject* pool, String* name, Namespace* ns)
    {
        return findTraitsInPool(pool, name, ns, LookupCache::Yes);
    }
    Traits* findTraitsInPoolOwn(PoolObject* pool, const Multiname& name);
    // Null for an attribute, a name with run-time parts or without a name or
    // namespace; ambiguousTraits() when two namespaces find different types.
    Traits* findTraitsInPoolByMultiname(PoolObject* pool, const Multiname& name);
    static Traits* ambiguousTraits();

    void addNamedTraits(PoolObject* pool, String* name, Namespace* ns, Traits* traits);
    void addNamedTraitsToPool(PoolObject* pool, String* name, Namespace* ns, Traits* traits);
    void addNamedScript(PoolObject* pool, String* name, Namespace* ns, MethodInfo* script);

    MethodInfo* findScriptInDomain(Domain* domain, String* name, Namespace* ns, LookupCache cache);
    MethodInfo* findScriptInPool(PoolObject* pool, String* name, Namespace* ns, LookupCache cache);
    // Null when absent or ambiguous.
    MethodInfo* findScriptInDomainByMultiname(Domain* domain, const Multiname& name);
    MethodInfo* findScriptInPoolByMultiname(PoolObject* pool, const Multiname& name);
    MethodInfo* findScriptInDomainByName(Domain* domain, String* name);
    MethodInfo* findScriptInPoolByName(PoolObject* pool, String* name);

    // Enters each new environment whose initializer defines a name of the
    // block's own scripts or of the environment's domain.
    void registerScriptEnvs(PoolObject* pool, DomainEnv* domainEnv, std::span<const NewScriptEnv> envs);
    // Entered in 'domainEnv', else taken from (and then cached from) the base
    // environment of the initializer's domain; null when neither has it.
    ScriptEnv* findScriptEnv(DomainEnv* domainEnv, MethodInfo* initializer);
    ScriptEnv* findScriptEnvByMultiname(DomainEnv* domainEnv, const Multiname& name);
    // The defining script found through the environment's block.
    ScriptEnv* findScriptEnvByMultiname(BytecodeEnv* env, const Multiname& name);
    ScriptEnv* findScriptEnvByName(BytecodeEnv* env, String* name);

private:
    OxmCore* m_core;
};

} // namespace qorex
