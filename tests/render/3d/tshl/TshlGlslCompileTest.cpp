// Every stage of a table of programs, translated at both GLSL levels for
// each GPU the workarounds know, is valid GLSL ES to the reference
// compiler (glslangValidator). Level-2 sources carry no version line: the
// check puts "#version 100" before them, as a GL ES 2 driver assumes it.

#include "tests/render/3d/tshl/TshlGlslFixtures.h"
#include "tests/support/GlslReferenceCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace render::test {
namespace {

// One program of the table. Its text goes through validProgram once, and the resulting bytes are
// translated for each level and GPU, so one row stands for 2 * 4 = 8 compiled sources.
struct CompileCase {
    const char* name;
    const char* program;
    // Passed on to the validator. The rows that need the optimiser's form set it, for raw tokens
    // and special=8 reads; the others leave it out and take false.
    bool internal = false;
};

// Between them every template, special form, register kind and
// declaration a validated program can reach.
const CompileCase kPrograms[] = {
    {"vertex arithmetic",
     "vertex 2\nmov vt0, va0\nadd vt1, vt0, vc0\nsub vt1, vt1, vc1\nmul vt1.xy, vt1.zwxy, vc2\ndiv vt2, vt1, vc3\n"
     "rcp vt2.x, vt1.y\nmin vt3, vt2, vt1\nmax vt3, vt3, vc0\nfrc vt4, vt3\nsqt vt4.y, vt4\nrsq vt4.z, vt4\n"
     "pow vt5, vt4, vc1\nlog vt5.x, vt5\nexp vt5.y, vt5\nnrm vt6.xyz, vt5\nsin vt7, vt6.xyzz\ncos vt7.w, vt6.x\n"
     "crs vt8.xyz, vt6.xyzz, vt7\ndp3 vt8.w, vt6.xyzz, vt7\ndp4 vt9.x, vt8, vc0\nabs vt9.y, vt8\nneg vt9.z, vt8\n"
     "sat vt9.w, vt8\nsge vt10, vt9, vc0\nslt vt10.x, vt9, vc0\nseq vt10.yz, vt9, vc1\nsne vt10.w, vt9, vc1\n"
     "mov v0, vt10\nmov v3.xy, va2\nmov vo, vt0\n"},
    {"vertex branches and indirect reads",
     "vertex 2\nmov vt0, va0\nife va0.x, vc0.x\nmov vt1, vc0[vt0.x+4]\nels\nine va0.y, vc1.y\nmov vt1, va1\nels\n"
     "mov vt1, va2\neif\neif\nifg vt1.x, vc2.x\nadd vt0, vt0, vt1\neif\nifl vt1.y, vc2.y\nsub vt0, vt0, vc200[va3.w+55]\n"
     "eif\nmov vo, vt0\nmov v1, vt1\n"},
    {"fragment textures and kills",
     "fragment 1\ntex ft0, v0, fs0 <2d,linear,miplinear,repeat>\ntex ft1.xy, v1, fs1 <2d,nearest,bias=248>\n"
     "tex ft2, v1, fs2 <cube,linear>\nkil ft0.x\nkil ft2.y\nadd ft3, ft0, ft2\nmul ft3.xy, ft3, ft1.xyyy\n"
     "sge ft4, ft3, fc0\nslt ft4.z, ft3, fc1\nsge ft4.w, ft3, fc1\nnrm ft5.xyz, ft4\nadd ft3, ft3, ft5.xyzz\nmov oc, ft3\n"},
    {"fragment derivatives, depth and several outputs",
     "fragment 2\nddx ft0, v0\nddy ft1, v0\nkil ft0.x\nadd ft2, ft0, ft1\nnrm ft3.xyz, ft2\nmov fd0.x, ft2.y\n"
     "mov oc, ft2\nmov oc1, ft3.xyzz\n"},
    {"fragment textures of version 2",
     "fragment 2\ntex ft0, v0, fs0 <2d,linear,bias=4>\ntex ft1, v0, fs1 <cube,linear>\nsne ft2, ft0, ft1\n"
     "seq ft2.x, ft0, ft1\nmul oc, ft0, ft2\n"},
    {"fragment version 0 with derivatives and depth",
     "fragment 0\nddx ft0, v0\nmov fd0.x, ft0.y\nkil ft0.z\nmov oc, ft0\n"},
    {"internal literals and temporaries",
     "vertex 1\nraw 00000000 01000f12 000000e111000000 0000000000000000\n"
     "raw 00000000 00000f12 030000e411000000 0000000000000000\n"
     "raw 01000000 00000f03 000000e400000000 010000e412000000\n",
     true},
    {"internal split sampler",
     "fragment 1\ntex ft0, v0, fs0 <2d,format=2,special=8>\ntex ft1.x, v0, fs0 <2d,format=2,special=8>\n"
     "tex ft2, v0, fs1 <2d>\nadd ft0, ft0, ft1.xxxx\nadd oc, ft0, ft2\n",
     true},
};

using CompileRun = qx::test::GlslCompileRun;

CompileRun referenceCompile(std::string source, int stage) { return qx::test::referenceCompileGlsl(std::move(source), stage); }

class TshlGlslCompileTest : public testing::TestWithParam<CompileCase> {};

TEST_P(TshlGlslCompileTest, EveryLevelAndGpuCompiles)
{
    const CompileCase& c = GetParam();
    // Validated once, ahead of the loops. The helper records a validation failure with EXPECT, so
    // that alone does not end this test.
    const std::vector<uint8_t> program = validProgram(c.program, c.internal);
    // Header byte 6 is 1 for a fragment program. translateInto reads the same byte, so the source
    // is compiled as the stage it was translated for.
    const int stage = program[6] == 1 ? 1 : 0;
    // Level 3 does not always change the language: fragment programs of version 0 and 1 stay GLSL
    // ES 1.00 there, while version 2 becomes GLSL ES 3.00.
    for (int level : {2, 3}) {
        for (const GlslGpu& gpu : kGlslGpus) {
            const std::string source = translated(program, glslTarget(level, gpu.vendor, gpu.renderer));
            // An empty source means that the translator refused the program. ASSERT leaves the
            // test here, so the remaining pairings of this row are not tried.
            ASSERT_FALSE(source.empty()) << gpu.name << " level " << level;
            const CompileRun run = referenceCompile(source, stage);
            // EXPECT goes on after a failure, so one run can show several rejected pairings, with
            // the compiler's output and the source for each.
            EXPECT_TRUE(run.valid) << gpu.name << " level " << level << "\n" << run.output << "\nsource:\n" << source;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, TshlGlslCompileTest, testing::ValuesIn(kPrograms), caseName<CompileCase>);

TEST(TshlGlslCompileCheckTest, ReferenceCompilerRefusesBrokenSource)
{
    // The check itself: a source the compiler must refuse.
    EXPECT_FALSE(referenceCompile("void main() {\ngl_FragColor=vec4(t9);\n}", 1).valid);
    // The counterpart differs only in the argument of vec4. Its acceptance shows that the refusal
    // above comes from the undeclared t9 and not from the missing version line or the way the
    // compiler is run.
    EXPECT_TRUE(referenceCompile("void main() {\ngl_FragColor=vec4(1.0);\n}", 1).valid);
}

} // namespace
} // namespace render::test
