// The compiled constructor of Class.

#include "scriptblocks/builtin/classes/Class.h"
#include "vm/core/classes/BuiltinClassObjects.h"

namespace qorex::scriptblocks::builtin {

// Class objects are made by the runtime, never by this constructor: reaching
// it refuses as constructing Class does.
void ClassBodies::instanceInit(script::Env env, ClassClosure*) { ClassClass::refuseConstruction(env.core()); }

} // namespace qorex::scriptblocks::builtin
