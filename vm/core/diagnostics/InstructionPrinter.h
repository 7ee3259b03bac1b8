#pragma once
// The text of one instruction for traces and verbose output: its name and
// operands, with pool entries resolved where the operand names one. The
// caller writes the line structure around it.

#include <cstdint>

namespace qorex {

class PoolObject;
class ValuePrinter;

// 'pc' is the instruction's opcode byte, 'offset' its offset in the code;
// nothing at or past 'codeEnd' is read.
void printInstruction(ValuePrinter& out, const uint8_t* pc, const uint8_t* codeEnd, uint8_t opcode, int32_t offset,
                      PoolObject* pool);
// Multiname 'index' of the pool, or "invalid multiname index " and the index.
void printMultinameIndex(ValuePrinter& out, uint32_t index, PoolObject* pool);

} // namespace qorex
