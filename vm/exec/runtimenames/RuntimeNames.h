#pragma once
// What instructions naming a property or a type need at run time: a
// multiname completed from the operand stack, and a type name resolved to
// its type, applied Vector types included. The execution helpers forward
// here.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class MethodEnv;
class Multiname;
class Namespace;
class OxmCore;
class PoolObject;
class Toplevel;
class Traits;

// Completes the instruction's multiname 'name' (a copy) from the operands
// at 'sp' (the top one) and below: a run-time name takes the top operand
// (a QName object gives its whole multiname, the instruction's attribute
// mark kept; anything else its interned string), then a run-time
// namespace the next one (TypeError 1080 unless a namespace). Answers the
// stack pointer below the operands taken.
Atom* initMultinameFromStack(MethodEnv* env, Multiname& name, Atom* sp);

// The interned namespace of a namespace atom; TypeError 1080 otherwise.
Namespace* internRuntimeNamespace(MethodEnv* env, Atom value);

// The type 'name' names in the pool's domain: null when there is none (or
// the name is an attribute or has run-time parts), the ambiguity marker
// (DomainManager::ambiguousTraits) when two namespaces of its set name
// different types. An applied type resolves its parameter the same way and
// applies it (PoolObject::resolveParameterizedType); a deep nesting is
// stopped by the core's stack check, raised through 'toplevel'.
Traits* resolveTypeName(const Multiname& name, PoolObject* pool, Toplevel* toplevel, OxmCore* core);

} // namespace qorex
