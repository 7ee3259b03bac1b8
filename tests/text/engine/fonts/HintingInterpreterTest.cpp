// The hinting interpreter over hand-assembled programs: every error code
// from a minimal program, the budgets at their exact limits, the nested
// call limit, the arithmetic paths, the rounding states with engine
// compensation, the delta exceptions and their ordering rule, the
// definitions of instructions, the zone rules of the control value
// program, the oversampled grid and the one byte-position exception of
// MIRP.

#include "text/engine/fonts/truetype/TrueTypeHintingInterpreter.h"
#include "text/engine/fonts/truetype/TrueTypeScaling.h"
#include "tests/text/engine/fonts/HintAssembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::assembleHint;
using namespace hinterror;

// One font at one size: a 4-point box glyph (x 0..1000, y 0..700 font
// units at 2048 per em) with its phantom points, a twilight zone of 4
// points, a CVT of 10 entries, 32 storage entries, 8 functions, 2
// instruction definitions and a 256-entry stack.
struct Machine {
    std::vector<int32_t> stack = std::vector<int32_t>(256);
    std::vector<int32_t> storage = std::vector<int32_t>(32);
    std::vector<int32_t> cvt = std::vector<int32_t>(10);
    std::vector<HintFunctionDef> functions = std::vector<HintFunctionDef>(8);
    std::vector<HintInstructionDef> idefs = std::vector<HintInstructionDef>(2);
    std::vector<uint8_t> glyphMemory, twilightMemory;
    HintZone glyph, twilight;
    HintGlobals g;
    HintRequest request;
    std::vector<uint8_t> fpgm, prep, code;

    explicit Machine(int32_t ppem = 12)
    {
        glyphMemory.resize(size_t(zoneArrayBytes(4 + kPhantomPoints, 1)));
        twilightMemory.resize(size_t(zoneArrayBytes(4, 1)));
        glyph = zoneOver(glyphMemory.data(), 4 + kPhantomPoints, 1);
        twilight = zoneOver(twilightMemory.data(), 4, 1);
        glyph.points = 4;
        glyph.contours = 1;
        glyph.starts[0] = 0;
        glyph.ends[0] = 3;
        twilight.points = 4;
        twilight.contours = 1;
        twilight.starts[0] = 0;
        twilight.ends[0] = 3;
        g.stack = stack.data();
        g.stackCount = uint32_t(stack.size());
        g.storage = storage.data();
        g.storageCount = uint32_t(storage.size());
        g.cvt = cvt.data();
        g.cvtCount = uint32_t(cvt.size());
        g.functions = functions.data();
        g.functionCount = uint32_t(functions.size());
        g.instructionDefs = idefs.data();
        g.instructionDefCapacity = uint32_t(idefs.size());
        g.pixelDiameter = 92682;
        setHintCompensation(g);
        setSize(ppem);
    }

    void setSize(int32_t ppem)
    {
        TrueTypeScales& s = g.scales;
        s.pixelsPerEm = ppem;
        s.pointSize = ppem;
        s.uniform = true;
        s.xRatio = s.yRatio = 0x10000;
        s.x = s.y = s.uniformScale = makeScaleFunction(ppem << 16, 2048);
        const int32_t ux[12] = {0, 1000, 1000, 0, 0, 1100, 0, 0, 0, 0, 0, 0};
        const int32_t uy[12] = {0, 0, 700, 700, 0, 0, 1800, -400, 0, 0, 1800, 700};
        for (uint32_t i = 0; i < 4 + kPhantomPoints; ++i) {
            glyph.unscaledX[i] = ux[i];
            glyph.unscaledY[i] = uy[i];
            glyph.originalX[i] = glyph.currentX[i] = scaleValue(s.x, ux[i]);
            glyph.originalY[i] = glyph.currentY[i] = scaleValue(s.y, uy[i]);
            glyph.onCurve[i] = 1;
            glyph.touch[i] = 0;
        }
    }

    int32_t runFont(const std::string& text)
    {
        fpgm = assembleHint(text);
        g.fpgm = fpgm.data();
        g.fpgmLength = uint32_t(fpgm.size());
        return HintingInterpreter::runFontProgram(twilight, glyph, g, request);
    }
    int32_t runPrep(const std::string& text) { return runPrepBytes(assembleHint(text)); }
    int32_t runPrepBytes(std::vector<uint8_t> bytes)
    {
        prep = std::move(bytes);
        g.prep = prep.data();
        g.prepLength = uint32_t(prep.size());
        return HintingInterpreter::runControlValueProgram(twilight, glyph, g, request);
    }
    int32_t runGlyph(const std::string& text) { return runGlyphBytes(assembleHint(text)); }
    int32_t runGlyphBytes(std::vector<uint8_t> bytes)
    {
        code = std::move(bytes);
        return HintingInterpreter::runGlyphProgram(twilight, glyph, code.data(), code.data() + code.size(), g, request)
            .error;
    }
    // The value a glyph program leaves on top, stored to entry 0 by the
    // program's tail.
    int32_t valueOf(const std::string& text)
    {
        storage[0] = 0x12345678;
        EXPECT_EQ(runGlyph(text + " PUSH[ ] 0 SWAP[ ] WS[ ]"), 0) << text;
        return storage[0];
    }
};

