// The compiled bodies of Error and its subclasses.

#include "scriptblocks/builtin/classes/Error.h"
#include "scriptblocks/builtin/classes/DefinitionError.h"
#include "scriptblocks/builtin/classes/EvalError.h"
#include "scriptblocks/builtin/classes/RangeError.h"
#include "scriptblocks/builtin/classes/ReferenceError.h"
#include "scriptblocks/builtin/classes/SecurityError.h"
#include "scriptblocks/builtin/classes/SyntaxError.h"
#include "scriptblocks/builtin/classes/TypeError.h"
#include "scriptblocks/builtin/classes/URIError.h"
#include "scriptblocks/builtin/classes/VerifyError.h"
#include "scriptblocks/builtin/classes/UninitializedError.h"
#include "scriptblocks/builtin/classes/ArgumentError.h"
#include "scriptblocks/builtin/classes/IOError.h"
#include "scriptblocks/builtin/classes/MemoryError.h"
#include "scriptblocks/builtin/classes/IllegalOperationError.h"
#include "scriptblocks/builtin/classes/EOFError.h"

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex::scriptblocks::builtin {

namespace {

// super(message, id): the base class's constructor, through its method environment.
void constructBase(script::Env env, OxmObject* self, Atom message, Atom id)
{
    Atom argv[3] = {self->atom(), message, id};
    env.methodEnv()->vtable()->base()->init()->invoke(2, argv);
}

Atom stringAtom(String* s) { return s ? s->toAtom() : kNullStringAtom; }

} // namespace

// The message as given; the id as an int.
void ErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id)
{
    ErrorSlots::set_message(self, message);
    ErrorSlots::set__errorID(self, env.core()->atomToInt32(id));
}

void DefinitionErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void EvalErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void RangeErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void ReferenceErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void SecurityErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void SyntaxErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void TypeErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void URIErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void VerifyErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void UninitializedErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void ArgumentErrorBodies::instanceInit(script::Env env, OxmObject* self, Atom message, Atom id) { constructBase(env, self, message, id); }

void IOErrorBodies::instanceInit(script::Env env, OxmObject* self, String* message, int32_t id)
{
    constructBase(env, self, stringAtom(message), env.core()->intToAtom(id));
}

void MemoryErrorBodies::instanceInit(script::Env env, OxmObject* self, String* message, int32_t id)
{
    constructBase(env, self, stringAtom(message), env.core()->intToAtom(id));
}

void IllegalOperationErrorBodies::instanceInit(script::Env env, OxmObject* self, String* message, int32_t id)
{
    constructBase(env, self, stringAtom(message), env.core()->intToAtom(id));
}

void EOFErrorBodies::instanceInit(script::Env env, OxmObject* self, String* message, int32_t id)
{
    constructBase(env, self, stringAtom(message), env.core()->intToAtom(id));
}

} // namespace qorex::scriptblocks::builtin
