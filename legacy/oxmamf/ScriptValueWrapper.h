#pragma once
// A legacy object standing for one value of the script VM (kind 39): how a
// VM value travels through the legacy engine's codec and back. The value
// is held as a root of the VM's collector for as long as the legacy object
// lives.

#include "legacy/objects/ScriptAtom.h"
#include "vm/core/atoms/Atom.h"

namespace KKgc {
class GC;
}

namespace legacy {

class ScriptHeap;
class ScriptObject;

// A new wrapper of 'value', whose collector is 'vmCollector'.
ScriptObject* makeScriptValueWrapper(ScriptHeap& heap, KKgc::GC* vmCollector, qorex::Atom value);
// The value 'object' stands for; false for any object that is not a wrapper.
bool wrappedScriptValue(const ScriptObject* object, qorex::Atom& out);
bool wrappedScriptValue(const ScriptAtom& value, qorex::Atom& out);

} // namespace legacy
