// Operand decoding and the text of instructions, with pool entries resolved.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "tests/vm/core/tvx/RichBlock.h"
#include "vm/core/coreservices/CoreDiagnostics.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/diagnostics/InstructionPrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/opcodes/Opcodes.h"
#include "vm/core/printer/ValuePrinter.h"

#include <string>
#include <vector>

namespace qorex::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Each byte gives seven bits, lowest group first, and a set top bit announces another byte: E5 8E
// 26 is 101 + 14*128 + 38*16384 = 624485. The result isn't masked to 30 bits, since a fifth byte
// of 0F fills bits 28 to 31.
TEST(InstructionDecoding, ReadU30TakesAtMostFiveBytes)
{
    struct Case {
        Bytes in;
        uint32_t value;
        size_t length;
    };
    const Case cases[] = {
        { { 0x00 }, 0, 1 },
        { { 0x7F }, 127, 1 },
        { { 0x80, 0x01 }, 128, 2 },
        { { 0xE5, 0x8E, 0x26 }, 624485, 3 },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F }, 0xFFFFFFFFu, 5 },
        { { 0x80, 0x80, 0x80, 0x80, 0x01 }, 1u << 28, 5 },
        { { 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, 0, 5 },   // a sixth byte is not read
    };
    for (const Case& c : cases) {
        const uint8_t* p = c.in.data();
        EXPECT_EQ(CoreDiagnostics::readU30(p), c.value);
        EXPECT_EQ(size_t(p - c.in.data()), c.length);
    }
    // Bounded: a cut value stops at the end.
    Bytes cut { 0x80, 0x80 };
    const uint8_t* p = cut.data();
    // Both bytes carry zero bits and ask for more, so the value is 0 and p must rest on the end,
    // not beyond it.
    EXPECT_EQ(readU30(p, cut.data() + 2), 0u);
    EXPECT_EQ(p, cut.data() + 2);
}

TEST(InstructionDecoding, OperandsByOpcode)
{
    struct Case {
        const char* what;
        Bytes code;
        uint32_t operand1;
        int32_t branchOffset;
        uint32_t operand2;
        int32_t byteOperand;
        size_t length;
    };
    // byteOperand is the raw unsigned byte after the opcode, filled in even for nop, so each row
    // has at least two bytes. Branch offsets are sign-extended from 24 bits: FB FF FF is -5. For
    // lookupswitch the length stops after the case count, leaving the case offsets to the caller.
    // For debug the last u30 is skipped but counted: 1+1+2+1+2 = 7.
    const Case cases[] = {
        { "nop", { OP_nop, 0x33 }, 0, 0, 0, 0x33, 1 },
        { "pushbyte", { OP_pushbyte, 0xFE }, 0, 0, 0, 0xFE, 2 },
        { "jump back", { OP_jump, 0xFB, 0xFF, 0xFF }, 0, -5, 0, 0xFB, 4 },
        { "lookupswitch", { OP_lookupswitch, 20, 0, 0, 2, 1, 0, 0 }, 0, 20, 2, 20, 5 },
        { "callproperty", { OP_callproperty, 0x85, 0x01, 3 }, 133, 0, 3, 0x85, 4 },
        { "debug", { OP_debug, 1, 0x85, 0x01, 4, 0x80, 0x01 }, 133, 0, 4, 1, 7 },
        { "not an instruction", { 0xFF, 1, 2 }, 0, 0, 0, 1, 1 },
    };
    for (const Case& c : cases) {
        const uint8_t* pc = c.code.data();
        // Left uninitialised on purpose of the check: the zeros expected above hold only if
        // decodeOperands writes each output for each opcode.
        uint32_t op1, op2;
        int32_t offset, byteOperand;
        CoreDiagnostics::decodeOperands(pc, op1, offset, op2, byteOperand);
        EXPECT_EQ(op1, c.operand1) << c.what;
        EXPECT_EQ(offset, c.branchOffset) << c.what;
        EXPECT_EQ(op2, c.operand2) << c.what;
        EXPECT_EQ(byteOperand, c.byteOperand) << c.what;
        EXPECT_EQ(size_t(pc - c.code.data()), c.length) << c.what;
    }
    // An instruction the end cuts short is reported.
    Bytes cut { OP_callproperty, 0x85 };
    // 0x85 asks for a second byte that isn't there; the pushbyte below has no operand byte at all.
    const uint8_t* pc = cut.data();
    InstructionOperands ops;
    EXPECT_FALSE(decodeOperands(pc, cut.data() + cut.size(), ops));
    Bytes lone { OP_pushbyte };
    pc = lone.data();
    EXPECT_FALSE(decodeOperands(pc, lone.data() + 1, ops));

}

class InstructionTextTest : public ParserTest {
protected:
    void SetUp() override
    {
        parseObjectLibrary();
        m_rich = makeRichBlock();
        tvx::PoolBuilder builder(m_rich.block.pool);
        // The string has to enter the pool before the block is parsed, as m_hello is later used as
        // an operand index into m_pool.
        m_hello = builder.internString("hello");
        m_pool = parse(m_rich.block);
        // The fixture object lives outside the collected heap, so m_pool alone would not keep the
        // pool alive; the copy in root memory does, until TearDown frees it.
        m_pin = static_cast<PoolObject**>(gc()->allocRootMemory(sizeof(PoolObject*)));
        *m_pin = m_pool;
    }
    void TearDown() override
    {
        gc()->freeRootMemory(m_pin);
        ParserTest::TearDown();
    }
    // A codeLength below the vector's size moves the end forward while the bytes behind it still
    // exist, so a test can tell whether they were used. The code must not be empty, as code[0] is
    // the opcode.
    std::string text(Bytes code, int32_t offset = 0, size_t codeLength = SIZE_MAX)
    {
        StringBuffer out(core());
        const uint8_t* end = code.data() + std::min(code.size(), codeLength);
        core()->diagnostics().printInstruction(&out, code.data(), end, code[0], offset, m_pool);
        return std::string(out.c_str(), size_t(out.length()));
    }

