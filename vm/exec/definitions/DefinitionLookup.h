#pragma once
// The global object that defines a name, found from a method environment:
// the definition is looked up in the environment's domain and its bases
// (through the domain manager), and the defining script's global object is
// made and initialized on first use.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class DomainManager;
class MethodEnv;
class Multiname;

// The defining script's global object, or kUndefinedAtom when no script
// defines the name.
Atom findDefinition(DomainManager& manager, MethodEnv* env, const Multiname& name);
// The same; ReferenceError 1065 naming the name when nothing defines it.
Atom findDefinitionStrict(DomainManager& manager, MethodEnv* env, const Multiname& name);

} // namespace qorex
