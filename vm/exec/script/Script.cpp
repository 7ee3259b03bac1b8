/*
 * Holds the runtime support that thunks and compiled bodies call. The thunk helpers work on a
 * MethodEnv and raw 64-bit slots: they report wrong argument counts, supply defaults and build
 * rest arrays around a body's start. The slot functions convert between native values and atoms
 * through the object's core. tryCatch and the checks at the end take an Env and reach the core and
 * toplevel through it; they hand errors and interrupts to the core's services.
 */
#include "vm/exec/script/Script.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/marshal/NativeForms.h"
#include "vm/exec/script/ThunkFrame.h"

namespace qorex::script {

OxmCore* Env::core() const { return m_env->core(); }
Toplevel* Env::toplevel() const { return m_env->toplevel(); }

namespace thunk {

namespace {

MethodSignature* signatureOf(MethodEnv* env)
{
    return env->method()->callSignature();
}
} // namespace

void raiseArgc(MethodEnv* env, int32_t argc) { throwArgumentCountError(env, signatureOf(env), argc); }

// Parameters count from 1 and defaults from 0. With 3 parameters, 2 of them optional, the first
// optional one is 3 - 2 + 1 = 2, so parameter 2 takes default 0 and parameter 3 takes default 1.
// Asking for a required parameter would give a negative index.
uint64_t defaultSlot(MethodEnv* env, int32_t param)
{
    MethodSignature* s = signatureOf(env);
    int32_t firstOptional = s->paramCount() - s->optionalCount() + 1;
    return unboxArgument(env->core(), s->defaultValue(param - firstOptional), s->paramType(param));
}

// Slots are read in place as atoms, so the caller must pass boxed values, not native ones. The
// count must not be negative, since it is converted to unsigned.
ArrayObject* restArray(MethodEnv* env, const uint64_t* atoms, int32_t count)
{
    ClassClosure* arrayClass = env->toplevel()->getBuiltinClass(BuiltinClassId::Array);
    return ArrayObject::createFromAtoms(env->core()->gc(), arrayClass->ivtable(), arrayClass->prototype(),
                                        reinterpret_cast<const Atom*>(atoms), uint32_t(count));
}

void serveInterrupt(MethodEnv* env)
{
    // Builtin methods do not serve interrupts here; the call simply returns for them.
    if (!(env->method()->flags() & MethodInfo::kBuiltinMethod))
        env->core()->interrupts().handleInterruptFromEnv(env);
}

// Has the signature of a compiled entry so it can stand in a method's place. It has no value to
// return and leaves by the throw.
uint64_t notImplemented(MethodEnv* env, int32_t, uint64_t*)
{
    env->core()->errors().throwErrorV(BuiltinClassId::Error, kNotImplemented, env->method()->getMethodName());
}

} // namespace thunk
} // namespace qorex::script

#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptSlots.h"

namespace qorex::script {

Atom readSlotAtom(OxmObject* object, uint32_t index) { return object->getSlotAtom(index); }
void writeSlotAtom(OxmObject* object, uint32_t index, Atom value) { object->setSlotAtom(index, value); }
// The object is unused; it is there so that callers can write the same call for each slot type.
Atom slotValueToAtom(OxmObject*, bool value) { return booleanAtom(value); }
Atom slotValueToAtom(OxmObject* object, int32_t value) { return object->core()->intToAtom(value); }
Atom slotValueToAtom(OxmObject* object, uint32_t value) { return object->core()->uintToAtom(value); }
Atom slotValueToAtom(OxmObject* object, double value) { return object->core()->doubleToAtom(value); }
int32_t slotAtomToInt(OxmObject* object, Atom value) { return object->core()->atomToInt32(value); }
double slotAtomToDouble(OxmObject* object, Atom value) { return object->core()->atomToNumber(value); }

} // namespace qorex::script

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/exec/script/ScriptTry.h"


namespace qorex::script {

void tryCatch(Env env, const std::function<void()>& body, std::initializer_list<CatchClause> clauses)
{
    OxmCore* core = env.core();
    // Set up before the body runs, so that beginCatch can act on it once a script exception has
    // unwound to here.
    ExceptionFrame frame(core);
    try {
        body();
        // Only ScriptException is handled; other C++ exceptions pass through, and no clause sees
        // them.
        return;
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    Exception* e = core->errors().pendingException();
    // An uncatchable error (the end of a run that overran its time limit,
    // termination) passes every handler, as it passes compiled handlers.
    if (e->hasFlag(Exception::kNeverCaught))
        core->errors().throwException(e);
    // The handlers run outside the try block, so an exception thrown by one leaves tryCatch and is
    // not offered to the remaining clauses.
    Atom value = e->atom();
    // The first match wins, so a catch-all hides the clauses after it. A null type marks the
    // catch-all.
    for (const CatchClause& clause : clauses) {
        Traits* type = nullptr;
        if (clause.type != CatchClause::kCatchAll)
            type = env.toplevel()->getBuiltinClass(BuiltinClassId(clause.type))->ivtable()->traits();
        if (!type || core->isType(value, type)) {
            clause.handler(value);
            return;
        }
    }
    // No clause matched: the same exception object goes on to the next handler outward.
    core->errors().throwException(e);
}

// Passes the value along because null and undefined both end up here.
void checkNotNull(Env env, Atom value)
{
    if (isNullOrUndefinedAtom(value))
        nullReceiverError(env.toplevel(), value);
}

void pollInterrupts(Env env)
{
    OxmCore* core = env.core();
    // The flag is tested first, so a poll with nothing pending costs no call into the interrupt
    // service.
    if (core->isInterruptPending())
        core->interrupts().handleInterrupt(env.toplevel(), 1);
}

void checkNativeStack(Env env)
{
    OxmCore* core = env.core();
    if (core->isStackOverflowing()) [[unlikely]]
        core->interrupts().handleStackOverflow(env.toplevel());
}

} // namespace qorex::script
