/*
 * Turns one bytecode instruction into text for traces. printInstruction decodes the operands once,
 * then picks a form by opcode: a constant, a multiname, a method, a class, jump targets or plain
 * numbers. The helpers write straight to the same printer, most of them starting with the space
 * that separates them from the name. Indexes are checked against the pool's counts before an entry
 * is fetched, so damaged code yields a note about the index instead of a bad read.
 */
#include "vm/core/diagnostics/InstructionPrinter.h"

#include "vm/core/diagnostics/DiagnosticText.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/opcodes/Opcodes.h"

namespace qorex {

namespace {

// Limits the case count taken from the code to its low 26 bits, which also keeps the inclusive
// loop in printLookupswitch from wrapping round.
constexpr uint32_t kCaseCountMask = (uint32_t(1) << 26) - 1;

// For pools whose entry 0 is not a real entry: with a count of 5, indexes 1 to 4 pass. Method and
// class indexes start at 0 and are compared with their counts directly instead.
bool inPool(uint32_t index, uint32_t count)
{
    return index != 0 && index < count;
}

// Expects 'pc' just past the case count, where decodeOperands leaves it. Targets are relative to
// the start of the instruction, unlike those of other branches: at offset 20 a default offset of
// 30 prints as 50.
void printLookupswitch(ValuePrinter& out, const uint8_t* pc, const uint8_t* codeEnd, int32_t offset,
                       const InstructionOperands& ops)
{
    uint32_t caseCount = ops.operand2 & kCaseCountMask;
    out.writeCString(" default:").writeInt(offset + ops.branchOffset).writeCString(" maxcase:").writeUint(caseCount);
    // The bound is inclusive because the code holds one offset more than the count says: maxcase:2
    // is followed by three targets. A count too large for the code ends at the check below.
    for (uint32_t i = 0; i <= caseCount; ++i) {
        // A case offset that does not lie wholly before the end is not read.
        if (codeEnd - pc < 3) {
            out.writeCString(" invalid");
            return;
        }
        out.writeChar(' ').writeInt(offset + readS24(pc, codeEnd));
    }
}

void printConstant(ValuePrinter& out, uint8_t opcode, uint32_t index, PoolObject* pool)
{
    switch (opcode) {
    case OP_pushstring:
    case OP_debugfile:
        if (inPool(index, pool->stringCount()))
            out.writeCString(" \"").writeString(pool->getString(index)).writeChar('"');
        else
            out.writeCString(" invalid string index=").writeUint(index);
        return;
    case OP_pushint:
        if (inPool(index, pool->intCount()))
            out.writeChar(' ').writeInt(pool->getInt(index));
        else
            out.writeCString(" invalid index=").writeUint(index);
        return;
    case OP_pushuint:
        if (inPool(index, pool->uintCount()))
            out.writeChar(' ').writeDouble(double(pool->getUInt(index)));
        else
            out.writeCString(" invalid index=").writeUint(index);
        return;
    case OP_pushdouble:
        if (inPool(index, pool->doubleCount()))
            out.writeChar(' ').writeDouble(pool->getDouble(index));
        else
            out.writeCString(" invalid_index=").writeUint(index);
        return;
    case OP_pushnamespace:
        if (inPool(index, pool->namespaceCount()))
            out.writeChar(' ').writeString(pool->getNamespace(index)->uri());
        else
            out.writeCString(" invalid index=").writeUint(index);
        return;
    default:
        return;
    }
}

// The index and argument count are written even when the index is out of range, so the trace still
// shows what the code held; only the name lookup is skipped.
void printMethodReference(ValuePrinter& out, uint8_t opcode, const InstructionOperands& ops, PoolObject* pool)
{
    uint32_t index = ops.operand1;
    bool valid = index < pool->methodCount();
    if (!valid)
        out.writeCString(" invalid");
    out.writeCString(" method_id=").writeUint(index);
    if (opcode == OP_callstatic)
        out.writeCString(" argc=").writeUint(ops.operand2);
    if (!valid)
        return;
    String* name = pool->methodDebugName(index);
    if (name)
        out.writeChar(' ').writeString(name);
    else
        out.writeCString(" null");
}

// Lists opcodes whose first operand is printed as a multiname and nothing more. The call
// instructions also carry an argument count and have their own case in printInstruction. An opcode
// left out of both prints its operand as a bare number.
bool namesAMultiname(uint8_t opcode)
{
    switch (opcode) {
    case OP_findpropstrict:
    case OP_findproperty:
    case OP_finddef:
    case OP_setproperty:
    case OP_getproperty:
    case OP_initproperty:
    case OP_deleteproperty:
    case OP_getsuper:
    case OP_setsuper:
    case OP_coerce:
    case OP_astype:
    case OP_istype:
        return true;
    default:
        return false;
    }
}

} // namespace

void printMultinameIndex(ValuePrinter& out, uint32_t index, PoolObject* pool)
{
    if (!inPool(index, pool->multinameCount())) {
        out.writeCString("invalid multiname index ").writeUint(index);
        return;
    }
    Multiname name;
    pool->parseMultiname(index, name);
    name.print(out);
}

// The operand layout comes from the byte at 'pc', while the name and the form come from 'opcode',
// so the two must agree.
void printInstruction(ValuePrinter& out, const uint8_t* pc, const uint8_t* codeEnd, uint8_t opcode, int32_t offset,
                      PoolObject* pool)
{
    const uint8_t* start = pc;
    InstructionOperands ops;
    // Moves 'pc' past the instruction, which is why 'start' was saved. If the end cuts the
    // operands short, the missing bytes count as 0 and printing goes on.
    decodeOperands(pc, codeEnd, ops);
    const OpcodeInfo& info = opcodeInfo(opcode);
    const char* name = info.name;
    switch (opcode) {
    case OP_lookupswitch:
        out.writeCString(name);
        printLookupswitch(out, pc, codeEnd, offset, ops);
        return;
    case OP_pushbyte:
        // byteOperand is unsigned, but the pushed value is signed: the byte 0xFF prints as -1.
        out.writeCString(name).writeChar(' ').writeInt(int8_t(ops.byteOperand));
        return;
    case OP_pushstring:
    case OP_debugfile:
    case OP_pushint:
    case OP_pushuint:
    case OP_pushdouble:
    case OP_pushnamespace:
        out.writeCString(name);
        printConstant(out, opcode, ops.operand1, pool);
        return;
    case OP_callsuper:
    case OP_callproperty:
    case OP_callproplex:
    case OP_callsupervoid:
    case OP_callpropvoid:
        out.writeCString(name).writeChar(' ');
        printMultinameIndex(out, ops.operand1, pool);
        out.writeChar(' ').writeUint(ops.operand2);
        return;
    case OP_newfunction:
    case OP_callstatic:
        out.writeCString(name);
        printMethodReference(out, opcode, ops, pool);
        return;
    case OP_newclass:
        if (ops.operand1 < pool->classCount()) {
            out.writeCString(name).writeChar(' ');
            printTraits(out, pool->getClassTraits(ops.operand1));
        }
        return;
    default:
        break;
    }
    if (opcode >= OP_ifnlt && opcode <= OP_ifstrictne) {
        // Branch offsets count from the end of the instruction, so its length is added. A
        // four-byte jump at offset 10 with a branch offset of 5 prints 19.
        out.writeCString(name).writeChar(' ').writeInt(offset + int32_t(pc - start) + ops.branchOffset);
        return;
    }
    out.writeCString(name);
    if (namesAMultiname(opcode)) {
        out.writeChar(' ');
        printMultinameIndex(out, ops.operand1, pool);
    } else if (info.operandCount == 1) {
        out.writeChar(' ').writeUint(ops.operand1);
    } else if (info.operandCount == 2) {
        out.writeChar(' ').writeUint(ops.operand1).writeChar(' ').writeUint(ops.operand2);
    }
}

} // namespace qorex
