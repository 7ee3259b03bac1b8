// A movie showing the default camera through qvxrun's movie mode: the
// synthetic bars in a 320 x 240 Video, read back from the PNG of a frame.
// Two script Videos of content of version 9 share one video character (its
// display byte and its size); from version 10 each has its own.

#include "tests/tools/qvxrun/ClipBlockMovie.h"
#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include "media/capture/devices/PlatformCamera.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "tools/qvx/QvxWriter.h"
#include "tools/qvxrun/MovieRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

TEST(CameraRun, TheBarsOfTheDefaultCameraFillTheVideo)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("camera-run-" + std::to_string(getpid()));
    const MovieRunOutput output = runClipBlockMovieToPngs(clipBlockMovie("CameraRoot", {}, 1), dir.string(), 5);
    ASSERT_EQ(output.status, 0);
    bool named = false;
    for (const std::string& line : output.lines())
        named = named || line == "vm: camera Front Camera";
    EXPECT_TRUE(named) << output.text;

    const RgbPicture image = readPngRgb((dir / "frame-0004.png").string());
    ASSERT_FALSE(image.rgb.empty()) << image.error;
    ASSERT_GE(image.width, 320u);
    ASSERT_GE(image.height, 240u);
    // Frame rows 30 and 90 of the 160 x 120 frame (two screen rows each),
    // the middle of the smallest capture size.
    const platform::PlatformCamera::Preset capture = platform::PlatformCamera::kPresets[3];
    int wrong = 0;
    for (int32_t row : { 60, 180 }) {
        for (int32_t x = 0; x < 320; ++x) {
            const uint32_t bgra = platform::SyntheticCameraSource::barColour(x / 2 + (capture.width - 160) / 2, capture.width);
            const uint8_t* p = image.at(uint32_t(x), uint32_t(row));
            const int expected[3] = { int((bgra >> 16) & 0xff), int((bgra >> 8) & 0xff), int(bgra & 0xff) };
            for (int c = 0; c < 3; ++c)
                wrong += std::abs(int(p[c]) - expected[c]) > 2;
        }
    }
    EXPECT_EQ(wrong, 0);
    std::filesystem::remove_all(dir);
}

TEST(CameraRun, ScriptVideosShareTheirCharacterOnlyUpToVersion9)
{
    struct Case {
        uint8_t version;
        const char* lines;
    };
    const Case cases[] = {
        { 9, "vm: deblocking 5 5\nvm: smoothing true true\nvm: width 100 100\n" },
        { 10, "vm: deblocking 5 0\nvm: smoothing true false\nvm: width 100 200\n" },
    };
    for (const Case& c : cases) {
        const ClipBlockRun run = runClipBlockMovie(clipBlockMovie("VideoShareRoot", {}, 1, c.version), "VideoShareRoot", "");
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.lines, c.lines) << "version " << int(c.version);
    }
}

// A movie of version 9 that defines a shape of the shared video character's
// id: the shape is not a video character to share, so each Video gets its
// own (as from version 10) and the shape keeps its bounds.
TEST(CameraRun, AShapeOfTheSharedVideoIdIsNotShared)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(9, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    qvx::Shape shape;
    shape.bounds = {0, 400, 0, 400};
    shape.fills = {qvx::Rgba {255, 0, 0, 255}};
    shape.fill1(1).moveTo(0, 0).lineBy(400, 0).lineBy(0, 400).lineBy(-400, 0).lineBy(0, -400);
    w.defineShape(1, 0xfff7, shape);
    w.doTvxReference(block);
    w.symbolClass({{0, "VideoShareRoot"}});
    w.showFrame();
    w.end();
    const ClipBlockRun run = runClipBlockMovie(w.finish(), "VideoShareRoot", "");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, "vm: deblocking 5 0\nvm: smoothing true false\nvm: width 100 200\n");
}

} // namespace
} // namespace coreplayer::test