TEST(HintingInterpreterTest, EveryErrorCodeFromAMinimalProgram)
{
    enum class Kind { Font, Prep, Glyph };
    using enum Kind;
    struct Case {
        int32_t code;
        Kind kind;
        const char* program;
    };
    const Case cases[] = {
        {kIllegalInstruction, Glyph, "ENDF[ ]"},
        {kIllegalInstruction, Glyph, "DEBUG[ ]"},
        {kIllegalInstruction, Glyph, "PUSH[ ] 5 NROUND[00]"},
        {kIllegalInstruction, Glyph, "SANGW[ ]"},
        {kIllegalInstruction, Glyph, "AA[ ]"},
        {kIllegalInstruction, Glyph, "PUSH[ ] 1 2 FLIPRGOFF[ ]"},
        {kIllegalInstruction, Glyph, "0x7B"},
        {kIllegalInstruction, Glyph, "0x91"},
        {kDivideByZero, Glyph, "PUSH[ ] 1 0 DIV[ ]"},
        {kMissingEndFunction, Font, "PUSH[ ] 0 FDEF[ ] DUP[ ]"},
        {kMissingEndIf, Glyph, "PUSH[ ] 0 IF[ ] DUP[ ]"},
        {kMissingEndIf, Glyph, "PUSH[ ] 1 IF[ ] ELSE[ ] PUSH[ ] 89"},  // an EIF byte inside push data
        {kJumpBudgetExhausted, Glyph, "PUSH[ ] -1 DUP[ ] JMPR[ ]"},
        {kFunctionDefinitionInGlyph, Glyph, "PUSH[ ] 0 FDEF[ ] ENDF[ ]"},
        {kInstructionDefinitionInGlyph, Glyph, "PUSH[ ] 0x91 IDEF[ ] ENDF[ ]"},
        {kJumpBeforeStart, Glyph, "PUSH[ ] -4 JMPR[ ]"},
        {kNotAllowedInFontProgram, Font, "PUSH[ ] 1 DUP[ ]"},
        {kNotAllowedInFontProgram, Font, "PUSH[ ] 0 MDRP[00000]"},
        {kNotAllowedInFontProgram, Font, "PUSH[ ] 0 1 MIRP[11111]"},
        {kGlyphOnlyInstruction, Prep, "0x28"},
        {kStackUnderflow, Glyph, "POP[ ]"},
        {kStackOverflow, Glyph, "NPUSHB[ ] 0"},  // replaced below with a full stack
        {kPointOutOfRange, Glyph, "PUSH[ ] 12 MDAP[0]"},
        {kPointOutOfRange, Glyph, "PUSH[ ] -1 MDAP[0]"},
        {kStackIndexOutOfRange, Glyph, "PUSH[ ] 1 0 CINDEX[ ]"},
        {kStackUnderflow, Glyph, "PUSH[ ] 1 2 CINDEX[ ]"},
        {kFunctionNumberOutOfRange, Glyph, "PUSH[ ] 8 CALL[ ]"},
        {kFunctionNotDefined, Glyph, "PUSH[ ] 3 CALL[ ]"},
        {kBadZoneNumber, Glyph, "PUSH[ ] 2 SZP0[ ]"},
        {kBadZoneNumber, Glyph, "PUSH[ ] -1 SZPS[ ]"},
        {kOpcodeOutOfRange, Font, "PUSHW[ ] 256 IDEF[ ] ENDF[ ]"},
        {kTooManyInstructionDefs, Font, "PUSH[ ] 0x91 IDEF[ ] ENDF[ ] PUSH[ ] 0x92 IDEF[ ] ENDF[ ] PUSH[ ] 0x93 IDEF[ ] ENDF[ ]"},
        {kStorageIndexOutOfRange, Glyph, "PUSH[ ] 32 RS[ ]"},
        {kStorageIndexOutOfRange, Glyph, "PUSH[ ] -1 5 WS[ ]"},
        {kContourOutOfRange, Glyph, "PUSH[ ] 1 SHC[0]"},
        {kCvtIndexOutOfRange, Glyph, "PUSH[ ] 300 RCVT[ ]"},
        {kCvtIndexOutOfRange, Glyph, "PUSH[ ] -1 RCVT[ ]"},
        {kCvtIndexOutOfRange, Glyph, "PUSH[ ] 10 0 WCVTP[ ]"},
        {kCvtIndexOutOfRange, Glyph, "PUSH[ ] 0 10 MIAP[0]"},
        {kZoneNotAllowed, Prep, "IUP[y]"},
        {kZoneNotAllowed, Prep, "PUSH[ ] 1 SHZ[0]"},
        {kZoneNotAllowed, Prep, "PUSH[ ] 0 SHC[0]"},
    };
    for (const Case& c : cases) {
        Machine m;
        m.request.flags = 0;
        int32_t got = 0;
        if (c.code == kStackOverflow) {
            // PUSHB[7] with room for 7 entries pushes nothing.
            m.g.stackCount = 7;
            got = m.runGlyph("PUSHB[ ] 1 2 3 4 5 6 7 8");
        } else if (c.kind == Font) {
            got = m.runFont(c.program);
        } else if (c.kind == Prep) {
            got = m.runPrep(c.program);
        } else {
            got = m.runGlyph(c.program);
        }
        EXPECT_EQ(got, c.code) << c.program;
        uint32_t mark = c.kind == Glyph ? hintflags::kGlyphProgramFailed : hintflags::kProgramFailed;
        EXPECT_TRUE(m.request.flags & mark) << c.program;
    }
}

