/*
 * Builds the 256-entry opcode table at compile time from two macro lists. Every byte first gets a
 * placeholder entry with a hex name, then the instruction rows and finally the named
 * non-instruction rows overwrite theirs. Name lookup scans the finished table.
 */
#include "vm/exec/opcodes/Opcodes.h"

#include <array>
#include <initializer_list>

namespace qorex {

namespace {

// "0x3F": the name of a byte that has none of its own.
struct HexNames {
    // Four characters and the terminating zero.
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

constexpr HexNames kHexNames = makeHexNames();

constexpr OpcodeInfo instruction(int8_t stack, uint8_t throws, const char* name,
                                 std::initializer_list<OperandFormat> formats)
{
    OpcodeInfo info {0, throws, stack, 0, name, {}};
    // The count starts at 0 and doubles as the write index; a fifth format would overrun operands,
    // which constant evaluation rejects.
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
// The formats arrive in parentheses so that their commas stay within one macro argument; this
// turns them into a braced list.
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

} // namespace

constinit const std::array<OpcodeInfo, 256> kOpcodeTable = makeTable();

std::optional<uint8_t> findInstruction(std::string_view name)
{
    for (int b = 0; b < 256; ++b) {
        // The count test keeps placeholder names out, so "0x3F" finds nothing.
        if (kOpcodeTable[b].operandCount >= 0 && name == kOpcodeTable[b].name)
            return static_cast<uint8_t>(b);
    }
    return std::nullopt;
}

} // namespace qorex
