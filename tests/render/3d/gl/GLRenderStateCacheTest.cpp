// The render-state caches of the 3D context's draws and clears, on Mesa's
// software rasteriser through the recording GL table: which calls a state
// change costs, what an unchanged state and a reset cost, the face swap of
// flipped targets, the scissor's placement and the clear's buffers; and,
// over a long mixed sequence of states, targets and resets, GL's own state
// read back after every draw against what the state record asks for.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/gl/GLRenderStateCache.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/3d/gl/LiveGlTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace render {
namespace {

using testing::glCallText;

// Feeds one render-state cache directly, with no 3D context around it, and compares the GL calls
// it makes with expected lists. A test edits the shared state record and draw target, and apply()
// hands both to the cache and returns what was recorded. The cache lives through the whole test,
// so an expected list is the difference from the application before it unless a reset comes
// between, and the order of steps matters. The closing random sequence compares no calls;
// expectGlState asks GL itself instead.
class RenderStateCache : public test::LiveGlTest {
protected:
    void SetUp() override
    {
        LiveGlTest::SetUp();
        // A failed ASSERT in the base's SetUp leaves only that function, so without this test the
        // GL calls below would run without a usable context.
        if (HasFatalFailure())
            return;
        // A framebuffer with stencil bits, or GL clamps the reference it reports to 0.
        const eagl::GlFunctions& gl = eagl::gl();
        gl.glGenFramebuffers(1, &m_framebuffer);
        gl.glGenRenderbuffers(2, m_renderbuffers);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 32);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
        // One packed buffer holds depth and stencil. Its eight stencil bits cover the references 0
        // to 255 that the mixed sequence picks.
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 64, 32);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // Made after the context, which loads the table it forwards to.
        m_recorder.emplace();
        // The target is described twice, in the state record and in the draw target. The draw
        // tests that switch depth and stencil change both, because stencilUsage sees only the
        // record while the depth check in expectGlState reads the target.
        m_state.currentTarget = {64, 32, 1, 0, 1.0f, 1.0f};
        m_target.width = 64;
        m_target.height = 32;
        m_target.hasDepthAndStencil = true;
    }

    // Empties the recording but not the cache, so the result holds this application's calls alone,
    // and an empty list means the cache found nothing to send.
    std::vector<std::string> apply()
    {
        m_recorder->clear();
        m_cache.applyDrawState(m_state, m_target);
        return m_recorder->callTexts();
    }

    // Runs even when SetUp failed. The framebuffer name is still 0 if SetUp stopped before
    // generating it, and then no GL function is called. The recorder goes first, so the deletions
    // are not recorded.
    void TearDown() override
    {
        m_recorder.reset();
        if (m_framebuffer) {
            eagl::gl().glDeleteFramebuffers(1, &m_framebuffer);
            eagl::gl().glDeleteRenderbuffers(2, m_renderbuffers);
        }
    }

    GLuint m_framebuffer = 0;
    GLuint m_renderbuffers[2] = {};
    // Optional because it can only be made once SetUp has a GL context.
    std::optional<testing::RecordingGl> m_recorder;
    GLRenderStateCache m_cache;
    Context3DState m_state;
    GLDrawTarget m_target;
};