    RichBlock m_rich;
    uint32_t m_hello = 0;
    PoolObject* m_pool = nullptr;
    PoolObject** m_pin = nullptr;
};

TEST_P(InstructionTextTest, InstructionsWithTheirOperands)
{
    // Each index is written as a single operand byte, which is a complete u30 only below 128.
    uint8_t a = uint8_t(m_rich.nameA);
    uint8_t hello = uint8_t(m_hello);
    uint8_t beyond = 120;
    struct Case {
        Bytes code;
        // Position of the instruction in its method. Jumps count from the end of their four bytes:
        // 10+4+5 = 19 and 20+4-5 = 19. A lookupswitch counts from its own start: 100+20 = 120.
        int32_t offset;
        const char* text;
    };
    // A maxcase of 2 means three case offsets, and one cut short prints as invalid. Index 0 is
    // invalid for strings, numbers and multinames but is a real method id. pushbyte prints its
    // byte signed, so FE is -2. A class index out of range leaves the text empty, without even the
    // opcode's name.
    const Case cases[] = {
        { { OP_jump, 5, 0, 0 }, 10, "jump 19" },
        { { OP_iftrue, 0xFB, 0xFF, 0xFF }, 20, "iftrue 19" },
        { { OP_ifstrictne, 0, 0, 0 }, 7, "ifstrictne 11" },
        { { OP_lookupswitch, 20, 0, 0, 2, 30, 0, 0, 40, 0, 0, 50, 0, 0 }, 0, "lookupswitch default:20 maxcase:2 30 40 50" },
        { { OP_lookupswitch, 20, 0, 0, 2, 30, 0, 0, 40, 0 }, 100, "lookupswitch default:120 maxcase:2 130 invalid" },
        { { OP_pushbyte, 0xFE }, 0, "pushbyte -2" },
        { { OP_pushstring, 0 }, 0, "pushstring invalid string index=0" },
        { { OP_pushstring, hello }, 0, "pushstring \"hello\"" },
        { { OP_pushstring, beyond }, 0, "pushstring invalid string index=120" },
        { { OP_debugfile, hello }, 0, "debugfile \"hello\"" },
        { { OP_pushint, 1 }, 0, "pushint -7" },
        { { OP_pushint, 0 }, 0, "pushint invalid index=0" },
        { { OP_pushuint, 1 }, 0, "pushuint 4000000000" },
        { { OP_pushuint, 9 }, 0, "pushuint invalid index=9" },
        { { OP_pushdouble, 1 }, 0, "pushdouble 0.25" },
        { { OP_pushdouble, 9 }, 0, "pushdouble invalid_index=9" },
        { { OP_pushnamespace, 2 }, 0, "pushnamespace pkg" },
        { { OP_pushnamespace, beyond }, 0, "pushnamespace invalid index=120" },
        { { OP_callproperty, a, 2 }, 0, "callproperty pkg::A 2" },
        { { OP_callpropvoid, 0, 1 }, 0, "callpropvoid invalid multiname index 0 1" },
        { { OP_getproperty, a }, 0, "getproperty pkg::A" },
        { { OP_coerce, beyond }, 0, "coerce invalid multiname index 120" },
        { { OP_newfunction, RichBlock::kMethodA }, 0, "newfunction method_id=6 pkg::run" },
        { { OP_newfunction, 40 }, 0, "newfunction invalid method_id=40" },
        { { OP_callstatic, RichBlock::kScriptInit, 3 }, 0, "callstatic method_id=0 argc=3 null" },
        { { OP_callstatic, 40, 3 }, 0, "callstatic invalid method_id=40 argc=3" },
        { { OP_newclass, RichBlock::kClassB }, 0, "newclass class pkg.B" },
        { { OP_newclass, 3 }, 0, "" },
        { { OP_kill, 3 }, 0, "kill 3" },
        { { OP_hasnext2, 1, 2 }, 0, "hasnext2 1 2" },
        { { OP_debugline, 7 }, 0, "debugline 7" },
        { { OP_debug, 1, hello, 2, 0 }, 0, "debug" },
        { { OP_returnvoid }, 0, "returnvoid" },
        { { 0xFF }, 0, "0xFF" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.code, c.offset), c.text);
}

TEST_P(InstructionTextTest, OperandsPastTheCodeEndAreNotRead)
{
    // The second byte of the u30 lies past the end: read as 0.
    EXPECT_EQ(text({ OP_pushint, 0x81, 0x00 }, 0, 2), "pushint -7");
    // A maxcase of 0 still needs one case offset, in bytes 5 to 7. The end at 7 cuts off its last
    // byte, so it prints as invalid though the vector holds it.
    EXPECT_EQ(text({ OP_lookupswitch, 20, 0, 0, 0, 30, 0, 0 }, 0, 7), "lookupswitch default:20 maxcase:0 invalid");
}

QX_CORE_TEST_MODES(InstructionTextTest);

} // namespace
} // namespace qorex::test
