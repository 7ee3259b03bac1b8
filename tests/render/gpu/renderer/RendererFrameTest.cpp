// The renderer's frames on Mesa's software rasteriser: frame starts over
// the screen target, the deferred and merged clears (read back and by the
// GL call log), flip-Y, the clip stack, the GL lock around a frame, the
// antialias shift and releasing the program cache.

#include "platform/eagl/GlFunctions.h"
#include "player/display/context/DisplayGPULock.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/ScreenRenderTarget.h"
#include "tests/render/gpu/renderer/RendererStage.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render::gpu {
namespace {

using eagl::gl;
using render::testing::GlStage;
using render::testing::RecordingGl;

// Each test builds its own FrameStage and asserts that the renderer exists before using it,
// because the stage leaves that pointer null when the GL context or the renderer can't be set up.
// A test then starts a frame, schedules clears, pushes clips or draws, and ends the frame. Results
// are checked as renderer and context state while the frame is open, as counts of GL calls, or as
// pixels read back after endFrame, when waiting clears have been carried out. Rectangles are given
// with y down, while the scissor is held flipped, so expected scissor values differ from the ones
// pushed.
constexpr int32_t kWidth = 64;
// The expected flipped rectangles are worked out from this height: rows 0 to 20 become 80 to 100.
// Changing it means changing those numbers too.
constexpr int32_t kHeight = 100;
// Opaque white as 0xAARRGGBB, the colour expected of pixels that a frame must leave alone.
constexpr uint32_t kStage = 0xffffffffu;

// Fixes the stage at kWidth by kHeight, the size that the pixel loops below assume when they index
// a read-back.
struct FrameStage : render::gpu::testing::RendererStage {
    explicit FrameStage(const CapabilityOverride* limits = nullptr)
        : RendererStage(kWidth, kHeight, limits)
    {
    }
};

// How many pixels inside and outside 'rect' (target coordinates) differ
// from the colours given.
std::string differences(const std::vector<uint32_t>& pixels, const SRECT& rect, uint32_t inside, uint32_t outside)
{
    // RendererStage::pixels() gives an empty vector when the read-back fails. Returning text here
    // makes the caller's comparison with "" fail, and keeps the loop from indexing an empty
    // vector.
    if (pixels.empty())
        return "no read-back";
    int32_t wrongIn = 0;
    int32_t wrongOut = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // The maximum edges are exclusive, so { 0, 10, 0, 20 } covers 10 by 20 pixels, 200 in
            // all.
            const bool in = x >= rect.xmin && x < rect.xmax && y >= rect.ymin && y < rect.ymax;
            const uint32_t p = pixels[size_t(y) * kWidth + x];
            if (in && p != inside)
                ++wrongIn;
            if (!in && p != outside)
                ++wrongOut;
        }
    // An empty string means a full match, so callers compare with "" and a failure prints the
    // counts.
    if (!wrongIn && !wrongOut)
        return {};
    return std::to_string(wrongIn) + " wrong inside, " + std::to_string(wrongOut) + " wrong outside";
}

// SRECT lists xmin, xmax, ymin, ymax, not two corner points. With this rectangle no pixel is
// outside, so the outside colour passed to differences() has no effect.
const SRECT kBounds { 0, kWidth, 0, kHeight };

// The frames below schedule their background clear: the platform's direct
// screen clear is switched off (a test of its own covers it).
CapabilityOverride scheduledClears()
{
    CapabilityOverride limits;
    // A direct clear paints the whole screen, so pixels outside a frame's rectangle could not be
    // expected to keep kStage.
    limits.directScreenClear = false;
    return limits;
}

