#pragma once
// The operations of a running method's environment that need the domain
// lookups and dispatch-table resolution of this library: the scope search
// of findproperty and findpropstrict, global definitions (finddef) and
// classes made at run time (newclass).

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ClassClosure;
class MethodEnv;
class Multiname;
class ScopeChain;
class Traits;

class EnvOps {
public:
    // The object that holds 'name': the local scope values (innermost last;
    // from 'withBase' up searched dynamically, -1: none), the outer chain's,
    // then the global search. Nothing found: 'strict' raises ReferenceError
    // 1065, else the global object (undefined for an attribute name).
    static Atom findProperty(MethodEnv* env, const ScopeChain* outer, const Atom* scopes, int32_t depth,
                             const Multiname& name, bool strict, int32_t withBase);
    // A with-scope: its own and its delegates' bindings and dynamic properties.
    static bool findWithScope(MethodEnv* env, Atom scope, const Multiname& name);
    // The defining script's global, else 'global' when it or a delegate has
    // the name, else null (also for any-names and any-namespaces).
    static Atom findGlobalProperty(MethodEnv* env, Atom global, const Multiname& name);
    // The global object of the script that defines 'name', made and
    // initialized on first use: ReferenceError 1065 when none, 1008 when
    // more than one does.
    static Atom finddef(MethodEnv* env, const Multiname& name);
    // The class object of 'ctraits' (a class type) made at run time, closing
    // over 'outer' and the values of the positions its scope adds.
    static ClassClosure* newclass(MethodEnv* env, Traits* ctraits, ClassClosure* base, const ScopeChain* outer,
                                  const Atom* scopeValues);
};

} // namespace qorex
