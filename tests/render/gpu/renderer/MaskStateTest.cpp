// Stencil clip levels and depth ordering on Mesa's software rasteriser:
// the stencil, colour and depth state each step leaves in GL (read back
// from the driver), the calls a clip makes (the GL call log), and what a
// fill drawn under nested levels shows.

#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"
#include "render/raster/primitives/Matrix.h"
#include "tests/render/gpu/renderer/RendererStage.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render::gpu {
namespace {

using eagl::gl;
using render::testing::RecordingGl;

// A snapshot of stencil, colour and depth state. The values come from GL queries, not from
// RenderTargetState, so a test can hold what the renderer tracks against what the driver really
// has.
struct GlMaskState {
    bool stencilTest = false;
    GLint writeMask = 0;
    GLint valueMask = 0;
    GLint reference = 0;
    GLint func = 0;
    bool colorWrites = false;
    bool depthTest = false;
    bool depthWrites = false;
    GLint depthFunc = 0;
};

// The stencil queries used here return the front-face values. colorWrites is true just when all
// four channels are enabled, so a partly masked target reads as false.
GlMaskState readMaskState()
{
    const eagl::GlFunctions& g = gl();
    GlMaskState s;
    s.stencilTest = g.glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    g.glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
    g.glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
    g.glGetIntegerv(GL_STENCIL_REF, &s.reference);
    g.glGetIntegerv(GL_STENCIL_FUNC, &s.func);
    // GL_COLOR_WRITEMASK returns four values, one a channel, so the query needs an array; a single
    // GLint would be overrun.
    GLint color[4] = {};
    g.glGetIntegerv(GL_COLOR_WRITEMASK, color);
    s.colorWrites = color[0] && color[1] && color[2] && color[3];
    s.depthTest = g.glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLint depthWrites = 0;
    g.glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
    s.depthWrites = depthWrites != 0;
    g.glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    return s;
}

// Counts logged calls by name prefix, which takes in glStencilFunc, glStencilOp, glStencilMask and
// their Separate forms. glClearStencil does not begin with that prefix and is matched by name. A
// glClear is not counted, whatever buffers it clears.
size_t stencilCalls(const RecordingGl& recording)
{
    size_t n = 0;
    for (const std::string& call : recording.calls())
        n += call.rfind("glStencil", 0) == 0 || call == "glClearStencil";
    return n;
}

coreplayer::TransformState identity() { return coreplayer::TransformState::identity(false); }

// A square stage with a frame already open. Tests must assert started before they dereference
// s.renderer or s.screen: it stays false both when there is no renderer and when beginFrame fails.
// SRECT lists xmin, xmax, ymin, ymax, so bounds {0, size, 0, size} is the whole stage.
struct MaskStage {
    explicit MaskStage(int32_t size, const CapabilityOverride* limits = nullptr)
        : s(size, size, limits)
        , bounds {0, size, 0, size}
    {
        if (!s.renderer)
            return;
        // Cleared before the frame opens, so pixels that no fill reaches share one colour that a
        // test can sample.
        s.stage.context->clearToBackground();
        started = s.renderer->beginFrame(*s.screen, bounds, false);
    }
    // Closes the frame for tests that leave it open or return early from a failed ASSERT. The
    // inFrame check avoids a second endFrame after a test that closed the frame itself to read
    // pixels.
    ~MaskStage()
    {
        if (s.renderer && s.renderer->inFrame())
            s.renderer->endFrame();
    }
    void fill(uint32_t color, const SRECT& r)
    {
        // The quad is drawn under whatever clip, mask or depth state is current, so the same
        // helper paints mask content and visible fills. It is skipped when prepareFill returns
        // false.
        SolidColorFill solid(color);
        if (s.renderer->prepareFill(identity(), nullptr, 0, solid, nullptr, 0, nullptr))
            s.renderer->drawQuad(float(r.xmin), float(r.ymin), float(r.xmax), float(r.ymax));
    }
    testing::RendererStage s;
    SRECT bounds;
    bool started = false;
};

// Eight nested levels over the whole stage, each drawing a square one step
// smaller: the first seven take 0x40 down to 0x01, the eighth none, so a
// fill under all eight shows in the seventh square.
TEST(MaskStateTest, NestedLevelsTakeTheStencilBitsFromTheTop)
{
    // With 48 pixels and steps of 3, level 7's square runs from 21 to 27 and level 8's from 24 to
    // 24, which is empty. If the eighth level did clip, the final fill would vanish instead of
    // showing in the seventh square.
    constexpr int32_t kSize = 48;
    MaskStage m(kSize);
    ASSERT_TRUE(m.started);
    GpuDisplayRenderer& r = *m.s.renderer;
    RenderTargetState& screen = *m.s.screen;
    auto square = [](int32_t level) { return SRECT {3 * level, kSize - 3 * level, 3 * level, kSize - 3 * level}; };

    // The bits of the levels closed so far, kept apart from the renderer's own count. After level
    // 3 it is 0x40 | 0x20 | 0x10 = 0x70.
    uint32_t tested = 0;
    for (int32_t level = 1; level <= 8; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Level 1 gives 0x80 >> 1 = 0x40 and level 7 gives 0x01. Bit 0x80 is never handed to a
        // level.
        const uint32_t bit = level <= 7 ? 0x80u >> level : 0u;
        r.beginClipMask(m.bounds);
        EXPECT_TRUE(r.isDrawingClipMask());
        EXPECT_EQ(r.stencilClipDepth(), level);
        EXPECT_EQ(screen.maskLevel, uint32_t(level));
        EXPECT_EQ(screen.maskBit, bit);
        // Read before anything is drawn: beginClipMask itself must have set this state. The value
        // mask holds just the enclosing levels, so new content is clipped by its parents but not
        // by its own bit. At level 8 the write mask is 0, yet colour writes must still be off.
        GlMaskState writing = readMaskState();
        EXPECT_EQ(writing.writeMask, GLint(bit));
        EXPECT_EQ(writing.valueMask, GLint(tested));
        EXPECT_FALSE(writing.colorWrites) << "mask content does not show";
        m.fill(0xffff0000u, square(level));
        r.endClipMask();
        // A level's bit is tested once its content is closed. Level 8 adds 0, so the tested bits
        // stay 0x7f.
        tested |= bit;
        EXPECT_FALSE(r.isDrawingClipMask());
        EXPECT_EQ(screen.maskTestBits, tested);
        const GlMaskState testing = readMaskState();
        EXPECT_TRUE(testing.stencilTest);
        EXPECT_EQ(testing.func, GLint(GL_EQUAL));
        EXPECT_EQ(testing.valueMask, GLint(tested));
        // With GL_EQUAL and the reference equal to the value mask, a pixel passes when all the
        // tested bits are set in its stencil value, which makes nested levels an intersection.
        EXPECT_EQ(testing.reference, GLint(tested));
        EXPECT_EQ(testing.writeMask, 0);
        EXPECT_TRUE(testing.colorWrites);
    }
    EXPECT_EQ(tested, 0x7fu);
    // Covers the whole stage, so whatever shape appears comes from the clip levels alone.
    m.fill(0xff00ff00u, m.bounds);

    // The eighth level held no bit, so its pop lowers the level count but leaves the tested bits
    // alone.
    r.popStencilClip();
    EXPECT_EQ(screen.maskLevel, 7u);
    EXPECT_EQ(screen.maskBit, 0x01u) << "closing the eighth restores the seventh";
    EXPECT_EQ(screen.maskTestBits, 0x7fu);
    // The seventh level held 0x01: dropping it turns 0x7f into 0x7e, and the current bit goes back
    // to the sixth level's 0x02.
    r.popStencilClip();
    EXPECT_EQ(screen.maskBit, 0x02u);
    EXPECT_EQ(screen.maskTestBits, 0x7eu);
    EXPECT_EQ(readMaskState().valueMask, 0x7e);
    for (int32_t level = 6; level >= 1; --level)
        r.popStencilClip();
    EXPECT_EQ(r.stencilClipDepth(), 0);
    EXPECT_EQ(screen.maskLevel, 0u);
    EXPECT_EQ(screen.maskTestBits, 0u);
    EXPECT_FALSE(readMaskState().stencilTest);
    EXPECT_TRUE(screen.clips.empty()) << "every level's scissor is popped";
    // The frame is closed here so that the pixels can be read back.
    r.endFrame();

    const std::vector<uint32_t> pixels = m.s.pixels();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    // The corner lies outside every square, since even level 1 starts at 3, so it gives the
    // background without naming its colour.
    const uint32_t stage = pixels[0];
    // The square from 21 to 27 is centred on 24, so the comparison holds whichever way up the rows
    // are returned.
    const SRECT inner = square(7);
    int32_t wrong = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const bool in = x >= inner.xmin && x < inner.xmax && y >= inner.ymin && y < inner.ymax;
            wrong += pixels[size_t(y) * kSize + x] != (in ? 0xff00ff00u : stage);
        }
    // Without this check, a fill that ignored the clips and covered the corner too would leave no
    // wrong pixel to count.
    EXPECT_NE(stage, 0xff00ff00u);
    EXPECT_EQ(wrong, 0);
}

