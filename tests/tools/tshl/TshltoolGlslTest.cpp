// tshltool glsl end to end: the printed source of a stage for a chosen
// level and GPU, and the refusals (an invalid program, an untranslatable
// one, a bad level).

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TshltoolGlsl, PrintsTheStageSource)
{
    const std::string path = qx::test::temporaryPath("fragment.txt");
    qx::test::writeFile(path, "fragment 1\ntex ft0, v0, fs1 <2d,linear,bias=248>\nkil ft0.w\nmul oc, ft0, fc2\n");
    const qx::test::ToolRun tegra3 = qx::test::runTool(
        {QX_TSHLTOOL, "glsl", path, "--text", "--stage", "1", "--level", "3", "--vendor", "NVIDIA Corporation",
         "--renderer", "NVIDIA Tegra 3"});
    ASSERT_EQ(tegra3.status, 0) << tegra3.output;
    EXPECT_EQ(tegra3.output,
              "uniform highp vec4 fc2;\n"
              "highp vec4 t0;\n"
              "varying highp vec4 v0;\n"
              "uniform sampler2D s1;\n"
              "void main() {\n"
              "t0=vec4(texture2D(s1,vec2(v0),float(-1.000000)));\n"
              "if(float(t0.w)>=0.0) {\n"
              ";\n"
              "gl_FragColor=vec4(t0 * fc2);\n"
              "} else { discard;}\n"
              "}\n");
    // Without GPU strings the fragment stage is mediump.
    const qx::test::ToolRun plain = qx::test::runTool({QX_TSHLTOOL, "glsl", path, "--text"});
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(plain.output.find("mediump vec4 t0;\n"), std::string::npos) << plain.output;
}

TEST(TshltoolGlsl, RefusesWhatCannotBeTranslatedAndExpandsMatrices)
{
    const std::string path = qx::test::temporaryPath("program.txt");
    qx::test::writeFile(path, "vertex 1\nmov vo, vt0\n");
    const qx::test::ToolRun invalid = qx::test::runTool({QX_TSHLTOOL, "glsl", path, "--text"});
    EXPECT_EQ(invalid.exitCode(), 1);
    EXPECT_EQ(invalid.output.rfind("Error #3647: ", 0), 0u) << invalid.output;
    // A matrix operation has no GLSL form of its own: the optimiser expands
    // it first, as the upload does.
    qx::test::writeFile(path, "vertex 1\nm44 vo, va0, vc0\n");
    const qx::test::ToolRun matrix = qx::test::runTool({QX_TSHLTOOL, "glsl", path, "--text"});
    EXPECT_EQ(matrix.exitCode(), 0) << matrix.output;
    EXPECT_NE(matrix.output.find("intt0.x=float(dot(vec4(a0),vec4(vc0)));\nintt0.y=float(dot(vec4(a0),vec4(vc1)));\n"
                                 "intt0.z=float(dot(vec4(a0),vec4(vc2)));\nintt0.w=float(dot(vec4(a0),vec4(vc3)));\n"
                                 "outpos=vec4(intt0);\n"),
              std::string::npos)
        << matrix.output;
    qx::test::writeFile(path, "vertex 1\nmov vo, va0\n");
    const qx::test::ToolRun level = qx::test::runTool({QX_TSHLTOOL, "glsl", path, "--text", "--level", "4"});
    EXPECT_EQ(level.exitCode(), 2) << level.output;
}

} // namespace
