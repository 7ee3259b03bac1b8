// The compiled constructors of Mutex and Condition: each makes its native
// object through its private ctor.

#include "scriptblocks/builtin/classes/Condition.h"
#include "scriptblocks/builtin/classes/Mutex.h"

namespace qorex::scriptblocks::builtin {

void MutexBodies::instanceInit(script::Env, MutexObject* self) { self->ctor(); }

void ConditionBodies::instanceInit(script::Env, ConditionObject* self, MutexObject* mutex) { self->ctor(mutex); }

} // namespace qorex::scriptblocks::builtin
