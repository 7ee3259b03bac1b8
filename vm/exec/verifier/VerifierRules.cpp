// The rule of every opcode: its checks, the type it leaves and the writer
// operations it issues. Property, call and scope-finding instructions are
// in VerifierCalls.cpp.

#include "vm/exec/verifier/Verifier.h"

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ExceptionHandlerTable.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/verifier/CodeWriter.h"
#include "vm/exec/verifier/FrameState.h"

namespace qorex {

namespace {

// The bit of the method flags that applyRule tests before it accepts OP_dxns or OP_dxnslate;
// without it, either instruction fails verification.
constexpr uint32_t kSetsDxns = 0x40;
// Handed to the writer in place of OP_li8 and OP_li16 when the matching sign extension is the next
// instruction.
constexpr uint8_t kFusedLoad8 = 0x33;
constexpr uint8_t kFusedLoad16 = 0x34;

} // namespace

// Types are compared by identity. An untyped value has a null type and so counts as not numeric.
bool Verifier::isNumeric(const Traits* t) const { return t && (t == m_int || t == m_uint || t == m_number); }

// Tests the whole effect of an instruction before the state is touched. Rules call it ahead of
// their peeks and pops, which rely on the depth having been proved here.
void Verifier::checkStack(int32_t pops, int32_t pushes)
{
    if (m_state->stackDepth < pops)
        verifyFailed(kStackUnderflow);
    // Only the net depth counts: OP_dup asks for (1, 2), so at depth 3 with a maximum of 3 it
    // gives 3 - 1 + 2 = 4 and fails. The 64-bit sum keeps a large operand from wrapping past the
    // limit.
    if (int64_t(m_state->stackDepth) - pops + pushes > m_state->maxStack())
        verifyFailed(kStackOverflow);
}

void Verifier::checkLocal(uint32_t index)
{
    // Registers count from zero, so with 4 locals the valid indexes are 0 to 3.
    if (index >= uint32_t(m_state->localCount()))
        verifyFailed(kInvalidRegister, m_core->uintToString(index));
}

void Verifier::checkPoolIndex(uint32_t index, uint32_t count)
{
    // Entry 0 of a constant pool is not a usable constant here: a count of 5 admits indexes 1 to
    // 4. Callers for which 0 has a meaning, such as checkTypeName, must handle it first.
    if (index == 0 || index >= count)
        verifyFailed(kCpoolIndexOutOfRange, m_core->uintToString(index), m_core->uintToString(count));
}

void Verifier::checkMethodIndex(uint32_t index)
{
    // Unlike constant pool indexes, method indexes start at 0, so 0 passes as long as the pool has
    // a method.
    if (index >= m_pool->methodCount())
        verifyFailed(kMethodIndexOutOfRange, m_core->uintToString(index), m_core->uintToString(m_pool->methodCount()));
}

void Verifier::readMultiname(uint32_t index, Multiname& out)
{
    // The range check has to come first, because the parser is given the raw index from the
    // bytecode.
    checkPoolIndex(index, m_pool->multinameCount());
    m_pool->parseMultiname(index, out);
}

// Counts the stack values that the name itself consumes, from 0 to 2, in addition to the operands
// of the instruction.
int32_t Verifier::runtimeParts(const Multiname& name) const
{
    return (name.isRuntimeName() ? 1 : 0) + (name.isRuntimeNamespace() ? 1 : 0);
}

// The parts lie under the topmost `below` values, the name above the namespace. With below = 1 and
// both parts present, the name is at peek(1) and the namespace at peek(2). The stack depth must
// have been checked already.
void Verifier::checkRuntimeParts(const Multiname& name, int32_t below)
{
    int32_t depth = below;
    if (name.isRuntimeName()) {
        // Only a qualified name demands a string; otherwise the runtime name may have any type,
        // but it still takes up a stack position.
        if (name.isQualified())
            requireType(m_state->peek(depth), m_string);
        ++depth;
    }
    if (name.isRuntimeNamespace())
        requireType(m_state->peek(depth), m_namespace);
}

// Demands the identical type: a subtype or an untyped value fails, and no conversion is issued.
// Nullness is not looked at. Use coerce where the value may be converted instead.
void Verifier::requireType(const Value& v, Traits* required)
{
    if (v.type != required)
        verifyFailed(kIllegalOperandType, typeText(v.type), typeText(required));
}

// Turns a multiname index into a type. Index 0 yields null, which stands for the any type, so a
// null result is a valid answer and not a failure; a name that cannot be resolved raises an error.
Traits* Verifier::checkTypeName(uint32_t index)
{
    if (index == 0)
        return nullptr;
    Multiname name;
    readMultiname(index, name);
    // A type must be known while verifying, so a name with a runtime part or an attribute name is
    // never looked up and ends as class not found.
    bool named = name.name() && !name.isRuntimeName() && !name.isRuntimeNamespace() && !name.isAttribute();
    Traits* found = named ? m_pool->getNamedTraits(name) : nullptr;
    // The ambiguous result is a marker rather than a real type, so it has to be singled out before
    // found is used below.
    if (found == PoolObject::ambiguousTraits())
        m_toplevel->throwReferenceError(kAmbiguousName, name);
    if (found && name.isTypeName()) {
        // An applied type names its base; its parameter (index 0: any) is
        // checked the same way, nested applications recursing.
        m_core->stackOverflowCheck();
        Traits* parameter = checkTypeName(uint32_t(name.typeParameter()));
        found = m_pool->resolveParameterizedType(found, parameter, PoolChecks::Raise);
    }
    if (!found)
        verifyFailed(kClassNotFound, multinameText(name));
    return found;
}

// Retypes a value in place and tells the writer about the conversion. The position is a frame
// index as returned by stackIndex, not a depth below the top. The notNull mark stays as it was.
void Verifier::coerce(int32_t index, Traits* type)
{
    m_state->value(index).type = type;
    m_writer->emitCoerce(m_state, index, type);
}

// Issues a check only while the value may still be null. Marking it afterwards spares later
// instructions that use the same entry a second check.
void Verifier::nullCheck(int32_t index)
{
    Value& v = m_state->value(index);
    if (!v.notNull)
        m_writer->emitNullCheck(m_state, index);
    v.notNull = 1;
}

// Numbers and booleans cannot hold null, so they are marked notNull whatever the caller passes. An
// untyped value keeps the caller's answer.
void Verifier::pushTyped(Traits* type, bool notNull)
{
    m_state->push(type, notNull || (type && (isNumeric(type) || type == m_boolean)));
}

// Fails both when the method has no declaring type and when that type has no base, so callers can
// use the result without a null test.
Traits* Verifier::superType()
{
    Traits* declarer = declaringType();
    Traits* base = declarer ? declarer->base() : nullptr;
    if (!base)
        verifyFailed(kNoSuperType);
    return base;
}

// Operands are popped before the target is entered, so the state that reaches the target no longer
// holds them. The offset counts from the following instruction: with next at 10 and an offset of
// -6, the target is 4.
void Verifier::branchRule(const uint8_t* pc, uint8_t opcode, int32_t offset, const uint8_t* next)
{
    if (opcode == OP_jump) {
        checkStack(0, 0);
    } else if (opcode == OP_iftrue || opcode == OP_iffalse) {
        checkStack(1, 0);
        // The conversion must be issued while the condition is still on the stack, since coerce
        // works on a frame entry.
        coerce(m_state->stackIndex(), m_boolean);
        m_state->pop();
    } else {
        checkStack(2, 0);
        m_state->pop(2);
    }
    m_writer->emitOpWithOperand(m_state, pc, opcode, uint32_t(offset), nullptr);
    m_emitted = true;
    enterTarget(pc, next + offset);
}

// Offsets here count from the switch instruction itself, not from the following one as in
// branchRule. The index must already be an int; it is not converted.
void Verifier::lookupswitchRule(const uint8_t* pc, const InstructionOperands& ops)
{
    checkStack(1, 0);
    requireType(m_state->peek(), m_int);
    m_state->pop();
    m_writer->emitOpWithTwoOperands(m_state, pc, OP_lookupswitch, uint32_t(ops.branchOffset), ops.operand2, nullptr);
    m_emitted = true;
    enterTarget(pc, pc + ops.branchOffset);
    // The case offsets follow the count: 1 opcode byte, 3 default bytes, the u30.
    const uint8_t* cases = pc + 4;
    // Read only to move the cursor past the count, whose encoded length varies; the value is
    // already in operand2.
    readU30(cases, m_codeEnd);
    // The operand is the highest case number, hence <=: an operand of 2 means three case offsets,
    // and with the default four targets are entered.
    for (uint32_t i = 0; i <= ops.operand2; ++i)
        enterTarget(pc, pc + readS24(cases, m_codeEnd));
}

void Verifier::debugRule(const InstructionOperands& ops)
{
    // The operand is a string pool index only when the debug kind is 1, so other kinds leave it
    // unchecked.
    if (ops.byteOperand == 1)
        checkPoolIndex(ops.operand1, m_pool->stringCount());
}

// The outermost captured scope wins over the method's own scope stack, whose first entry serves
// only when nothing was captured. With neither there is no global object to push, and verification
// fails.
void Verifier::globalScopeRule(const uint8_t* pc)
{
    (void)pc;
    checkStack(0, 1);
    if (m_declaredScope && m_declaredScope->size() > 0)
        m_state->push(m_declaredScope->typeAt(0), true);
    else if (m_state->scopeDepth > 0)
        m_state->push(m_state->scope(0).type, true);
    else
        verifyFailed(kGetScopeOutOfBounds, intText(0));
}

// Handles the four slot instructions in three steps: find the type of the object that holds the
// slot, prove that its layout may be relied on, then type the value by the slot. The global forms
// take no object from the stack and use the outermost scope instead.
void Verifier::slotRule(const uint8_t* pc, uint8_t opcode, uint32_t slotOperand)
{
    Traits* objType = nullptr;
    bool global = opcode == OP_getglobalslot || opcode == OP_setglobalslot;
    if (opcode == OP_getslot) {
        checkStack(1, 1);
        nullCheck(m_state->stackIndex());
        objType = m_state->peek().type;
    } else if (opcode == OP_setslot) {
        checkStack(2, 0);
        nullCheck(m_state->stackIndex(1));
        objType = m_state->peek(1).type;
    } else {
        bool captured = m_declaredScope && m_declaredScope->size() > 0;
        // Only the setter reports the missing global scope by this id. For OP_getglobalslot
        // objType stays null and the early binding check below rejects it.
        if (opcode == OP_setglobalslot && m_state->scopeDepth == 0 && !captured)
            verifyFailed(kNoGlobalScope);
        checkStack(opcode == OP_setglobalslot ? 1 : 0, opcode == OP_setglobalslot ? 0 : 1);
        if (captured)
            objType = m_declaredScope->typeAt(0);
        else if (m_state->scopeDepth > 0)
            objType = m_state->scope(0).type;
    }
    // A slot number means something only for a fixed layout, so the type must come from the same
    // pool and be resolved. Untyped objects fail here as well.
    TraitsBindings* bindings = objType && objType->pool() == m_pool && objType->isResolved()
                                   ? objType->getTraitsBindings()
                                   : nullptr;
    if (!bindings || !bindings->typesValid())
        verifyFailed(kIllegalEarlyBinding, typeText(objType));
    // Operands count slots from 1: operand 3 is slot index 2. Operand 0 would wrap to the largest
    // unsigned value, so it is tested explicitly.
    uint32_t slot = slotOperand - 1;
    if (slotOperand == 0 || slot >= bindings->slotCount())
        verifyFailed(kSlotOutOfRange, m_core->uintToString(slot), m_core->uintToString(bindings->slotCount()),
                     typeText(objType));
    Traits* slotType = bindings->slot(slot).type;
    if (opcode == OP_getslot) {
        m_state->pop();
        pushTyped(slotType, false);
    } else if (opcode == OP_getglobalslot) {
        pushTyped(slotType, false);
    } else {
        // The value is on top for both setters and is converted to the slot type before it goes;
        // OP_setslot then also drops the object beneath it.
        coerce(m_state->stackIndex(), slotType);
        m_state->pop(opcode == OP_setslot ? 2 : 1);
    }
    (void)global;
    (void)pc;
}

// Covers the binary operators, all of which replace two values with one. The left operand is at
// peek(1), the right at peek(0).
void Verifier::arithmeticRule(uint8_t opcode)
{
    checkStack(2, 1);
    switch (opcode) {
    case OP_add: {
        const Value& a = m_state->peek(1);
        const Value& b = m_state->peek(0);
        // One operand that is surely a non-null string settles the result as a string. A string
        // that may be null does not, so string plus untyped gives Object unless that string is
        // marked notNull. The types are read before the pop, as a and b refer to the stack
        // entries.
        bool string = (a.type == m_string && a.notNull) || (b.type == m_string && b.notNull);
        bool numeric = isNumeric(a.type) && isNumeric(b.type);
        m_state->pop(2);
        m_state->push(string ? m_string : numeric ? m_number : m_object, true);
        return;
    }
    case OP_subtract:
    case OP_multiply:
    case OP_divide:
    case OP_modulo:
        coerce(m_state->stackIndex(1), m_number);
        coerce(m_state->stackIndex(0), m_number);
        m_state->pop(2);
        m_state->push(m_number, true);
        return;
    case OP_lessthan:
    case OP_lessequals:
    case OP_greaterthan:
    case OP_greaterequals: {
        bool a = isNumeric(m_state->peek(1).type);
        bool b = isNumeric(m_state->peek(0).type);
        // When exactly one side is numeric the other is converted to a number. Two numeric or two
        // non-numeric operands are left alone; for the latter the comparison cannot be settled by
        // type.
        if (a != b)
            coerce(m_state->stackIndex(a ? 0 : 1), m_number);
        m_state->pop(2);
        m_state->push(m_boolean, true);
        return;
    }
    case OP_equals:
    case OP_strictequals:
    case OP_instanceof:
    case OP_istypelate:
        m_state->pop(2);
        m_state->push(m_boolean, true);
        return;
    case OP_in:
        // The right operand is the object searched, so it is the one that must not be null.
        nullCheck(m_state->stackIndex());
        m_state->pop(2);
        m_state->push(m_boolean, true);
        return;
    default:   // the integer operators
        coerce(m_state->stackIndex(1), m_int);
        coerce(m_state->stackIndex(0), m_int);
        m_state->pop(2);
        // Operands are treated as int even for the unsigned shift; only its result is typed uint.
        m_state->push(opcode == OP_urshift ? m_uint : m_int, true);
        return;
    }
}

// Applies one decoded instruction to the current frame state. Each case checks operands, then
// changes the state; unless the case has issued its own writer operation, the code after the
// switch issues a plain one. That operation therefore sees the state as it is after the
// instruction.
void Verifier::applyRule(const uint8_t* pc, uint8_t opcode, const InstructionOperands& ops, const uint8_t* next)
{
    FrameState* s = m_state;
    // Cleared for each instruction, because a leftover true would make the end of this method drop
    // the operation.
    m_emitted = false;
    uint32_t op1 = ops.operand1;
    uint32_t op2 = ops.operand2;
    switch (opcode) {
    case OP_bkpt:
    case OP_nop:
    case OP_label:
    case OP_bkptline:
    case OP_timestamp:
    case OP_debugline:
        break;
    case OP_throw:
        checkStack(1, 0);
        s->pop();
        break;
    case OP_getsuper:
    case OP_setsuper:
        superRule(pc, opcode, op1, 0);
        break;
    case OP_dxns:
    case OP_dxnslate:
        if (!(m_method->flags() & kSetsDxns))
            verifyFailed(kIllegalDxns, methodText(m_method));
        if (opcode == OP_dxns) {
            checkPoolIndex(op1, m_pool->stringCount());
        } else {
            checkStack(1, 0);
            s->pop();
        }
        break;
    case OP_kill:
        checkLocal(op1);
        // The register stays valid but loses all that was known of it: untyped and possibly null.
        s->setLocal(int32_t(op1), nullptr, false);
        break;
    case OP_ifnlt: case OP_ifnle: case OP_ifngt: case OP_ifnge: case OP_jump: case OP_iftrue: case OP_iffalse:
    case OP_ifeq: case OP_ifne: case OP_iflt: case OP_ifle: case OP_ifgt: case OP_ifge: case OP_ifstricteq:
    case OP_ifstrictne:
        branchRule(pc, opcode, ops.branchOffset, next);
        break;
    case OP_lookupswitch:
        lookupswitchRule(pc, ops);
        break;
    case OP_pushwith:
    case OP_pushscope: {
        checkStack(1, 0);
        if (s->scopeDepth >= s->maxScope())
            verifyFailed(kScopeOverflow);
        if (opcode == OP_pushwith) {
            nullCheck(s->stackIndex());
        } else if (m_declaredScope) {
            // Scopes of this method continue the captured ones: with 2 captured and 1 pushed, the
            // new one takes position 3. If the declared chain reaches that far, the value must fit
            // the type recorded there; a null entry there accepts anything, whereas an untyped
            // value fails against a real type.
            int32_t position = m_declaredScope->size() + s->scopeDepth;
            if (position < m_declaredScope->fullSize()) {
                Traits* required = m_declaredScope->typeAt(position);
                Traits* found = s->peek().type;
                if (required && (!found || !found->isSubtypeOf(required)))
                    verifyFailed(kIllegalOperandType, typeText(found), typeText(required));
            }
        }
        Value v = s->pop();
        v.notNull = 1;
        v.isWith = opcode == OP_pushwith;
        // withBase holds the depth of the outermost with scope, so a nested one must not overwrite
        // it.
        if (opcode == OP_pushwith && s->withBase == -1)
            s->withBase = s->scopeDepth;
        s->pushScope(v);
        break;
    }
    case OP_popscope:
        if (s->scopeDepth < 1)
            verifyFailed(kScopeUnderflow);
        --s->scopeDepth;
        // Compared after the decrement: with withBase 2, popping from depth 3 to 2 removes that
        // scope and resets the mark, while popping from 4 to 3 keeps it.
        if (s->withBase >= s->scopeDepth)
            s->withBase = -1;
        break;
    case OP_nextname:
    case OP_nextvalue:
    case OP_hasnext:
        checkStack(2, 1);
        requireType(s->peek(), m_int);
        s->pop(2);
        if (opcode == OP_hasnext)
            s->push(m_int, true);
        else
            s->push(nullptr, false);
        break;
    case OP_hasnext2:
        checkLocal(op1);
        checkLocal(op2);
        // The object and the index need separate registers, as the two have different types and
        // the object register is retyped below.
        if (op1 == op2)
            verifyFailed(kSameRegisterTwice, m_core->uintToString(op1), m_core->uintToString(op2));
        requireType(s->local(int32_t(op2)), m_int);
        checkStack(0, 1);
        // The object register may hold a different object after this instruction, so its former
        // type and notNull mark no longer apply.
        s->setLocal(int32_t(op1), nullptr, false);
        s->push(m_boolean, true);
        break;
    case OP_pushnull:
        checkStack(0, 1);
        s->push(m_null, false);
        break;
    case OP_pushundefined:
        checkStack(0, 1);
        s->push(m_void, false);
        break;
    case OP_pushbyte:
    case OP_pushshort:
        checkStack(0, 1);
        s->push(m_int, true);
        break;
    case OP_pushtrue:
    case OP_pushfalse:
        checkStack(0, 1);
        s->push(m_boolean, true);
        break;
    case OP_pushnan:
        checkStack(0, 1);
        s->push(m_number, true);
        break;
    case OP_pop:
        checkStack(1, 0);
        s->pop();
        break;
    case OP_dup: {
        checkStack(1, 2);
        Value v = s->peek();
        s->push(v);
        break;
    }
    case OP_swap: {
        checkStack(2, 2);
        Value b = s->pop();
        Value a = s->pop();
        s->push(b);
        s->push(a);
        break;
    }
    case OP_pushstring:
        checkPoolIndex(op1, m_pool->stringCount());
        checkStack(0, 1);
        s->push(m_string, true);
        break;
    case OP_pushint:
        checkPoolIndex(op1, m_pool->intCount());
        checkStack(0, 1);
        s->push(m_int, true);
        break;
    case OP_pushuint:
        checkPoolIndex(op1, m_pool->uintCount());
        checkStack(0, 1);
        s->push(m_uint, true);
        break;
    case OP_pushdouble:
        checkPoolIndex(op1, m_pool->doubleCount());
        checkStack(0, 1);
        s->push(m_number, true);
        break;
    case OP_pushnamespace:
        checkPoolIndex(op1, m_pool->namespaceCount());
        checkStack(0, 1);
        s->push(m_namespace, true);
        break;
    case OP_li8:
    case OP_li16:
    case OP_li32:
    case OP_lf32:
    case OP_lf64: {
        checkStack(1, 1);
        coerce(s->stackIndex(), m_int);
        bool floating = opcode == OP_lf32 || opcode == OP_lf64;
        s->pop();
        s->push(floating ? m_number : m_int, true);
        uint8_t issued = opcode;
        // Looks one byte ahead, which is why the end of the code is tested first. The following
        // sign extension is not skipped here; it remains an instruction of its own with its own
        // rule.
        if (next < m_codeEnd && ((opcode == OP_li8 && *next == OP_sxi8) || (opcode == OP_li16 && *next == OP_sxi16)))
            issued = opcode == OP_li8 ? kFusedLoad8 : kFusedLoad16;
        m_writer->emitOp(s, pc, issued, s->peek().type);
        m_emitted = true;
        break;
    }
    case OP_si8:
    case OP_si16:
    case OP_si32:
    case OP_sf32:
    case OP_sf64:
        checkStack(2, 0);
        // The address is on top and the value to store beneath it. Only the two floating stores
        // take a number; the others take an int.
        coerce(s->stackIndex(1), opcode == OP_sf32 || opcode == OP_sf64 ? m_number : m_int);
        coerce(s->stackIndex(0), m_int);
        s->pop(2);
        break;
    case OP_newfunction:
        checkMethodIndex(op1);
        checkStack(0, 1);
        s->push(m_function, true);
        break;
    case OP_call:
        // The operand counts arguments only; the function and its receiver come on top of that.
        // With 3 arguments five values are popped and one untyped result is pushed.
        checkStack(int32_t(op1) + 2, 1);
        s->pop(int32_t(op1) + 2);
        s->push(nullptr, false);
        break;
    case OP_construct: {
        checkStack(int32_t(op1) + 1, 1);
        // The constructor lies beneath its arguments, so with 2 arguments it is at peek(2). If its
        // type names no instance type, the result is untyped but still not null.
        Traits* fn = s->peek(int32_t(op1)).type;
        Traits* made = fn && fn->instanceTraits() ? fn->instanceTraits() : nullptr;
        s->pop(int32_t(op1) + 1);
        s->push(made, true);
        break;
    }
    case OP_callmethod:
        callmethodRule(op1, op2);
        break;
    case OP_callstatic:
        callstaticRule(pc, op1, op2);
        break;
    case OP_callsuper:
    case OP_callsupervoid:
        superRule(pc, opcode, op1, op2);
        break;
    case OP_callproperty:
    case OP_callproplex:
    case OP_callpropvoid:
        callRule(pc, opcode, op1, op2);
        break;
    case OP_returnvoid:
        break;
    case OP_returnvalue:
        checkStack(1, 0);
        // A null return type means any, so there is nothing to convert to; a void one is skipped
        // as well.
        if (Traits* returns = m_signature->returnType(); returns && returns != m_void)
            coerce(s->stackIndex(), returns);
        s->pop();
        break;
    case OP_constructsuper:
        constructsuperRule(pc, op1);
        break;
    case OP_constructprop:
    case OP_getproperty:
    case OP_getdescendants:
    case OP_deleteproperty:
        propertyRule(pc, opcode, op1, opcode == OP_constructprop ? op2 : 0);
        break;
    case OP_sxi1:
    case OP_sxi8:
    case OP_sxi16:
    case OP_bitnot:
    case OP_negate_i:
    case OP_increment_i:
    case OP_decrement_i:
        checkStack(1, 1);
        coerce(s->stackIndex(), m_int);
        s->pop();
        s->push(m_int, true);
        break;
    case OP_applytype:
        checkStack(int32_t(op1) + 1, 1);
        s->pop(int32_t(op1) + 1);
        s->push(nullptr, true);
        break;
    case OP_newobject: {
        // Each pair needs two values, so more pairs than values must fail. Testing this first
        // keeps 2 * op1 small enough for the signed conversion in the next check.
        if (op1 > uint32_t(s->stackDepth))
            verifyFailed(kStackUnderflow);
        checkStack(int32_t(2 * op1), 1);
        // Pairs are pushed name first, which puts the names at odd depths: for two pairs, peek(1)
        // and peek(3).
        for (uint32_t i = 0; i < op1; ++i)
            requireType(s->peek(int32_t(2 * i + 1)), m_string);
        s->pop(int32_t(2 * op1));
        s->push(m_object, true);
        break;
    }
    case OP_newarray:
        checkStack(int32_t(op1), 1);
        s->pop(int32_t(op1));
        s->push(m_array, true);
        break;
    case OP_newactivation: {
        Traits* activation = m_method->needActivation() ? m_method->activationTraits() : nullptr;
        if (!activation)
            verifyFailed(kIllegalNewObject, methodText(m_method));
        // The activation type must have its slots resolved before code uses it, since slotRule
        // rejects unresolved types.
        activation->resolveSignatures(PoolChecks::Raise);
        checkStack(0, 1);
        s->push(activation, true);
        m_writer->emitOp(s, pc, opcode, activation);
        m_emitted = true;
        break;
    }
    case OP_newclass: {
        if (op1 >= m_pool->classCount())
            verifyFailed(kClassIndexOutOfRange, m_core->uintToString(op1), m_core->uintToString(m_pool->classCount()));
        checkStack(1, 1);
        Traits* ctraits = m_pool->getClassTraits(op1);
        coerce(s->stackIndex(), m_class);
        m_writer->emitOpWithOperand(s, pc, opcode, op1, ctraits);
        m_emitted = true;
        s->pop();
        s->push(ctraits, true);
        break;
    }
    case OP_newcatch: {
        ExceptionHandlerTable* table = m_handlers;
        // Handlers are numbered from 0, and the method may have no table at all. The pushed type
        // is the scope type of the chosen handler.
        if (!table || op1 >= uint32_t(table->count()))
            verifyFailed(kIllegalNewObject, methodText(m_method));
        checkStack(0, 1);
        s->push(table->handler(int32_t(op1)).scopeType, true);
        break;
    }
    case OP_findpropstrict:
    case OP_findproperty:
    case OP_getlex:
        findRule(pc, opcode, op1);
        break;
    case OP_finddef: {
        Multiname name;
        readMultiname(op1, name);
        if (!name.isPlainQName())
            verifyFailed(kIllegalMultiname, m_core->strings().internConstantString(opcodeInfo(opcode).name), multinameText(name));
        checkStack(0, 1);
        MethodInfo* script = m_pool->getNamedScript(name);
        // Without a script that defines the name, or without its type, only Object can be
        // promised.
        Traits* type = script && script->declaringTraits() ? script->declaringTraits() : m_object;
        s->push(type, true);
        break;
    }
    case OP_setproperty:
    case OP_initproperty:
        setPropertyRule(pc, opcode, op1);
        break;
    case OP_getlocal:
    case OP_getlocal0:
    case OP_getlocal1:
    case OP_getlocal2:
    case OP_getlocal3: {
        // The short forms carry the register in the opcode: OP_getlocal2 - OP_getlocal0 is 2. This
        // relies on the four opcodes being consecutive, as does OP_setlocal below.
        uint32_t index = opcode == OP_getlocal ? op1 : uint32_t(opcode - OP_getlocal0);
        checkLocal(index);
        checkStack(0, 1);
        s->push(s->local(int32_t(index)));
        break;
    }
    case OP_setlocal:
    case OP_setlocal0:
    case OP_setlocal1:
    case OP_setlocal2:
    case OP_setlocal3: {
        uint32_t index = opcode == OP_setlocal ? op1 : uint32_t(opcode - OP_setlocal0);
        checkLocal(index);
        checkStack(1, 0);
        s->local(int32_t(index)) = s->pop();
        break;
    }
    case OP_getglobalscope:
        globalScopeRule(pc);
        break;
    case OP_getscopeobject: {
        if (op1 >= uint32_t(s->scopeDepth))
            verifyFailed(kGetScopeOutOfBounds, m_core->uintToString(op1));
        checkStack(0, 1);
        Value v = s->scope(int32_t(op1));
        // Only the copy for the operand stack loses the with mark; the entry on the scope stack
        // keeps it.
        v.isWith = 0;
        s->push(v);
        break;
    }
    case OP_getouterscope:
        // Indexes the captured scopes alone, counted from the outermost; scopes pushed by this
        // method are reached through OP_getscopeobject.
        if (!m_declaredScope || m_declaredScope->size() == 0 || op1 >= uint32_t(m_declaredScope->size()))
            verifyFailed(kGetScopeOutOfBounds, m_core->uintToString(op1));
        checkStack(0, 1);
        s->push(m_declaredScope->typeAt(int32_t(op1)), true);
        break;
    case OP_getslot:
    case OP_setslot:
    case OP_getglobalslot:
    case OP_setglobalslot:
        slotRule(pc, opcode, op1);
        break;
    case OP_convert_s:
    case OP_esc_xelem:
    case OP_esc_xattr:
    case OP_typeof:
        checkStack(1, 1);
        s->pop();
        s->push(m_string, true);
        break;
    case OP_convert_i:
    case OP_coerce_i:
        checkStack(1, 1);
        s->peek().type = m_int;
        break;
    case OP_convert_u:
    case OP_coerce_u:
        checkStack(1, 1);
        s->peek().type = m_uint;
        break;
    case OP_convert_d:
    case OP_coerce_d:
        checkStack(1, 1);
        s->peek().type = m_number;
        break;
    case OP_convert_b:
    case OP_coerce_b:
        checkStack(1, 1);
        s->peek().type = m_boolean;
        break;
    case OP_convert_o:
    case OP_checkfilter:
        checkStack(1, 1);
        nullCheck(s->stackIndex());
        break;
    case OP_coerce: {
        Traits* type = checkTypeName(op1);
        checkStack(1, 1);
        coerce(s->stackIndex(), type);
        break;
    }
    case OP_coerce_a:
        checkStack(1, 1);
        s->peek().type = nullptr;
        break;
    case OP_coerce_s:
        checkStack(1, 1);
        s->peek().type = m_string;
        break;
    case OP_coerce_o:
        checkStack(1, 1);
        s->peek().type = m_object;
        break;
    case OP_astype: {
        Traits* type = checkTypeName(op1);
        checkStack(1, 1);
        Value& v = s->peek();
        // A value already known to be of the type or a subtype keeps its narrower type. Otherwise
        // it takes the named type, or Object for a machine type, because a failed test yields null
        // and a machine type cannot hold that.
        if (!(v.type && type && v.type->isSubtypeOf(type)))
            v.type = isMachine(type) ? m_object : type;
        v.notNull = 0;
        break;
    }
    case OP_astypelate: {
        checkStack(2, 1);
        // The class is on top and is known only by its static type. If that names no instance
        // type, the result is untyped.
        Traits* cls = s->peek().type;
        Traits* type = cls && cls->instanceTraits() ? cls->instanceTraits() : nullptr;
        if (isMachine(type))
            type = m_object;
        s->pop(2);
        s->push(type, false);
        break;
    }
    case OP_negate:
    case OP_increment:
    case OP_decrement:
        checkStack(1, 1);
        s->pop();
        s->push(m_number, true);
        break;
    case OP_inclocal:
    case OP_declocal:
    case OP_inclocal_i:
    case OP_declocal_i:
        checkLocal(op1);
        // The plain forms leave a number and the _i forms an int, whatever type the register had
        // before.
        s->setLocal(int32_t(op1), opcode == OP_inclocal || opcode == OP_declocal ? m_number : m_int, true);
        break;
    case OP_not:
        checkStack(1, 1);
        coerce(s->stackIndex(), m_boolean);
        s->pop();
        s->push(m_boolean, true);
        break;
    case OP_istype: {
        checkTypeName(op1);
        checkStack(1, 1);
        s->pop();
        s->push(m_boolean, true);
        break;
    }
    case OP_add: case OP_subtract: case OP_multiply: case OP_divide: case OP_modulo: case OP_lshift: case OP_rshift:
    case OP_urshift: case OP_bitand: case OP_bitor: case OP_bitxor: case OP_equals: case OP_strictequals:
    case OP_lessthan: case OP_lessequals: case OP_greaterthan: case OP_greaterequals: case OP_instanceof:
    case OP_istypelate: case OP_in: case OP_add_i: case OP_subtract_i: case OP_multiply_i:
        arithmeticRule(opcode);
        break;
    case OP_debug:
        debugRule(ops);
        break;
    case OP_debugfile:
        checkPoolIndex(op1, m_pool->stringCount());
        break;
    default:
        verifyFailed(kIllegalOpcode, methodText(m_method), intText(opcode), intText(int32_t(pc - m_codeStart)));
    }
    // Cases that issued their own operation stop here, or the writer would receive the instruction
    // twice. Branches depend on this, since the calls below pass op1 and op2 and not the branch
    // offset.
    if (m_emitted)
        return;
    // Null has two meanings here: an empty stack, or a top value without a type.
    Traits* result = s->stackDepth > 0 ? s->peek().type : nullptr;
    switch (opcodeInfo(opcode).operandCount) {
    case 0: m_writer->emitOp(s, pc, opcode, result); break;
    case 1: m_writer->emitOpWithOperand(s, pc, opcode, op1, result); break;
    default: m_writer->emitOpWithTwoOperands(s, pc, opcode, op1, op2, result); break;
    }
}

} // namespace qorex
