// The "gpu" display context on Mesa's software rasteriser: the surfaces it
// makes (texture surfaces, CPU stores, frame surfaces, refusals), the
// frame layer the software rasteriser paints drawn onto the drawable by
// the GPU renderer, and a release followed by a resize giving the same
// frame again.

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/textures/GLTextureSurface.h"
#include "render/bitmaps/core/VideoFrameSink.h"
#include "render/gpu/display/GLVideoPlane.h"
#include "tests/render/gpu/display/GlModeStage.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace render::testing {
namespace {

constexpr int32_t kWidth = GpuStage::kWidth;
constexpr int32_t kHeight = GpuStage::kHeight;

// An opaque pixel of its own for every (x, y).
uint32_t patternAt(int32_t x, int32_t y) { return 0xff000000u | uint32_t(x * 6) << 16 | uint32_t(y * 9) << 8 | uint32_t((x * y) & 0xff); }

// Paints the frame layer as the display list's rasteriser does (lock,
// write, unlock) and ends the frame, which draws it through the renderer;
// the frame begun with the list's antialias factor.
void paintFrame(GpuModeDisplayContext& context, uint32_t (*pixel)(int32_t, int32_t), int32_t antialias = 1)
{
    LockablePixelStore& layer = *context.getScreenSurface();
    ASSERT_TRUE(context.begin(antialias));
    ASSERT_TRUE(layer.lock(nullptr, 0));
    for (int32_t y = 0; y < layer.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(layer.getPixels() + intptr_t(y) * layer.getRowBytes());
        for (int32_t x = 0; x < layer.width(); ++x)
            row[x] = pixel(x, y);
    }
    layer.unlock(false);
    context.end();
}

// The presented frame's words, row 0 at the top.
std::vector<uint32_t> presented(GpuModeDisplayContext& context)
{
    std::vector<uint32_t> words;
    LockablePixelStore* shown = context.presentedFrame();
    if (!shown || !shown->lock(nullptr, 0))
        return words;
    for (int32_t y = 0; y < shown->height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(shown->getPixels() + intptr_t(y) * shown->getRowBytes());
        words.insert(words.end(), row, row + shown->width());
    }
    shown->unlock(false);
    return words;
}

std::vector<std::string> mismatches(const std::vector<uint32_t>& frame, uint32_t (*pixel)(int32_t, int32_t))
{
    std::vector<std::string> out;
    if (frame.size() != size_t(kWidth) * kHeight)
        return {"a frame of " + std::to_string(frame.size()) + " pixels"};
    for (int32_t y = 0; y < kHeight && out.size() < 4; ++y) {
        for (int32_t x = 0; x < kWidth && out.size() < 4; ++x) {
            const uint32_t got = frame[size_t(y) * kWidth + size_t(x)];
            if (got != pixel(x, y)) {
                char text[64];
                std::snprintf(text, sizeof text, "%d,%d=%08x not %08x", x, y, got, pixel(x, y));
                out.emplace_back(text);
            }
        }
    }
    return out;
}

TEST(GpuModeContext, SurfaceRequests)
{
    GpuStage s(4096);
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    EXPECT_EQ(s.context->kind(), coreplayer::DisplayContextKind::Gpu);
    struct Case {
        const char* name;
        int32_t width, height, flags;
        enum { None,
            Texture,
            Cpu } made;
    } cases[] = {
        {"a texture surface", 20, 10, 0, Case::Texture},
        {"wider than the maximum texture size", 5000, 10, 0, Case::None},
        {"a CPU store asked for", 5000, 10, 0x100, Case::Cpu},
        {"a CPU store asked for, small", 20, 10, 0x100, Case::Cpu},
        {"GPU-only", 20, 10, 0x1000, Case::None},
        {"GPU-only with a CPU store allowed", 20, 10, 0x1100, Case::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LockablePixelStore> store(s.context->createSurface(c.width, c.height, 2, c.flags));
        ASSERT_EQ(store != nullptr, c.made != Case::None);
        if (!store)
            continue;
        EXPECT_EQ(store->width(), c.width);
        EXPECT_EQ(dynamic_cast<GLTextureSurface*>(store.get()) != nullptr, c.made == Case::Texture);
        EXPECT_EQ(store->gpuCompositing() != nullptr, c.made == Case::Texture);
    }

    // A texture that cannot be made falls back to a CPU store.
    {
        RecordingGl recording;
        recording.injectError(GL_OUT_OF_MEMORY);
        std::unique_ptr<LockablePixelStore> store(s.context->createSurface(20, 10, 2, 0));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(dynamic_cast<GLTextureSurface*>(store.get()), nullptr);
        EXPECT_EQ(store->gpuCompositing(), nullptr);
        EXPECT_TRUE(store->isValid());
    }

    // Frame surfaces only for GPU-only requests of some size.
    EXPECT_EQ(s.context->createGpuSurface(16, 8, 0), nullptr);
    EXPECT_EQ(s.context->createGpuSurface(0, 8, 0x1000), nullptr);
    std::unique_ptr<VideoFrameSink> frame(s.context->createGpuSurface(16, 8, 0x1000));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameHeight(), 8);
}

// The renderer is made on first request and answers from then on; a
// release destroys it and the next request makes another.
TEST(GpuModeContext, TheRendererIsMadeLazilyAndDroppedByARelease)
{
    GpuStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    EXPECT_FALSE(s.context->hasGpuRenderer());
    EXPECT_EQ(s.context->gpuRendererIfCreated(), nullptr);
    render::GpuDisplayRenderer* renderer = s.context->getGpuRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(s.context->hasGpuRenderer());
    EXPECT_EQ(s.context->getGpuRenderer(), renderer);
    EXPECT_EQ(s.context->textureHost().gpuRenderer(), s.context->renderer());
    s.context->releaseGpu();
    EXPECT_FALSE(s.context->hasGpuRenderer());
    EXPECT_EQ(s.context->textureHost().gpuRenderer(), nullptr);
    ASSERT_TRUE(s.context->initialize());
    EXPECT_NE(s.context->getGpuRenderer(), nullptr);
}

// The frame the rasteriser painted is what the drawable shows, pixel for
// pixel, through the renderer.
TEST(GpuModeContext, TheRendererDrawsThePaintedFrame)
{
    GpuStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    paintFrame(*s.context, patternAt);
    EXPECT_EQ(s.context->gpuFrames(), 1);
    s.context->present();
    EXPECT_EQ(mismatches(presented(*s.context), patternAt), std::vector<std::string>());
}

// Loss and return mid-run: the release drops the renderer and the layer
// (0 x 0), the resize builds the layer again, and the next frame, painted
// whole as the display list does after a resize, equals the one before.
TEST(GpuModeContext, ReleaseThenResizeGivesTheSameFrame)
{
    GpuStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    paintFrame(*s.context, patternAt);
    s.context->present();
    const std::vector<uint32_t> before = presented(*s.context);
    ASSERT_EQ(mismatches(before, patternAt), std::vector<std::string>());

    s.context->releaseGpu();
    EXPECT_EQ(s.context->getScreenSurface()->width(), 0) << "the released layer is 0 x 0";
    EXPECT_FALSE(s.context->hasGpuRenderer());
    ASSERT_TRUE(s.context->initialize());
    EXPECT_EQ(s.displayHost.goingNotices, 1) << "the release, not the return, is a loss";
    EXPECT_TRUE(s.context->screenNeedsResize(kWidth, kHeight));
    ASSERT_TRUE(s.context->resizeScreen(kWidth, kHeight));
    EXPECT_FALSE(s.context->screenNeedsResize(kWidth, kHeight));
    paintFrame(*s.context, patternAt);
    s.context->present();
    EXPECT_EQ(presented(*s.context), before);
}

// A second pattern, to tell repainted pixels from kept ones.
uint32_t otherPatternAt(int32_t x, int32_t y) { return 0xff000000u | uint32_t(y * 7) << 16 | uint32_t(x * 5) << 8 | 0x40u; }

// Paints 'areas' of the layer (one lock each, as the display list locks a
// dirty rectangle) and ends the frame.
void paintAreas(GpuModeDisplayContext& context, const std::vector<SRECT>& areas, uint32_t (*pixel)(int32_t, int32_t))
{
    LockablePixelStore& layer = *context.getScreenSurface();
    ASSERT_TRUE(context.begin(1));
    for (const SRECT& area : areas) {
        const PixelRect rect {area.xmin, area.xmax, area.ymin, area.ymax};
        ASSERT_TRUE(layer.lock(&rect, 0));
        for (int32_t y = area.ymin; y < area.ymax; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(layer.getPixels() + intptr_t(y) * layer.getRowBytes());
            for (int32_t x = area.xmin; x < area.xmax; ++x)
                row[x] = pixel(x, y);
        }
        layer.unlock(false);
    }
    context.end();
}

// The scissor box (GL's x, y, width, height, or "off") each glDrawArrays of
// the recording drew under.
std::vector<std::string> drawScissors(const RecordingGl& recording)
{
    std::vector<std::string> out;
    bool on = false;
    std::string box;
    const std::string scissorTest = std::to_string(GL_SCISSOR_TEST);
    for (const std::string& call : recording.callTexts()) {
        if (call == "glEnable(" + scissorTest + ")")
            on = true;
        else if (call == "glDisable(" + scissorTest + ")")
            on = false;
        else if (call.rfind("glScissor(", 0) == 0)
            box = call.substr(10, call.size() - 11);
        else if (call.rfind("glDrawArrays(", 0) == 0)
            out.push_back(on ? box : "off");
    }
    return out;
}

// After a whole frame the screen keeps it: a frame draws the layer again
// only over the areas locked since (GL rows run up), and where nothing was
// locked nothing is drawn; the frame shown is the layer all the same.
// After a resize the screen is cleared, and the next frame draws it whole.
TEST(GpuModeContext, AFrameDrawsTheLayerOnlyWhereItWasPaintedSinceTheLast)
{
    constexpr SRECT kLeft {2, 12, 3, 9};
    constexpr SRECT kRight {25, 37, 14, 22};
    struct Row {
        const char* name;
        std::vector<SRECT> areas;
        bool resizeFirst;
        std::vector<std::string> scissors;
    } rows[] = {
        {"one area", {kLeft}, false, {"2, 15, 10, 6"}},
        {"two areas", {kLeft, kRight}, false, {"2, 15, 10, 6", "25, 2, 12, 8"}},
        {"nothing painted", {}, false, {}},
        {"after a resize", {kRight}, true, {"off"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GpuStage s;
        ASSERT_NE(s.platform, nullptr);
        ASSERT_TRUE(s.context->initialize()) << glDriverLine();
        paintFrame(*s.context, patternAt);
        s.context->present();
        ASSERT_EQ(mismatches(presented(*s.context), patternAt), std::vector<std::string>());
        if (row.resizeFirst) {
            ASSERT_TRUE(s.context->resizeScreen(kWidth, kHeight));
        }
        std::vector<std::string> scissors;
        {
            RecordingGl recording;
            paintAreas(*s.context, row.areas, otherPatternAt);
            scissors = drawScissors(recording);
        }
        EXPECT_EQ(scissors, row.scissors);
        EXPECT_EQ(s.context->gpuFrames(), 2);
        s.context->present();
        std::vector<uint32_t> expected;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const bool repainted = std::any_of(row.areas.begin(), row.areas.end(),
                    [&](const SRECT& r) { return x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax; });
                expected.push_back(repainted ? otherPatternAt(x, y) : patternAt(x, y));
            }
        }
        EXPECT_EQ(presented(*s.context), expected);
    }
}

// An attached GL video plane lies under the frame layer: the layer's clear
// pixels show the video, its opaque ones are exact, and elsewhere the stage
// colour shows; with the plane detached the plane is drawn no more.
constexpr uint32_t kVideoColour = 0xff2080c0u;
constexpr uint32_t kLayerColour = 0xffe01030u;
constexpr SRECT kVideoRect { 4, 28, 2, 18 };
constexpr SRECT kOpaqueRect { 10, 20, 6, 12 };

bool within(const SRECT& r, int32_t x, int32_t y) { return x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax; }
uint32_t layerOverVideo(int32_t x, int32_t y) { return within(kOpaqueRect, x, y) ? kLayerColour : 0; }
uint32_t expectedOverVideo(int32_t x, int32_t y)
{
    return within(kOpaqueRect, x, y) ? kLayerColour : within(kVideoRect, x, y) ? kVideoColour : 0xff000000u | GpuStage::kStageColor;
}

TEST(GpuModeContext, AnAttachedVideoPlaneShowsUnderTheFrameLayer)
{
    GpuStage s;
    ASSERT_NE(s.platform, nullptr);
    ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    std::unique_ptr<coreplayer::VideoPlane> made = s.context->createVideoPlane();
    auto* plane = dynamic_cast<GLVideoPlane*>(made.get());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(s.context->maxVideoPlanes(), 4);
    plane->setDestination(kVideoRect);
    GLVideoFrame* frame = plane->createFrame(0, 12, 8);
    ASSERT_NE(frame, nullptr);
    frame->useRgba();
    std::vector<uint32_t> picture(12 * 8, kVideoColour);
    frame->lock(0);
    ASSERT_TRUE(frame->deliverRgb(reinterpret_cast<const uint8_t*>(picture.data()), 12 * 4, false));
    frame->unlock();
    plane->showFrame(frame);
    ASSERT_TRUE(s.context->attachPlane(0, plane));

    paintFrame(*s.context, layerOverVideo);
    EXPECT_EQ(s.context->videoPlanesDrawn(), 1);
    s.context->present();
    EXPECT_EQ(mismatches(presented(*s.context), expectedOverVideo), std::vector<std::string>());

    // A destination in the list's sub-samples, the frame begun with
    // antialias factor 4: the same pixels.
    plane->setDestination({ kVideoRect.xmin * 4, kVideoRect.xmax * 4, kVideoRect.ymin * 4, kVideoRect.ymax * 4 });
    paintFrame(*s.context, layerOverVideo, 4);
    EXPECT_EQ(s.context->videoPlanesDrawn(), 1);
    s.context->present();
    EXPECT_EQ(mismatches(presented(*s.context), expectedOverVideo), std::vector<std::string>()) << "factor 4";

    s.context->detachPlane(0);
    paintFrame(*s.context, patternAt);
    EXPECT_EQ(s.context->videoPlanesDrawn(), 0);
    s.context->present();
    EXPECT_EQ(mismatches(presented(*s.context), patternAt), std::vector<std::string>()) << "the renderer's state survives";
}

} // namespace
} // namespace render::testing