TEST(HintingInterpreterTest, FontProgramKeepsDefinitionsMadeBeforeARefusedInstruction)
{
    Machine m;
    // The second body holds point instructions, which carry no data.
    EXPECT_EQ(m.runFont("PUSH[ ] 2 FDEF[ ] PUSH[ ] 7 ENDF[ ] PUSH[ ] 3 FDEF[ ] PUSH[ ] 0 MDRP[01000] MIRP[11111] ENDF[ ] "
                        "PUSH[ ] 1 DUP[ ]"),
              kNotAllowedInFontProgram);
    EXPECT_EQ(m.functions[2].kind, uint16_t(HintProgramKind::FontProgram));
    EXPECT_EQ(m.functions[2].offset, 3u);
    EXPECT_EQ(m.functions[2].length, 2u);
    EXPECT_EQ(m.functions[3].offset, 9u);
    EXPECT_EQ(m.functions[3].length, 4u);
    EXPECT_EQ(m.valueOf("PUSH[ ] 2 CALL[ ]"), 7);
}

// Nested LOOPCALLs that execute exactly 'total' instructions.
std::string programOfLength(uint32_t total)
{
    // fn0: 998 no-ops; fn1 calls fn0 100 times (2 + 99800 instructions).
    std::string text;
    const uint32_t fixed = 2 + 100 * (2 + 100 * 998) + 2 + 19 * 998;
    text += "PUSHW[ ] 100 1 LOOPCALL[ ] PUSHW[ ] 19 0 LOOPCALL[ ]";
    for (uint32_t i = fixed; i < total; ++i)
        text += " EIF[ ]";
    return text;
}

TEST(HintingInterpreterTest, InstructionBudgetEndsTheRunAtItsTenMillionthInstruction)
{
    std::string fn0 = "PUSH[ ] 0 FDEF[ ]";
    for (int i = 0; i < 998; ++i)
        fn0 += " EIF[ ]";
    fn0 += " ENDF[ ] PUSH[ ] 1 FDEF[ ] PUSHW[ ] 100 0 LOOPCALL[ ] ENDF[ ]";
    for (uint32_t total : {9999999u, 10000000u}) {
        Machine m;
        ASSERT_EQ(m.runFont(fn0), 0);
        m.request.flags = 0;
        int32_t code = m.runGlyph(programOfLength(total));
        if (total == 9999999u) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(m.request.flags & hintflags::kGlyphProgramFailed, 0u);
        } else {
            EXPECT_EQ(code, kInstructionBudgetExhausted);
            EXPECT_TRUE(m.request.flags & hintflags::kGlyphProgramFailed);
        }
    }
}

TEST(HintingInterpreterTest, NinetyNineNestedCallsRunAndTheHundredthIsRefused)
{
    // fn0: counts storage entry 1 down and calls itself until it is 0.
    const char* fpgm = "PUSH[ ] 0 FDEF[ ] PUSH[ ] 1 1 RS[ ] PUSH[ ] 1 SUB[ ] DUP[ ] ROLL[ ] SWAP[ ] WS[ ] "
                       "IF[ ] PUSH[ ] 0 CALL[ ] EIF[ ] PUSH[ ] 2 2 RS[ ] PUSH[ ] 1 ADD[ ] WS[ ] ENDF[ ]";
    for (int32_t depth : {99, 100}) {
        Machine m;
        ASSERT_EQ(m.runFont(fpgm), 0);
        std::string program = "PUSH[ ] 1 " + std::to_string(depth) + " WS[ ] PUSH[ ] 0 CALL[ ]";
        int32_t code = m.runGlyph(program);
        if (depth == 99) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(m.storage[2], 99);  // every level returned
        } else {
            EXPECT_EQ(code, kCallTooDeep);
        }
    }
}

TEST(HintingInterpreterTest, OnePixelPerEmRunsOnlyTheFontProgram)
{
    Machine m(1);
    EXPECT_EQ(m.runPrep("POP[ ]"), 0);
    EXPECT_EQ(m.runGlyph("POP[ ]"), 0);
    EXPECT_EQ(m.runFont("PUSH[ ] 1 DUP[ ]"), kNotAllowedInFontProgram);
    m.setSize(2);
    EXPECT_EQ(m.runGlyph("POP[ ]"), kStackUnderflow);
}