TEST(GpuRendererFrame, OneRectangleGivesOneColourClearAndKeepsTheRest)
{
    // Declared before the stage, which is given only a pointer to it, so that it outlives the
    // stage.
    const CapabilityOverride limits = scheduledClears();
    FrameStage s(&limits);
    ASSERT_TRUE(s.renderer) << "no GL ES context on the surfaceless display";
    struct Row {
        const char* name;
        SRECT rect;
        uint32_t color;
    } rows[] = {
        { "the whole screen", kBounds, 0xff336699u },
        { "a corner, y down", { 0, 10, 0, 20 }, 0xffcc0000u },
        { "a middle part", { 13, 40, 31, 77 }, 0xff00aa00u },
    };
    for (const Row& row : rows) {
        // Wipes the previous row's paint; otherwise its pixels would be counted as wrong outside
        // this row's rectangle.
        s.stage.context->clearToBackground();
        // Created after the background clear, so the counts cover this row's frame alone.
        RecordingGl recording;
        const SRECT rects[1] = { row.rect };
        ASSERT_TRUE(s.renderer->beginFrameRects(*s.screen, rects, row.color)) << row.name;
        EXPECT_EQ(recording.count("glClear"), 0u) << row.name << ": the clear waits";
        // Ending the frame carries out the waiting clear, which is why the pixels are compared
        // only afterwards.
        s.renderer->endFrame();
        EXPECT_EQ(recording.count("glClear"), 1u) << row.name << ": one colour clear (the depth clear is dropped at the pop)";
        EXPECT_EQ(differences(s.pixels(), row.rect, row.color, kStage), "") << row.name;
    }
}

// The platform's direct screen clear paints the whole screen at once (the
// drawable keeps nothing between frames) with depth and stencil unless
// single-sample, and pushes no scissor.
TEST(GpuRendererFrame, DirectScreenClearPaintsAtOnce)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    // A precondition: without this capability the test would be measuring the scheduled clear
    // instead.
    ASSERT_TRUE(s.stage.platform().caps().directScreenClear);
    RecordingGl recording;
    // Much smaller than the screen, yet the read-back below expects the colour over all of
    // kBounds.
    const SRECT rects[1] = { { 0, 10, 0, 20 } };
    ASSERT_TRUE(s.renderer->beginFrameRects(*s.screen, rects, 0xff336699u));
    EXPECT_EQ(recording.count("glClear"), 1u);
    EXPECT_EQ(recording.count("glClearDepthf"), 1u);
    EXPECT_EQ(recording.count("glClearStencil"), 1u);
    EXPECT_TRUE(s.screen->clips.empty());
    s.renderer->endFrame();
    // Still one: ending the frame adds no second clear to the direct one.
    EXPECT_EQ(recording.count("glClear"), 1u);
    EXPECT_EQ(differences(s.pixels(), kBounds, 0xff336699u, 0), "");
}

// The lock is held from a successful beginFrame to endFrame, and a start that fails must leave it
// as it was. The refused starts cover a provider without a target, empty rectangles and too many
// rectangles.
TEST(GpuRendererFrame, StartsAndEndsUnderTheGlLock)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    coreplayer::DisplayGPULock& lock = s.stage.context->lock();
    ASSERT_TRUE(s.renderer->beginFrame(*s.screen, kBounds, false));
    EXPECT_TRUE(s.renderer->inFrame());
    EXPECT_TRUE(lock.isHeldByCurrentThread());
    EXPECT_EQ(static_cast<int32_t>(lock.reason()), 1);
    EXPECT_EQ(s.renderer->currentTarget(), s.screen.get());
    s.renderer->endFrame();
    EXPECT_FALSE(s.renderer->inFrame());
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    EXPECT_EQ(s.renderer->targetDepth(), 0u);

    // A provider whose target is null, to reach the failure that comes from the target and not
    // from the rectangle, which is valid here.
    struct NoTarget final : RenderTargetProvider {
        RenderTargetState* renderTarget() override { return nullptr; }
    } none;
    EXPECT_FALSE(s.renderer->beginFrame(none, kBounds, false));
    EXPECT_FALSE(lock.isHeldByCurrentThread()) << "no target: the lock is left again";
    EXPECT_FALSE(s.renderer->beginFrame(*s.screen, SRECT::empty(), false));
    const SRECT empties[2] = { SRECT::empty(), SRECT::empty() };
    EXPECT_FALSE(s.renderer->beginFrameRects(*s.screen, empties, 0xff000000u));
    const SRECT four[4] = { kBounds, kBounds, kBounds, kBounds };
    EXPECT_FALSE(s.renderer->beginFrameRects(*s.screen, four, 0xff000000u)) << "at most three rectangles";
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    // One good start and four refused ones have gone by, so a depth of zero shows that none of
    // them left a level of the lock behind.
    EXPECT_EQ(lock.depth(), 0u);
}

