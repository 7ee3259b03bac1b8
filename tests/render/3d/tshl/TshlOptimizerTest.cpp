// The optimiser on small programs written with the assembler: each case's
// output is compared byte for byte with the program its rules must give,
// written in the text form (a mismatch prints what came out).

#include "render/3d/tshl/TshlOptimizer.h"
#include "render/3d/tshl/TshlValidator.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"
#include "tools/tshl/TshlDisassembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace render::test {
namespace {

namespace Opt = TshlOptimizerOptions;

struct RewriteCase {
    const char* name;
    std::string input;
    uint32_t options;
    uint32_t options2;
    std::string expected;  // the program that comes out; empty: no pass changes the input
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

// What the optimiser gives from pass 0 with the input's own summary.
struct Outcome {
    int answer;
    std::vector<uint8_t> program;
    TshlProgramInfo summary;
};

Outcome optimised(const std::string& text, uint32_t options, uint32_t options2, uint32_t pass = 0)
{
    const std::vector<uint8_t> input = assembled(text);
    Outcome outcome {};
    TshlErrorRecord record;
    record.init(nullptr, false);
    EXPECT_EQ(TshlValidator::validate(input, false, 4, record, input[6] ? kTshlFragmentKind : kTshlVertexKind), 1)
        << "the input must validate: error " << record.id;
    TshlProgramInfo::build(input, outcome.summary);
    outcome.answer = TshlOptimizer::optimise(input, options, options2, outcome.summary, outcome.program, pass);
    return outcome;
}

const RewriteCase kRewrites[] = {
    {"m44 into four dp4 then a mov", "vertex 1\nm44 vo, va0, vc4\n", Opt::kGlslVertex, 0,
     "vertex 1\n"
     "dp4 intt0.x, va0, vc4\ndp4 intt0.y, va0, vc5\ndp4 intt0.z, va0, vc6\ndp4 intt0.w, va0, vc7\n"
     "mov vo, intt0\n"},
    // An indirect matrix moves on by its offset; the index register stays.
    {"m33 indirect source 2 raises the offset",
     "vertex 1\nmov vt1, va1\nm33 vt0.xyz, va0, vc10[vt1.x]\nmov vo, va0\nmov v0, vt0.xyz\n", Opt::kGlslVertex, 0,
     "vertex 1\nmov vt1, va1\n"
     "dp3 intt0.x, va0.xyzz, vc10[vt1.x].xyzz\ndp3 intt0.y, va0.xyzz, vc11[vt1.x].xyzz\n"
     "dp3 intt0.z, va0.xyzz, vc12[vt1.x].xyzz\nmov vt0.xyz, intt0.xyzz\n"
     "mov vo, va0\nmov v0, vt0.xyz\n"},
    {"conditional varying starts at 0", "vertex 2\nmov vo, va0\nife va0.x, va1.x\nmov v1, va1\neif\n",
     Opt::kGlslVertex, 0, "vertex 2\nmov v1, lit0.x\nmov vo, va0\nife va0.x, va1.x\nmov v1, va1\neif\n"},
    {"sne through intt R and R+1", "vertex 1\nmov vt0, va0\nmov vt1, va1\nsne vt2, vt0, vt1\nmov vo, vt2\n",
     Opt::kNativeVertexConstrained, 0,
     "vertex 1\nmov vt0, va0\nmov vt1, va1\n"
     "slt intt0, vt0, vt1\nslt intt1, vt1, vt0\nmax vt2, intt0, intt1\nmov vo, vt2\n"},
    {"seq through intt R and R+1", "vertex 1\nseq vt2, va0, va1.y\nmov vo, vt2\n", Opt::kNativeVertexConstrained, 0,
     "vertex 1\nsge intt0, va0, va1.y\nsge intt1, va1.y, va0\nmin vt2, intt0, intt1\nmov vo, vt2\n"},
    {"read format 2 split ends with a mask-15 mov",
     "fragment 1\ntex ft0.xyz, v0, fs0 <2d,linear,mipnone,clamp,format=2>\nmov oc, ft0.xyzz\n",
     Opt::kGlslFragment | Opt::kGlslSeparateAlpha, 0,
     "fragment 1\n"
     "tex intt0, v0, fs0 <2d,linear,mipnone,clamp,special=8,format=2>\nmov intt0.w, intt0.y\n"
     "tex intt0.xyz, v0, fs0 <2d,linear,mipnone,clamp,special=8,format=2>\nmov ft0, intt0\n"
     "mov oc, ft0.xyzz\n"},
    // Pass 0 sends the output through intt0; pass 1 expands the matrix through intt1.
    {"a second pass rewrites the first's output", "vertex 1\nm44 vo, va0, vc0\n", 0x00400001, 0,
     "vertex 1\n"
     "dp4 intt1.x, va0, vc0\ndp4 intt1.y, va0, vc1\ndp4 intt1.z, va0, vc2\ndp4 intt1.w, va0, vc3\n"
     "mov intt0, intt1\nmov vo, intt0\n"},
    // The address register keeps its load until the index component is written.
    {"address register loaded once per index",
     "vertex 2\nmov vt0, va0\nmov vt1, vc0[vt0.x]\nadd vt2, vc1[vt0.x], va1\nmov vt0.x, va1\n"
     "mov vt3, vc2[vt0.x]\nmov vo, vt1\n",
     0x100, 0,
     "vertex 2\nmov vt0, va0\nmov addr.x, vt0.x\nmov vt1, vc0[addr.x]\nadd vt2, vc1[addr.x], va1\nmov vt0.x, va1\n"
     "mov addr.x, vt0.x\nmov vt3, vc2[addr.x]\nmov vo, vt1\n"},
    // A load inside one branch is not there in the other, nor after the block.
    {"address register reloaded in each branch and after",
     "vertex 2\nmov vt0, va0\nife va0.x, va1.x\nmov vt1, vc0[vt0.x]\nels\nmov vt1, vc1[vt0.x]\neif\n"
     "mov vt2, vc2[vt0.x]\nmov vo, vt1\n",
     0x100, 0,
     "vertex 2\nmov vt0, va0\nife va0.x, va1.x\nmov addr.x, vt0.x\nmov vt1, vc0[addr.x]\nels\n"
     "mov addr.x, vt0.x\nmov vt1, vc1[addr.x]\neif\nmov addr.x, vt0.x\nmov vt2, vc2[addr.x]\nmov vo, vt1\n"},
    // A comparison's sources are scalar: the copy is read as one.
    {"two attributes copied, scalar kept", "vertex 2\nife va0.x, va1.x\nmov vt0, va0\neif\nmov vo, va0\n", 1u << 14, 0,
     "vertex 2\nmov intt0, va0.x\nife intt0.x, va1.x\nmov vt0, va0\neif\nmov vo, va0\n"},
    {"swizzle normalised to the components that matter", "fragment 1\nmov ft0.x, v0.yxzw\ndp3 ft0.y, v0.yzxx, fc0\nmov oc, ft0.x\n",
     1u << 27, 0, "fragment 1\nmov ft0.x, v0.y\ndp3 ft0.y, v0.yzxw, fc0\nmov oc, ft0.x\n"},
    {"swizzle rebuilt component by component", "fragment 1\nadd ft0.xy, v0.yxzw, fc0\nmov oc, ft0.x\n", 1u << 27, 0,
     "fragment 1\nmov intt0.x, v0.y\nmov intt0.y, v0.x\nadd ft0.xy, intt0, fc0\nmov oc, ft0.x\n"},
    // Normalised alone, both would read v0.y: a comparison of a register with itself.
    {"swizzles of a comparison kept apart", "fragment 1\nsge ft1.x, v0.yzxx, v0.y\nmov oc, fc0\n", 1u << 27, 0,
     "fragment 1\nmov intt0.x, v0.y\nsge ft1.x, v0.y, intt0.x\nmov oc, fc0\n"},
    {"div", "vertex 1\ndiv vt0, va0, va1\nmov vo, vt0\n", 1u << 4, 0,
     "vertex 1\nrcp intt0, va1\nmul vt0, va0, intt0\nmov vo, vt0\n"},
    {"sqt", "vertex 1\nsqt vt0.xy, va0\nmov vo, va0\n", 1u << 9, 0,
     "vertex 1\nrcp intt0.xy, va0\nrsq vt0.xy, intt0\nmov vo, va0\n"},
    {"neg", "vertex 1\nneg vt0, va0.zw\nmov vo, vt0\n", 1u << 10, 0, "vertex 1\nsub vt0, lit0.x, va0.zw\nmov vo, vt0\n"},
    {"sat", "vertex 1\nsat vt0, va0\nmov vo, vt0\n", 1u << 5, 0,
     "vertex 1\nmov intt0, lit0.y\nmin intt0, va0, intt0\nmax vt0, intt0, lit0.x\nmov vo, vt0\n"},
    {"nrm", "vertex 1\nnrm vt0.xyz, va0.yzwx\nmov vo, va0\n", 1u << 1, 0,
     "vertex 1\ndp3 intt0.x, va0.yzww, va0.yzww\nrsq intt0.x, intt0.x\nmul vt0.xyz, intt0.x, va0.yzwx\nmov vo, va0\n"},
    {"kil source copied", "fragment 1\nkil v0.y\nmov oc, fc0\n", 1u << 13, 0,
     "fragment 1\nmov intt0, v0.y\nkil intt0.x\nmov oc, fc0\n"},
    {"per-component split", "vertex 1\nmov vt0, va0\nrcp vt1.xy, vt0.yxzw\nmov vo, vt1.xy\n", 1u << 16, 0,
     "vertex 1\nmov vt0, va0\nrcp vt1.x, vt0.y\nrcp vt1.y, vt0.x\nmov vo, vt1.xy\n"},
    // Component y would read x after the split has written it.
    {"per-component split over its own source",
     "vertex 1\nmov vt0, va0\nrcp vt0.xy, vt0.yxzw\nmov vo, vt0\n", 1u << 16, 0,
     "vertex 1\nmov vt0, va0\nrcp intt0.x, vt0.y\nrcp intt0.y, vt0.x\nmov vt0.xy, intt0\nmov vo, vt0\n"},
    // The zeroed component follows the read through its temporary.
    {"depth-format read zeroes z after the partial-mask rewrite",
     "fragment 1\ntex ft0.xyz, v0, fs0 <2d,nearest,mipnone,clamp,format=5>\nmov oc, ft0.xyzz\n", 1u << 12, 1,
     "fragment 1\ntex intt0, v0, fs0 <2d,nearest,mipnone,clamp,special=8,format=5>\nmov ft0.xyz, intt0\n"
     "mov ft0.z, lit0.x\nmov oc, ft0.xyzz\n"},
    {"no rule applies", "vertex 1\nmov vo, va0\nmov v0, va1\n", Opt::kGlslVertex, 0, ""},
    {"fragment read no rule changes", "fragment 1\ntex ft0, v0, fs0 <2d>\nmov oc, ft0\n",
     Opt::kGlslFragment, 0, ""},
};

class TshlOptimizerRewrites : public testing::TestWithParam<RewriteCase> { };

TEST_P(TshlOptimizerRewrites, GiveTheirProgram)
{
    const RewriteCase& c = GetParam();
    const std::vector<uint8_t> input = assembled(c.input);
    TshlProgramInfo before;
    TshlProgramInfo::build(input, before);
    const Outcome outcome = optimised(c.input, c.options, c.options2);
    ASSERT_EQ(outcome.answer, 1);
    if (c.expected.empty()) {
        EXPECT_TRUE(outcome.program.empty()) << tshltool::disassembleTshl(outcome.program);
        // The caller keeps its summary as it was.
        EXPECT_EQ(std::memcmp(&outcome.summary, &before, sizeof before), 0);
        return;
    }
    EXPECT_EQ(outcome.program, assembled(c.expected)) << tshltool::disassembleTshl(outcome.program);
    // A returned program's summary replaces the caller's.
    TshlProgramInfo rebuilt;
    TshlProgramInfo::build(outcome.program, rebuilt);
    EXPECT_EQ(std::memcmp(&outcome.summary, &rebuilt, sizeof rebuilt), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, TshlOptimizerRewrites, testing::ValuesIn(kRewrites), caseName<RewriteCase>);

TEST(TshlOptimizerSummary, ReturnedProgramRewritesTheCallersSummary)
{
    // The caller's summary had no internal temporary and a conditional varying.
    const Outcome matrix = optimised("vertex 2\nife va0.x, va1.x\nmov v1, va1\neif\nm44 vo, va0, vc4\n", Opt::kGlslVertex, 0);
    ASSERT_EQ(matrix.answer, 1);
    EXPECT_EQ(matrix.summary.tokenCount, 9u);
    EXPECT_EQ(matrix.summary.internalTemporaryMasks[0], 15);
    EXPECT_EQ(matrix.summary.literalMasks[0], 1);
    EXPECT_EQ(matrix.summary.conditionalVaryingMasks[1], 0);
    EXPECT_EQ(matrix.summary.varyingMasks[1], 15);
}

struct PassCase {
    const char* name;
    const char* input;
    uint32_t firstPass;
    int answer;
    const char* expected;  // with answer 1
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

const PassCase kPasses[] = {
    // Pass 24 changes, pass 25 changes nothing: pass 24's output comes back.
    {"pass 25 unchanged", "vertex 1\nneg vo, va0\n", 24, 1, "vertex 1\nsub vo, lit0.x, va0\n"},
    // Pass 25 changes, so pass 26 runs and fails.
    {"pass 25 changed", "vertex 1\nneg vo, va0\n", 25, 0, nullptr},
    {"pass 26", "vertex 1\nmov vo, va0\n", 26, 0, nullptr},
    {"pass 25 no change", "vertex 1\nmov vo, va0\n", 25, 1, ""},
    // Intt 24 and 25 are written in pass 24.
    {"sne in pass 24", "vertex 1\nsne vo, va0, va1\n", 24, 1,
     "vertex 1\nslt intt24, va0, va1\nslt intt25, va1, va0\nmax vo, intt24, intt25\n"},
};

class TshlOptimizerPasses : public testing::TestWithParam<PassCase> { };

TEST_P(TshlOptimizerPasses, StopAtTheBound)
{
    const PassCase& c = GetParam();
    const uint32_t options = (1u << 10) | (1u << 31);
    const Outcome outcome = optimised(c.input, options, 0, c.firstPass);
    ASSERT_EQ(outcome.answer, c.answer);
    if (c.answer == 0 || !*c.expected)
        EXPECT_TRUE(outcome.program.empty()) << tshltool::disassembleTshl(outcome.program);
    else
        EXPECT_EQ(outcome.program, assembled(c.expected)) << tshltool::disassembleTshl(outcome.program);
}

INSTANTIATE_TEST_SUITE_P(Bound, TshlOptimizerPasses, testing::ValuesIn(kPasses), caseName<PassCase>);

TEST(TshlOptimizerFailure, ARewriteThatDoesNotValidateFailsTheWhole)
{
    // Copying the coordinates of a read inside a block makes them computed there.
    const Outcome inBlock = optimised(
        "fragment 2\nife v0.x, fc0.x\ntex ft0, v0.yxzw, fs0 <2d>\nmov ft1, ft0\neif\nmov oc, fc0\n", 1u << 19, 0);
    EXPECT_EQ(inBlock.answer, 0);
    EXPECT_TRUE(inBlock.program.empty());
    // Outside a block the same rewrite is valid.
    EXPECT_EQ(optimised("fragment 2\ntex ft0, v0.yxzw, fs0 <2d>\nmov oc, ft0\n", 1u << 19, 0).answer, 1);
}

TEST(TshlOptimizerFailure, MatrixRowsOfUnwrittenTemporariesFail)
{
    // Validation checks a matrix's first row only; expanded, rows vt1 to vt3 are read on their own.
    const Outcome rows = optimised("vertex 1\nmov vt0, va0\nm44 vo, va0, vt0\n", Opt::kGlslVertex, 0);
    EXPECT_EQ(rows.answer, 0);
    EXPECT_TRUE(rows.program.empty());
    const Outcome written =
        optimised("vertex 1\nmov vt0, va0\nmov vt1, va1\nmov vt2, va2\nmov vt3, va3\nm44 vo, va0, vt0\n", Opt::kGlslVertex, 0);
    EXPECT_EQ(written.answer, 1);
    EXPECT_FALSE(written.program.empty());
}

TEST(TshlOptimizerFailure, IndirectMatrixRowsPastTheLastOffsetFail)
{
    const std::string head = "vertex 1\nmov vt0, va0\n";
    const Outcome last = optimised(head + "m44 vo, va0, vc252[vt0.x]\n", Opt::kGlslVertex, 0);
    ASSERT_EQ(last.answer, 1);
    EXPECT_EQ(last.program,
              assembled(head
                        + "dp4 intt0.x, va0, vc252[vt0.x]\ndp4 intt0.y, va0, vc253[vt0.x]\n"
                          "dp4 intt0.z, va0, vc254[vt0.x]\ndp4 intt0.w, va0, vc255[vt0.x]\nmov vo, intt0\n"))
        << tshltool::disassembleTshl(last.program);
    // Row 3 would need offset 256, which an operand cannot hold.
    EXPECT_EQ(optimised(head + "m44 vo, va0, vc253[vt0.x]\n", Opt::kGlslVertex, 0).answer, 0);
}

TEST(TshlOptimizerSwizzles, NormaliseKeepsTheComponentsThatMatter)
{
    struct Case {
        uint8_t mask, swizzle, expected;
    };
    const Case cases[] = {
        {0x1, 0xE1, 0x55},  // x reads y: yyyy
        {0x3, 0xE1, 0xE1},  // yx.. fits none of the eight: unchanged
        {0x7, 0x09, 0xC9},  // yzx.: yzxw
        {0xC, 0x1B, 0x1B},  // already supported
        {0x0, 0x93, 0x00},  // nothing matters: the first candidate
        {0xF, 0xD2, 0xD2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TshlOptimizer::normaliseSwizzle(c.mask, c.swizzle), c.expected)
            << "mask " << int(c.mask) << " swizzle " << int(c.swizzle);
    EXPECT_EQ(TshlOptimizer::replicateSelector(2), 0xAA);
}

} // namespace
} // namespace render::test