// Clips that need no stencil write none: an axis-aligned clip is its
// scissor, and under an empty scissor a clip only counts its depth. A
// rotated clip over a visible area is the contrast: it writes a level.
TEST(MaskStateTest, ClipsThatNeedNoStencilWriteNone)
{
    constexpr int32_t kSize = 32;
    MATRIX shifted;
    // A translation keeps the edges axis-aligned, so a scissor can still express the clip.
    MATRIX::setIdentity(shifted, false);
    shifted.tx = 3;
    shifted.ty = 2;
    MATRIX rotated;
    MATRIX::setRotationFloat(30, rotated);
    rotated.tx = 16;
    rotated.ty = 4;
    struct Case {
        const char* name;
        bool emptyScissor;
        bool beginMask; // else pushStencilClip
        const MATRIX* matrix;
        bool writesStencil;
    } cases[] = {
        {"pushStencilClip without a matrix", false, false, nullptr, false},
        {"pushStencilClip with a translation", false, false, &shifted, false},
        {"pushStencilClip rotated", false, false, &rotated, true},
        {"beginClipMask", false, true, nullptr, true},
        {"pushStencilClip rotated under an empty scissor", true, false, &rotated, false},
        {"beginClipMask under an empty scissor", true, true, nullptr, false},
    };
    const SRECT clip {4, 20, 6, 18};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskStage m(kSize);
        ASSERT_TRUE(m.started);
        GpuDisplayRenderer& r = *m.s.renderer;
        RenderTargetState& screen = *m.s.screen;
        if (c.emptyScissor) {
            // The rectangle starts at 40 on a 32-pixel stage, so its overlap with the stage is
            // empty. The push still returns true and stays open to the end of the case.
            ASSERT_TRUE(r.pushClipRect({40, 50, 40, 50}));
            ASSERT_TRUE(m.s.stage.context->scissorEmpty());
        }
        // Taken after the outer clip is pushed, so the difference measures the stencil clip alone.
        const size_t clipsBefore = screen.clips.size();
        // Recording starts after the stage and outer clip are set up, which keeps their GL calls
        // out of the count.
        RecordingGl recording;
        if (c.beginMask) {
            r.beginClipMask(clip);
            m.fill(0xffff0000u, clip);
            r.endClipMask();
        } else {
            r.pushStencilClip(clip, c.matrix);
        }
        // The depth counts clips whether or not they took a stencil level, unlike maskLevel, so
        // each push can be matched by one popStencilClip.
        EXPECT_EQ(r.stencilClipDepth(), 1);
        EXPECT_FALSE(r.isDrawingClipMask());
        EXPECT_EQ(screen.clips.size(), clipsBefore + 1) << "the bounds are a scissor clip";
        EXPECT_EQ(screen.maskLevel, c.writesStencil ? 1u : 0u);
        EXPECT_EQ(screen.maskTestBits, c.writesStencil ? 0x40u : 0u);
        if (c.writesStencil) {
            EXPECT_GT(stencilCalls(recording), 0u);
        } else {
            EXPECT_EQ(stencilCalls(recording), 0u);
        }
        // Scissor rows count from the bottom: y from 6 to 18 on a 32-pixel stage becomes 32 - 18 =
        // 14 to 32 - 6 = 26, while x stays 4 to 20.
        if (!c.emptyScissor && !c.matrix && !c.beginMask) {
            SRECT flipped = clip;
            flipped.ymin = kSize - clip.ymax;
            flipped.ymax = kSize - clip.ymin;
            EXPECT_EQ(m.s.stage.context->scissorRect(), flipped);
        }
        // The recording is still running, so the count below covers the push and the pop together.
        r.popStencilClip();
        EXPECT_EQ(r.stencilClipDepth(), 0);
        EXPECT_EQ(screen.clips.size(), clipsBefore);
        EXPECT_EQ(screen.maskLevel, 0u);
        EXPECT_EQ(screen.maskTestBits, 0u);
        if (!c.writesStencil) {
            EXPECT_EQ(stencilCalls(recording), 0u) << "the pop does not touch the stencil either";
        }
    }
}

