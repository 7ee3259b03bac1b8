/*
 * Holds the constant opcode records and finds them by using the opcode itself as the index, which
 * a compile-time check of the numbering makes valid.
 */
#include "render/3d/tshl/TshlOpcodeTable.h"

namespace render {

namespace {

constexpr uint8_t R = TshlOperandKinds::kRead;
constexpr uint8_t S = TshlOperandKinds::kScalar;
constexpr uint8_t U = TshlOperandKinds::kUnused;
// This value has every bit set, so a plain flag test would match anything; TshlOpcode::has() rules
// it out first.
constexpr uint16_t NI = TshlOpcodeFlags::kNotImplemented;

// Columns are name, number, flags and the two source kinds. For example, 0x0E03 on "ife" is no
// destination, opens a block, needs version 2, distinct comparison and both constants allowed. On
// "tex", 0x42 is a read without indirection and 0x48 a sampler without indirection.
constexpr TshlOpcodeTable kTable = { {
    {"mov", 0, 0x0000, R, U},
    {"add", 1, 0x0000, R, R},
    {"sub", 2, 0x0000, R, R},
    {"mul", 3, 0x0000, R, R},
    {"div", 4, 0x0000, R, R},
    {"rcp", 5, 0x0000, R, U},
    {"min", 6, 0x0000, R, R},
    {"max", 7, 0x0000, R, R},
    {"frc", 8, 0x0000, R, U},
    {"sqt", 9, 0x0000, R, U},
    {"rsq", 10, 0x0000, R, U},
    {"pow", 11, 0x0000, R, R},
    {"log", 12, 0x0000, R, U},
    {"exp", 13, 0x0000, R, U},
    {"nrm", 14, 0x00A0, R, U},
    {"sin", 15, 0x0000, R, U},
    {"cos", 16, 0x0000, R, U},
    {"crs", 17, 0x00A0, R, R},
    {"dp3", 18, 0x0080, R, R},
    {"dp4", 19, 0x0080, R, R},
    {"abs", 20, 0x0000, R, U},
    {"neg", 21, 0x0000, R, U},
    {"sat", 22, 0x0000, R, U},
    {"m33", 23, 0x00B0, R, TshlOperandKinds::kThreeRows},
    {"m44", 24, 0x0090, R, TshlOperandKinds::kFourRows},
    {"m43", 25, 0x00B0, R, TshlOperandKinds::kThreeRows},
    {"ddx", 26, 0x0208, R, U},
    {"ddy", 27, 0x0208, R, U},
    {"ife", 28, 0x0E03, S, S},
    {"ine", 29, 0x0E03, S, S},
    {"ifg", 30, 0x0E03, S, S},
    {"ifl", 31, 0x0E03, S, S},
    {"els", 32, 0x0301, U, U},
    {"eif", 33, 0x0205, U, U},
    {"___", 34, NI, U, U},
    {"___", 35, NI, U, U},
    {"___", 36, NI, U, U},
    {"___", 37, NI, U, U},
    {"ted", 38, NI, U, U},
    {"kil", 39, 0x0009, S, U},
    {"tex", 40, 0x0088, 0x42, 0x48},
    {"sge", 41, 0x0400, R, R},
    {"slt", 42, 0x0400, R, R},
    {"sgn", 43, NI, R, U},
    {"seq", 44, 0x0400, R, R},
    {"sne", 45, 0x0400, R, R},
} };

constexpr bool numberedInOrder()
{
    for (uint16_t i = 0; i < kTable.size(); ++i)
        if (kTable[i].opcode != i)
            return false;
    return true;
}
// A row inserted or moved without renumbering stops the build instead of shifting lookups.
static_assert(numberedInOrder(), "record n is opcode n");

} // namespace

const TshlOpcodeTable& tshlOpcodeTable() { return kTable; }

// 46 and above give null, but 34 gives a record, so callers must also ask implemented().
const TshlOpcode* findTshlOpcode(uint32_t opcode) { return opcode < kTable.size() ? &kTable[opcode] : nullptr; }

} // namespace render
