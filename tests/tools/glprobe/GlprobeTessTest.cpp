// glprobe tess as a user runs it: the path files of the tessellator's tests.

#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using qx::test::runCommand;

// Runs glprobe tess and checks its report, its SVG and its refusals by exit status and text.
// pathFile names an input in the source tree, and areaOf reads from a report the area that the
// fill rule checks compare.
std::string pathFile(const char* name)
{
    return std::string(QX_SOURCE_DIR) + "/tests/render/gpu/tess/paths/" + name;
}

// Takes the number after the last " area ", skipping the 6 characters of that text; stod stops
// where the number ends. A report without it gives -1, which no real area equals.
double areaOf(const std::string& out)
{
    const size_t at = out.rfind(" area ");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 6));
}

TEST(GlprobeTess, PrintsRegionsTrianglesAndTheAreaUnderEitherRule)
{
    const auto square = runCommand("GLPROBE", "tess " + pathFile("square.path"));
    ASSERT_EQ(square.status, 0) << square.out;
    EXPECT_NE(square.out.find("region 0 x 0..100 top 0,0 bottom 100,100"), std::string::npos) << square.out;
    EXPECT_NE(square.out.find("triangles 2 "), std::string::npos) << square.out;
    EXPECT_DOUBLE_EQ(areaOf(square.out), 10000);

    // The star's centre pentagon is inside under non-zero, outside under even-odd.
    const double nonZero = areaOf(runCommand("GLPROBE", "tess " + pathFile("star.path")).out);
    const double evenOdd = areaOf(runCommand("GLPROBE", "tess " + pathFile("star.path") + " --evenodd").out);
    EXPECT_GT(nonZero, evenOdd + 50000);
}

TEST(GlprobeTess, WritesThePictureAndRefusesWhatItCannotRead)
{
    const std::string svg = qx::test::temporaryPath("ring.svg");
    const auto ring = runCommand("GLPROBE", "tess " + pathFile("ring.path") + " --svg " + svg);
    EXPECT_EQ(ring.status, 0) << ring.out;
    FILE* file = std::fopen(svg.c_str(), "r");
    ASSERT_NE(file, nullptr);
    // Five zeroed bytes with four read leave the last one as the terminator EXPECT_STREQ needs.
    char head[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(head, "<svg");

    // Status 1 stands for an input that cannot be read or parsed, 2 for an unknown subcommand. The
    // text in says is searched for anywhere in the output, since some messages start with a path
    // that depends on the source folder.
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } refusals[] = {
        {"tess /nonexistent.path", 1, "glprobe: /nonexistent.path: cannot read: No such file or directory"},
        {"tess " + std::string(QX_SOURCE_DIR) + "/tests", 1, "/tests: cannot read: Is a directory"},
        {"paint " + pathFile("square.path"), 2, "glprobe: unknown subcommand 'paint'"},
        {"tess " + std::string(QX_SOURCE_DIR) + "/README.md", 1, ": unknown command"},
    };
    for (const auto& r : refusals) {
        const auto run = runCommand("GLPROBE", r.arguments);
        EXPECT_EQ(run.status, r.status) << r.arguments << ": " << run.out;
        EXPECT_NE(run.out.find(r.says), std::string::npos) << run.out;
    }
}

} // namespace