// A level's stencil clear waits for the next draw and is asked for once:
// a second level opened before that draw adds no clear of its own; a
// level opened after a pop clears again (the pop left the stencil dirty).
TEST(MaskStateTest, AStencilClearIsRequestedOnceUntilFlushed)
{
    MaskStage m(32);
    ASSERT_TRUE(m.started);
    GpuDisplayRenderer& r = *m.s.renderer;
    RenderTargetState& screen = *m.s.screen;
    // Started after beginFrame, so clears made while opening the frame are not counted.
    RecordingGl recording;
    // This level is closed without drawing any content, so its clear is still pending when the
    // next level opens.
    r.beginClipMask(m.bounds);
    r.endClipMask();
    r.beginClipMask(m.bounds);
    EXPECT_EQ(recording.count("glClear"), 0u);
    // Opened under a level that holds 0x40, the second level would by itself ask for 0xbf, as it
    // does further down. Finding 0xff shows that the earlier, wider request was not replaced.
    EXPECT_EQ(screen.stencilClearMask, 0xffu) << "the first request stands";
    m.fill(0xffff0000u, {0, 8, 0, 8});
    EXPECT_EQ(recording.count("glClear"), 1u);
    EXPECT_EQ(recording.count("glClearStencil"), 1u);
    r.endClipMask();
    // Pops the inner level alone. The outer one keeps 0x40, which the next clear must leave in
    // place.
    r.popStencilClip();
    r.beginClipMask(m.bounds);
    EXPECT_EQ(screen.stencilClearMask, 0xffu & ~0x40u) << "the enclosing level's bit is kept";
    m.fill(0xffff0000u, {0, 8, 0, 8});
    // The count runs on from the start of the recording: one clear for the first draw and one for
    // this.
    EXPECT_EQ(recording.count("glClearStencil"), 2u);
    r.endClipMask();
    r.popStencilClip();
    r.popStencilClip();
}

