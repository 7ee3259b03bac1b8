/*
 * Carries out the steps of an instruction that may convert values, search for names, raise or call
 * out. Arithmetic steps unbox their operands, compute in C++ and box the result again through the
 * core. Property and call steps go from the receiver to its dispatch table, from there to a type,
 * binding or method, and let the toplevel, the environment or the callee finish. What they need of
 * the invocation arrives in Context; the lasting marks made here are the binding bindingFor
 * records and the argv[0] some call steps replace in place.
 */
#include "vm/exec/interpreter/InterpreterOps.h"

#include "vm/core/coreservices/CoreDiagnostics.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/exec/interpreter/SiteCache.h"

#include "base/Saturating.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/debugger/Debugger.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/CoercionFast.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/envops/EnvOps.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/exec/runtimenames/RuntimeNames.h"

#include <cmath>

namespace qorex::interp {

namespace {

// OR-ing in the tag relies on the bits it uses being clear in the pointer.
Atom stringAtom(String* s) { return Atom(s) | AtomTag::kString; }

// An object keyed by atoms (a Dictionary) takes an object name as it is.
bool isAtomKeyedAccess(Atom object, Atom name)
{
    // Both sides must be objects: a string or integer key on a Dictionary goes on to the callers'
    // other paths.
    if (!isObjectAtom(object) || !isObjectAtom(name))
        return false;
    Traits* type = atomPointer<OxmObject>(object)->traits();
    return type && type->isDictionary();
}

// Turns a missing method into a VerifyError, so that callers can invoke the result in the same
// expression.
MethodEnv* checkedMethod(Context& cx, MethodEnv* env)
{
    if (!env)
        cx.toplevel->throwVerifyError(kCorruptData);
    return env;
}

} // namespace

// ---- Operators. ----

Atom subtract(OxmCore* core, Atom a, Atom b)
{
    // The left operand is converted in a statement of its own. C++ leaves the order of the two
    // calls open within one expression, and a conversion can raise or call out, so the order is
    // visible to the program.
    double x = core->atomToNumber(a);
    return core->doubleToAtom(x - core->atomToNumber(b));
}

Atom multiply(OxmCore* core, Atom a, Atom b)
{
    double x = core->atomToNumber(a);
    return core->doubleToAtom(x * core->atomToNumber(b));
}

Atom divide(OxmCore* core, Atom a, Atom b)
{
    double x = core->atomToNumber(a);
    // A zero divisor needs no test: in floating point 1 / 0 is Infinity and 0 / 0 is NaN.
    return core->doubleToAtom(x / core->atomToNumber(b));
}

Atom modulo(OxmCore* core, Atom a, Atom b)
{
    double x = core->atomToNumber(a);
    // The result of fmod takes the sign of the dividend, so -7 modulo 3 is -1; a zero divisor
    // gives NaN.
    return core->doubleToAtom(std::fmod(x, core->atomToNumber(b)));
}

Atom bitOperator(OxmCore* core, uint8_t opcode, Atom a, Atom b)
{
    int32_t x = core->atomToInt32(a);
    int32_t y = core->atomToInt32(b);
    switch (opcode) {
    // The count is masked to 0..31, since a C++ shift by 32 or more is undefined: a count of 33
    // shifts by 1, and -1 shifts by 31. The left shift works on unsigned bits so that it may run
    // into the sign bit.
    case OP_lshift: return core->intToAtom(int32_t(uint32_t(x) << (y & 31)));
    case OP_rshift: return core->intToAtom(x >> (y & 31));
    // Boxed as unsigned: -1 shifted by 0 gives 4294967295, which intToAtom could not hold.
    case OP_urshift: return core->uintToAtom(uint32_t(x) >> (y & 31));
    case OP_bitand: return core->intToAtom(x & y);
    case OP_bitor: return core->intToAtom(x | y);
    default: return core->intToAtom(x ^ y);
    }
}

Atom incrementNumber(OxmCore* core, Atom value, int32_t delta)
{
    // The sum is made in floating point, so it leaves the int32 range instead of wrapping:
    // 2147483647 plus 1 gives 2147483648.
    if (isNumberAtom(value))
        return core->doubleToAtom(numberAtomValue(value) + delta);
    return core->incrementAtom(core->numberAtom(value), delta);
}

Atom incrementInt(OxmCore* core, Atom value, int32_t delta)
{
    // A double is clamped to int32 first and the addition then wraps, in unsigned arithmetic to
    // avoid signed overflow. So 3000000000 becomes 2147483647, and adding 1 gives -2147483648.
    if (isDoubleAtom(value))
        return core->intToAtom(int32_t(uint32_t(base::saturatingToInt32(boxedDoubleValue(value))) + uint32_t(delta)));
    return core->incrementInt32Atom(value, delta);
}

// Negating as a double covers what an integer cannot: 0 becomes minus zero, and -2147483648
// becomes 2147483648.
Atom negate(OxmCore* core, Atom value) { return core->doubleToAtom(-core->atomToNumber(value)); }

Atom bitnot(OxmCore* core, Atom value) { return core->intToAtom(~core->atomToInt32(value)); }

Atom intOperator(OxmCore* core, uint8_t opcode, Atom a, Atom b)
{
    // Reads integers and doubles straight from the atom; other kinds need the core's full
    // conversion.
    auto int32Of = [core](Atom v) {
        if (isIntegerAtom(v))
            return integerAtomValue(v);
        if (isDoubleAtom(v))
            return OxmCore::doubleToInt32(boxedDoubleValue(v));
        return core->atomToInt32(v);
    };
    // Unsigned arithmetic makes overflow wrap: 2147483647 plus 1 ends as -2147483648. 'a' is
    // converted before the switch, hence before 'b', and 'b' is touched only in the three binary
    // cases.
    uint32_t x = uint32_t(int32Of(a));
    switch (opcode) {
    case OP_add_i: return core->intToAtom(int32_t(x + uint32_t(int32Of(b))));
    case OP_subtract_i: return core->intToAtom(int32_t(x - uint32_t(int32Of(b))));
    case OP_multiply_i: return core->intToAtom(int32_t(x * uint32_t(int32Of(b))));
    case OP_negate_i: return core->intToAtom(int32_t(0u - x));
    // Spreads bit 0 over the whole word: 3 gives -1 and 2 gives 0.
    case OP_sxi1: return core->intToAtom(-int32_t(x & 1));
    // Keeps the low byte and extends its sign: 0x1FF becomes 0xFF, which is -1.
    case OP_sxi8: return core->intToAtom(int8_t(uint8_t(x)));
    default: return core->intToAtom(int16_t(uint16_t(x)));
    }
}

int32_t compareSlow(OxmCore* core, Atom a, Atom b)
{
    Atom r = core->compareLessThan(a, b);
    // Undefined, the answer when an operand is NaN, must stay apart from false. A caller that
    // tests a >= b as "not less" would otherwise find it true for NaN.
    return r == kTrueAtom ? 1 : r == kFalseAtom ? 0 : -1;
}

// ---- Conversions. ----

Atom convertToString(OxmCore* core, Atom value) { return stringAtom(core->atomToString(value)); }

Atom coerceToString(OxmCore* core, Atom value)
{
    // This test is the difference from convertToString, which hands null and undefined to
    // atomToString like other values.
    if (isNullOrUndefinedAtom(value))
        return kNullStringAtom;
    return stringAtom(core->atomToString(value));
}

Atom convertToInt(OxmCore* core, Atom value) { return core->intToAtom(core->atomToInt32(value)); }

Atom convertToUint(OxmCore* core, Atom value) { return core->uintToAtom(core->atomToUint32(value)); }

Atom coerceTo(Context& cx, Atom value, Traits* type)
{
    // The order matters: a null type, meaning any, has to be accepted by the first test, because
    // the second dereferences it.
    if (coercionKeepsValue(value, type) || (atomKindTypeMask(value) & typeBit(type->builtinType())))
        return value;
    return ExecHelpers::coerce(cx.toplevel, value, type);
}

Traits* typeNamed(Context& cx, uint32_t multinameIndex) { return cx.pool->resolveTypeName(multinameIndex, PoolChecks::Raise); }

Traits* classInstanceType(Context& cx, Atom classObject) { return cx.toplevel->toClassITraits(classObject); }

Atom superReceiver(Context& cx, Atom receiver)
{
    // Checked before the coercion, which lets null through.
    if (isNullOrUndefinedAtom(receiver))
        nullReceiver(cx, receiver);
    Traits* declarer = cx.env->method()->declaringTraits();
    // Without a declaring type the target is null, and the receiver passes unchanged.
    return coerceTo(cx, receiver, declarer ? declarer->base() : nullptr);
}

// ---- Names. ----

int32_t takeRuntimeParts(Context& cx, Multiname& name, const Atom* top)
{
    // The callee answers the new stack top, so the pointer difference is the number of words
    // consumed: 2 when both name and namespace come from the stack, 0 when neither does.
    Atom* stackTop = const_cast<Atom*>(top);
    return int32_t(stackTop - initMultinameFromStack(cx.env, name, stackTop));
}

// ---- Properties. ----

Binding bindingFor(Context& cx, SiteEntry& site, DispatchTable* vtable, Atom receiver)
{
    Traits* type = vtable->traits();
    Binding b = ExecHelpers::getBinding(cx.toplevel, type, site.name);
    // Stores the result for this type in the site, and also drops the direct callee the site held
    // for an earlier binding.
    SiteCache::record(cx.env->method(), site, type, b, receiver);
    return b;
}

Atom getProperty(Context& cx, Atom object, const Multiname& name)
{
    return cx.toplevel->getProperty(object, name, ExecHelpers::vtableOf(cx.toplevel, object));
}

void setProperty(Context& cx, Atom object, const Multiname& name, Atom value)
{
    cx.toplevel->setProperty(object, name, value, ExecHelpers::vtableOf(cx.toplevel, object));
}

Atom getPropertyLate(Context& cx, Atom object, Atom nameAtom, Multiname& name)
{
    // Tried before the name is completed, so that a Dictionary sees the key object itself and not
    // a name made from it.
    if (isAtomKeyedAccess(object, nameAtom))
        return atomPointer<OxmObject>(object)->getAtomProperty(nameAtom);
    // The address of the parameter serves as a stack of one word. The multiname may therefore lack
    // only its name part; a run-time namespace would be read from below it.
    takeRuntimeParts(cx, name, &nameAtom);
    return getProperty(cx, object, name);
}

void setPropertyLate(Context& cx, Atom object, Atom nameAtom, Multiname& name, Atom value)
{
    if (isAtomKeyedAccess(object, nameAtom))
        return atomPointer<OxmObject>(object)->setAtomProperty(nameAtom, value);
    takeRuntimeParts(cx, name, &nameAtom);
    setProperty(cx, object, name, value);
}

Atom deletePropertyLate(Context& cx, Atom object, Atom nameAtom, Multiname& name)
{
    // Only indexes from 0 up fit the unsigned delete; -1 goes on to the paths below.
    if (isIntegerAtom(nameAtom) && integerAtomValue(nameAtom) >= 0 && isObjectAtom(object))
        return booleanAtom(atomPointer<OxmObject>(object)->delUintProperty(uint32_t(integerAtomValue(nameAtom))));
    if (isAtomKeyedAccess(object, nameAtom))
        return booleanAtom(atomPointer<OxmObject>(object)->deleteAtomProperty(nameAtom));
    // Integer indexes from 0 up have been handled above, so the refusal meets only the remaining
    // names of a list.
    if (OxmCore::isObjectOfBuiltinType(object, BuiltinType::XMLList))
        cx.toplevel->throwTypeError(kDeleteNotSupported, cx.core->diagnostics().formatTraits(atomPointer<OxmObject>(object)->traits()));
    takeRuntimeParts(cx, name, &nameAtom);
    return cx.env->delproperty(object, name);
}

Atom findProperty(Context& cx, const Multiname& name, const Atom* scopes, int32_t depth, int32_t withBase, bool strict)
{
    // Two chains are passed: the scope saved in the environment and the values on the running
    // frame's scope stack.
    return EnvOps::findProperty(cx.env, cx.env->scope(), scopes, depth, name, strict, withBase);
}

Atom getLex(Context& cx, const Multiname& name, const Atom* scopes, int32_t depth, int32_t withBase)
{
    // The search is always strict here, and the same name is then read from the object it finds.
    return getProperty(cx, findProperty(cx, name, scopes, depth, withBase, true), name);
}

Atom findDefinition(Context& cx, uint32_t multinameIndex, MethodFrame* frame)
{
    // The table has a slot for each multiname index and belongs to the bytecode environment, so a
    // definition found by one method serves others sharing it.
    void* const* slot = cx.env->bytecodeEnv()->globalDefinitionSlots() + multinameIndex;
    return ExecHelpers::finddefCachedOrResolve(slot, frame)->atom();
}

Atom newClass(Context& cx, uint32_t classIndex, Atom base, const Atom* scopes)
{
    // A class object passes as it is; anything else is coerced to Class (null stays null).
    ClassClosure* baseClass = isObjectAtom(base) ? atomPointer<OxmObject>(base)->asClassClosure() : nullptr;
    if (!baseClass && !isNullOrUndefinedAtom(base)) {
        // The coercion may yield a different atom, so the closure is taken again from its result.
        // A null or undefined base skips this and leaves baseClass null.
        base = coerceTo(cx, base, builtinTraits(cx.core, BuiltinType::Class));
        baseClass = isObjectAtom(base) ? atomPointer<OxmObject>(base)->asClassClosure() : nullptr;
    }
    return EnvOps::newclass(cx.env, cx.pool->getClassTraits(classIndex), baseClass, cx.env->scope(), scopes)->atom();
}

Atom newCatch(Context& cx, uint32_t handlerIndex)
{
    return cx.env->newcatch(cx.env->method()->exceptionHandlers()->handler(int32_t(handlerIndex)).scopeType);
}

int32_t enumerationIndex(OxmCore* core, Atom index)
{
    if (isIntegerAtom(index))
        return integerAtomValue(index);
    // Clamping keeps a huge Number from wrapping round to an unrelated index: 2.9 gives 2, and
    // 1e10 gives 2147483647.
    if (isDoubleAtom(index))
        return base::saturatingToInt32(boxedDoubleValue(index));
    return core->atomToInt32(index);
}

Atom getSlot(Context& cx, Atom object, uint32_t slot)
{
    // nullReceiver does not return, so the pointer below is taken only from a value that is
    // neither null nor undefined.
    if (isNullOrUndefinedAtom(object))
        nullReceiver(cx, object);
    return atomPointer<OxmObject>(object)->getSlotAtom(slot);
}

void setSlot(Context& cx, Atom object, uint32_t slot, Atom value)
{
    if (isNullOrUndefinedAtom(object))
        nullReceiver(cx, object);
    atomPointer<OxmObject>(object)->setSlotAtom(slot, value);
}

void nullReceiver(Context& cx, Atom value) { nullReceiverError(cx.toplevel, value); }

// ---- Calls. ----

Atom callProperty(Context& cx, const Multiname& name, int32_t argc, Atom* argv, bool lex)
{
    // Saved first because the lex form overwrites argv[0]. The lookup still uses the real
    // receiver, while the argument block carries null in its place.
    Atom receiver = argv[0];
    DispatchTable* vtable = ExecHelpers::vtableOf(cx.toplevel, receiver);
    Binding b = ExecHelpers::getBinding(cx.toplevel, vtable->traits(), name);
    if (lex)
        argv[0] = kNullObjectAtom;
    return ExecHelpers::callPropertyByBinding(cx.toplevel, receiver, name, argc, argv, vtable, b);
}

Atom constructProperty(Context& cx, const Multiname& name, int32_t argc, Atom* argv)
{
    DispatchTable* vtable = ExecHelpers::vtableOf(cx.toplevel, argv[0]);
    return ExecHelpers::constructPropertyByBinding(cx.toplevel, name, argc, argv, vtable);
}

Atom callValue(Context& cx, Atom function, int32_t argc, Atom* argv)
{
    return ExecHelpers::callFunctionAtom(cx.toplevel, function, argc, argv);
}

Atom constructValue(Context& cx, int32_t argc, Atom* argv)
{
    // Only an object has a construct method to call; a number or a string raises here.
    if (!isObjectAtom(argv[0]))
        cx.toplevel->throwTypeError(kNotAConstructor);
    return atomPointer<OxmObject>(argv[0])->construct(argc, argv);
}

Atom callMethod(Context& cx, uint32_t dispatchId, int32_t argc, Atom* argv)
{
    DispatchTable* vtable = ExecHelpers::vtableOf(cx.toplevel, argv[0]);
    // The id is tested against the table of the actual receiver. With 5 methods, ids 0 to 4 are
    // looked up and 5 gives null, which checkedMethod turns into a VerifyError.
    MethodEnv* callee = dispatchId < vtable->methodCount() ? vtable->methodEnv(dispatchId) : nullptr;
    return checkedMethod(cx, callee)->invoke(argc, argv);
}

Atom callStatic(Context& cx, uint32_t methodId, int32_t argc, Atom* argv)
{
    if (isNullOrUndefinedAtom(argv[0]))
        nullReceiver(cx, argv[0]);
    MethodEnv* callee = checkedMethod(cx, cx.env->bytecodeEnv()->methodEnv(methodId));
    MethodInfo* m = callee->method();
    // The signature must be resolved before its parameter types are read, as the callee may not
    // have been called yet. Parameter 0 is the receiver.
    m->resolveSignature(PoolChecks::Raise);
    argv[0] = coerceTo(cx, argv[0], m->getSignature()->paramType(0));
    return callee->invoke(argc, argv);
}

void constructSuper(Context& cx, int32_t argc, Atom* argv)
{
    argv[0] = superReceiver(cx, argv[0]);
    // The base comes from the running method's table, not the receiver's. If C extends B and B
    // extends A, B's constructor running on a C must reach A; the receiver's base would be B
    // again, without end.
    DispatchTable* base = cx.env->vtable()->base();
    checkedMethod(cx, base ? base->init() : nullptr)->invoke(argc, argv);
}

// ---- Domain memory. ----

uint8_t* memoryAddress(Context& cx, int32_t address, uint32_t width)
{
    DomainEnv* memory = cx.env->bytecodeEnv()->domainEnv();
    // Taken as unsigned, a negative address becomes a very large one: -1 is tested as 4294967295
    // and not as the byte before the memory.
    if (!memory || !memory->memoryRangeFits(uint32_t(address), width))
        ExecHelpers::throwRangeError(cx.env);
    return memory->memoryBase() + uint32_t(address);
}

// ---- Pool constants and the rest. ----

Atom poolString(Context& cx, uint32_t index) { return stringAtom(cx.pool->getString(index)); }
Atom poolNamespace(Context& cx, uint32_t index) { return Atom(cx.pool->getNamespace(index)) | AtomTag::kNamespace; }
// Boxed as unsigned, so pool values above 2147483647 stay positive.
Atom poolUint(Context& cx, uint32_t index) { return cx.core->uintToAtom(cx.pool->getUInt(index)); }

void debugLine(Context& cx, uint32_t line)
{
    if (Debugger* debugger = cx.core->debugger())
        debugger->debugLine(int32_t(line));
}

void debugFile(Context& cx, uint32_t stringIndex)
{
    // The string is fetched from the pool only when a debugger is there to receive it.
    if (Debugger* debugger = cx.core->debugger())
        debugger->debugFile(cx.pool->getString(stringIndex));
}

void traceMethod(OxmCore* core, MethodInfo* method, bool exit)
{
    core->console().writeCString(exit ? "exit " : "interp ").writeString(method->getMethodName()).writeChar('\n');
}

void unhandledOpcode(Context& cx, uint8_t opcode, int32_t offset)
{
    cx.toplevel->throwVerifyError(kIllegalOpcode, cx.env->method()->getMethodName(), cx.core->intToString(opcode),
                                  cx.core->intToString(offset));
}

} // namespace qorex::interp