TEST(HintingInterpreterTest, ArithmeticAndQueries)
{
    struct Case {
        const char* program;
        int32_t value;
    };
    const Case cases[] = {
        {"PUSH[ ] 3 4 MUL[ ]", 0},          // (12 + 32) >> 6
        {"PUSHW[ ] 640 PUSH[ ] 128 MUL[ ]", 1280},  // 10 px times 2 px
        {"PUSHW[ ] 640 PUSH[ ] 128 DIV[ ]", 320},
        {"PUSH[ ] -1 32 MUL[ ]", 0},  // (-32 + 32) >> 6
        {"PUSH[ ] -1 96 MUL[ ]", -1},  // (-96 + 32) >> 6 = -1
        {"PUSH[ ] 1 -64 DIV[ ]", -1},
        {"PUSH[ ] -7 2 DIV[ ]", -224},
        {"PUSH[ ] 5 NEG[ ] ABS[ ]", 5},
        {"PUSH[ ] -65 FLOOR[ ]", -128},
        {"PUSH[ ] 65 CEILING[ ]", 128},
        {"PUSH[ ] 3 9 MAX[ ] PUSH[ ] 4 MIN[ ]", 4},
        {"PUSH[ ] 7 8 9 PUSH[ ] 3 MINDEX[ ]", 7},
        {"PUSH[ ] 7 8 9 PUSH[ ] 3 CINDEX[ ] DEPTH[ ]", 4},
        {"PUSH[ ] 96 ODD[ ]", 0},   // 96 rounds to 128
        {"PUSH[ ] 95 EVEN[ ]", 0},  // to 64
        {"PUSH[ ] 160 ODD[ ]", 1},  // to 192
        {"PUSH[ ] 200 RCVT[ ]", 0},
        {"PUSH[ ] 0x27 GETINFO[ ]", 37},
        {"PUSH[ ] 0x20 GETINFO[ ]", 0},
        {"MPPEM[ ]", 12},
        {"PUSH[ ] 3 4 LT[ ] PUSH[ ] 4 4 LTEQ[ ] AND[ ] PUSH[ ] 5 4 GT[ ] AND[ ] PUSH[ ] 0 NOT[ ] AND[ ]", 1},
        {"PUSH[ ] 0 IF[ ] PUSH[ ] 1 ELSE[ ] PUSH[ ] 2 EIF[ ]", 2},
        {"PUSH[ ] 1 IF[ ] PUSH[ ] 1 IF[ ] PUSH[ ] 3 EIF[ ] ELSE[ ] PUSH[ ] 2 EIF[ ]", 3},
        {"PUSH[ ] 9 PUSH[ ] 3 1 JROT[ ] PUSH[ ] 5", 9},  // jumps past the push
        {"PUSH[ ] 9 PUSH[ ] 3 1 JROF[ ] PUSH[ ] 5", 5},
        {"PUSHB[ ] 1 2 3 CLEAR[ ] DEPTH[ ]", 0},
    };
    for (const Case& c : cases) {
        Machine m;
        EXPECT_EQ(m.valueOf(c.program), c.value) << c.program;
    }
    // ROLL brings the third entry to the top: 1 2 3 becomes 2 3 1.
    Machine m;
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 2 3 ROLL[ ]"), 1);
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 2 3 ROLL[ ] POP[ ]"), 3);
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 2 3 ROLL[ ] POP[ ] POP[ ]"), 2);
}

TEST(HintingInterpreterTest, DivideAndMultiplyTakeTheWidePathsBeyondTheirBounds)
{
    Machine m;
    // 0x3000000 / 64 through the 64-bit path gives 0x3000000 again.
    m.storage[1] = 0x3000000;
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 RS[ ] PUSH[ ] 64 DIV[ ]"), 0x3000000);
    m.storage[1] = -0x3000000;
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 RS[ ] PUSH[ ] 64 DIV[ ]"), -0x3000000);
    // A quotient too large saturates.
    m.storage[1] = 0x7FFFFFFF;
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 RS[ ] PUSH[ ] 1 DIV[ ]"), 0x7FFFFFFF);
    m.storage[1] = 0x7FFFFFFF;
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 RS[ ] PUSH[ ] -1 DIV[ ]"), int32_t(-0x80000000ll));
    // 46341 x 46341 does not fit 32 bits: (2147488281 + 32) >> 6.
    m.storage[1] = 46341;
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 RS[ ] DUP[ ] MUL[ ]"), int32_t((46341ll * 46341 + 32) >> 6));
    m.storage[1] = -46341;
    m.storage[2] = 46341;
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 RS[ ] PUSH[ ] 2 RS[ ] MUL[ ]"), -int32_t((46341ll * 46341 + 32) >> 6));
}

