// The compiled constructor of ObjectEncoding.

#include "scriptblocks/builtin/classes/ObjectEncoding.h"

namespace qorex::scriptblocks::builtin {

// Never runs: ObjectEncoding cannot be constructed.
void ObjectEncodingBodies::instanceInit(script::Env, OxmObject*) { }

} // namespace qorex::scriptblocks::builtin
