#pragma once
// The opcode table shared by the verifier, the interpreter, the instruction
// printer and the host tools that write bytecode. One entry per opcode byte;
// operandCount -1 marks a byte that is not an instruction.

#include "vm/core/opcodes/OpcodeList.h"

#include <array>
#include <cstdint>
#include <initializer_list>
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

namespace opcodetable {

// "0x3F": the name of a byte that has none of its own.
struct HexNames {
    char text[256][5];
};

constexpr HexNames makeHexNames()
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    HexNames names {};
    for (int b = 0; b < 256; ++b) {
        names.text[b][0] = '0';
        names.text[b][1] = 'x';
        names.text[b][2] = kDigits[b >> 4];
        names.text[b][3] = kDigits[b & 15];
        names.text[b][4] = '\0';
    }
    return names;
}

inline constexpr HexNames kHexNames = makeHexNames();

constexpr OpcodeInfo instruction(int8_t stack, uint8_t throws, const char* name,
                                 std::initializer_list<OperandFormat> formats)
{
    OpcodeInfo info {0, throws, stack, 0, name, {}};
    for (OperandFormat f : formats)
        info.operands[info.operandCount++] = f;
    return info;
}

constexpr std::array<OpcodeInfo, 256> makeTable()
{
    using enum OperandFormat;
    std::array<OpcodeInfo, 256> table {};
    for (int b = 0; b < 256; ++b)
        table[b] = OpcodeInfo {-1, 0, 0, 0, kHexNames.text[b], {}};
#define QX_FORMAT_LIST(...) {__VA_ARGS__}
#define QX_OPCODE_ROW(value, name, stack, throws, formats) \
    table[value] = instruction(stack, throws, #name, QX_FORMAT_LIST formats);
    QX_FOR_EACH_INSTRUCTION(QX_OPCODE_ROW)
#undef QX_OPCODE_ROW
#undef QX_FORMAT_LIST
#define QX_NAMED_ROW(value, name, throws) table[value] = OpcodeInfo {-1, throws, 0, 0, name, {}};
    QX_FOR_EACH_NAMED_NON_INSTRUCTION(QX_NAMED_ROW)
#undef QX_NAMED_ROW
    return table;
}

} // namespace opcodetable

inline constexpr std::array<OpcodeInfo, 256> kOpcodeTable = opcodetable::makeTable();

inline const OpcodeInfo& opcodeInfo(uint8_t opcode) { return kOpcodeTable[opcode]; }
inline bool isInstruction(uint8_t opcode) { return kOpcodeTable[opcode].operandCount >= 0; }

// The instruction of that name; none for unknown names and for the named
// bytes that are not instructions.
inline std::optional<uint8_t> findInstruction(std::string_view name)
{
    for (int b = 0; b < 256; ++b) {
        if (kOpcodeTable[b].operandCount >= 0 && name == kOpcodeTable[b].name)
            return static_cast<uint8_t>(b);
    }
    return std::nullopt;
}

} // namespace qorex
