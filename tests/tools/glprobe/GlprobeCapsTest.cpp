// glprobe caps and framediff as a user runs them: the capabilities of
// Mesa's software rasteriser, and frames compared from PPM files.

#include "tests/support/RunCommand.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qx::test::runCommand;

// Runs glprobe's caps and framediff through runCommand and judges them by exit status and printed
// text. hasLine puts a newline before the output and searches for the line between two newlines,
// so only a whole line counts: "vendor 1" is not found in "vendor 12". The framediff test first
// writes its frames with writePpm, then passes their paths to the command.
bool hasLine(const std::string& out, const std::string& line) { return ("\n" + out).find("\n" + line + "\n") != std::string::npos; }

TEST(GlprobeCaps, PrintsTheCapabilitiesOfLlvmpipe)
{
    const auto run = runCommand("GLPROBE", "caps");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* line : { "version 3.2", "vendor 1", "modes plain 2 3 4", "screen[1] level 1 samples 2 coverage 0 supersample 0",
                              "screen[2] level 2 samples 4 coverage 0 supersample 0",
                              "offscreen[1] level 0 samples 0 coverage 0 supersample 0",
                              "offscreen[2] level 0 samples 0 coverage 0 supersample 0", "configuration[0] 2",
                              "configuration[final] 14", "framebuffer-blit 1", "discard-framebuffer 1" })
        EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;

    // The ES 2 limits: no blit, no multisampling, the EXT discard, the smaller size.
    const auto es2 = runCommand("GLPROBE", "caps --caps version=2.0,max=1024");
    ASSERT_EQ(es2.status, 0) << es2.out;
    // A whole line must match, so "modes plain" passes only when no number follows it, unlike the
    // "modes plain 2 3 4" of the default run.
    for (const char* line : { "version 2.0", "max-size 1024", "framebuffer-blit 0", "modes plain", "discard-framebuffer 4",
                              "screen[2] level 0 samples 0 coverage 0 supersample 0" })
        EXPECT_TRUE(hasLine(es2.out, line)) << line << "\n" << es2.out;

    const auto bad = runCommand("GLPROBE", "caps --caps colour=1");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.out.find("unknown capability 'colour'"), std::string::npos) << bad.out;
}

// Writes a binary PPM: a text header, then three bytes a pixel. The size of rgb is not compared
// with width and height, which lets a caller make a file too short for its header. The stream
// closes on return, so the file is complete before a command reads it.
std::string writePpm(const char* name, int width, int height, const std::vector<uint8_t>& rgb)
{
    const std::string path = qx::test::temporaryPath(name);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n# a comment\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    return path;
}

TEST(GlprobeFrameDiff, CountsPixelsOverTheBounds)
{
    // 4 x 1: black, black, white, white; the GPU frame is 3 off inside and 70 off at the step.
    const std::vector<uint8_t> software = { 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255 };
    const std::vector<uint8_t> gpu = { 3, 0, 0, 70, 0, 0, 255, 255, 255, 255, 255, 255 };
    const std::string a = writePpm("software.ppm", 4, 1, software);
    // The example frames of --help are within the default bounds.
    const std::string frames = std::string(QX_SOURCE_DIR) + "/tests/tools/glprobe/frames/";
    EXPECT_EQ(runCommand("GLPROBE", "framediff " + frames + "software.ppm " + frames + "gpu.ppm").status, 0);
    const std::string b = writePpm("gpu.ppm", 4, 1, gpu);
    const auto over = runCommand("GLPROBE", "framediff " + a + " " + b);
    EXPECT_EQ(over.status, 1) << over.out;
    // Pixels 1 and 2 meet at the step from black to white and count as edge; pixels 0 and 3 are
    // interior. So the 3 is held against bound 2 and the 70 against bound 64.
    EXPECT_NE(over.out.find("pixels 4 edge 2\ninterior max 3 over 1 (bound 2)\nedge max 70 over 1 (bound 64)"), std::string::npos)
        << over.out;
    // A difference equal to its bound is not over it: 3 with bound 3 and 70 with bound 70 pass.
    const auto within = runCommand("GLPROBE", "framediff " + a + " " + b + " --interior 3 --edge 70");
    EXPECT_EQ(within.status, 0) << within.out;

    const std::string small = writePpm("small.ppm", 2, 1, { 0, 0, 0, 0, 0, 0 });
    const auto sizes = runCommand("GLPROBE", "framediff " + a + " " + small);
    EXPECT_NE(sizes.status, 0);
    EXPECT_NE(sizes.out.find("differ in size"), std::string::npos) << sizes.out;
    // A 4 x 2 frame needs 24 bytes and software has 12.
    const std::string truncated = writePpm("short.ppm", 4, 2, software);
    const auto shortRun = runCommand("GLPROBE", "framediff " + a + " " + truncated);
    EXPECT_NE(shortRun.out.find("shorter than its size"), std::string::npos) << shortRun.out;
}

} // namespace
