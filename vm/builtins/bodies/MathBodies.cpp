// The compiled constructor of Math.

#include "scriptblocks/builtin/classes/Math.h"
#include "vm/core/natives/MathNatives.h"

namespace qorex::scriptblocks::builtin {

// Math is final and cannot be constructed: reaching this refuses as
// constructing Math does.
void MathBodies::instanceInit(script::Env env, OxmObject*) { MathNatives::construct(env.core()); }

} // namespace qorex::scriptblocks::builtin
