// Property, call and scope-finding instructions: run-time name parts,
// early binding to a known type's bindings, argument checks of bound calls
// and the scope binding of the find instructions.

#include "vm/exec/verifier/Verifier.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/verifier/CodeWriter.h"
#include "vm/exec/verifier/FrameState.h"

#include <algorithm>

namespace qorex {

namespace {

// Operators that findScope issues when no scope entry and no script in the pool settles a plain
// name. Only OP_findproperty takes the second one; getlex and the strict find share the first.
constexpr uint8_t kFindPropGlobalStrict = 0x5B;
constexpr uint8_t kFindPropGlobal = 0x5C;

// A name is plain when the pool entry alone decides the lookup: a known name with one namespace or
// a set, not an attribute, and nothing taken from the stack. Other names stay unbound until run
// time.
bool isPlainName(const Multiname& name)
{
    return name.name() && !name.isAttribute() && !name.isRuntimeName() && !name.isRuntimeNamespace()
           && (name.singleNamespace() || name.namespaceSet());
}

// The bindings of a type whose slot types and method table are known, or null.
TraitsBindings* typedBindings(Traits* type)
{
    // An unresolved type, or one whose slot types are not yet valid, counts as unknown. Callers
    // then fall back to the unbound form of the instruction instead of failing verification.
    if (!type || !type->isResolved())
        return nullptr;
    TraitsBindings* bindings = type->getTraitsBindings();
    return bindings && bindings->typesValid() ? bindings : nullptr;
}

// What a compile-time name means in a known type: the one place early
// binding looks names up.
Binding earlyBinding(Traits* type, const Multiname& name)
{
    // Any result other than kNoBinding implies that typedBindings(type) is non-null. Callers rely
    // on this when they dereference typedBindings or the type itself without another test.
    TraitsBindings* bindings = isPlainName(name) ? typedBindings(type) : nullptr;
    if (!bindings)
        return kNoBinding;
    Binding b = name.namespaceSet() ? bindings->findBinding(name.name(), name.namespaceSet())
                                    : bindings->findBinding(name.name(), name.singleNamespace());
    // An ambiguous name is reported as no binding, so no caller ever acts on an ambiguous one as
    // if it were a slot or method.
    return b == kAmbiguousBinding ? kNoBinding : b;
}

bool inPublicNamespace(const Multiname& name)
{
    for (int32_t i = 0; i < name.namespaceCount(); ++i) {
        if (Namespace* ns = name.getNamespace(i); ns && ns->isPublic())
            return true;
    }
    return false;
}

} // namespace

Traits* Verifier::bindingType(Traits* type, const Multiname& name)
{
    // Answers the type a read of the name would give: the slot's type for a var or const, the
    // getter's type for an accessor. Methods and unknown names give null, which means untyped. A
    // null type is fine here, since earlyBinding then finds nothing.
    Binding b = earlyBinding(type, name);
    if (isSlotBinding(b) || hasGetter(b))
        return type->typeOfBinding(b);
    return nullptr;
}

bool Verifier::argumentsFit(MethodSignature* callee, uint32_t argc) const
{
    // Counts exclude the receiver. With one required and three declared parameters, argc may be 1
    // to 3; a callee that allows extra arguments has no upper limit.
    return argc >= uint32_t(callee->requiredCount())
           && (callee->allowsExtraArguments() || argc <= uint32_t(callee->paramCount()));
}

void Verifier::coerceArguments(MethodInfo* callee, MethodSignature* signature, uint32_t argc)
{
    (void)callee;
    // Parameter 0 is the receiver, which lies argc words below the top. A null parameter type
    // means untyped, and that word is left as it is.
    if (Traits* receiver = signature->paramType(0))
        coerce(m_state->stackIndex(int32_t(argc)), receiver);
    // Only declared parameters are coerced. With argc 3 and two parameters, argument 1 is at
    // stackIndex(2) and argument 2 at stackIndex(1); the extra third argument at stackIndex(0)
    // keeps its type.
    uint32_t typed = std::min(argc, uint32_t(signature->paramCount()));
    for (uint32_t i = 1; i <= typed; ++i) {
        if (Traits* type = signature->paramType(int32_t(i)))
            coerce(m_state->stackIndex(int32_t(argc - i)), type);
    }
}

void Verifier::propertyRule(const uint8_t* pc, uint8_t opcode, uint32_t index, uint32_t argc)
{
    Multiname name;
    readMultiname(index, name);
    if (opcode == OP_constructprop && name.isAttribute())
        verifyFailed(kIllegalMultiname, m_core->strings().internConstantString(opcodeInfo(opcode).name), multinameText(name));
    // The stack holds, from the bottom, the object, the run-time name parts and then argc
    // arguments. With argc 2 and one run-time part that is 4 words, and the object is at peek(3).
    // checkStack has to come before the peeks, or they could reach below the stack.
    int32_t parts = runtimeParts(name);
    int32_t words = int32_t(argc) + parts + 1;
    checkStack(words, 1);
    checkRuntimeParts(name, int32_t(argc));
    Traits* objType = m_state->peek(int32_t(argc) + parts).type;
    Traits* result = nullptr;
    bool notNull = false;
    if (opcode == OP_getproperty) {
        result = bindingType(objType, name);
    } else if (opcode == OP_constructprop) {
        // The binding gives the type of the class object, while the instruction yields an instance
        // of it, so the result is the class's instance type. It is marked not null only when that
        // type is known; otherwise the result stays untyped.
        Traits* cls = bindingType(objType, name);
        result = cls && cls->instanceTraits() ? cls->instanceTraits() : nullptr;
        notNull = result != nullptr;
    } else if (opcode == OP_deleteproperty) {
        result = m_boolean;
    }
    m_state->pop(words);
    pushTyped(result, notNull);
    m_writer->emitOpWithTwoOperands(m_state, pc, opcode, index, argc, result);
    m_emitted = true;
}

void Verifier::setPropertyRule(const uint8_t* pc, uint8_t opcode, uint32_t index)
{
    Multiname name;
    readMultiname(index, name);
    int32_t parts = runtimeParts(name);
    checkStack(2 + parts, 0);
    checkRuntimeParts(name, 1);
    // The value is on top, then the run-time parts, then the object. With one run-time part the
    // object is at stackIndex(2).
    int32_t objIndex = m_state->stackIndex(1 + parts);
    nullCheck(objIndex);
    Traits* objType = m_state->value(objIndex).type;
    int32_t valueIndex = m_state->stackIndex();
    bool bound = false;
    if (parts == 0) {
        Binding b = earlyBinding(objType, name);
        // A const slot may be written early bound only by initproperty inside the initializer of
        // the very type that holds it. Any other write to a const keeps its opcode and is decided
        // at run time.
        bool initializing = opcode == OP_initproperty && m_method->isInitializerOf(objType);
        if (bindingKind(b) == BindingKind::Var || (bindingKind(b) == BindingKind::Const && initializing)) {
            coerce(valueIndex, objType->typeOfBinding(b));
            // Slot operands are one-based because zero is not a valid index, so binding index 4 is
            // issued as setslot 5.
            m_writer->emitOpWithOperand(m_state, pc, OP_setslot, bindingIndex(b) + 1, nullptr);
            bound = true;
        } else if (hasSetter(b)) {
            // The setter sits directly after the getter in the method table, hence the added 1.
            // The setter is used only for its parameter type: the value is coerced, but bound
            // stays false and the original opcode is still issued below.
            MethodInfo* setter = typedBindings(objType)->method(bindingIndex(b) + 1);
            MethodSignature* signature = setter ? setter->getSignature() : nullptr;
            if (signature && signature->paramCount() >= 1)
                coerce(valueIndex, signature->paramType(1));
        }
    } else if (name.isRuntimeName() && !name.isRuntimeNamespace() && inPublicNamespace(name) && objType) {
        // An indexed write such as v[i] = x has its key between the object and the value. When the
        // object is a numeric vector and the key is numeric, the value is coerced to the element
        // type in advance. The public namespace test matters because only such a name can mean an
        // element.
        Traits* key = m_state->peek(1).type;
        BuiltinType vector = objType->builtinType();
        Traits* element = vector == BuiltinType::VectorInt ? m_int : vector == BuiltinType::VectorUInt ? m_uint
                                                          : vector == BuiltinType::VectorDouble ? m_number
                                                                                                 : nullptr;
        if (element && isNumeric(key))
            coerce(valueIndex, element);
    }
    if (!bound)
        m_writer->emitOpWithOperand(m_state, pc, opcode, index, nullptr);
    m_emitted = true;
    m_state->pop(2 + parts);
}

// Looks for a faster variant of a method on the Math class or on a string, named with a leading
// underscore: a call to max looks for _max in the same namespaces. Null means no variant fits and
// the caller goes on with the ordinary binding.
MethodInfo* Verifier::specializedMethod(Traits* receiver, const Multiname& name, uint32_t argc)
{
    bool math = receiver->instanceTraits() && receiver->instanceTraits() == m_math;
    bool string = receiver == m_string;
    if (!(math || string) || !name.name())
        return nullptr;
    StringBuffer text(m_core);
    text.writeChar('_').writeString(name.name());
    Multiname special(name);
    special.setName(m_core->strings().internString(text.toString()));
    Binding b = earlyBinding(receiver, special);
    if (bindingKind(b) != BindingKind::Method)
        return nullptr;
    MethodInfo* method = typedBindings(receiver)->method(bindingIndex(b));
    MethodSignature* signature = method ? method->getSignature() : nullptr;
    if (!signature)
        return nullptr;
    // Math variants need the exact argument count and numeric arguments, which coerceArguments
    // later converts. String variants accept optional arguments, but each argument must already
    // have exactly the declared type, so choosing one adds no conversion that the ordinary method
    // might not make.
    if (math && uint32_t(signature->paramCount()) != argc)
        return nullptr;
    if (string && !argumentsFit(signature, argc))
        return nullptr;
    for (uint32_t i = 1; i <= argc && i <= uint32_t(signature->paramCount()); ++i) {
        Traits* arg = m_state->peek(int32_t(argc - i)).type;
        if (math ? !isNumeric(arg) : arg != signature->paramType(int32_t(i)))
            return nullptr;
    }
    return method;
}

// Treats a one-argument call of a class, such as int(x), as a conversion. On true it has issued
// the operations and replaced receiver and argument with the result, so the caller must not pop
// again. On false it has changed neither the state nor the writer.
bool Verifier::tryConversionCall(const uint8_t* pc, Traits* slotType, uint32_t argc)
{
    if (argc != 1 || !slotType || !slotType->instanceTraits())
        return false;
    Traits* instance = slotType->instanceTraits();
    uint8_t conversion = instance == m_int       ? uint8_t(OP_convert_i)
                         : instance == m_uint    ? uint8_t(OP_convert_u)
                         : instance == m_number  ? uint8_t(OP_convert_d)
                         : instance == m_boolean ? uint8_t(OP_convert_b)
                         : instance == m_string  ? uint8_t(OP_convert_s)
                                                 : uint8_t(0);
    Value result {instance, 0, 0};
    if (conversion) {
        m_writer->emitDropBelowTop(m_state, pc, 1);
        m_writer->emitOp(m_state, pc, conversion, instance);
        result.notNull = 1;
    } else if (slotType->base() && slotType->base() == m_class && !slotType->createClassClosure()) {
        // For a class without a closure creator of its own, calling it is a type coercion. Its
        // result may be null, so notNull stays 0, unlike the primitive conversions above.
        m_writer->emitDropBelowTop(m_state, pc, 1);
        m_writer->emitCoerce(m_state, m_state->stackIndex(), instance);
    } else {
        return false;
    }
    m_state->pop(2);
    m_state->push(result);
    return true;
}

void Verifier::callRule(const uint8_t* pc, uint8_t opcode, uint32_t index, uint32_t argc)
{
    Multiname name;
    readMultiname(index, name);
    if (name.isAttribute())
        verifyFailed(kIllegalMultiname, m_core->strings().internConstantString(opcodeInfo(opcode).name), multinameText(name));
    int32_t parts = runtimeParts(name);
    int32_t words = int32_t(argc) + parts + 1;
    bool pushes = opcode != OP_callpropvoid;
    checkStack(words, pushes ? 1 : 0);
    checkRuntimeParts(name, int32_t(argc));
    Traits* objType = m_state->peek(int32_t(argc) + parts).type;
    Binding b = parts == 0 ? earlyBinding(objType, name) : kNoBinding;
    MethodInfo* callee = nullptr;
    uint32_t dispatchId = 0;
    // Binding applies only without run-time parts. A specialized variant is preferred and leaves
    // dispatchId at 0; an ordinary method passes its table index. Conversions are tried only when
    // the instruction pushes, because they leave a result on the stack that callpropvoid must not
    // have.
    if (objType && parts == 0) {
        if (MethodInfo* special = specializedMethod(objType, name, argc)) {
            callee = special;
        } else if (bindingKind(b) == BindingKind::Method) {
            callee = typedBindings(objType)->method(bindingIndex(b));
            dispatchId = bindingIndex(b);
        } else if (isSlotBinding(b) && pushes) {
            if (tryConversionCall(pc, objType->typeOfBinding(b), argc)) {
                m_emitted = true;
                return;
            }
        }
    }
    MethodSignature* signature = callee ? callee->getSignature() : nullptr;
    Value result {};
    // A wrong argument count is no verify error here: the call is issued unbound with an untyped
    // result, and the run-time call decides. Interface receivers keep the property opcode even
    // when the callee is known.
    if (signature && argumentsFit(signature, argc)) {
        coerceArguments(callee, signature, argc);
        result.type = signature->returnType();
        uint8_t issued = objType->isInterface() ? opcode : uint8_t(OP_callmethod);
        m_writer->emitBoundCall(m_state, pc, issued, callee, dispatchId, argc, result.type);
    } else {
        m_writer->emitOpWithTwoOperands(m_state, pc, opcode, index, argc, nullptr);
    }
    m_emitted = true;
    m_state->pop(words);
    if (pushes)
        pushTyped(result.type, false);
}

void Verifier::superRule(const uint8_t* pc, uint8_t opcode, uint32_t index, uint32_t argc)
{
    Multiname name;
    readMultiname(index, name);
    if (name.isAttribute())
        verifyFailed(kIllegalMultiname, m_core->strings().internConstantString(opcodeInfo(opcode).name), multinameText(name));
    int32_t parts = runtimeParts(name);
    bool isSet = opcode == OP_setsuper;
    bool pushes = opcode == OP_getsuper || opcode == OP_callsuper;
    // setsuper has its single value above the run-time parts, while the call forms have argc
    // arguments there. The receiver is one word below both groups, at above + parts.
    int32_t above = isSet ? 1 : int32_t(argc);   // words above the run-time parts
    int32_t words = above + parts + 1;
    checkStack(words, pushes ? 1 : 0);
    checkRuntimeParts(name, above);
    Traits* base = superType();
    coerce(m_state->stackIndex(above + parts), base);
    Traits* result = nullptr;
    if (opcode == OP_getsuper) {
        result = bindingType(base, name);
    } else if (!isSet && parts == 0) {
        Binding b = earlyBinding(base, name);
        if (bindingKind(b) == BindingKind::Method) {
            MethodInfo* callee = typedBindings(base)->method(bindingIndex(b));
            if (!callee)
                verifyFailed(kCorruptData);
            MethodSignature* signature = callee->getSignature();
            if (argumentsFit(signature, argc)) {
                // A bound super method supplies argument coercions and a result type, but the
                // opcode issued below stays the same.
                coerceArguments(callee, signature, argc);
                result = signature->returnType();
            }
        }
    }
    m_writer->emitOpWithTwoOperands(m_state, pc, opcode, index, argc, result);
    m_emitted = true;
    m_state->pop(words);
    if (pushes)
        pushTyped(result, false);
}

void Verifier::callstaticRule(const uint8_t* pc, uint32_t index, uint32_t argc)
{
    // The index must be valid in both the pool and the block environment, and the environment must
    // already hold a method there.
    if (index >= m_pool->methodCount() || !m_blockEnv || index >= m_blockEnv->methodCount()
        || !m_blockEnv->methodEnv(index))
        verifyFailed(kCorruptData);
    MethodInfo* callee = m_pool->getMethodInfo(index);
    MethodSignature* signature = callee->getSignature();
    if (!signature->paramType(0) || !callee->declaringTraits())
        verifyFailed(kNoReceiverType, methodText(callee), methodText(m_method));
    checkStack(int32_t(argc) + 1, 1);
    // The callee is fixed, so unlike in callRule a wrong argument count fails verification at
    // once.
    if (!argumentsFit(signature, argc))
        verifyFailed(kArgumentCountMismatch, methodText(callee), intText(signature->paramCount()),
                     m_core->uintToString(argc));
    coerceArguments(callee, signature, argc);
    m_writer->emitBoundCall(m_state, pc, OP_callstatic, callee, 0, argc, signature->returnType());
    m_emitted = true;
    m_state->pop(int32_t(argc) + 1);
    pushTyped(signature->returnType(), false);
}

void Verifier::constructsuperRule(const uint8_t* pc, uint32_t argc)
{
    (void)pc;
    checkStack(int32_t(argc) + 1, 0);
    Traits* base = superType();
    coerce(m_state->stackIndex(int32_t(argc)), base);
    // The base initializer is known here, so its argument count is enforced. A base without one
    // accepts any count. No operation is issued and m_emitted is left alone.
    if (MethodInfo* init = base->initializer()) {
        MethodSignature* signature = init->getSignature();
        if (!argumentsFit(signature, argc))
            verifyFailed(kArgumentCountMismatch, methodText(init), intText(signature->paramCount()),
                         m_core->uintToString(argc));
        coerceArguments(init, signature, argc);
    }
    m_state->pop(int32_t(argc) + 1);
}

void Verifier::callmethodRule(uint32_t dispatchOperand, uint32_t argc)
{
    // Every path raises, so callmethod is never accepted from bytecode; callRule issues that
    // opcode itself after binding a callee.
    if (dispatchOperand == 0)
        verifyFailed(kDisallowedZeroIndex);
    checkStack(int32_t(argc) + 1, 1);
    if (Traits* receiver = m_state->peek(int32_t(argc)).type)
        verifyFailed(kIllegalEarlyBinding, typeText(receiver));
    verifyFailed(kCorruptData);
}

void Verifier::findRule(const uint8_t* pc, uint8_t opcode, uint32_t index)
{
    int32_t captured = m_declaredScope ? m_declaredScope->size() : 0;
    // The name needs somewhere to be looked up: the local scope stack and the captured chain must
    // not both be empty.
    if (m_state->scopeDepth + captured == 0)
        verifyFailed(kFindWithoutScope);
    Multiname name;
    readMultiname(index, name);
    int32_t parts = runtimeParts(name);
    if (opcode == OP_getlex && parts > 0)
        verifyFailed(kIllegalMultiname, m_core->strings().internConstantString(opcodeInfo(opcode).name), multinameText(name));
    checkStack(parts, 1);
    checkRuntimeParts(name, 0);
    Value found = findScope(pc, opcode, index, name);
    m_emitted = true;
    m_state->pop(parts);
    // For getlex the scope object found is not pushed. Its type serves to type the property read,
    // and the value read takes its place.
    if (opcode == OP_getlex) {
        Traits* type = bindingType(found.type, name);
        m_writer->emitOpWithTwoOperands(m_state, pc, OP_getproperty, index, 0, type);
        pushTyped(type, false);
    } else {
        m_state->push(found);
    }
}

Value Verifier::findScope(const uint8_t* pc, uint8_t opcode, uint32_t index, const Multiname& name)
{
    Value object {m_object, 1, 0};
    int32_t captured = m_declaredScope ? m_declaredScope->size() : 0;
    auto unchanged = [&] {
        m_writer->emitOpWithOperand(m_state, pc, opcode, index, nullptr);
        return object;
    };
    if (!isPlainName(name))
        return unchanged();
    // The scope stack, innermost first.
    for (int32_t i = m_state->scopeDepth - 1; i >= (captured == 0 ? 1 : 0); --i) {
        const Value& v = m_state->scope(i);
        if (earlyBinding(v.type, name) != kNoBinding) {
            m_writer->emitOpWithOperand(m_state, pc, OP_getscopeobject, uint32_t(i), v.type);
            return Value {v.type, v.notNull, 0};
        }
        // A with object may hold the name at run time without its type showing it, so no scope
        // further out may be bound past it.
        if (v.isWith)
            return unchanged();
    }
    // The captured chain, innermost first, down to entry 1.
    for (int32_t i = captured - 1; i >= 1; --i) {
        Traits* t = m_declaredScope->typeAt(i);
        if (earlyBinding(t, name) != kNoBinding) {
            m_writer->emitOpWithOperand(m_state, pc, OP_getouterscope, uint32_t(i), t);
            return Value {t, 1, 0};
        }
        if (m_declaredScope->isWithAt(i))
            return unchanged();
    }
    // The global scope: the script that defines the name.
    MethodInfo* script = m_pool->getNamedScript(name);
    if (!script) {
        uint8_t global = opcode == OP_findproperty ? kFindPropGlobal : kFindPropGlobalStrict;
        m_writer->emitOpWithOperand(m_state, pc, global, index, m_object);
        return object;
    }
    Traits* type = script->declaringTraits();
    if (!type)
        verifyFailed(kCorruptData);
    // When the method being verified is the defining script itself, its global object is already
    // in scope: on the local stack if nothing is captured, otherwise as captured entry 0. Any
    // other script is reached through finddef.
    if (script == m_method && captured == 0)
        m_writer->emitOp(m_state, pc, OP_getglobalscope, type);
    else if (script == m_method)
        m_writer->emitOpWithOperand(m_state, pc, OP_getouterscope, 0, type);
    else
        m_writer->emitOpWithOperand(m_state, pc, OP_finddef, index, type);
    return Value {type, 1, 0};
}

} // namespace qorex
