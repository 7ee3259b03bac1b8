// glprobe program as a user runs it: the text of a key's program with its
// locations, and the errors for keys and fetch words it cannot take.

#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qx::test::runCommand;

TEST(GlprobeProgram, PrintsBothStagesOfAKey)
{
    // A solid shape fill (kind 1 << 16) blended in "multiply" (blend byte 3)
    // through the EXT fetch spelling.
    const auto run = runCommand("GLPROBE", "program 10000:00030000 --fetch ext");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* part : {"// vertex\n", "attribute vec2 a_position;", "// fragment\n#extension GL_EXT_shader_framebuffer_fetch : enable\n",
             "uniform vec4 u_solidColor;", "vec4 d = gl_LastFragData[0];", "// attributes 0=a_position\n", "// samplers\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n"
                                                         << run.out;

    const auto plain = runCommand("GLPROBE", "program 10000:00030000");
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(plain.out.find("#extension"), std::string::npos) << plain.out;
}

TEST(GlprobeProgram, RefusesWhatNamesNoProgram)
{
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"program 7000000:0", "no program has kind 7000000"},
        {"program 10000", "'10000' is not KIND:VARIANT in hexadecimal"},
        {"program 1g:0", "'1g:0' is not KIND:VARIANT in hexadecimal"},
        {"program 10000:0 --fetch all", "unknown fetch 'all'"},
    };
    for (const Case& c : cases) {
        const auto run = runCommand("GLPROBE", c.arguments);
        EXPECT_NE(run.status, 0) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n"
                                                              << run.out;
    }
}

} // namespace