// Several rectangles are painted through a clip level, which then limits
// the rest of the frame to them until the frame ends.
TEST(GpuRendererFrame, SeveralRectanglesArePaintedAndLimitTheFrame)
{
    const CapabilityOverride limits = scheduledClears();
    FrameStage s(&limits);
    ASSERT_TRUE(s.renderer);
    const SRECT rects[2] = { { 0, 10, 0, 10 }, { 20, 30, 40, 50 } };
    const auto wrongPixels = [&](const std::vector<uint32_t>& pixels, uint32_t inside) {
        // A failed read-back gives -1, which can't be mistaken for the expected count of 0.
        if (pixels.empty())
            return -1;
        int32_t wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                bool in = false;
                for (const SRECT& r : rects)
                    in = in || (x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax);
                // Adds 1 for each mismatch. A pixel in either rectangle must have the inside
                // colour, and one in neither must still be kStage.
                wrong += pixels[size_t(y) * kWidth + x] != (in ? inside : kStage);
            }
        return wrong;
    };
    struct Row {
        const char* name;
        bool drawOver; // a green quad over the whole stage
        uint32_t inside;
    } rows[] = {
        { "painted rectangles", false, 0xff112233u },
        { "a later fill shows only inside them", true, 0xff00ff00u },
    };
    for (const Row& row : rows) {
        s.stage.context->clearToBackground();
        ASSERT_TRUE(s.renderer->beginFrameRects(*s.screen, rects, 0xff112233u)) << row.name;
        // The clip level stays open after the rectangles are painted; it is what confines the
        // later fill to them.
        EXPECT_EQ(s.renderer->stencilClipDepth(), 1) << row.name;
        EXPECT_EQ(s.screen->maskTestBits, 0x40u) << row.name;
        // The mask must be finished by the time the frame start returns, so that what is drawn
        // next goes to the colour buffer.
        EXPECT_FALSE(s.renderer->isDrawingClipMask()) << row.name;
        if (row.drawOver) {
            SolidColorFill green(0xff00ff00u);
            ASSERT_TRUE(s.renderer->prepareFill(coreplayer::TransformState::identity(false), nullptr, 0, green, nullptr,
                0, nullptr));
            // Covers the whole stage, so green outside the two rectangles would show that the clip
            // level was not applied.
            s.renderer->drawQuad(0, 0, kWidth, kHeight);
        }
        s.renderer->endFrame();
        // The test never pops the level itself: endFrame has to close it, or the next row would
        // start with a clip left over.
        EXPECT_EQ(s.renderer->stencilClipDepth(), 0) << row.name;
        EXPECT_EQ(s.screen->maskLevel, 0u) << row.name;
        EXPECT_EQ(wrongPixels(s.pixels(), row.inside), 0) << row.name;
    }
}

// With flip-Y on, a rectangle is stored as height - ymax to height - ymin: rows 0 to 20 of 100
// become 100 - 20 = 80 to 100 - 0 = 100. The x range is unchanged. A frame that covers the whole
// target pushes no clip and leaves the scissor off.
TEST(GpuRendererFrame, FlipYAndTheFramesScissor)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    GLDisplayContext& context = *s.stage.context;
    struct Row {
        const char* name;
        bool flipY;
        SRECT rect;
        SRECT stored;
        bool scissor;
    } rows[] = {
        { "equal to the bounds: no scissor", true, kBounds, kBounds, false },
        { "flipped by the height", true, { 0, 10, 0, 20 }, { 0, 10, 80, 100 }, true },
        { "not flipped", false, { 0, 10, 0, 20 }, { 0, 10, 0, 20 }, true },
    };
    for (const Row& row : rows) {
        // Set before the frame starts, because beginFrame already stores the frame rectangle in
        // its flipped form.
        s.renderer->setFlipY(row.flipY);
        ASSERT_TRUE(s.renderer->beginFrame(*s.screen, row.rect, true)) << row.name;
        ASSERT_EQ(s.renderer->frameRects().size(), 1u);
        EXPECT_EQ(s.renderer->frameRects()[0], row.stored) << row.name;
        EXPECT_EQ(s.screen->clips.size(), row.scissor ? 1u : 0u) << row.name;
        EXPECT_EQ(context.scissorOn(), row.scissor) << row.name;
        if (row.scissor) {
            EXPECT_EQ(context.scissorRect(), row.stored) << row.name;
        }
        s.renderer->endFrame();
    }
}

