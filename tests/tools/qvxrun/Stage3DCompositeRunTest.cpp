// A Stage3D cleared to a colour under a 2-D display list, played by qvxrun
// on the direct-mode screen (the GL back end's context under the list,
// composited by the screen's present), against the same list composited by
// the software renderer over that colour: the whole frame is equal within
// 1 a channel, the stage colour around the Stage3D included. The windowed
// route (the screen's own framebuffer under Xvfb) gives the headless frame.

#include "tests/tools/qvxrun/DocumentClassRun.h"
#include "tests/tools/qvxrun/Stage3DComposite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int kFrames = 3;

uint32_t rgbAt(const RgbPicture& p, int x, int y)
{
    const uint8_t* c = p.at(uint32_t(x), uint32_t(y));
    return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

// The pixels of 'a' and 'b' more than 'tolerance' apart in some channel,
// and the first of them in words.
int differing(const RgbPicture& a, const RgbPicture& b, int tolerance, std::string& first)
{
    int count = 0;
    for (int y = 0; y < int(a.height); ++y) {
        for (int x = 0; x < int(a.width); ++x) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(a.at(uint32_t(x), uint32_t(y))[c]) - int(b.at(uint32_t(x), uint32_t(y))[c])) > tolerance) {
                    if (first.empty())
                        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) + ": " +
                                std::to_string(a.at(uint32_t(x), uint32_t(y))[c]) + " against " +
                                std::to_string(b.at(uint32_t(x), uint32_t(y))[c]);
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

void expectStageSized(const DocumentClassRun& run)
{
    ASSERT_TRUE(run.last.error.empty() && !run.last.rgb.empty()) << run.last.error;
    ASSERT_EQ(run.last.width, uint32_t(kCompositeStageWidth));
    ASSERT_EQ(run.last.height, uint32_t(kCompositeStageHeight));
}

TEST(Stage3DComposite, TheDirectFrameEqualsTheSoftwareCompositeOverTheClearColour)
{
    const DocumentClassRun drawn3D = runDocumentClass("Stage3DCompositeRoot", "direct", kFrames);
    EXPECT_EQ(drawn3D.lines, (std::vector<std::string> { "vm: request made", "vm: context3DCreate" }));
    const DocumentClassRun drawn2D = runDocumentClass("GraphicsCompositeRoot", "cpu", kFrames);
    expectStageSized(drawn3D);
    expectStageSized(drawn2D);
    if (HasFatalFailure())
        return;
    // Both show the clear colour where nothing covers the Stage3D and the
    // stage colour around it, so neither is a frame of one colour.
    EXPECT_EQ(rgbAt(drawn2D.last, kCompositeBareX, kCompositeBareY), kCompositeClearColour);
    EXPECT_EQ(rgbAt(drawn2D.last, kCompositeBandX, kCompositeBandY), kCompositeStageColour);
    EXPECT_EQ(rgbAt(drawn3D.last, kCompositeBareX, kCompositeBareY), kCompositeClearColour);
    EXPECT_EQ(rgbAt(drawn3D.last, kCompositeBandX, kCompositeBandY), kCompositeStageColour);
    std::string first;
    EXPECT_EQ(differing(drawn3D.last, drawn2D.last, 1, first), 0) << "first: " << first;
}

// Run under Xvfb by tests/render/gpu/window/window-present.sh; skipped
// without a display. The flat triangles' movie (FlatTriangles.h) draws
// with a depth test and blending into the window's framebuffer, whose
// depth and stencil buffers are the screen's own when the descriptor asks
// for them and the plane's otherwise.
TEST(Stage3DComposite, InAWindowTheFrameIsTheHeadlessOne)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    const struct {
        const char* movie;
        const char* depthAndStencil;
    } movies[] = { { "Stage3DCompositeRoot", "" }, { "Stage3DTrianglesRoot", "" }, { "Stage3DTrianglesRoot", "true" } };
    for (const auto& m : movies) {
        SCOPED_TRACE(std::string(m.movie) + " depthAndStencil '" + m.depthAndStencil + "'");
        const auto inWindow = [&](bool window) {
            return [&m, window](MovieRunOptions& options) {
                options.window = window;
                options.depthAndStencil = m.depthAndStencil;
            };
        };
        const DocumentClassRun headless = runDocumentClass(m.movie, "direct", kFrames, inWindow(false));
        const DocumentClassRun windowed = runDocumentClass(m.movie, "direct", kFrames, inWindow(true));
        EXPECT_EQ(windowed.lines, (std::vector<std::string> { "vm: request made", "vm: context3DCreate" }));
        expectStageSized(headless);
        expectStageSized(windowed);
        if (HasFatalFailure())
            return;
        std::string first;
        EXPECT_EQ(differing(windowed.last, headless.last, 0, first), 0) << "first: " << first;
        if (m.movie == std::string("Stage3DCompositeRoot")) {
            // No frame of one colour.
            EXPECT_EQ(rgbAt(windowed.last, kCompositeBareX, kCompositeBareY), kCompositeClearColour);
            EXPECT_EQ(rgbAt(windowed.last, kCompositeBandX, kCompositeBandY), kCompositeStageColour);
        }
    }
}

} // namespace
} // namespace coreplayer::test