// The list after the reset must equal the first one in order too: a new cache and a reset one both
// take nothing about GL for granted.
TEST_F(RenderStateCache, UnchangedStateCostsNothingAndAResetResendsEverything)
{
    m_state.blendSource = 3;
    m_state.blendDestination = 4;
    m_state.culling = 2;
    m_state.scissorWidth = m_state.scissorHeight = 10;
    // The leading 4 is the comparison, GL_EQUAL. With one face culled a single stencil record
    // serves both faces, hence glStencilFunc and glStencilOp below and not their Separate forms.
    m_state.frontStencil = m_state.backStencil = {4, 1, 2, 3};
    const std::vector<std::string> first = apply();
    EXPECT_EQ(apply(), std::vector<std::string> {});
    m_cache.reset();
    EXPECT_EQ(apply(), first);
    // Depth, stencil reference and masks, and the colour mask come from the record's defaults, as
    // the test sets none of them. The scissor counts from the top in the record and from the
    // bottom in GL: 32 - (0 + 10) = 22.
    const std::vector<std::string> expected {
        glCallText("glEnable", GL_BLEND), glCallText("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
        glCallText("glEnable", GL_CULL_FACE), glCallText("glCullFace", GL_FRONT),
        glCallText("glEnable", GL_DEPTH_TEST), glCallText("glDepthFunc", GL_LESS), glCallText("glDepthMask", 1),
        glCallText("glEnable", GL_STENCIL_TEST), glCallText("glStencilMask", 255),
        glCallText("glStencilFunc", GL_EQUAL, 0, 255), glCallText("glStencilOp", GL_INCR, GL_ZERO, GL_DECR),
        glCallText("glColorMask", 1, 1, 1, 1),
        glCallText("glEnable", GL_SCISSOR_TEST), glCallText("glScissor", 0, 22, 10, 10)};
    EXPECT_EQ(first, expected);
}

// Blending is off only for source 1 with destination 0; the reverse pair keeps it on. An
// always-passing depth comparison still needs the test enabled when depth is written, since GL
// writes no depth with the test off.
TEST_F(RenderStateCache, BlendOneZeroAndAnUnwrittenAlwaysDepthTurnTheTestsOff)
{
    struct Case {
        int32_t source, destination, compare;
        bool depthWrite, targetDepth;
        std::vector<std::string> calls;
    };
    // The last case asks for a comparison and depth writes on a target without depth: the test is
    // disabled, and neither function nor mask is sent.
    const Case cases[] = {
        {1, 0, 0, false, true, {glCallText("glDisable", GL_BLEND), glCallText("glDisable", GL_DEPTH_TEST)}},
        {0, 1, 0, true, true,
         {glCallText("glEnable", GL_BLEND), glCallText("glBlendFunc", GL_ZERO, GL_ONE), glCallText("glEnable", GL_DEPTH_TEST),
          glCallText("glDepthFunc", GL_ALWAYS), glCallText("glDepthMask", 1)}},
        {1, 1, 6, false, true,
         {glCallText("glEnable", GL_BLEND), glCallText("glBlendFunc", GL_ONE, GL_ONE), glCallText("glEnable", GL_DEPTH_TEST),
          glCallText("glDepthFunc", GL_GREATER), glCallText("glDepthMask", 0)}},
        {9, 8, 2, true, false,
         {glCallText("glEnable", GL_BLEND), glCallText("glBlendFunc", GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_ALPHA),
          glCallText("glDisable", GL_DEPTH_TEST)}},
    };
    // Everything but blending and depth settled first.
    m_state.writeMask = 0x0F;
    apply();
    for (const Case& c : cases) {
        // Blend 2/2 and comparison 7 occur in no case, so the step after this one has to send both
        // groups. The expected lists repeat glEnable although it is already on: a group with one
        // changed value is sent whole.
        m_state.blendSource = 2;
        m_state.blendDestination = 2;
        m_state.depthCompare = 7;
        apply();
        m_state.blendSource = c.source;
        m_state.blendDestination = c.destination;
        m_state.depthCompare = c.compare;
        // The low four bits are the colour channels and stay set, so no glColorMask joins the
        // expected calls; 0x10 is the depth write.
        m_state.writeMask = 0x0F | (c.depthWrite ? 0x10 : 0);
        m_target.hasDepthAndStencil = c.targetDepth;
        m_state.currentTarget.enableDepthAndStencil = c.targetDepth;
        EXPECT_EQ(apply(), c.calls) << c.source << "/" << c.destination << " compare " << c.compare;
    }
}

TEST_F(RenderStateCache, FlippedTargetsSwapTheCulledFacesAndStencilFaces)
{
    // Different comparisons, 2 for GL_LESS and 6 for GL_GREATER, show in the calls which record
    // went to which GL face.
    m_state.backStencil = {2, 0, 0, 7};
    m_state.frontStencil = {6, 0, 0, 1};
    m_state.culling = 0;
    m_state.stencilReference = 5;
    m_state.stencilReadMask = 0x0F;
    // Keeps only the culling and per-face stencil calls; a plain glStencilFunc is left out. What
    // it returns depends on the calls before it, as the cache is not reset in between.
    auto facesOf = [&](bool flipped, int32_t culling) {
        m_target.flipped = flipped;
        m_state.culling = culling;
        std::vector<std::string> picked;
        for (const std::string& call : apply())
            if (call.starts_with("glCullFace") || call.starts_with("glStencilFuncSeparate"))
                picked.push_back(call);
        return picked;
    };
    apply();
    EXPECT_EQ(facesOf(false, 1), std::vector<std::string> {glCallText("glCullFace", GL_BACK)});
    EXPECT_EQ(facesOf(false, 2), std::vector<std::string> {glCallText("glCullFace", GL_FRONT)});
    // The flip alone resends the culling (and, culling only one face, one
    // stencil record for both faces).
    EXPECT_EQ(facesOf(true, 2), std::vector<std::string> {glCallText("glCullFace", GL_BACK)});
    EXPECT_EQ(facesOf(true, 1), std::vector<std::string> {glCallText("glCullFace", GL_FRONT)});
    // Culling 3 names both faces, so the flip leaves the glCullFace argument alone, but the
    // stencil records still change sides: the back record's GL_LESS goes to GL_BACK here and to
    // GL_FRONT once unflipped.
    EXPECT_EQ(facesOf(true, 3),
              (std::vector<std::string> {glCallText("glCullFace", GL_FRONT_AND_BACK),
                                         glCallText("glStencilFuncSeparate", GL_BACK, GL_LESS, 5, 15),
                                         glCallText("glStencilFuncSeparate", GL_FRONT, GL_GREATER, 5, 15)}));
    EXPECT_EQ(facesOf(false, 3),
              (std::vector<std::string> {glCallText("glCullFace", GL_FRONT_AND_BACK),
                                         glCallText("glStencilFuncSeparate", GL_FRONT, GL_LESS, 5, 15),
                                         glCallText("glStencilFuncSeparate", GL_BACK, GL_GREATER, 5, 15)}));
}

TEST_F(RenderStateCache, ScissorIsScaledClippedAndPlacedByTheTarget)
{
    struct Case {
        const char* name;
        int32_t x, y, width, height;
        float scaleX, scaleY;
        bool flipped, hostFramebuffer;
        std::string call;
    };
    // Unflipped, y 2 and height 6 end at 8, so GL's y is 32 - 8 = 24, and the host origin makes it
    // 200 + 24 = 224. A rectangle outside the target keeps the test on with an empty box, so
    // nothing is drawn. Scales 2 and 1.5 multiply to 3 for both axes. Edges are rounded, not
    // sizes: at 1.25 the edges 1.25 and 2.5 become 1 and 3, giving width 2.
    const Case cases[] = {
        {"width 0 disables", 4, 4, 0, 10, 1, 1, false, false, glCallText("glDisable", GL_SCISSOR_TEST)},
        {"height -1 disables", 4, 4, 10, -1, 1, 1, false, false, glCallText("glDisable", GL_SCISSOR_TEST)},
        {"unflipped counts from the bottom", 4, 2, 10, 6, 1, 1, false, false, glCallText("glScissor", 4, 24, 10, 6)},
        {"flipped counts from the top", 4, 2, 10, 6, 1, 1, true, false, glCallText("glScissor", 4, 2, 10, 6)},
        {"host framebuffer adds its origin", 4, 2, 10, 6, 1, 1, false, true, glCallText("glScissor", 104, 224, 10, 6)},
        {"clipped to the target", -5, 20, 100, 100, 1, 1, false, false, glCallText("glScissor", 0, 0, 64, 12)},
        {"outside the target", 70, 40, 5, 5, 1, 1, false, false, glCallText("glScissor", 64, 0, 0, 0)},
        {"both scales apply to every edge", 3, 1, 5, 3, 2, 1.5f, true, false, glCallText("glScissor", 9, 3, 15, 9)},
        {"rounded to nearest", 1, 1, 1, 1, 1.25f, 1, true, false, glCallText("glScissor", 1, 1, 2, 2)},
    };
    for (const Case& c : cases) {
        // Without the reset the second case would send nothing, as it disables the scissor just
        // like the first.
        m_cache.reset();
        m_state.scissorX = c.x;
        m_state.scissorY = c.y;
        m_state.scissorWidth = c.width;
        m_state.scissorHeight = c.height;
        m_state.currentTarget.scaleX = c.scaleX;
        m_state.currentTarget.scaleY = c.scaleY;
        m_target.flipped = c.flipped;
        m_target.hostFramebuffer = c.hostFramebuffer;
        // Set for every case, so the ones without a host framebuffer also prove that the origin is
        // ignored there.
        m_target.originX = 100;
        m_target.originY = 200;
        const std::vector<std::string> calls = apply();
        ASSERT_FALSE(calls.empty()) << c.name;
        // The scissor is the last group applied, which makes its call the last one recorded.
        EXPECT_EQ(calls.back(), c.call) << c.name;
    }
}

TEST_F(RenderStateCache, ClearTouchesOnlyTheBuffersTheTargetHas)
{
    // Asks for colour, depth and stencil; the target without the latter two reduces that to colour
    // alone. glClear obeys the write masks and the scissor, so the mask is opened and the scissor
    // switched off before it.
    m_state.clearMask = 7;
    m_state.clearRed = 0.5f;
    m_state.clearDepth = 0.25f;
    m_state.clearStencil = 3;
    m_target.hasDepthAndStencil = false;
    m_recorder->clear();
    m_cache.clear(m_state, m_target);
    const std::vector<std::string> colourOnly {
        glCallText("glClearColor", 0.5f, 0.0f, 0.0f, 0.0f), glCallText("glColorMask", 1, 1, 1, 1),
        glCallText("glUseProgram", 0), glCallText("glDisable", GL_SCISSOR_TEST),
        glCallText("glClear", GL_COLOR_BUFFER_BIT), glCallText("glDisable", GL_SCISSOR_TEST)};
    EXPECT_EQ(m_recorder->callTexts(), colourOnly);

    // The target is now a 64 x 32 part of a host framebuffer at 8, 16. The scissor confines
    // glClear to that part, as the viewport does not limit a clear. Mask 6 leaves colour out, so
    // no colour call is expected.
    m_target.hasDepthAndStencil = m_target.hostFramebuffer = true;
    m_target.originX = 8;
    m_target.originY = 16;
    m_state.clearMask = 6;
    m_recorder->clear();
    m_cache.clear(m_state, m_target);
    const std::vector<std::string> depthAndStencil {
        glCallText("glClearDepthf", 0.25f), glCallText("glDepthMask", 1), glCallText("glClearStencil", 3),
        glCallText("glStencilMask", 255), glCallText("glUseProgram", 0), glCallText("glEnable", GL_SCISSOR_TEST),
        glCallText("glScissor", 8, 16, 64, 32), glCallText("glClear", GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT),
        glCallText("glDisable", GL_SCISSOR_TEST)};
    EXPECT_EQ(m_recorder->callTexts(), depthAndStencil);
}

// GL's state as the record asks for it, read back from GL.
void expectGlState(const Context3DState& s, const GLDrawTarget& t, int step)
{
    const eagl::GlFunctions& gl = eagl::gl();
    // Four slots, because some GL queries write several values; only the first is returned.
    auto integer = [&](GLenum name) {
        GLint value[4] = {};
        gl.glGetIntegerv(name, value);
        return value[0];
    };
    // Indexed by the record's codes, ten blend factors and eight comparisons, matching the ranges
    // the mixed sequence picks from.
    static constexpr GLenum kBlend[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                        GL_ONE_MINUS_DST_COLOR};
    static constexpr GLenum kCompare[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL};
    const bool blend = !(s.blendSource == 1 && s.blendDestination == 0);
    // The switches are asserted, the values only expected. Values are read just while their switch
    // is on, because the cache sends none for a disabled test and GL may hold old ones.
    ASSERT_EQ(bool(gl.glIsEnabled(GL_BLEND)), blend) << step;
    if (blend) {
        // glBlendFunc sets colour and alpha factors alike, so one query for each side is enough.
        EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GLint(kBlend[s.blendSource])) << step;
        EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GLint(kBlend[s.blendDestination])) << step;
    }
    ASSERT_EQ(bool(gl.glIsEnabled(GL_CULL_FACE)), s.culling != 0) << step;
    if (s.culling) {
        const GLenum front = t.flipped ? GL_FRONT : GL_BACK, back = t.flipped ? GL_BACK : GL_FRONT;
        EXPECT_EQ(integer(GL_CULL_FACE_MODE), GLint(s.culling == 1 ? front : s.culling == 2 ? back : GL_FRONT_AND_BACK))
            << step;
    }
    const bool depthWrite = s.writeMask & 0x10;
    const bool depth = t.hasDepthAndStencil && (s.depthCompare != 0 || depthWrite);
    ASSERT_EQ(bool(gl.glIsEnabled(GL_DEPTH_TEST)), depth) << step;
    if (depth) {
        EXPECT_EQ(integer(GL_DEPTH_FUNC), GLint(kCompare[s.depthCompare])) << step;
        EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GLint(depthWrite)) << step;
    }
    const int32_t mode = RenderContext3D::stencilUsage(s);
    ASSERT_EQ(bool(gl.glIsEnabled(GL_STENCIL_TEST)), mode != 0) << step;
    if (mode) {
        // Mode 1 uses the back record for both faces and mode 2 the front one. Otherwise each face
        // has its own, and on an unflipped target GL's front face takes the back record, the same
        // exchange as in the culling above.
        const StencilActions& glFront = mode == 1 ? s.backStencil : mode == 2 ? s.frontStencil
            : t.flipped ? s.frontStencil : s.backStencil;
        const StencilActions& glBack = mode == 1 ? s.backStencil : mode == 2 ? s.frontStencil
            : t.flipped ? s.backStencil : s.frontStencil;
        EXPECT_EQ(integer(GL_STENCIL_FUNC), GLint(kCompare[glFront.compare])) << step;
        EXPECT_EQ(integer(GL_STENCIL_BACK_FUNC), GLint(kCompare[glBack.compare])) << step;
        EXPECT_EQ(integer(GL_STENCIL_REF), s.stencilReference) << step;
        EXPECT_EQ(integer(GL_STENCIL_VALUE_MASK), s.stencilReadMask) << step;
        EXPECT_EQ(integer(GL_STENCIL_WRITEMASK), s.stencilWriteMask) << step;
    }
    GLboolean colour[4] = {};
    gl.glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bool(colour[i]), bool(s.writeMask & (1u << i))) << step << " channel " << i;
    const bool scissor = s.scissorWidth > 0 && s.scissorHeight > 0;
    ASSERT_EQ(bool(gl.glIsEnabled(GL_SCISSOR_TEST)), scissor) << step;
    if (scissor) {
        GLint box[4] = {};
        gl.glGetIntegerv(GL_SCISSOR_BOX, box);
        // Only the far edges are clipped and no scale is applied, which suffices because the
        // sequence starts its rectangles inside the target at scale 1. For y 15 and height 20 the
        // bottom is min(35, 32) = 32: height 17, and y 0 when unflipped.
        const int32_t right = std::min(s.scissorX + s.scissorWidth, t.width);
        const int32_t bottom = std::min(s.scissorY + s.scissorHeight, t.height);
        EXPECT_EQ(box[0], s.scissorX) << step;
        EXPECT_EQ(box[1], t.flipped ? s.scissorY : t.height - bottom) << step;
        EXPECT_EQ(box[2], right - s.scissorX) << step;
        EXPECT_EQ(box[3], bottom - s.scissorY) << step;
    }
}

