// Entry points of compiled code: global definitions, the exception
// protocol, object and closure creation, pool strings, null checks and
// type checks.

#include "vm/exec/aot/AotRuntime.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/aot/AotRuntimeSupport.h"
#include "vm/exec/envops/EnvOps.h"

namespace qorex {

using aot::envOf;

namespace {

// The scope type chain of 'traits' over the environment's, with 'count'
// pushed types of which the last 'withCount' are with-scopes.
ScopeTypeChain* scopeTypesOver(MethodEnv* env, Traits* traits, Traits* const* types, int32_t withCount, int32_t count)
{
    ScopeTypeChain* outer = env->scope()->types();
    ScopeTypeChain* chain = ScopeTypeChain::create(env->toplevel()->gc(), traits, outer, types, count);
    for (int32_t i = count - withCount; i < count; ++i)
        chain->setWithAt(outer->size() + i);
    return chain;
}

} // namespace

PoolObject* AotRuntime::findForCore(PoolObject* pool, const CompiledBlockDescriptor* descriptor)
{
    return descriptor->pools.findForCore(pool->core());
}

String* AotRuntime::getPoolString(PoolObject* pool, uint32_t index)
{
    if (index == 0)
        return OxmCore::getActiveCore()->strings().emptyString();
    if (index >= pool->stringCount())
        pool->core()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    return pool->getString(index);
}

int32_t AotRuntime::findExceptionHandler(MethodEnv* env, ExceptionFrame* frame, int32_t pc, int32_t count,
                                         const AotExceptionHandler* table, Traits* const* catchTypes, Atom* exception)
{
    // The frame stops protecting; the pending exception is what was thrown.
    frame->beginCatch();
    OxmCore* core = env->core();
    Exception* e = core->errors().pendingException();
    // The first entry in table order; an uncatchable error matches none.
    if (!e->hasFlag(Exception::kNeverCaught)) {
        for (int32_t i = 0; i < count; ++i) {
            if (table[i].from <= pc && pc < table[i].to && core->isType(e->atom(), catchTypes[i])) {
                frame->beginTry();
                *exception = e->atom();
                return i;
            }
        }
    }
    // No handler here: on to the next frame out.
    core->errors().throwException(e);
}

Traits* AotRuntime::catchScopeTraits(MethodEnv* env, const AotExceptionHandler& entry)
{
    if (entry.nameIndex == 0) {
        if (Traits* object = builtinTraits(env->core(), BuiltinType::Object))
            return object;
        return env->toplevel()->getBuiltinClass(BuiltinClassId::Object)->ivtable()->traits();
    }
    // The variable's one slot is untyped: compiled code stores the exception atom into it.
    PoolObject* pool = env->method()->pool();
    Multiname name;
    if (entry.nameIndex < 0 || uint32_t(entry.nameIndex) >= pool->multinameCount())
        env->toplevel()->throwVerifyError(kCorruptData);
    pool->parseMultiname(uint32_t(entry.nameIndex), name);
    if (!name.isPlainQName())
        env->toplevel()->throwVerifyError(kCorruptData);
    return Traits::createCatch(pool, nullptr, name.name(), name.singleNamespace(), PoolChecks::Raise);
}

Atom AotRuntime::newCatch(MethodFrame* frame, Traits* type) { return envOf(frame)->newcatch(type); }

Atom AotRuntime::newActivation(MethodEnv* env) { return env->newActivationAndInit(); }

ClassClosure* AotRuntime::newClass(MethodEnv* env, uint32_t classIndex, Traits* const* outerTypes, ClassClosure* base,
                                   int32_t withCount, int32_t scopeCount, const Atom* outerValues)
{
    PoolObject* pool = env->method()->pool();
    Traits* ctraits = classIndex < pool->classCount() ? pool->getClassTraits(classIndex) : nullptr;
    if (!ctraits || !ctraits->instanceTraits())
        env->toplevel()->throwVerifyError(kCorruptData);
    Traits* itraits = ctraits->instanceTraits();
    if (!ctraits->declaredScope()) {
        ScopeTypeChain* ctypes = scopeTypesOver(env, ctraits, outerTypes, withCount, scopeCount);
        ctraits->setDeclaredScope(ctypes);
        itraits->setDeclaredScope(ScopeTypeChain::create(env->toplevel()->gc(), itraits, ctypes, &ctraits, 1));
    }
    ctraits->resolveSignatures(PoolChecks::Raise);
    itraits->resolveSignatures(PoolChecks::Raise);
    return EnvOps::newclass(env, ctraits, base, env->scope(), outerValues);
}

Atom AotRuntime::newFunction(MethodEnv* env, uint32_t methodIndex, Traits* const* outerTypes, int32_t withCount,
                             int32_t scopeCount, const Atom* outerValues)
{
    PoolObject* pool = env->method()->pool();
    MethodInfo* method = methodIndex < pool->methodCount() ? pool->getMethodInfo(methodIndex) : nullptr;
    if (!method)
        env->toplevel()->throwVerifyError(kCorruptData);
    if (!method->declaredScope()) {
        method->setDeclaredScope(scopeTypesOver(env, nullptr, outerTypes, withCount, scopeCount));
        method->resolveSignature(PoolChecks::Raise);
        if (method->needActivation() && method->activationTraits())
            recordActivationScope(method, method->declaredScope());
    }
    return env->newfunction(method, outerValues);
}

Atom AotRuntime::createArgumentsArray(MethodEnv* env, const Atom* args, int32_t count)
{
    return env->createArguments(args, count);
}

Atom AotRuntime::newArrayFromEnv(MethodEnv* env, const Atom* values, int32_t count)
{
    return env->toplevel()->newArray(values, uint32_t(count))->atom();
}

void AotRuntime::throwNullReferenceError(MethodEnv* env) { env->toplevel()->throwTypeError(kNullReference); }

void AotRuntime::throwNullOrUndefinedError(MethodEnv* env, Atom value)
{
    if (isNullOrUndefinedAtom(value))
        env->toplevel()->throwNullOrUndefined(value);
}

Atom AotRuntime::newNullReferenceError(MethodFrame* frame, Atom value)
{
    Toplevel* toplevel = aot::toplevelOf(frame);
    OxmCore* core = toplevel->core();
    int32_t id = value == kUndefinedAtom ? kUndefinedTerm : kNullReference;
    Atom argv[3] = {kNullObjectAtom, Atom(core->errors().formatErrorMessageV(id)) | AtomTag::kString, core->intToAtom(id)};
    return toplevel->getBuiltinClass(BuiltinClassId::TypeError)->construct(2, argv);
}

void AotRuntime::throwAtom(MethodFrame* frame, Atom value) { envOf(frame)->core()->errors().throwAtom(value); }

void AotRuntime::coerceObjectToType(MethodEnv* env, Atom value, Traits* type)
{
    if (!type || isNullOrUndefinedAtom(value))
        return;
    Traits* own = isObjectAtom(value) ? atomPointer<OxmObject>(value)->traits() : nullptr;
    if (!own || !own->isSubtypeOf(type))
        throwCoerceError(env, value, type);
}

void AotRuntime::throwCoerceError(MethodEnv* env, Atom value, Traits* type)
{
    OxmCore* core = env->core();
    env->toplevel()->throwTypeError(kCoercionFailed, valueText(core, value), typeText(core, type));
}

void AotRuntime::checkNamespace(MethodEnv* env, Atom value)
{
    if (!isNullOrUndefinedAtom(value) && !isNamespaceAtom(value))
        throwCoerceError(env, value, builtinTraits(env->core(), BuiltinType::Namespace));
}

Namespace* AotRuntime::coerceToNamespace(MethodFrame* frame, Atom value)
{
    checkNamespace(envOf(frame), value);
    return isNamespaceAtom(value) ? atomPointer<Namespace>(value) : nullptr;
}

} // namespace qorex
