// The compiled bodies of Object.

#include "scriptblocks/builtin/classes/Object.h"

namespace qorex::scriptblocks::builtin {

// Object's instances carry nothing of their own to set up.
void ObjectBodies::instanceInit(script::Env, Atom) { }

} // namespace qorex::scriptblocks::builtin