TEST(HintingInterpreterTest, RoundingStatesWithCompensation)
{
    struct Case {
        const char* setter;
        int32_t compensation;  // of entry 1
        int32_t value;
        int32_t rounded;
    };
    const Case cases[] = {
        {"RTG[ ]", 0, -10, 0},
        {"RTG[ ]", 0, -33, -64},
        {"RTG[ ]", 0, 95, 64},
        {"RTHG[ ]", -64, 10, 32},  // sign change: half a pixel with the value's sign
        {"RTHG[ ]", 0, 70, 96},
        {"RTDG[ ]", 0, 47, 32},
        {"RTDG[ ]", 0, 48, 64},
        {"RDTG[ ]", 0, 127, 64},
        {"RUTG[ ]", 0, 65, 128},
        {"ROFF[ ]", 5, 65, 70},
        {"ROFF[ ]", -70, 65, 0},
        {"PUSH[ ] 0x48 SROUND[ ]", 0, 95, 64},  // period 64, phase 0, threshold 32: round to grid
        {"PUSH[ ] 0x48 SROUND[ ]", 0, 96, 128},
        {"PUSH[ ] 0x48 SROUND[ ]", 0, -96, -128},
        {"PUSH[ ] 0x68 SROUND[ ]", 0, 40, 32},  // phase 32: round to half grid
        {"PUSH[ ] 0x40 SROUND[ ]", 0, 1, 64},   // threshold period - 1: round up
        {"PUSH[ ] 0x4F SROUND[ ]", 0, -1, -64},
    };
    for (const Case& c : cases) {
        Machine m;
        m.g.compensation[1] = c.compensation;
        std::string p = std::string(c.setter) + " PUSH[ ] " + std::to_string(c.value) + " ROUND[01]";
        EXPECT_EQ(m.valueOf(p), c.rounded) << p << " with " << c.compensation;
    }
}

TEST(HintingInterpreterTest, OversampledGridIsASixteenthAlongTheWideAxis)
{
    Machine m;
    m.request.mode = 7;
    m.request.xFactor = 8;
    EXPECT_EQ(m.valueOf("SVTCA[x] RTG[ ] PUSH[ ] 37 ROUND[00]"), 36);
    EXPECT_EQ(m.valueOf("SVTCA[y] RTG[ ] PUSH[ ] 37 ROUND[00]"), 64);
    EXPECT_EQ(m.valueOf("SVTCA[x] RUTG[ ] PUSH[ ] 37 ROUND[00]"), 40);
    EXPECT_EQ(m.valueOf("SVTCA[x] RTHG[ ] PUSH[ ] 37 ROUND[00]"), 38);
    // ODD and EVEN use the same grid: 37 rounds to 36.
    EXPECT_EQ(m.valueOf("SVTCA[x] PUSH[ ] 37 EVEN[ ]"), 1);
    // Outside mode 7 the factor is ignored.
    m.request.mode = 0;
    EXPECT_EQ(m.valueOf("SVTCA[x] RTG[ ] PUSH[ ] 37 ROUND[00]"), 64);
}

TEST(HintingInterpreterTest, DeltaExceptionsNeedSortedPairs)
{
    // At 12 ppem with delta base 9, DELTAP1 applies pairs of relative
    // ppem 3 (argument 0x3n); nibble 15 is +8 steps of 1/8 pixel.
    struct Case {
        const char* program;
        int32_t moved;  // of point 1 along x
    };
    const Case cases[] = {
        {"PUSH[ ] 0x3F 1 1 DELTAP1[ ]", 64},
        {"PUSH[ ] 0x3F 1 0x37 1 2 DELTAP1[ ]", 56},          // both apply: +1 then -1/8 pixel
        {"PUSH[ ] 0x2F 1 0x3F 1 0x4F 1 3 DELTAP1[ ]", 64},   // sorted: only the 12-ppem pair
        {"PUSH[ ] 0x3F 1 0x4F 1 0x3F 1 3 DELTAP1[ ]", 64},   // unsorted: stops at the first pair above
        {"PUSH[ ] 0x4F 1 0x3F 1 2 DELTAP1[ ]", 0},           // the first pair is above: nothing
        {"PUSH[ ] 0x3F 1 1 DELTAP2[ ]", 0},                  // DELTAP2 starts 16 ppem higher
        {"PUSH[ ] 1 SDS[ ] PUSH[ ] 0x3F 1 1 DELTAP1[ ]", 256},  // shift 1: half-pixel steps
        {"PUSH[ ] 12 SDB[ ] PUSH[ ] 0x0F 1 1 DELTAP1[ ]", 64},
    };
    for (const Case& c : cases) {
        Machine m;
        int32_t before = m.glyph.currentX[1];
        ASSERT_EQ(m.runGlyph(c.program), 0) << c.program;
        int32_t moved = m.glyph.currentX[1] - before;
        EXPECT_EQ(moved, c.moved) << c.program;
    }
    // Every pair leaves the stack whatever applied.
    Machine m;
    EXPECT_EQ(m.valueOf("PUSH[ ] 77 0x4F 1 0x3F 1 2 DELTAP1[ ]"), 77);
    // DELTAC adds to the CVT entry.
    m.cvt[4] = 100;
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0x3F 4 1 DELTAC1[ ]"), 0);
    EXPECT_EQ(m.cvt[4], 164);
}

