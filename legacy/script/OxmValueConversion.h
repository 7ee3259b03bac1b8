#pragma once
// Values crossing between the script VM and the legacy engine. Primitives
// convert by value; objects are copied member by member, and one
// conversion keeps identity: an object met again (shared, or in a cycle)
// converts to the copy already made.
//
// Each level of nesting checks the VM's stack limit (stackOverflowCheck),
// so a structure too deep for the native stack raises the VM's
// stack-overflow error instead of overflowing it; other VM errors met while
// enumerating (a name's ToString) propagate as VM exceptions.
//
// The VM objects that stand for legacy values (display objects for their
// movie clips, the instances of the classes that carry a legacy object)
// belong to the player: it answers for them through LegacyCarriers, at any
// depth of a copy. Without one, every VM object is copied.

#include "legacy/objects/ScriptAtom.h"
#include "vm/core/atoms/Atom.h"

namespace qorex {
class OxmObject;
class Toplevel;
class OxmCore;
} // namespace qorex

namespace legacy {

class ScriptHeap;

class LegacyCarriers {
public:
    // Whether 'object' (of 'toplevel') stands for a legacy value; when it
    // does, that value is stored into 'out' (undefined when the object has
    // none, or the running code may not reach it) and is what the object
    // converts to, uncopied.
    virtual bool legacyValueOf(qorex::Toplevel* toplevel, qorex::OxmObject* object, ScriptAtom& out) const = 0;

protected:
    ~LegacyCarriers() = default;
};

// The two sides of one crossing: the legacy heap (its content version
// applies to the strings and objects made) and the VM's toplevel.
struct OxmBridge {
    ScriptHeap& heap;
    qorex::Toplevel* toplevel;
    const LegacyCarriers* carriers = nullptr;
};

// VM to legacy, copying objects.
ScriptAtom convertOxmAtomToScriptAtom(const OxmBridge& bridge, qorex::Atom atom);
// Legacy to VM, copying objects: an Array to a VM Array, a Date to a VM
// Date (the current time for one without a time; NaN past 8.64e15 ms), any
// other object to a plain VM Object; DontEnum and function members are
// left out. Clip references and undefined give undefined.
qorex::Atom convertScriptAtomToOxmAtom(const OxmBridge& bridge, const ScriptAtom& value);
// Legacy to VM for primitives alone: objects and clip references give
// undefined.
qorex::Atom convertScriptAtomToOxmPrimitive(qorex::OxmCore* core, const ScriptAtom& value);

} // namespace legacy
