// The compiled constructors of ObjectInput, ObjectOutput and
// DynamicPropertyOutput.

#include "scriptblocks/builtin/classes/DynamicPropertyOutput.h"
#include "scriptblocks/builtin/classes/ObjectInput.h"
#include "scriptblocks/builtin/classes/ObjectOutput.h"

namespace qorex::scriptblocks::builtin {

// Never run: script code cannot construct these classes, and the
// serialisers make their instances directly.
void ObjectInputBodies::instanceInit(script::Env, ObjectInputObject*) { }
void ObjectOutputBodies::instanceInit(script::Env, ObjectOutputObject*) { }
void DynamicPropertyOutputBodies::instanceInit(script::Env, DynamicPropertyOutputObject*) { }

} // namespace qorex::scriptblocks::builtin
