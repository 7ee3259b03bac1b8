#pragma once
// The code bytes of a method body and a walk over its instructions, for the
// debugger's scans of a block.

#include "vm/core/diagnostics/InstructionDecoding.h"

#include <cstdint>

namespace qorex {

class MethodInfo;
class PoolObject;

// The method's code and its end, or null when it has no body or the body
// does not fit the block.
const uint8_t* methodBodyCode(PoolObject* pool, MethodInfo* method, const uint8_t** codeEnd);

// Offers each instruction of [pc, end) as visit(opcode, operands); the first
// one that is invalid or cut short by the end ends the walk.
void walkInstructions(const uint8_t* pc, const uint8_t* end,
                      void (*visit)(void* context, uint8_t opcode, const InstructionOperands& ops), void* context);

template<class Visit> void walkMethodInstructions(PoolObject* pool, MethodInfo* method, Visit& visit)
{
    const uint8_t* end;
    const uint8_t* code = methodBodyCode(pool, method, &end);
    if (code)
        walkInstructions(code, end, [](void* context, uint8_t opcode, const InstructionOperands& ops) {
            (*static_cast<Visit*>(context))(opcode, ops);
        }, &visit);
}

} // namespace qorex
