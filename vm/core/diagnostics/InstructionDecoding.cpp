#include "vm/core/diagnostics/InstructionDecoding.h"

#include "vm/exec/opcodes/Opcodes.h"

namespace qorex {

namespace {

// The next byte, or 0 at the end (where the reader stays).
uint8_t nextByte(const uint8_t*& p, const uint8_t* end)
{
    if (end && p >= end)
        return 0;
    return *p++;
}

bool isBranch(uint8_t opcode)
{
    return opcode >= OP_ifnlt && opcode <= OP_lookupswitch;
}

} // namespace

uint32_t readU30(const uint8_t*& p, const uint8_t* end)
{
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (end && p >= end)
            break;
        uint8_t b = *p++;
        value |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return value;
}

int32_t readS24(const uint8_t*& p, const uint8_t* end)
{
    uint32_t b0 = nextByte(p, end);
    uint32_t b1 = nextByte(p, end);
    int32_t b2 = int8_t(nextByte(p, end));
    return int32_t(b0 | b1 << 8) | b2 * 65536;
}

void decodeOperands(const uint8_t*& pc, const uint8_t* end, InstructionOperands& out)
{
    out = InstructionOperands {};
    uint8_t opcode = nextByte(pc, end);
    int32_t n = opcodeInfo(opcode).operandCount;
    // 1. The byte after the opcode, always.
    out.byteOperand = (end && pc >= end) ? 0 : *pc;
    // 2. Whose first operand is that byte.
    if (opcode == OP_pushbyte || opcode == OP_debug) {
        nextByte(pc, end);
        --n;
    }
    // 3.
    if (n <= 0)
        return;
    // 4. A branch offset or a u30.
    if (isBranch(opcode))
        out.branchOffset = readS24(pc, end);
    else
        out.operand1 = readU30(pc, end);
    // 5. The second operand.
    if (opcode == OP_debug) {
        out.operand2 = nextByte(pc, end);
        readU30(pc, end);
    } else if (n > 1) {
        out.operand2 = readU30(pc, end);
    }
}

} // namespace qorex
