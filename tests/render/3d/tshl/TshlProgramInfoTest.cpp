// Usage summaries (conditional varyings, indirect reads, constant runs,
// the other registers' masks) and the linkage check of a program pair.

#include "render/3d/tshl/TshlValidator.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace render::test {
namespace {

TEST(TshlProgramInfoTest, VaryingWrittenInsideABlockKeepsItsConditionalMask)
{
    const TshlProgramInfo inside = summaryOf("vertex 2\nmov vo, va0\nife va0.x, va1.x\nmov v2.xy, va0\neif\n");
    EXPECT_EQ(inside.varyingMasks[2], 0x3);
    EXPECT_EQ(inside.conditionalVaryingMasks[2], 0x3);
    EXPECT_EQ(inside.varyingCount, 1u);
    const TshlProgramInfo both = summaryOf("vertex 2\nmov vo, va0\nmov v2, va1\nife va0.x, va1.x\nmov v2.xy, va0\neif\n");
    EXPECT_EQ(both.varyingMasks[2], 0xF);
    EXPECT_EQ(both.conditionalVaryingMasks[2], 0);
    // Written partly outside: the conditional components stay marked.
    const TshlProgramInfo part = summaryOf("vertex 2\nmov v2.x, va1\nife va0.x, va1.x\nmov v2.yz, va0\neif\n");
    EXPECT_EQ(part.varyingMasks[2], 0x7);
    EXPECT_EQ(part.conditionalVaryingMasks[2], 0x6);
}

TEST(TshlProgramInfoTest, OneIndirectReadMarksEveryConstant)
{
    const TshlProgramInfo info = summaryOf("vertex 1\nmov vo, vc0[va3.z+10]\n");
    EXPECT_EQ(info.indirectUsed, 1);
    EXPECT_EQ(info.attributeMasks[3], 0x4);  // the index's selected component alone
    ASSERT_EQ(info.constantRangeCount, 1u);
    EXPECT_EQ(info.constantRanges[0].first, 0);
    EXPECT_EQ(info.constantRanges[0].count, 250);
    for (uint8_t mask : info.constantMasks)
        ASSERT_EQ(mask, 15);
}

TEST(TshlProgramInfoTest, RunsOfConstantsPastTheEighthWidenIt)
{
    // Runs at 0, 2, 4 ... 16 (nine), the last two registers long.
    std::string text = "fragment 0\n";
    for (int r = 0; r < 16; r += 2)
        text += "add ft0, v0, fc" + std::to_string(r) + "\n";
    text += "m33 ft0.xyz, v0, fc16\nmov oc, ft0\n";
    const TshlProgramInfo info = summaryOf(text);
    ASSERT_EQ(info.constantRangeCount, 8u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(info.constantRanges[i].first, 2 * i);
        EXPECT_EQ(info.constantRanges[i].count, 1);
    }
    EXPECT_EQ(info.constantRanges[7].first, 14);
    EXPECT_EQ(info.constantRanges[7].count, 5);  // 14 to 18
    EXPECT_EQ(info.constantMasks[17], 0xF);
    EXPECT_EQ(info.constantMasks[18], 0xF);
}

TEST(TshlProgramInfoTest, CountsFlagsAndMasks)
{
    const TshlProgramInfo info = summaryOf(
        "fragment 2\nsin ft0, v0\nddx ft1, v0.xyyy\ntex ft2, v1, fs3 <cube,linear,miplinear>\nkil ft0.w\n"
        "sge ft3, ft0, ft1\nmov fd0.x, ft2\nmov oc, ft3.zzzz\n");
    EXPECT_EQ(info.shaderType, 1);
    EXPECT_EQ(info.version, 2u);
    EXPECT_EQ(info.tokenCount, 7u);
    EXPECT_EQ(info.trigonometryUsed, 1);
    EXPECT_EQ(info.derivativesUsed, 1);
    EXPECT_EQ(info.discardOrComparisonUsed, 1);
    EXPECT_EQ(info.textureCount, 1u);
    EXPECT_EQ(info.killCount, 1u);
    EXPECT_EQ(info.varyingMasks[0], 0xF);
    EXPECT_EQ(info.varyingMasks[1], 0xF);
    EXPECT_EQ(info.varyingCount, 2u);
    EXPECT_EQ(info.samplerOperands[3][4], 5);
    EXPECT_EQ(info.samplerOperands[3][5], 0x10);
    EXPECT_EQ(info.samplerOperands[0][4], 0);
    EXPECT_EQ(info.temporaryMasks[3], 0xF);  // written xyzw, read z
    EXPECT_EQ(info.depthMask, 0x1);
    EXPECT_EQ(info.outputMasks[0], 0xF);
    EXPECT_EQ(info.constantRangeCount, 0u);
}

TEST(TshlProgramInfoTest, InternalRegistersAboveFourAreNotMarked)
{
    // Literal 2 read; internal temporary 7 written (beyond the table: nothing); address x written.
    const TshlProgramInfo info = summaryOf(
        "vertex 0\nraw 00000000 0000 03 12 0200 00 55 11 00 00 00 0000000000000000\n"
        "raw 00000000 0700 0f 12 0000 00 e4 00 00 00 00 0000000000000000\n"
        "raw 00000000 0000 01 16 0000 00 00 00 00 00 00 0000000000000000\n");
    EXPECT_EQ(info.literalMasks[2], 0x2);
    EXPECT_EQ(info.internalTemporaryMasks[0], 0x3);
    for (int i = 1; i < TshlProgramInfo::kInternalRegisters; ++i)
        EXPECT_EQ(info.internalTemporaryMasks[i], 0);
    EXPECT_EQ(info.addressMask, 0x1);
}

struct LinkCase {
    const char* name;
    const char* vertex;
    const char* fragment;
    int32_t id;
    const char* message;
};

const LinkCase kLinks[] = {
    {"pair", "vertex 1\nmov vo, va0\nmov v1, va1\n", "fragment 1\nmov oc, v1\n", 0, ""},
    {"varying not written", "vertex 1\nmov vo, va0\nmov v1, va1\n", "fragment 1\nmov oc, v3\n", 3632,
     "Error #3632: TSHL linkage: Varying 3 is read in the fragment shader but not written to by the vertex shader."},
    {"varying partial", "vertex 1\nmov vo, va0\nmov v0.xy, va1\n", "fragment 1\nmov oc, v0.xyyy\n", 3633,
     "Error #3633: TSHL linkage: Varying 0 is only partially written to. Must write all four components."},
    {"fragment output mask", "vertex 1\nmov vo, va0\n", "fragment 0\nmov ft0, fc0\nmov oc1, ft0\n", 3634,
     "Error #3634: TSHL linkage: Fragment output needs to write to all components."},
    {"outputs 0 and 2", "vertex 0\nmov vo, va0\n", "fragment 0\nmov oc0, fc0\nmov oc2, fc0\n", 3775,
     "Error #3775: TSHL validation failed: Non-consecutive slots are not allowed."},
    {"outputs 0 and 1", "vertex 0\nmov vo, va0\n", "fragment 0\nmov oc0, fc0\nmov oc1, fc0\n", 0, ""},
    {"vertex output", "vertex 1\nmov v0, va0\n", "fragment 1\nmov oc, v0\n", 3635,
     "Error #3635: TSHL linkage: Vertex output needs to write to all components."},
    {"versions differ", "vertex 1\nmov vo, va0\nmov v0, va1\n", "fragment 2\nmov oc, v0\n", 3757,
     "Error #3757: TSHL validation failed: Vertex and fragment program need to have the same version."},
    // The varying and output faults come before the versions.
    {"versions differ, varying first", "vertex 1\nmov vo, va0\n", "fragment 2\nmov oc, v0\n", 3632, nullptr},
    {"versions differ, vertex output first", "vertex 1\nmov v0, va0\n", "fragment 2\nmov oc, v0\n", 3635, nullptr},
    {"swapped kinds", "fragment 1\nmov oc, fc0\n", "fragment 1\nmov oc, fc0\n", 3631,
     "Error #3631: Vertex shader type is not vertex."},
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class TshlLinkageCases : public testing::TestWithParam<LinkCase> { };

TEST_P(TshlLinkageCases, GivesItsErrorOrLinks)
{
    const LinkCase& c = GetParam();
    const tshltool::CheckOutcome linked = tshltool::checkPrograms(summaryOf(c.fragment), summaryOf(c.vertex));
    EXPECT_EQ(linked.id, c.id);
    EXPECT_EQ(linked.valid, c.id == 0);
    if (c.message) {
        EXPECT_EQ(linked.message, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, TshlLinkageCases, testing::ValuesIn(kLinks), caseName<LinkCase>);

TEST(TshlLinkageTest, DeferredRecordKeepsTheVaryingNumber)
{
    TshlErrorRecord record;
    record.init(nullptr, true);
    EXPECT_EQ(TshlValidator::checkLinkage(summaryOf("fragment 1\nmov oc, v9\n"), summaryOf("vertex 0\nmov vo, va0\n"), record), 0);
    EXPECT_EQ(record.id, 3632);
    EXPECT_EQ(record.kind, 5);
    EXPECT_EQ(record.tokenText, "9");
}

} // namespace
} // namespace render::test
