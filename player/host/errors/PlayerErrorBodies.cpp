// The constructors of the player's error classes: Error's constructor with
// the message and the id.

#include "scriptblocks/player/classes/InvalidQVXError.h"
#include "scriptblocks/player/classes/ScriptTimeoutError.h"
#include "scriptblocks/player/classes/StackOverflowError.h"

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errorobjects/ErrorNatives.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

// super(message, id), through the base class's instance initializer.
void constructBase(script::Env env, OxmObject* self, String* message, int32_t id)
{
    Atom argv[3] = {self->atom(), script::toAtom(env, message), script::toAtom(env, id)};
    env.methodEnv()->vtable()->base()->init()->invoke(2, argv);
}

} // namespace

void StackOverflowErrorBodies::instanceInit(script::Env env, ErrorObject* self, String* message, int32_t id)
{
    constructBase(env, self, message, id);
}

void ScriptTimeoutErrorBodies::instanceInit(script::Env env, ErrorObject* self, String* message, int32_t id)
{
    constructBase(env, self, message, id);
}

void InvalidQVXErrorBodies::instanceInit(script::Env env, ErrorObject* self, String* message, int32_t id)
{
    constructBase(env, self, message, id);
}

} // namespace qorex::scriptblocks::player
