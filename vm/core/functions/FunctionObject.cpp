/*
 * Makes script function objects and runs their code through a method environment. Calls,
 * construction, callWith and apply all end in invoke on that environment, with the receiver in
 * argv[0] and argc counting only the arguments after it. They need an environment, while toString,
 * get_length and getFunctionCodeContext also answer without one.
 */
#include "vm/core/functions/FunctionObject.h"

#include "gc/collector/GC.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

using KKgc::GC;

namespace {
} // namespace

FunctionObject::FunctionObject(DispatchTable* vtable, MethodEnv* env)
    : ClassClosure(vtable, &ClassClosure::defaultCreateInstance),
      m_callProc(&standardCall)
{
    GC::writeBarrier(gc(), this, &m_callEnv, env);
}

FunctionObject* FunctionObject::create(Toplevel* toplevel, MethodEnv* env)
{
    ClassClosure* functionClass = toplevel->getBuiltinClass(BuiltinClassId::Function);
    ClassClosure* objectClass = toplevel->getBuiltinClass(BuiltinClassId::Object);
    DispatchTable* vtable = functionClass->ivtable();
    // The dispatch table belongs to the Function class and is shared by its functions, so Object's
    // instance table is installed just once.
    if (!vtable->ivtable())
        vtable->setIvtable(objectClass->ivtable());
    auto* f = new (OxmObject::allocate(toplevel->gc(), vtable, sizeof(FunctionObject))) FunctionObject(vtable, env);
    f->setDelegate(functionClass->prototype());
    f->setPrototype(ClassClosure::newInstanceObject(objectClass));
    f->initPrototypeConstructor();
    // A FunctionEnv that already has a function keeps it, so a later function over the same
    // environment does not replace the first.
    if (env->function() == nullptr && dynamic_cast<FunctionEnv*>(env))
        static_cast<FunctionEnv*>(env)->setFunction(f);
    return f;
}

void FunctionObject::clearCallEnv() { GC::writeBarrier(gc(), this, &m_callEnv, static_cast<MethodEnv*>(nullptr)); }

bool FunctionObject::gcTrace(GC* gc, size_t cursor)
{
    bool more = ClassClosure::gcTrace(gc, cursor);
    // The environment is marked in the first slice only; whether more slices follow is the base
    // class's answer.
    if (cursor == 0)
        gc->markPointer(m_callEnv);
    return more;
}

Atom FunctionObject::standardCall(FunctionObject* self, int32_t argc, Atom* argv)
{
    argv[0] = self->coerceReceiver(argv[0]);
    return self->getCallEnv()->invoke(argc, argv);
}

Atom FunctionObject::construct(int32_t argc, Atom* argv)
{
    OxmObject* object = createInstanceProc()(this);
    Atom created = object->atom();
    // This overwrites the caller's receiver slot with the new object, so no coercion is needed.
    argv[0] = created;
    Atom result = getCallEnv()->invoke(argc, argv);
    // A body returning an object or null decides the result; returning 5 or undefined yields the
    // created object instead.
    return result == kNullObjectAtom || isObjectAtom(result) ? result : created;
}

// Null and undefined become the global object of the function's environment; other values,
// primitives included, pass unchanged.
Atom FunctionObject::coerceReceiver(Atom receiver)
{
    if (isNullOrUndefinedAtom(receiver))
        return getCallEnv()->globalObject();
    return receiver;
}

String* FunctionObject::toString()
{
    StringBuffer text(core());
    MethodEnv* env = getCallEnv();
    text.writeCString("[object Function-").writeInt(env ? env->method()->methodId() : -1).writeChar(']');
    return text.toString();
}

CodeContext* FunctionObject::getFunctionCodeContext() const
{
    MethodEnv* env = getCallEnv();
    return env ? env->scope()->pool()->codeContext() : nullptr;
}

Atom FunctionObject::callWith(Atom thisArg, int32_t argc, const Atom* args)
{
    ArgumentBlock block(gc(), argc);
    Atom* argv = block.argv();
    argv[0] = coerceReceiver(thisArg);
    // The arguments move up one place to leave argv[0] for the receiver; with argc 0, args is not
    // read and may be null, as apply relies on.
    for (int32_t i = 0; i < argc; ++i)
        argv[i + 1] = args[i];
    return getCallEnv()->invoke(argc, argv);
}

int32_t FunctionObject::get_length()
{
    MethodEnv* env = getCallEnv();
    return env ? env->method()->getSignature()->paramCount() : 0;
}

Atom FunctionObject::callWithRest(Atom thisArg, ArrayObject* args) { return apply(thisArg, args ? args->atom() : kNullObjectAtom); }

Atom FunctionObject::apply(Atom thisArg, Atom array)
{
    if (isNullOrUndefinedAtom(array))
        return callWith(thisArg, 0, nullptr);
    OxmObject* arrayObject = isObjectAtom(array) ? atomPointer<OxmObject>(array)->asArrayObject() : nullptr;
    if (!arrayObject)
        toplevel()->throwTypeError(kApplyNotAnArray);
    // The length is read once and sizes the block, so exactly that many elements are fetched:
    // length 3 fills argv[1] to argv[3].
    int32_t argc = int32_t(arrayObject->getLengthProperty());
    ArgumentBlock block(gc(), argc);
    Atom* argv = block.argv();
    argv[0] = coerceReceiver(thisArg);
    for (int32_t i = 0; i < argc; ++i)
        argv[i + 1] = arrayObject->getUintProperty(uint32_t(i));
    return getCallEnv()->invoke(argc, argv);
}

} // namespace qorex