TEST(HintingInterpreterTest, ProgramsRecordWritesToTheStorageTheCvtAndTheTwilightZone)
{
    // What the glyph loader restores after a glyph: each writing
    // instruction records its kind, reads record nothing, and setting a
    // zone pointer to the twilight zone counts as writing it.
    using namespace programwrites;
    struct Case {
        const char* program;
        uint32_t wrote;
        uint32_t mode = 0;
    } cases[] = {
        {"PUSH[ ] 1 5 WS[ ]", kStorage},
        {"PUSH[ ] 2 64 WCVTP[ ]", kCvt},
        {"PUSH[ ] 2 64 WCVTF[ ]", kCvt},
        {"PUSH[ ] 0x3F 4 1 DELTAC1[ ]", kCvt},
        {"PUSH[ ] 0 SZP0[ ]", kTwilight},
        {"PUSH[ ] 0 SZP1[ ]", kTwilight},
        {"PUSH[ ] 0 SZPS[ ]", kTwilight},
        {"PUSH[ ] 1 SZPS[ ]", 0},
        {"PUSH[ ] 3 RS[ ] PUSH[ ] 2 RCVT[ ] ADD[ ] POP[ ]", 0},
        {"PUSH[ ] 1 5 WS[ ] PUSH[ ] 0 SZP2[ ] PUSH[ ] 2 64 WCVTP[ ]", kAll},
        // The oversampled mode clears storage entry 8 before each glyph.
        {"PUSH[ ] 2 RCVT[ ] POP[ ]", kStorage, 7},
    };
    for (const Case& c : cases) {
        Machine m;
        m.request.mode = c.mode;
        m.g.wrote = 0;
        ASSERT_EQ(m.runGlyph(c.program), 0) << c.program;
        EXPECT_EQ(m.g.wrote, c.wrote) << c.program;
    }
}

TEST(HintingInterpreterTest, OversampledModeSkipsSmallDeltasAndDeltasAlongTheWideAxis)
{
    for (uint32_t mode : {0u, 7u}) {
        Machine m;
        m.request.mode = mode;
        m.request.xFactor = mode == 7 ? 8 : 1;
        int32_t x = m.glyph.currentX[1], y = m.glyph.currentY[1];
        // Nibble 11 with shift 3 is +32 (half a pixel) along y.
        ASSERT_EQ(m.runGlyph("SVTCA[y] PUSH[ ] 0x3B 1 1 DELTAP1[ ]"), 0);
        EXPECT_EQ(m.glyph.currentY[1] - y, mode == 7 ? 0 : 32);
        // A whole pixel along y applies in both; along x only outside mode 7.
        ASSERT_EQ(m.runGlyph("SVTCA[y] PUSH[ ] 0x3F 1 1 DELTAP1[ ] SVTCA[x] PUSH[ ] 0x3F 1 1 DELTAP1[ ]"), 0);
        EXPECT_EQ(m.glyph.currentY[1] - y, mode == 7 ? 64 : 96);
        EXPECT_EQ(m.glyph.currentX[1] - x, mode == 7 ? 0 : 64);
    }
}

TEST(HintingInterpreterTest, InstructionDefinitionsOnlyForUndefinedOpcodes)
{
    Machine m;
    ASSERT_EQ(m.runFont("PUSH[ ] 0x91 IDEF[ ] PUSH[ ] 42 ENDF[ ] PUSH[ ] 0x28 IDEF[ ] PUSH[ ] 43 ENDF[ ]"), 0);
    EXPECT_EQ(m.valueOf("0x91"), 42);
    // 0x28 keeps its own meaning: the scaled advance (1100 units at 12 px).
    int32_t advance = m.glyph.originalX[5] - m.glyph.originalX[4];
    EXPECT_EQ(m.valueOf("0x28"), advance);
    // A later IDEF of the same opcode replaces the first.
    ASSERT_EQ(m.runPrep("PUSH[ ] 0x91 IDEF[ ] PUSH[ ] 44 ENDF[ ]"), 0);
    EXPECT_EQ(m.valueOf("0x91"), 44);
    EXPECT_EQ(m.g.instructionDefCount, 2u);
}

TEST(HintingInterpreterTest, InstructControlFromTheControlValueProgramOnly)
{
    Machine m;
    m.request.flags = 0;
    ASSERT_EQ(m.runGlyph("PUSH[ ] 1 3 INSTCTRL[ ]"), 0);
    EXPECT_EQ(m.g.defaultState.instructControl, 0u);
    EXPECT_EQ(m.request.flags & hintflags::kGridFittingOff, 0u);
    ASSERT_EQ(m.runPrep("PUSH[ ] 1 3 INSTCTRL[ ]"), 0);
    EXPECT_TRUE(m.request.flags & hintflags::kGridFittingOff);
    EXPECT_EQ(m.g.defaultState.instructControl & 1, 1u);
    // Glyph programs of this size are skipped: an error never happens.
    EXPECT_EQ(m.runGlyph("POP[ ]"), 0);
}

