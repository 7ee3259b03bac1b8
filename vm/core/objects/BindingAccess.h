#pragma once
// Property access through the bindings of a type first: slots, methods and
// accessors by binding; names without a binding go to the receiver's own
// (virtual) operations, that is its dynamic table and delegate chain, or
// for a primitive receiver to its class prototype. Methods and accessors
// run through the core's hooks (method environments).
//
// The *WithBinding forms take any atom with its dispatch table (for a
// primitive: the instance table of its class) and the binding of the name
// in that table's type.

#include "vm/core/atoms/Atom.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace qorex {

class DispatchTable;
class Multiname;
class OxmCore;
class Toplevel;
class Traits;

// The binding of 'name' in 'type' and its bases: kNoBinding for a null
// type, attributes, run-time names and names without a name or namespace;
// TypeError 1008 when the name is ambiguous. 'declarer', when given,
// receives the declaring type (for a protected name, the highest base
// whose protected namespace binds it the same way).
Binding findBinding(OxmCore* core, Traits* type, const Multiname& name, Traits** declarer = nullptr);
Binding findObjectBinding(OxmObject* object, const Multiname& name);

// Kind 4 reads undefined. ReferenceError 1077 for a setter alone; without a
// binding a primitive's prototype chain is searched (1069 at its end).
Atom getPropertyWithBinding(Atom receiver, const Multiname& name, DispatchTable* vtable, Binding b);
// ReferenceError 1037 for a method, 1074 for a constant or a getter alone,
// 1056 for a primitive without binding; kind 4 does nothing.
void setPropertyWithBinding(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable, Binding b);
// The two above out of line; the inline forms call them for every case but
// an object's name without a binding.
Atom getBoundProperty(Atom receiver, const Multiname& name, DispatchTable* vtable, Binding b);
void setBoundProperty(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable, Binding b);

inline Atom getPropertyWithBinding(Atom receiver, const Multiname& name, DispatchTable* vtable, Binding b)
{
    if (bindingKind(b) == BindingKind::None && isObjectAtom(receiver))
        return atomPointer<OxmObject>(receiver)->getMultinameProperty(name);
    return getBoundProperty(receiver, name, vtable, b);
}

inline void setPropertyWithBinding(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable, Binding b)
{
    if (bindingKind(b) == BindingKind::None && isObjectAtom(receiver))
        return atomPointer<OxmObject>(receiver)->setMultinameProperty(name, value);
    setBoundProperty(receiver, name, value, vtable, b);
}
bool hasPropertyWithBinding(Atom receiver, const Multiname& name, DispatchTable* vtable, Binding b);
// Whether the receiver (a primitive: its class prototype) or a delegate has 'name' (hasMultinameProperty).
bool chainHasProperty(Toplevel* toplevel, Atom receiver, const Multiname& name);
// argv[0] is set to the receiver; argv has argc + 1 entries. TypeError 1006
// naming "value" when what is to be called is not an object.
Atom callPropertyWithBinding(Atom receiver, const Multiname& name, int32_t argc, Atom* argv, DispatchTable* vtable,
                             Binding b);

// The same on an object, with the binding found in its own type.
Atom getPropertyByBinding(OxmObject* object, const Multiname& name);
void setPropertyByBinding(OxmObject* object, const Multiname& name, Atom value);
// A bound name cannot be deleted (false).
bool deletePropertyByBinding(OxmObject* object, const Multiname& name);
bool hasPropertyByBinding(OxmObject* object, const Multiname& name);
Atom callPropertyByBinding(OxmObject* object, const Multiname& name, int32_t argc, Atom* argv);

// The same with a public name; 'name' outlives the core (it is interned as a constant).
Atom getPublicProperty(OxmObject* object, const char* name);
void setPublicProperty(OxmObject* object, const char* name, Atom value);
Atom callPublicProperty(OxmObject* object, const char* name, int32_t argc, Atom* argv);

// TypeError 1006 naming "value" (what a call of a non-function raises).
[[noreturn]] void throwNotAFunction(OxmCore* core);
// An XML or XMLList object with a public name: its own operations shadow methods.
bool xmlShadowsMethod(Atom receiver, const Multiname& name);

} // namespace qorex
