/*
 * Checks the opcode table in two ways: a walk over all 256 byte values for rules that hold across
 * the table, then a list of chosen entries compared with literal values. A byte that is no
 * instruction still has an entry with a name, and is marked by an operand count of -1. Lookup by
 * name has to agree with the table in both directions: it returns the byte of an instruction and
 * finds nothing for the other names.
 */
#include "vm/core/opcodes/Opcodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace qorex;

TEST(OpcodeTable, HasExactlyTheInstructionSet)
{
    int instructions = 0;
    std::set<std::string> names;
    for (int b = 0; b < 256; ++b) {
        const OpcodeInfo& info = kOpcodeTable[b];
        EXPECT_EQ(info.reserved, 0) << b;
        ASSERT_NE(info.name, nullptr) << b;
        // Uniqueness covers the names of non-instructions too, since the insert comes before they
        // are skipped.
        EXPECT_TRUE(names.insert(info.name).second) << "duplicate name " << info.name;
        // -1 is the only negative count allowed. Such bytes skip the operand and lookup checks and
        // are left out of the total compared with kInstructionCount.
        if (info.operandCount < 0) {
            EXPECT_EQ(info.operandCount, -1) << b;
            continue;
        }
        ++instructions;
        // Formats fill exactly the first operandCount slots.
        for (int i = 0; i < kMaxOperands; ++i)
            EXPECT_EQ(info.operands[i] != OperandFormat::None, i < info.operandCount) << info.name << " " << i;
        EXPECT_EQ(findInstruction(info.name), b) << info.name;
    }
    EXPECT_EQ(instructions, kInstructionCount);
    EXPECT_FALSE(isInstruction(0x00));
    // 0xF3 is the last instruction, so everything from 0xF4 up must be rejected, including bytes
    // with a real name such as 0xF5, "restarg".
    for (int b = 0xF4; b < 256; ++b)
        EXPECT_FALSE(isInstruction(static_cast<uint8_t>(b))) << b;
}

TEST(OpcodeTable, Entries)
{
    struct Case {
        uint8_t op;
        const char* name;
        int operandCount, stackEffect, canThrow;
    };
    // Rows with operand count -1 are still compared in full: findpropglobal and restarg keep
    // canThrow set although they are not instructions. The stack effect is the net change, so
    // setproperty gives -2 and pushbyte gives 1.
    constexpr Case kCases[] = {
        {0x00, "0x00", -1, 0, 0},
        {0x0A, "DISABLED_lf32x4", -1, 0, 0},
        {0x1B, "lookupswitch", 2, -1, 0},
        {0x24, "pushbyte", 1, 1, 0},
        {0x32, "hasnext2", 2, 1, 1},
        {0x3F, "0x3F", -1, 0, 0},
        {0x41, "call", 1, -1, 1},
        {0x43, "callmethod", 2, 0, 1},
        {0x4F, "callpropvoid", 2, -1, 1},
        {0x55, "newobject", 1, 1, 1},
        {0x5C, "findpropglobal", -1, 0, 1},
        {0x61, "setproperty", 1, -2, 1},
        {0x65, "getscopeobject", 1, 1, 0},
        {0x96, "not", 0, 0, 0},
        {0xA8, "bitand", 0, -1, 1},
        {0xD7, "setlocal3", 0, -1, 0},
        {0xEF, "debug", 4, 0, 1},
        {0xF3, "timestamp", 0, 0, 0},
        {0xF5, "restarg", -1, 0, 1},
        {0xFF, "0xFF", -1, 0, 0},
    };
    for (const Case& c : kCases) {
        const OpcodeInfo& info = opcodeInfo(c.op);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.operandCount, c.operandCount) << c.name;
        EXPECT_EQ(info.stackEffect, c.stackEffect) << c.name;
        EXPECT_EQ(info.canThrow, c.canThrow) << c.name;
    }
    EXPECT_EQ(OP_not, 0x96);
    EXPECT_EQ(OP_throw, 0x03);
    EXPECT_EQ(OP_bitxor, 0xAA);
    EXPECT_EQ(opcodeInfo(OP_lookupswitch).operands[1], OperandFormat::CaseCount);
    EXPECT_EQ(opcodeInfo(OP_debug).operands[1], OperandFormat::StringIndex);
    EXPECT_EQ(opcodeInfo(OP_getscopeobject).operands[0], OperandFormat::Byte);
    EXPECT_EQ(opcodeInfo(OP_pushbyte).operands[0], OperandFormat::SignedByte);
    // Named bytes that are not instructions are not found by name.
    EXPECT_FALSE(findInstruction("findpropglobal"));
    EXPECT_FALSE(findInstruction("0x3F"));
}