TEST(HintingInterpreterTest, TheControlValueProgramChangesOnlyTheTwilightZone)
{
    Machine m;
    EXPECT_EQ(m.runPrep("PUSH[ ] 0 SZP2[ ] IUP[x] PUSH[ ] 0 SHC[0] PUSH[ ] 0 SHZ[0]"), 0);
    EXPECT_EQ(m.runPrep("IUP[x]"), kZoneNotAllowed);
}

TEST(HintingInterpreterTest, VectorsAndTheirDotProduct)
{
    Machine m;
    // SPVFS keeps the vector as given; SFVTPV copies it.
    EXPECT_EQ(m.valueOf("PUSHW[ ] 0x1000 0x1000 SPVFS[ ] SFVTPV[ ] GFV[ ] ADD[ ]"), 0x2000);
    // SPVTL of coinciding points is the x axis.
    EXPECT_EQ(m.valueOf("PUSH[ ] 1 1 SPVTL[0] GPV[ ] POP[ ]"), 0x4000);
    // The unit vector along the box's diagonal (1000, 700) x 12/2048.
    int32_t dx = m.glyph.currentX[2] - m.glyph.currentX[0], dy = m.glyph.currentY[2] - m.glyph.currentY[0];
    double length = std::sqrt(double(dx) * dx + double(dy) * dy);
    EXPECT_EQ(m.valueOf("PUSH[ ] 2 0 SPVTL[0] GPV[ ] POP[ ]"), int32_t(std::lround(dx * 16384.0 / length)));
    EXPECT_EQ(m.valueOf("PUSH[ ] 2 0 SPVTL[0] GPV[ ] SWAP[ ] POP[ ]"), int32_t(std::lround(dy * 16384.0 / length)));
    // Rotated: (-y, x).
    EXPECT_EQ(m.valueOf("PUSH[ ] 2 0 SPVTL[1] GPV[ ] POP[ ]"), -int32_t(std::lround(dy * 16384.0 / length)));
    // SPVTCA[x] with a freedom vector of (512, 0x3FF8): the dot product
    // is taken as 1.0, so a move of 64 along x shifts by 64 x 512/16384.
    m.setSize(12);
    int32_t x = m.glyph.currentX[1];
    ASSERT_EQ(m.runGlyph("PUSHW[ ] 512 0x3FF8 SFVFS[ ] SPVTCA[x] PUSH[ ] 1 64 SHPIX[ ]"), 0);
    EXPECT_EQ(m.glyph.currentX[1] - x, 2);
    m.setSize(12);
    // MSIRP through that vector pair moves 64 along the projection, so
    // the point travels 64 x 512 / 16384 = 2 along x (dot taken as 1.0).
    ASSERT_EQ(m.runGlyph("PUSHW[ ] 512 0x3FF8 SFVFS[ ] SPVTCA[x] PUSH[ ] 0 SRP0[ ] PUSH[ ] 3 64 MSIRP[0]"), 0);
    EXPECT_EQ(m.glyph.currentX[3] - m.glyph.originalX[3], 2);
}

TEST(HintingInterpreterTest, PointMovementOnTheBox)
{
    Machine m;
    const int32_t right = m.glyph.originalX[1];  // 1000 units at 12 px: 375 (5.86 px)
    ASSERT_EQ(right, 375);
    // MDAP rounds point 0 (at 0); MDRP with rounding and minimum distance
    // puts point 1 at a whole pixel: 375 rounds to 384.
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0 MDAP[1] PUSH[ ] 1 MDRP[01100]"), 0);
    EXPECT_EQ(m.glyph.currentX[1], 384);
    EXPECT_EQ(m.glyph.touch[1] & 1, 1);
    // IUP moves the untouched points 2 and 3 with their x neighbours.
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0 MDAP[1] PUSH[ ] 1 MDRP[01100] IUP[x]"), 0);
    EXPECT_EQ(m.glyph.currentX[2], 384);
    EXPECT_EQ(m.glyph.currentX[3], 0);
    // MIRP to a CVT entry of 300 with the cut-in: 375 - 300 > 68 so the
    // original distance wins; 330 is within it and rounds to 320.
    m.setSize(12);
    m.cvt[1] = 300;
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0 MDAP[1] PUSH[ ] 1 1 MIRP[00100]"), 0);
    EXPECT_EQ(m.glyph.currentX[1], 384);
    m.setSize(12);
    m.cvt[1] = 330;
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0 MDAP[1] PUSH[ ] 1 1 MIRP[00100]"), 0);
    EXPECT_EQ(m.glyph.currentX[1], 320);
    // The same with the fast path off (a zone set) gives the same.
    m.setSize(12);
    ASSERT_EQ(m.runGlyph("PUSH[ ] 1 SZP0[ ] PUSH[ ] 0 MDAP[1] PUSH[ ] 1 1 MIRP[00100]"), 0);
    EXPECT_EQ(m.glyph.currentX[1], 320);
    // SHZ shifts the outline by the reference's move and leaves the
    // phantom points.
    m.setSize(12);
    int32_t phantomX = m.glyph.currentX[5];
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0 SRP2[ ] PUSH[ ] 0 PUSH[ ] 100 SHPIX[ ] PUSH[ ] 1 SHZ[0]"), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.glyph.currentX[i], m.glyph.originalX[i] + 100) << i;
    EXPECT_EQ(m.glyph.currentX[5], phantomX);
    // ALIGNRP with a loop count of 2 puts points 1 and 2 on point 0's x.
    m.setSize(12);
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0 SRP0[ ] PUSH[ ] 1 2 2 SLOOP[ ] ALIGNRP[ ]"), 0);
    EXPECT_EQ(m.glyph.currentX[1], 0);
    EXPECT_EQ(m.glyph.currentX[2], 0);
    // A loop count with too few points on the stack fails.
    EXPECT_EQ(m.runGlyph("PUSH[ ] 0 SRP0[ ] PUSH[ ] 1 3 SLOOP[ ] ALIGNRP[ ]"), kStackUnderflow);
}