// Clears wait in the target until flushClears, which issues one glClear for those that share a
// rectangle. In the second row colour and depth still share one while stencil needs its own,
// giving two.
TEST(GpuRendererFrame, ClearsWithEqualRectanglesMergeIntoOne)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    // A null stencilRect asks for the frame's whole area; clears is the number of glClear calls
    // expected from the flush.
    struct Row {
        const char* name;
        const SRECT* stencilRect;
        size_t clears;
    };
    const SRECT part { 5, 20, 5, 20 };
    const Row rows[] = {
        { "colour, depth and stencil over the same rectangle", nullptr, 1 },
        { "stencil over another rectangle", &part, 2 },
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(s.renderer->beginFrame(*s.screen, kBounds, false)) << row.name;
        RenderTargetState& target = *s.screen;
        // Depth ordering and an open mask level enable these buffers.
        target.enabledBuffers |= kClearDepth | kClearStencil;
        EXPECT_EQ(target.requestedClears, kClearDepth) << "the frame start asks for a depth clear of kind 1";
        s.renderer->scheduleClear(nullptr, 0xff404040u);
        s.renderer->scheduleStencilClear(row.stencilRect, 0xffu);
        // This second request is ignored: the mask stays 0xff, and in the second row the rectangle
        // stays 'part'. Had the null rectangle replaced it, that row would merge into one clear.
        s.renderer->scheduleStencilClear(nullptr, 0x0fu);
        EXPECT_EQ(target.stencilClearMask, 0xffu) << "a stencil clear is asked for once until flushed";
        RecordingGl recording;
        s.renderer->flushClears();
        EXPECT_EQ(recording.count("glClear"), row.clears) << row.name;
        EXPECT_EQ(target.dirtyBuffers, 0u) << row.name;
        EXPECT_EQ(target.requestedClears, 0u) << row.name;
        // The first flush emptied the requests, so a repeated flush must issue nothing.
        s.renderer->flushClears();
        EXPECT_EQ(recording.count("glClear"), row.clears) << row.name << ": nothing left to clear";
        s.renderer->endFrame();
        EXPECT_EQ(differences(s.pixels(), kBounds, 0xff404040u, 0), "") << row.name;
    }
}

// A kind-1 clear writes the current depth and then moves currentDepth 0.001 nearer; a kind-0 clear
// writes the far plane and puts currentDepth back to 0.999.
TEST(GpuRendererFrame, DepthClearOfKindOneIsOneStepNearer)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    ASSERT_TRUE(s.renderer->beginFrame(*s.screen, kBounds, false));
    RenderTargetState& target = *s.screen;
    EXPECT_FLOAT_EQ(target.currentDepth, 0.999f);
    // The frame start has requested the depth clear, but the buffer must also be enabled for the
    // flush to perform it.
    target.enabledBuffers |= kClearDepth;
    s.renderer->flushClears();
    EXPECT_FLOAT_EQ(target.currentDepth, 0.998f);
    GLfloat value = 0;
    gl().glGetFloatv(GL_DEPTH_CLEAR_VALUE, &value);
    // GL holds the clear depth in the range 0 to 1, so 0.999 from the range -1 to 1 becomes (0.999
    // + 1) / 2 = 0.9995. It is the value from before the step to 0.998.
    EXPECT_FLOAT_EQ(value, (0.999f + 1.0f) * 0.5f);
    // A kind-0 clear goes to the far plane.
    target.dirtyBuffers |= kClearDepth;
    s.renderer->scheduleDepthClear(nullptr, 0);
    s.renderer->flushClears();
    gl().glGetFloatv(GL_DEPTH_CLEAR_VALUE, &value);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_FLOAT_EQ(target.currentDepth, 0.999f);
    s.renderer->endFrame();
    // A single-sample frame asks for no depth clear at all.
    ASSERT_TRUE(s.renderer->beginFrame(*s.screen, kBounds, true));
    EXPECT_EQ(s.screen->requestedClears, 0u);
    s.renderer->endFrame();
}