TEST_F(RenderStateCache, GlHoldsWhatTheRecordAsksAfterEveryDrawOfAMixedSequence)
{
    // The fixed seed with a plain remainder gives the same sequence on every standard library,
    // which the standard distributions do not promise. A failing step number can therefore be
    // reproduced.
    std::mt19937 random(20270103);
    auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
    for (int step = 0; step < 400; ++step) {
        switch (pick(9)) {
        case 0: m_state.blendSource = pick(10); m_state.blendDestination = pick(10); break;
        // Blending off has its own case, since the random pair above hits it only once in a
        // hundred.
        case 1: m_state.blendSource = 1; m_state.blendDestination = 0; break;
        case 2: m_state.culling = pick(4); break;
        case 3: m_state.depthCompare = pick(8); m_state.writeMask = uint32_t(pick(32)); break;
        case 4:
            m_state.backStencil = {pick(8), pick(8), pick(8), pick(8)};
            // Half the time both faces get the same record, which two independent random ones
            // would seldom do.
            m_state.frontStencil = pick(2) ? m_state.backStencil : StencilActions {pick(8), pick(8), pick(8), pick(8)};
            m_state.stencilReference = pick(256);
            m_state.stencilReadMask = uint8_t(pick(256));
            m_state.stencilWriteMask = uint8_t(pick(256));
            break;
        case 5:
            m_state.scissorX = pick(40);
            m_state.scissorY = pick(20);
            // A third of the picks switch the scissor off; the others reach up to 79 across and 39
            // down, past the 64 x 32 target, so clipping is exercised too.
            m_state.scissorWidth = pick(3) == 0 ? 0 : 1 + pick(40);
            m_state.scissorHeight = 1 + pick(20);
            break;
        case 6: m_target.flipped = !m_target.flipped; break;
        case 7:
            m_target.hasDepthAndStencil = pick(2) != 0;
            m_state.currentTarget.enableDepthAndStencil = m_target.hasDepthAndStencil;
            break;
        default:
            // Someone else used the context: it left GL anyhow, and the scope is dirty.
            eagl::gl().glDisable(GL_BLEND);
            eagl::gl().glEnable(GL_CULL_FACE);
            eagl::gl().glDisable(GL_DEPTH_TEST);
            eagl::gl().glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
            eagl::gl().glEnable(GL_SCISSOR_TEST);
            // The calls above went past the cache. Without the reset it would skip values it
            // believes GL still holds, and the check after the draw would fail.
            m_cache.reset();
            break;
        }
        m_cache.applyDrawState(m_state, m_target);
        expectGlState(m_state, m_target, step);
        // A failed ASSERT in expectGlState returns only from there; stopping here keeps one wrong
        // switch from being reported again by the steps that follow.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace render
