#include "vm/core/diagnostics/InstructionDecoding.h"

#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/tvx/EncodedIntegers.h"

namespace qorex {

namespace {

// A reading position that notes when a read was cut short by the end.
struct Cursor {
    const uint8_t*& p;
    const uint8_t* end;
    bool cut = false;

    uint8_t next()
    {
        if (end && p >= end) {
            cut = true;
            return 0;
        }
        return *p++;
    }
    uint32_t u30() { return decodeU30([this] { return next(); }); }
    int32_t s24() { return decodeS24([this] { return next(); }); }
};

bool isBranch(uint8_t opcode)
{
    return opcode >= OP_ifnlt && opcode <= OP_lookupswitch;
}

} // namespace

uint32_t readU30(const uint8_t*& p, const uint8_t* end)
{
    return Cursor { p, end }.u30();
}

int32_t readS24(const uint8_t*& p, const uint8_t* end)
{
    return Cursor { p, end }.s24();
}

bool decodeOperands(const uint8_t*& pc, const uint8_t* end, InstructionOperands& out)
{
    out = InstructionOperands {};
    Cursor in { pc, end };
    uint8_t opcode = in.next();
    int32_t n = opcodeInfo(opcode).operandCount;
    // The byte after the opcode, always (0 at the end).
    out.byteOperand = (end && pc >= end) ? 0 : *pc;
    // Instructions whose first operand is that byte.
    if (opcode == OP_pushbyte || opcode == OP_debug) {
        in.next();
        --n;
    }
    // Nothing more to read.
    if (n <= 0)
        return !in.cut;
    // A branch offset or a u30.
    if (isBranch(opcode))
        out.branchOffset = in.s24();
    else
        out.operand1 = in.u30();
    // The second operand.
    if (opcode == OP_debug) {
        out.operand2 = in.next();
        in.u30();
    } else if (n > 1) {
        out.operand2 = in.u30();
    }
    return !in.cut;
}

} // namespace qorex
