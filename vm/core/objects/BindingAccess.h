#pragma once
// Property access on an object through the bindings of its type first:
// slots, methods and accessors by binding; names without a binding go to
// the object's own (virtual) operations, that is its dynamic table and
// delegate chain. Methods and accessors run through the core's hooks
// (method environments).

#include "vm/core/atoms/Atom.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace qorex {

class Multiname;
class OxmObject;

// kNoBinding for attributes, run-time names and names without a name or
// namespace; TypeError 1008 when the name is ambiguous.
Binding findObjectBinding(OxmObject* object, const Multiname& name);

Atom getPropertyByBinding(OxmObject* object, const Multiname& name);
// ReferenceError 1037 for a method, 1074 for a constant or a getter
// alone; a name without binding: the object's setMultinameProperty.
void setPropertyByBinding(OxmObject* object, const Multiname& name, Atom value);
// A bound name cannot be deleted (false).
bool deletePropertyByBinding(OxmObject* object, const Multiname& name);
bool hasPropertyByBinding(OxmObject* object, const Multiname& name);
// argv[0] is set to the receiver; argv has argc + 1 entries.
Atom callPropertyByBinding(OxmObject* object, const Multiname& name, int32_t argc, Atom* argv);

// The same with a public name.
Atom getPublicProperty(OxmObject* object, const char* name);
void setPublicProperty(OxmObject* object, const char* name, Atom value);
Atom callPublicProperty(OxmObject* object, const char* name, int32_t argc, Atom* argv);

} // namespace qorex
