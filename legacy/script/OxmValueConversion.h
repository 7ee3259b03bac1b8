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
// The VM objects that stand for legacy objects (the carrier classes, and
// Sprites for movie clips) belong to the player: it answers for them
// through LegacyCarriers. Without one, every VM object is copied.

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
    // The movie-clip reference of a VM display object that maps to a clip
    // (a Sprite), stored into 'out'; false for any other object.
    virtual bool clipOf(qorex::OxmObject* object, ScriptAtom& out) const = 0;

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