// Each pushed rectangle is flipped and cut to the clip below it, and popping restores that clip.
// Scheduled clears obey the clip in force when they were requested, not the one at the end of the
// frame.
TEST(GpuRendererFrame, ClipRectanglesIntersectAndPopBack)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    GLDisplayContext& context = *s.stage.context;
    ASSERT_TRUE(s.renderer->beginFrame(*s.screen, kBounds, true));
    ASSERT_TRUE(s.renderer->pushClipRect({ 10, 50, 0, 40 }));
    EXPECT_EQ(context.scissorRect(), (SRECT { 10, 50, 60, 100 }));
    ASSERT_TRUE(s.renderer->pushClipRect({ 30, 60, 20, 30 }));
    // Rows 20 to 30 flip to 70 to 80, and x 30 to 60 is cut at 50 by the outer clip.
    EXPECT_EQ(context.scissorRect(), (SRECT { 30, 50, 70, 80 })) << "flipped, then intersected with the top";
    // A clear inside the clips reaches only their common part.
    s.renderer->scheduleClear(nullptr, 0xff0000ffu);
    // The blue clear was requested before this pop, and the read-back below still finds it only
    // inside the inner clip.
    s.renderer->popClipRect();
    EXPECT_EQ(context.scissorRect(), (SRECT { 10, 50, 60, 100 }));
    // Disjoint clips leave the scissor empty: clears are dropped.
    ASSERT_TRUE(s.renderer->pushClipRect({ 60, 64, 90, 100 }));
    // x 60 to 64 misses the outer clip's 10 to 50. The push itself still succeeds, so it needs its
    // own pop.
    EXPECT_TRUE(context.scissorEmpty());
    s.renderer->scheduleClear(nullptr, 0xffff0000u);
    EXPECT_EQ(s.screen->requestedClears & kClearColor, 0u);
    s.renderer->popClipRect();
    s.renderer->popClipRect();
    // The frame covers the whole screen and so pushed no scissor of its own; with both remaining
    // clips popped, none is left.
    EXPECT_FALSE(context.scissorOn());
    // One pop more than there were pushes: with nothing on the stack it must do no harm to the
    // frame.
    s.renderer->popClipRect();
    s.renderer->endFrame();
    EXPECT_EQ(differences(s.pixels(), { 30, 50, 20, 30 }, 0xff0000ffu, kStage), "");

    // A clear with its own rectangle, inside a frame of part of the screen.
    s.stage.context->clearToBackground();
    ASSERT_TRUE(s.renderer->beginFrame(*s.screen, { 0, 32, 0, 100 }, true));
    // Reaches past the frame's right edge at x = 32, so only columns 16 to 31 may turn green.
    const SRECT own { 16, 64, 10, 20 };
    s.renderer->scheduleClear(&own, 0xff00ff00u);
    s.renderer->endFrame();
    EXPECT_EQ(differences(s.pixels(), { 16, 32, 10, 20 }, 0xff00ff00u, kStage), "");
}

