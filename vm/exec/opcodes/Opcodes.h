#pragma once
// The opcode table shared by the verifier, the interpreter, the instruction
// printer and the host tools that write bytecode. One entry per opcode byte;
// operandCount -1 marks a byte that is not an instruction.

#include "vm/exec/opcodes/OpcodeList.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qorex {

// Opcode bytes as OP_<name>, the form the interpreter's switch uses.
enum Opcode : uint8_t {
#define QX_OPCODE_ENUM(value, name, stack, throws, formats) OP_##name = value,
    QX_FOR_EACH_INSTRUCTION(QX_OPCODE_ENUM)
#undef QX_OPCODE_ENUM
};

constexpr int kInstructionCount = 167;
constexpr int kMaxOperands = 4;

// What an encoded operand is. Every format is a u30 except SignedByte and
// Byte (one byte) and BranchOffset (s24). CaseCount is the u30 case count c of
// lookupswitch, which is followed by c + 1 s24 case offsets.
enum class OperandFormat : uint8_t {
    None,
    SignedByte,
    Byte,
    U30,
    BranchOffset,
    CaseCount,
    Local,
    ArgCount,
    Count,          // newarray elements, newobject name/value pairs
    Slot,           // slot id + 1
    DispatchId,     // dispatch id + 1
    Line,
    MultinameIndex,
    StringIndex,
    IntIndex,
    UIntIndex,
    DoubleIndex,
    NamespaceIndex,
    MethodIndex,
    ClassIndex,
    ExceptionIndex,
};

struct OpcodeInfo {
    int8_t operandCount;  // encoded operands; -1: not an instruction
    uint8_t canThrow;     // 1 when the instruction can raise
    int8_t stackEffect;   // fixed change of the operand-stack depth
    uint8_t reserved;     // 0
    const char* name;     // instruction name, or "0x3F" for unnamed bytes
    OperandFormat operands[kMaxOperands];
};

extern const std::array<OpcodeInfo, 256> kOpcodeTable;

inline const OpcodeInfo& opcodeInfo(uint8_t opcode) { return kOpcodeTable[opcode]; }
inline bool isInstruction(uint8_t opcode) { return kOpcodeTable[opcode].operandCount >= 0; }

// The instruction of that name; none for unknown names and for the named
// bytes that are not instructions.
std::optional<uint8_t> findInstruction(std::string_view name);

} // namespace qorex