TEST(HintingInterpreterTest, IupOfOneContourInterpolatesBetweenTouchedPoints)
{
    Machine m;
    // Points 0 and 1 touched in x: 0 moves by +10, 1 by +64 - 375 + 384;
    // points 2 and 3 lie at x = 375 and 0 and follow their neighbours.
    ASSERT_EQ(m.runGlyph("PUSH[ ] 0 10 SHPIX[ ] PUSH[ ] 1 9 SHPIX[ ] IUP[x]"), 0);
    EXPECT_EQ(m.glyph.currentX[0], 10);
    EXPECT_EQ(m.glyph.currentX[1], 384);
    EXPECT_EQ(m.glyph.currentX[2], 384);
    EXPECT_EQ(m.glyph.currentX[3], 10);
    // Along y only point 0 is touched: everything shifts with it.
    m.setSize(12);
    ASSERT_EQ(m.runGlyph("SVTCA[y] PUSH[ ] 0 20 SHPIX[ ] IUP[y]"), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.glyph.currentY[i], m.glyph.originalY[i] + 20) << i;
}

// A program of exactly 231 bytes with MIRP[0xE4] at offset 177.
std::vector<uint8_t> mirpExceptionProgram()
{
    std::vector<uint8_t> p = assembleHint("PUSH[ ] 1 SZP0[ ] PUSH[ ] 0 MDAP[1] PUSH[ ] 1 1");
    while (p.size() < 177)
        p.push_back(0x59);  // EIF, a no-op
    p.push_back(0xE4);
    while (p.size() < 231)
        p.push_back(0x59);
    return p;
}

TEST(HintingInterpreterTest, MirpAtOneBytePositionMovesNothingUpToTenPixels)
{
    for (int32_t ppem : {10, 11}) {
        Machine m(ppem);
        m.cvt[1] = 6 * 64;
        int32_t before = m.glyph.currentX[1];
        ASSERT_EQ(m.runGlyphBytes(mirpExceptionProgram()), 0);
        if (ppem == 10)
            EXPECT_EQ(m.glyph.currentX[1], before);
        else
            EXPECT_NE(m.glyph.currentX[1], before);
    }
    // One byte longer: the exception does not apply at 10 either.
    Machine m(10);
    std::vector<uint8_t> p = mirpExceptionProgram();
    p.push_back(0x59);
    int32_t before = m.glyph.currentX[1];
    ASSERT_EQ(m.runGlyphBytes(p), 0);
    EXPECT_NE(m.glyph.currentX[1], before);
}

TEST(HintingInterpreterTest, PushesCutShortByTheProgramEnd)
{
    Machine m;
    std::vector<uint8_t> p = {0xB3, 5, 6};  // PUSHB[3] with two bytes
    ASSERT_EQ(m.runGlyphBytes(p), 0);
    EXPECT_EQ(m.stack[0], 5);
    EXPECT_EQ(m.stack[1], 6);
    // JMPR to exactly the program end ends it without error.
    EXPECT_EQ(m.runGlyph("PUSH[ ] 2 JMPR[ ]"), 0);
}

TEST(HintingInterpreterTest, AnchoringMarksTheFlagsWord)
{
    Machine m;
    m.request.mode = 7;
    m.request.xFactor = 8;
    m.request.flags = 0;
    ASSERT_EQ(m.runGlyph("SVTCA[x] PUSH[ ] 0 MDAP[1]"), 0);
    EXPECT_EQ(m.request.flags & hintflags::kAnchored, 0u);
    ASSERT_EQ(m.runGlyph("SVTCA[y] PUSH[ ] 0 MDAP[1]"), 0);
    EXPECT_TRUE(m.request.flags & hintflags::kAnchored);
}

} // namespace
} // namespace fontengine