// Depth ordering moves the target's depth one step down an object, draws
// with GL_NOTEQUAL and depth writes, restarts before reaching -1 over a
// cleared depth buffer, and the frame's depth clear leaves the first
// object passing.
TEST(MaskStateTest, DepthOrderedObjectsAreOneStepApart)
{
    MaskStage m(32);
    ASSERT_TRUE(m.started);
    GpuDisplayRenderer& r = *m.s.renderer;
    RenderTargetState& screen = *m.s.screen;
    EXPECT_FALSE(readMaskState().depthTest);

    // A step is 0.001, and the first object lands two steps below 1, at 0.998.
    r.beginDepthOrdered();
    EXPECT_TRUE(r.depthOrdered());
    EXPECT_FLOAT_EQ(screen.currentDepth, 0.998f);
    GlMaskState ordered = readMaskState();
    EXPECT_TRUE(ordered.depthTest);
    EXPECT_TRUE(ordered.depthWrites);
    // A pixel the object has already drawn holds its depth and fails the test, so it is not
    // blended again. An object at 0.997 differs from a stored 0.998 and passes.
    EXPECT_EQ(ordered.depthFunc, GLint(GL_NOTEQUAL));
    // The pending depth clear is made at this draw, so the clear value is read after it.
    m.fill(0xffff0000u, {0, 8, 0, 8});
    GLfloat cleared = 0;
    gl().glGetFloatv(GL_DEPTH_CLEAR_VALUE, &cleared);
    // Depths from -1 to 1 map to 0 to 1: 0.999 becomes 0.9995, while the object's 0.998 becomes
    // 0.999. The two differ, so the first object passes GL_NOTEQUAL.
    EXPECT_NEAR(cleared, (0.999f + 1.0f) / 2.0f, 1e-6f) << "just above the depth drawn";
    EXPECT_FLOAT_EQ(screen.currentDepth, 0.998f);
    GLfloat depth = 0;
    // Reads the uniform back from the program the fill used, showing that the tracked depth
    // reached the shader.
    const auto* program = static_cast<const GpuLinkedProgram*>(r.currentProgram());
    ASSERT_NE(program, nullptr);
    gl().glGetUniformfv(program->glsl().program(), gl().glGetUniformLocation(program->glsl().program(), "u_screenDepth"),
        &depth);
    EXPECT_FLOAT_EQ(depth, 0.998f);
    r.endDepthOrdered();
    EXPECT_FALSE(readMaskState().depthTest);

    r.beginDepthOrdered();
    EXPECT_FLOAT_EQ(screen.currentDepth, 0.997f);
    r.endDepthOrdered();

    // One more step would give -1.0005, past the end of the range, so the order has to restart.
    screen.currentDepth = -0.9995f;
    {
        RecordingGl recording;
        r.beginDepthOrdered();
        // The clear must come from beginDepthOrdered itself, as nothing is drawn inside this
        // scope. Reused depths could otherwise equal ones still stored and fail GL_NOTEQUAL.
        EXPECT_EQ(recording.count("glClear"), 1u) << "the depths left are cleared first";
    }
    EXPECT_FLOAT_EQ(screen.currentDepth, 0.998f) << "restarts at 1 - 2 x step";
    r.endDepthOrdered();

    // While a clip level is written, depth is neither tested nor written.
    r.beginDepthOrdered();
    // The mask opens inside a running depth order. Closing it must bring the depth test back,
    // because the order has not ended.
    r.beginClipMask(m.bounds);
    const GlMaskState masking = readMaskState();
    EXPECT_FALSE(masking.depthTest);
    EXPECT_FALSE(masking.depthWrites);
    r.endClipMask();
    EXPECT_TRUE(readMaskState().depthTest);
    r.popStencilClip();
    r.endDepthOrdered();
}

} // namespace
} // namespace render::gpu
