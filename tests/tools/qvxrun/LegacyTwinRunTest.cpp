// Legacy content drawn by legacyprobe through the legacy natives against
// its twin drawn by script-VM code in qvxrun (--render cpu), both as PNG
// frames of a 550 x 400 stage, equal on every pixel:
// - the shapes of the legacy drawing methods (class 901: lines, a solid
//   fill, linear and radial gradients, the radial one with focal point -2,
//   a bitmap fill) against the same Graphics calls (TwinDrawingRoot);
// - a field of createTextField with a StyleSheet and HTML text against a
//   TextField with a StyleSheet from CSS text and the same HTML
//   (TwinFieldRoot).
// Both movies are of version 13: a drawing's edges are built by its movie's
// version (at version 10 two pixels of the stroke's round ends differ). A
// picture with too few pixels off the white stage fails the row: equal
// blank frames prove nothing.

#include "tests/support/RunCommand.h"
#include "tests/tools/qvxrun/DocumentClassRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace coreplayer::test {
namespace {

struct TwinRow {
    const char* name;
    const char* documentClass;
    const char* script;   // in twins/
    int drawn;            // at least this many pixels are not white
};

constexpr TwinRow kRows[] = {
    {"class-901 shapes against Graphics", "TwinDrawingRoot", "drawing.txt", 4000},
    {"a styled created field against a styled TextField", "TwinFieldRoot", "field.txt", 150},
};

int notWhite(const RgbPicture& picture)
{
    int n = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        n += picture.rgb[i] != 255 || picture.rgb[i + 1] != 255 || picture.rgb[i + 2] != 255;
    return n;
}

std::string rgbText(const uint8_t* p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(LegacyTwinRun, LegacyContentDrawnByTheNativesEqualsItsScriptTwinOnEveryPixel)
{
    for (const TwinRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const DocumentClassRun script = runDocumentClass(row.documentClass, "cpu", 2);
        const std::string png = testing::TempDir() + "legacy-twin-" + std::to_string(getpid()) + ".png";
        const qx::test::CommandRun probe = qx::test::runCommand("LEGACYPROBE",
            "--player --version 13 --movie stage.qvxs --png " + png + " " + QX_TWIN_SCRIPTS + "/" + row.script);
        EXPECT_EQ(probe.status, 0) << probe.out;
        const RgbPicture legacy = readPngRgb(png);
        std::remove(png.c_str());
        ASSERT_TRUE(legacy.error.empty() && !legacy.rgb.empty()) << legacy.error;
        ASSERT_TRUE(script.last.error.empty() && !script.last.rgb.empty()) << script.last.error;
        ASSERT_EQ(legacy.width, 550u);
        ASSERT_EQ(legacy.height, 400u);
        ASSERT_EQ(script.last.width, legacy.width);
        ASSERT_EQ(script.last.height, legacy.height);
        EXPECT_GE(notWhite(script.last), row.drawn);
        int differing = 0;
        std::string first;
        for (uint32_t y = 0; y < legacy.height; ++y)
            for (uint32_t x = 0; x < legacy.width; ++x) {
                const uint8_t* a = legacy.at(x, y);
                const uint8_t* b = script.last.at(x, y);
                if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
                    continue;
                if (differing++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + rgbText(a) + " against " + rgbText(b);
            }
        EXPECT_EQ(differing, 0) << "first " << first;
    }
}

} // namespace
} // namespace coreplayer::test
