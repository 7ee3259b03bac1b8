#pragma once
// The class name of a legacy object, as the debugger and the trace show
// it: by its kind for native objects, "Function" for functions, else the
// dotted path under which its constructor ("__constructor__") is stored
// below `_global` (a constructor stored as member Button of an object
// stored as member controls of an object stored as member ui of `_global`
// gives "ui.controls.Button"), "Object" when it has none.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <string>

namespace legacy {

class ScriptHeap;
class ScriptObject;

// The name of a native kind; null for kind 0 (plain objects), which the
// path walk names. Kinds without a name of their own give "Object".
const char* classNameOfKind(uint8_t kind);

std::string classNameOf(ScriptObject* object);
// The same as a string value of content 'version'.
ScriptAtom classNameValueOf(ScriptHeap& heap, ScriptObject* object, int32_t version);

} // namespace legacy
