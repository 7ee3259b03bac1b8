#pragma once
// A VM value as a legacy call reads an options record (play2's): an object
// becomes a legacy Object holding its public variables, then its dynamic
// properties, each member converted the same way; one conversion keeps
// identity, so an object met again (shared, or in a cycle) gives the
// legacy object already made. Null gives null and any other value that is
// no object undefined; members that are no objects, and the objects the
// bridge's carriers answer for, convert as convertOxmAtomToScriptAtom
// converts them.

#include "legacy/objects/ScriptAtom.h"
#include "vm/core/atoms/Atom.h"

namespace legacy {
struct OxmBridge;
}

namespace coreplayer {

legacy::ScriptAtom convertToOlderObject(const legacy::OxmBridge& bridge, qorex::Atom value);

} // namespace coreplayer
