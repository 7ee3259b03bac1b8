/*
 * Carries out script-level operations for the rest of the VM: global lookup, construction, calls,
 * addition and floating-point access to domain memory. Many methods only take the core or toplevel
 * out of their arguments and forward; the longer ones choose a path by atom tag or binding kind.
 * Lookups go through the block's finddef table, which is filled on the first miss and read from
 * then on. The throw helpers do not return, so the code after a failed check relies on the value
 * having passed it.
 */
#include "vm/exec/helpers/ExecHelpers.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/envops/EnvOps.h"
#include "vm/exec/runtimenames/RuntimeNames.h"

#include <bit>
#include <cmath>

namespace qorex {

namespace {

// Compatibility: any non-null value in a slot may be constructed.
constexpr uint32_t kConstructAnySlotValueBit = 1u << 1;

constexpr uint32_t kXmlTypes = typeBit(BuiltinType::XML) | typeBit(BuiltinType::XMLList);

[[noreturn]] void notAConstructor(Toplevel* toplevel) { toplevel->throwTypeError(kNotAConstructor); }

// Shared last step of the construct paths: the value must carry the object tag before its pointer
// is taken, since atomPointer on any other atom would yield no OxmObject.
Atom constructValue(Toplevel* toplevel, Atom value, int32_t argc, Atom* argv)
{
    if (!isObjectAtom(value))
        notAConstructor(toplevel);
    return atomPointer<OxmObject>(value)->construct(argc, argv);
}

String* concatToStrings(OxmCore* core, Atom left, Atom right)
{
    return core->strings().concatStrings(core->atomToString(left), core->atomToString(right));
}

// The tag is ORed into the address, so the string pointer must have those bits clear.
Atom stringAtom(String* s) { return Atom(s) | AtomTag::kString; }

// Steps 3 to 5 of the add operator, shared by both forms.
Atom addOthers(OxmCore* core, Atom left, Atom right)
{
    // One Date is enough to choose text: both operands are turned into strings directly, without
    // toPrimitive. This test must precede the numeric path, or a Date could be added as a number.
    if (OxmCore::isObjectOfBuiltinType(left, BuiltinType::Date) || OxmCore::isObjectOfBuiltinType(right, BuiltinType::Date))
        return stringAtom(concatToStrings(core, left, right));
    // Both sides must be XML or XMLList to be joined as a list; with XML on one side only, the
    // operands go on to toPrimitive.
    if (OxmCore::isObjectOfBuiltinTypes(left, kXmlTypes) && OxmCore::isObjectOfBuiltinTypes(right, kXmlTypes)) {
        Toplevel* toplevel = atomPointer<OxmObject>(left)->toplevel();
        if (!toplevel->xmlSupport())
            toplevel->throwVerifyError(kCorruptData);
        return toplevel->xmlSupport()->concatenate(left, right);
    }
    // Separate statements convert left before right, which matters when a conversion runs script
    // code. The string test has to follow, because an object may only now turn out to be a string.
    Atom l = core->toPrimitive(left);
    Atom r = core->toPrimitive(right);
    if (isStringAtom(l) || isStringAtom(r))
        return stringAtom(concatToStrings(core, l, r));
    return core->doubleToAtom(core->atomToNumber(l) + core->atomToNumber(r));
}

// Any NaN payload collapses to one bit pattern, so the bytes stored for NaN do not depend on how
// it was computed.
uint32_t canonicalFloatBits(float f) { return std::isnan(f) ? 0x7FC00000u : std::bit_cast<uint32_t>(f); }
uint64_t canonicalDoubleBits(double d) { return std::isnan(d) ? 0x7FF8000000000000ull : std::bit_cast<uint64_t>(d); }

// Building the word byte by byte needs no alignment and gives the same value on any host byte
// order. Bytes 00 00 80 3F give 0x3F800000, which is 1.0f. The cast to Word comes before the shift
// because an int could not be shifted by the 32 to 56 bits an eight-byte word needs.
template<class Word> Word loadLittleEndian(const void* address)
{
    auto* bytes = static_cast<const uint8_t*>(address);
    Word word = 0;
    for (size_t i = 0; i < sizeof(Word); ++i)
        word |= Word(bytes[i]) << (8 * i);
    return word;
}

template<class Word> void storeLittleEndian(void* address, Word word)
{
    auto* bytes = static_cast<uint8_t*>(address);
    for (size_t i = 0; i < sizeof(Word); ++i)
        bytes[i] = uint8_t(word >> (8 * i));
}

} // namespace

OxmObject* ExecHelpers::finddefCachedOrResolve(void* const* slot, MethodFrame* frame)
{
    if (void* cached = *slot)
        return static_cast<OxmObject*>(cached);
    // Null marks an entry not resolved yet, so the slow path runs until a lookup has succeeded.
    return resolveFinddef(slot, frame);
}

OxmObject* ExecHelpers::resolveFinddef(void* const* slot, MethodFrame* frame)
{
    // A code-context frame has no method environment and no finddef table.
    MethodEnv* env = frame->env();
    // Without an environment there is no toplevel to raise the error through, so the active core
    // does it.
    if (!env) [[unlikely]]
        OxmCore::getActiveCore()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    BytecodeEnv* block = env->bytecodeEnv();
    // The slot's position in the table is also its multiname index: a slot five entries past the
    // start stands for multiname 5. Index 0 is refused, and a slot three entries before the start
    // wraps to 4294967293, which the upper bound catches.
    auto index = uint32_t(slot - block->globalDefinitionSlots());
    if (index == 0 || index >= block->pool()->multinameCount())
        env->toplevel()->throwVerifyError(kCorruptData);
    Multiname name;
    block->pool()->parseMultiname(index, name);
    OxmObject* global = atomPointer<OxmObject>(EnvOps::finddef(env, name));
    // Stored only after finddef has returned, so a lookup that throws leaves the entry null and is
    // tried again next time.
    block->setGlobalDefinition(index, global);
    return global;
}

Atom ExecHelpers::coerce(Toplevel* toplevel, Atom value, Traits* type) { return coerceAtom(toplevel->core(), value, type); }

DispatchTable* ExecHelpers::vtableOf(Toplevel* toplevel, Atom value) { return toplevel->vtableOf(value); }
DispatchTable* ExecHelpers::vtableOfEnv(MethodEnv* env, Atom value) { return env->toplevel()->vtableOf(value); }

Atom* ExecHelpers::initMultinameFromStack(MethodEnv* env, Multiname& name, Atom* sp)
{
    // The qorex:: qualifier is essential: inside the class the plain name means this method
    // itself, which would recurse without end. The same holds for resolveTypeName below.
    return qorex::initMultinameFromStack(env, name, sp);
}

Traits* ExecHelpers::resolveTypeName(const Multiname& name, PoolObject* pool, Toplevel* toplevel, OxmCore* core)
{
    return qorex::resolveTypeName(name, pool, toplevel, core);
}

Binding ExecHelpers::getBinding(Toplevel* toplevel, Traits* type, const Multiname& name)
{
    return toplevel->getBindingChecked(type, name);
}

Binding ExecHelpers::getBindingFromName(Toplevel* toplevel, Traits* type, String* name, Namespace* ns)
{
    return toplevel->getBindingChecked(type, Multiname(ns, name));
}

Atom ExecHelpers::callPropertyByBinding(Toplevel*, Atom receiver, const Multiname& name, int32_t argc, Atom* argv,
                                        DispatchTable* vtable, Binding b)
{
    return callPropertyWithBinding(receiver, name, argc, argv, vtable, b);
}

// The binding found in the vtable's traits decides the path: methods are refused, slots and
// accessors are read and their value constructed, and an unbound name is looked up dynamically on
// the receiver or its prototype.
Atom ExecHelpers::constructPropertyByBinding(Toplevel* toplevel, const Multiname& name, int32_t argc, Atom* argv,
                                             DispatchTable* vtable)
{
    Atom receiver = argv[0];
    Binding b = toplevel->getBindingChecked(vtable->traits(), name);
    OxmCore* core = toplevel->core();
    switch (bindingKind(b)) {
    case BindingKind::Method: {
        // The environment only supplies a name for the error; an index outside the table falls
        // back to the text of the multiname.
        MethodEnv* env = bindingIndex(b) < vtable->methodCount() ? vtable->methodEnv(bindingIndex(b)) : nullptr;
        toplevel->throwTypeError(kMethodNotConstructor, env ? env->method()->getMethodName() : multinameText(core, name));
    }
    case BindingKind::Var:
    case BindingKind::Const: {
        Atom value = getPropertyWithBinding(receiver, name, vtable, b);
        // A class closure constructs at once. Other slot values need the compatibility flag, and
        // even then constructValue still insists on an object.
        if (isObjectAtom(value) && atomPointer<OxmObject>(value)->asClassClosure())
            return atomPointer<OxmObject>(value)->construct(argc, argv);
        if (!core->currentCompatibilityFlags().has(kConstructAnySlotValueBit))
            toplevel->throwTypeError(kNotAConstructorNamed, multinameText(core, name));
        return constructValue(toplevel, value, argc, argv);
    }
    case BindingKind::Get:
    case BindingKind::GetSet:
    case BindingKind::Set:
        return constructValue(toplevel, getPropertyWithBinding(receiver, name, vtable, b), argc, argv);
    case BindingKind::None:
        break;
    default:
        notAConstructor(toplevel);
    }
    // No declared binding: a primitive receiver has no properties of its own to search, so its
    // prototype stands in, both for the lookup and as argv[0]. The caller's array is changed by
    // this.
    OxmObject* holder = isObjectAtom(receiver) ? atomPointer<OxmObject>(receiver) : toplevel->toPrototype(receiver);
    if (!holder)
        notAConstructor(toplevel);
    argv[0] = holder->atom();
    return constructValue(toplevel, holder->getMultinameProperty(name), argc, argv);
}

Atom ExecHelpers::callFunctionAtom(Toplevel* toplevel, Atom function, int32_t argc, Atom* argv)
{
    if (!isObjectAtom(function))
        throwNotAFunction(toplevel);
    return atomPointer<OxmObject>(function)->call(argc, argv);
}

Atom ExecHelpers::callVirtual24(OxmObject* object, int32_t argc, Atom* argv) { return object->call(argc, argv); }

Atom ExecHelpers::callVirtual24WithTrue(OxmObject* function)
{
    // The argument count leaves out the receiver, so a call with zero arguments still needs an
    // array of one.
    Atom argv[1] = {kNullObjectAtom};
    return function->call(0, argv);
}

// The tests run from cheapest to most general, and addOthers is reached only when neither side is
// a string. An object plus a string is therefore joined through atomToString on the object, with
// no toPrimitive.
Atom ExecHelpers::opAdd(OxmCore* core, Atom left, Atom right)
{
    if (isIntegerAtom(left) && isIntegerAtom(right))
        return core->intToAtom(integerAtomValue(left) + integerAtomValue(right));
    if (isNumberAtom(left) && isNumberAtom(right))
        return core->doubleToAtom(numberAtomValue(left) + numberAtomValue(right));
    if (isStringAtom(left) || isStringAtom(right))
        return stringAtom(concatToStrings(core, left, right));
    return addOthers(core, left, right);
}

Atom ExecHelpers::opAddCompiled(OxmCore* core, Atom left, Atom right)
{
    if (isNumberAtom(left) && isNumberAtom(right))
        return core->doubleToAtom(numberAtomValue(left) + numberAtomValue(right));
    // A string on the right alone is deliberately not tested here: it goes to addOthers, where an
    // object on the left becomes a primitive before it becomes text. For such operands the result
    // can differ from opAdd, so the two must not be merged.
    if (isStringAtom(left)) {
        String* r = isStringAtom(right) ? atomPointer<String>(right) : core->atomToString(right);
        return stringAtom(core->strings().concatStrings(atomPointer<String>(left), r));
    }
    return addOthers(core, left, right);
}

Atom ExecHelpers::applyTypeArguments(Toplevel* toplevel, Atom factory, int32_t argc, Atom* argv)
{
    if (!isObjectAtom(factory))
        toplevel->throwTypeError(kNotParameterized);
    return atomPointer<OxmObject>(factory)->applyTypeArgs(argc, argv);
}

Atom ExecHelpers::applyTypeArgumentsEnv(MethodEnv* env, Atom factory, int32_t argc, Atom* argv)
{
    return applyTypeArguments(env->toplevel(), factory, argc, argv);
}

double ExecHelpers::loadFloat32(const void* address)
{
    return double(std::bit_cast<float>(loadLittleEndian<uint32_t>(address)));
}

double ExecHelpers::loadFloat64(const void* address) { return std::bit_cast<double>(loadLittleEndian<uint64_t>(address)); }

void ExecHelpers::storeFloat32(void* address, double value)
{
    storeLittleEndian(address, canonicalFloatBits(float(value)));
}

void ExecHelpers::storeFloat64(void* address, double value) { storeLittleEndian(address, canonicalDoubleBits(value)); }

void ExecHelpers::throwRangeError(MethodEnv* env) { env->toplevel()->throwRangeError(kInvalidRange); }

void ExecHelpers::throwNotAFunction(Toplevel* toplevel) { qorex::throwNotAFunction(toplevel->core()); }
void ExecHelpers::throwNotAFunctionEnv(MethodEnv* env) { throwNotAFunction(env->toplevel()); }
void ExecHelpers::throwNotAFunctionScope(const ScopeChain* scope) { throwNotAFunction(scope->vtable()->toplevel()); }

bool ExecHelpers::isBuiltin112Instance(OxmObject* object)
{
    if (!object || !object->traits())
        return false;
    // The Function traits may be null, in which case no object counts as an instance. Subtypes of
    // Function are accepted too.
    Traits* function = builtinTraits(object->core(), BuiltinType::Function);
    return function && object->traits()->isSubtypeOf(function);
}

CodeContext* ExecHelpers::callVirtual32IfBuiltin112(OxmObject* object)
{
    return isBuiltin112Instance(object) ? object->getFunctionCodeContext() : nullptr;
}

CodeContext* ExecHelpers::playerPeerOf(OxmObject* object)
{
    if (!object || isBuiltin112Instance(object))
        return nullptr;
    // Script and activation objects are ruled out by the kind of their traits. For the rest, the
    // context is reached through the scope of the class's instance initializer, and a class
    // without one yields null.
    Traits* type = object->traits();
    if (type && (type->kind() == TraitsKind::Script || type->kind() == TraitsKind::Activation))
        return nullptr;
    MethodEnv* init = object->vtable()->init();
    return init ? init->scope()->pool()->codeContext() : nullptr;
}

} // namespace qorex
