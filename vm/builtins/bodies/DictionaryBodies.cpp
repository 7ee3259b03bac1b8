// The compiled constructor of Dictionary.

#include "scriptblocks/builtin/classes/Dictionary.h"

namespace qorex::scriptblocks::builtin {

void DictionaryBodies::instanceInit(script::Env, DictionaryObject* self, bool weakKeys) { self->init(weakKeys); }

} // namespace qorex::scriptblocks::builtin
