// The body of the core's diagnostics service: forwards to the instruction
// decoding and printing and the value text of this folder.

#include "vm/core/coreservices/CoreDiagnostics.h"

#include "vm/core/diagnostics/DiagnosticText.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/diagnostics/InstructionPrinter.h"

namespace qorex {

uint32_t CoreDiagnostics::readU30(const uint8_t*& p)
{
    return qorex::readU30(p);
}

void CoreDiagnostics::decodeOperands(const uint8_t*& pc, uint32_t& operand1, int32_t& branchOffset, uint32_t& operand2,
                                     int32_t& byteOperand)
{
    InstructionOperands ops;
    qorex::decodeOperands(pc, nullptr, ops);
    operand1 = ops.operand1;
    branchOffset = ops.branchOffset;
    operand2 = ops.operand2;
    byteOperand = ops.byteOperand;
}

void CoreDiagnostics::printInstruction(ValuePrinter* out, const uint8_t* pc, const uint8_t* codeEnd, uint8_t opcode,
                                       int32_t offset, PoolObject* pool)
{
    qorex::printInstruction(*out, pc, codeEnd, opcode, offset, pool);
}

void CoreDiagnostics::printMultinameIndex(ValuePrinter* out, uint32_t index, PoolObject* pool)
{
    qorex::printMultinameIndex(*out, index, pool);
}

String* CoreDiagnostics::formatAtom(Atom value) { return qorex::formatAtom(&m_core, value); }
String* CoreDiagnostics::formatMethodName(const MethodInfo* method) { return qorex::formatMethodName(&m_core, method); }
String* CoreDiagnostics::formatMultiname(const Multiname* name) { return qorex::formatMultiname(&m_core, name); }
String* CoreDiagnostics::formatTraits(const Traits* type) { return qorex::formatTraits(&m_core, type); }

} // namespace qorex