// With the stencil-clip preference the frame's own rectangle still uses
// the scissor, while a clip from drawing code is a stencil clip: drawing
// shows only inside it until it is popped.
TEST(GpuRendererFrame, StencilClipPreferenceWritesClipsFromDrawingCode)
{
    CapabilityOverride stencil;
    stencil.stencilClipping = true;
    stencil.directScreenClear = false;
    FrameStage s(&stencil);
    ASSERT_TRUE(s.renderer);
    s.stage.context->clearToBackground();
    ASSERT_TRUE(s.renderer->beginFrame(*s.screen, { 0, 32, 0, 50 }, false));
    // The frame covers only part of the screen, so its rectangle takes the first entry in the clip
    // stack.
    ASSERT_EQ(s.screen->clipKinds.size(), 1u);
    EXPECT_EQ(s.screen->clipKinds[0], ClipKind::Scissor);
    EXPECT_TRUE(s.stage.context->scissorOn());
    ASSERT_TRUE(s.renderer->pushClipRect({ 4, 10, 6, 12 }));
    ASSERT_EQ(s.screen->clipKinds.size(), 2u);
    EXPECT_EQ(s.screen->clipKinds[1], ClipKind::Stencil);
    // clipKinds has an entry for both sorts of clip, while clips holds scissor rectangles only, so
    // the two sizes differ once a stencil clip is open.
    EXPECT_EQ(s.screen->clips.size(), 1u) << "no scissor rectangle of its own";
    EXPECT_EQ(s.renderer->stencilClipDepth(), 1);
    EXPECT_EQ(s.screen->maskTestBits, 0x40u);
    SolidColorFill green(0xff00ff00u);
    ASSERT_TRUE(
        s.renderer->prepareFill(coreplayer::TransformState::identity(false), nullptr, 0, green, nullptr, 0, nullptr));
    // Drawn over the whole stage with the fill prepared just before; only the 6 by 6 pixels of the
    // stencil clip may change.
    s.renderer->drawQuad(0, 0, kWidth, kHeight);
    s.renderer->popClipRect();
    EXPECT_EQ(s.screen->clipKinds.size(), 1u);
    EXPECT_EQ(s.renderer->stencilClipDepth(), 0);
    EXPECT_EQ(s.screen->maskLevel, 0u);
    // Popping the last stencil clip must also clear the test bits, so that later drawing is not
    // masked.
    EXPECT_EQ(s.screen->maskTestBits, 0u);
    s.renderer->endFrame();
    EXPECT_EQ(differences(s.pixels(), { 4, 10, 6, 12 }, 0xff00ff00u, kStage), "");
}

// The shift is the base-2 logarithm of the sample count rounded down, with 0 samples treated as 1:
// 3 gives 1 and 16 gives 4. The level is 0 up to one sample, 1 for two and 2 from three upwards,
// and the context must report the same level as the renderer.
TEST(GpuRenderer, AntialiasShiftAndLevel)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    struct Row {
        int32_t samples;
        int32_t shift;
        int32_t level;
    } rows[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 1, 1 }, { 3, 1, 2 }, { 4, 2, 2 }, { 8, 3, 2 }, { 16, 4, 2 } };
    for (const Row& row : rows) {
        EXPECT_EQ(s.renderer->setAntialiasSamples(row.samples), row.shift) << row.samples;
        EXPECT_EQ(s.renderer->antialiasLevel(), row.level) << row.samples;
        EXPECT_EQ(s.stage.context->antialiasLevel(), row.level) << row.samples;
    }
}

TEST(GpuRenderer, ReleaseAllDestroysTheCachedPrograms)
{
    FrameStage s;
    ASSERT_TRUE(s.renderer);
    // Counts its own destruction, so the test can tell programs that were really destroyed from
    // ones merely dropped from the table.
    struct Counted final : GpuProgram {
        explicit Counted(int& n)
            : destroyed(n)
        {
        }
        ~Counted() override { ++destroyed; }
        // Refers to the test's local counter, so the programs must be gone before that counter
        // leaves scope.
        int& destroyed;
    };
    int destroyed = 0;
    // The keys differ in their first value, so the three programs are separate entries, and the
    // cache owns them once inserted.
    for (uint32_t i = 0; i < 3; ++i)
        s.renderer->programCache().insert(std::make_unique<Counted>(destroyed), { i, 0, 1, nullptr });
    s.renderer->releaseAll();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(s.renderer->programCache().size(), 0u);
    // The emptied cache still has a table of 16 buckets.
    EXPECT_EQ(s.renderer->programCache().bucketCount(), 16u);
}

} // namespace
} // namespace render::gpu
