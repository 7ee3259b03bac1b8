#pragma once
// Operand decoding of bytecode instructions, shared by the interpreter, the
// verifier, the tracers and the debugger's source scan.
//
// Every reader takes an end: bytes at or past it are not read (they count
// as 0 and the reader stops there). A null end means verified code, read
// without checks.

#include <cstdint>

namespace qorex {

// 7 bits a byte, least significant group first, a set top bit for another
// byte; at most five bytes, the fifth placed from bit 28 up.
uint32_t readU30(const uint8_t*& p, const uint8_t* end = nullptr);
// Three bytes little-endian, the third signed.
int32_t readS24(const uint8_t*& p, const uint8_t* end = nullptr);

struct InstructionOperands {
    uint32_t operand1 = 0;
    int32_t branchOffset = 0;
    uint32_t operand2 = 0;
    int32_t byteOperand = 0;   // the byte after the opcode, unsigned
};

// Decodes the instruction at 'pc' (its opcode byte) and moves 'pc' past it;
// false when the end cut it short. 'lookupswitch' stops after its case
// count (operand2); its case offsets follow.
bool decodeOperands(const uint8_t*& pc, const uint8_t* end, InstructionOperands& out);

} // namespace qorex
