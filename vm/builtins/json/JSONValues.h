#pragma once
// The plain Objects and Arrays the JSON reader, the reviver and the writer
// make, from the Toplevel's builtin classes.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class ArrayObject;
class Namespace;
class OxmObject;
class String;
class Toplevel;

OxmObject* newJSONObject(Toplevel* toplevel);
ArrayObject* newJSONArray(Toplevel* toplevel, uint32_t capacity = 0);

// The member 'name' of 'object' in namespace 'ns' (public when null): a
// fixed member by binding, else a dynamic property of the object or along
// its delegate chain; undefined when there is none (never an error for a
// sealed object).
Atom getMemberOrUndefined(OxmObject* object, String* name, Namespace* ns = nullptr);
// The same past the bindings, for a type known to bind no such name:
// 'name' is interned.
Atom getDynamicMemberOrUndefined(OxmObject* object, String* name);
// The same for a bound member only: false when 'ns' binds no such name.
bool getBoundMember(OxmObject* object, String* name, Namespace* ns, Atom* value);

} // namespace qorex
