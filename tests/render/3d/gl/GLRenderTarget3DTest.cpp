// The 3D context's framebuffers on Mesa's software rasteriser, for a plane
// that shows an off-screen back buffer: allocation sizes, the depth and
// stencil fallbacks, the first bind's clear, the read-back's clipping,
// byte order (with and without the BGRA read) and opaque alpha, the swap
// of the two colour buffers and the copy into a texture.

#include "render/3d/gl/GLRenderStateCache.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/3d/gl/LiveGlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace render {
namespace {

using testing::glCallText;


// Each test builds a GLRenderTarget3D from the fixture's host, state cache and capabilities,
// drives it on a live GL context, and judges it by its getters, by pixels read back, or by the GL
// calls the recorder has listed. Tests set the host's flags before they construct the target, and
// clear the recorder just before the step whose calls they check. Some steps call GL directly,
// past the state cache that the target shares. A target is a local of its test, so the host and
// cache it was given outlive it.
class RenderTarget : public test::LiveGlTest {
protected:
    void SetUp() override
    {
        LiveGlTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it is tested here
        // before GL is queried.
        if (HasFatalFailure())
            return;
        GlInfo info = readCurrentGlInfo(currentGlMajorVersion());
        m_capabilities = *detectGpu(info, -1);
        // Recording starts after the GL information has been read and the GPU detected, so those
        // calls are not in the list.
        m_recorder.emplace();
    }
    void TearDown() override { m_recorder.reset(); }

    // Leaves the renderbuffer bound. If GL rejects the query, the format stays 0, which equals
    // none of the formats the tests compare it with.
    GLint renderbufferFormat(GLuint name)
    {
        GLint format = 0;
        eagl::gl().glBindRenderbuffer(GL_RENDERBUFFER, name);
        eagl::gl().glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        return format;
    }

    GpuCapabilities m_capabilities;
    std::optional<testing::RecordingGl> m_recorder;
    test::OffscreenTargetHost m_host;
    GLRenderStateCache m_cache;
};

TEST_F(RenderTarget, AllocationSizeFollowsTheHost)
{
    struct Case {
        bool powerOfTwo, onScreen, backBuffer;
        int32_t width, height, allocatedWidth, allocatedHeight;
    };
    // With powers of two each side rounds up separately: 300 to 512, 200 to 256, 65 to 128, and a
    // back buffer's 1 to 32. Otherwise an off-screen back buffer rounds up to multiples of 32, so
    // 33 becomes 64 and 320 stays. The on-screen back buffer and the plain target in the other
    // rows keep the exact size.
    const Case cases[] = {
        {true, false, true, 300, 200, 512, 256},
        {true, true, true, 300, 200, 512, 256},
        {false, false, true, 300, 200, 320, 224},
        {false, false, true, 320, 33, 320, 64},
        {false, true, true, 300, 200, 300, 200},
        {false, false, false, 300, 200, 300, 200},
        {true, false, false, 64, 65, 64, 128},
        {true, false, true, 1, 1, 32, 32},
    };
    for (const Case& c : cases) {
        m_host.powerOfTwo = c.powerOfTwo;
        m_host.onScreen = c.onScreen;
        GLRenderTarget3D target(m_host, m_cache, m_capabilities, c.backBuffer);
        int32_t w = 0, h = 0;
        // The size is worked out without a configure call, so no storage is needed for these
        // cases.
        target.allocationSize(c.width, c.height, w, h);
        EXPECT_EQ(w, c.allocatedWidth) << c.width << "x" << c.height << " pot " << c.powerOfTwo << " on " << c.onScreen;
        EXPECT_EQ(h, c.allocatedHeight) << c.width << "x" << c.height << " pot " << c.powerOfTwo << " on " << c.onScreen;
    }
}

TEST_F(RenderTarget, PowerOfTwoBackBufferKeepsItsVisibleSizeForReadBack)
{
    m_host.powerOfTwo = true;
    GLRenderTarget3D target(m_host, m_cache, m_capabilities, true);
    ASSERT_TRUE(target.configure(300, 200, 0, false, 1));
    EXPECT_EQ(target.allocatedWidth(), 512);
    EXPECT_EQ(target.allocatedHeight(), 256);
    EXPECT_EQ(target.width(), 300);
    EXPECT_EQ(target.height(), 200);
    EXPECT_TRUE(target.matches(300, 200, 0, false, 1));
    // 260 x 130 also rounds up to 512 x 256, so a smaller visible size does not by itself call for
    // new storage.
    EXPECT_TRUE(target.matches(260, 130, 0, false, 1)) << "the same allocation";
    EXPECT_FALSE(target.matches(300, 200, 0, true, 1));
    ASSERT_TRUE(target.bind());
    eagl::gl().glClearColor(0, 1, 0, 1);
    // The clear fills the whole 512 x 256 allocation with green, so a read that ignored the
    // visible size would overwrite the 0xAB filler outside 300 x 200.
    eagl::gl().glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> pixels(512 * 4 * 256, 0xAB);
    target.readPixels(pixels.data(), 512, 256, 512 * 4, false);
    // Offset 1 is green in both BGRA and RGBA order, so these three checks test clipping alone.
    // Row 199 and column 299 are the last visible ones.
    EXPECT_EQ(pixels[(199 * 512 + 299) * 4 + 1], 0xFF) << "the last visible pixel";
    EXPECT_EQ(pixels[(199 * 512 + 300) * 4 + 1], 0xAB) << "right of the visible width";
    EXPECT_EQ(pixels[(200 * 512) * 4 + 1], 0xAB) << "above the visible height";
}

TEST_F(RenderTarget, DepthAndStencilFallBackWhenThePackedBufferFails)
{
    struct Case {
        bool packedFails, depth24;
        GLint depthFormat; // 0: packed
    };
    const Case cases[] = {
        {false, true, 0},
        {true, true, GL_DEPTH_COMPONENT24},
        {true, false, GL_DEPTH_COMPONENT16},
    };
    for (const Case& c : cases) {
        // This flag decides only the separate depth buffer's format: 24 bits when set, 16 when
        // not. The packed row never gets that far.
        m_host.depth24 = c.depth24;
        GLRenderTarget3D target(m_host, m_cache, m_capabilities, false);
        m_recorder->clear();
        if (c.packedFails)
            m_recorder->injectError(GL_OUT_OF_MEMORY);
        // Losing the packed buffer is no failure of configure: it must still return true, with
        // separate storage in its place.
        ASSERT_TRUE(target.configure(64, 64, 0, true, 1)) << c.depthFormat;
        if (!c.depthFormat) {
            ASSERT_NE(target.packedDepthStencil(), 0u);
            EXPECT_EQ(renderbufferFormat(target.packedDepthStencil()), GL_DEPTH24_STENCIL8);
            EXPECT_EQ(target.depthRenderbuffer(), 0u);
            continue;
        }
        EXPECT_EQ(target.packedDepthStencil(), 0u);
        ASSERT_NE(target.depthRenderbuffer(), 0u);
        EXPECT_EQ(renderbufferFormat(target.depthRenderbuffer()), c.depthFormat);
        // An 8-bit stencil buffer is asked for beside the depth one; this
        // driver takes depth and stencil only together, so the framebuffer
        // keeps depth alone and is complete.
        const auto& calls = m_recorder->callTexts();
        EXPECT_NE(std::find(calls.begin(), calls.end(),
                            glCallText("glRenderbufferStorage", GL_RENDERBUFFER, GL_STENCIL_INDEX8, 64, 64)),
                  calls.end());
        // The stencil buffer may have been dropped to make the framebuffer complete, so its format
        // is checked only when one was kept.
        if (target.stencilRenderbuffer()) {
            EXPECT_EQ(renderbufferFormat(target.stencilRenderbuffer()), GL_STENCIL_INDEX8);
        }
        eagl::gl().glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
        EXPECT_EQ(eagl::gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
}

TEST_F(RenderTarget, FirstBindClearsDepthToZeroAndStencilOnce)
{
    GLRenderTarget3D target(m_host, m_cache, m_capabilities, true);
    ASSERT_TRUE(target.configure(64, 64, 0, true, 1));
    EXPECT_FALSE(target.cleared());
    // Drops the calls made by configure, so that the list holds only what the first bind sends.
    m_recorder->clear();
    ASSERT_TRUE(target.bind());
    const auto& calls = m_recorder->callTexts();
    EXPECT_NE(std::find(calls.begin(), calls.end(), glCallText("glClearDepthf", 0.0f)), calls.end());
    // The clear must be the bind's last call, after the depth clear value is set, and its mask has
    // no colour bit.
    EXPECT_EQ(calls.back(), glCallText("glClear", GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    EXPECT_TRUE(target.cleared());
    m_recorder->clear();
    ASSERT_TRUE(target.bind());
    // The second bind sends nothing at all, not even a framebuffer bind, because the target is
    // current and its first clear is done.
    EXPECT_EQ(m_recorder->callTexts(), std::vector<std::string> {}) << "bound and cleared already";
}

TEST_F(RenderTarget, ReadBackClipsToTheTargetAndOrdersBytesBlueFirst)
{
    GLRenderTarget3D target(m_host, m_cache, m_capabilities, true);
    ASSERT_TRUE(target.configure(64, 64, 0, false, 1));
    ASSERT_TRUE(target.bind());
    // Red 1, green 0.5, blue 0.25, alpha 0.5: bytes B, G, R, A = 64, 128, 255, 128.
    eagl::gl().glClearColor(1.0f, 128 / 255.0f, 64 / 255.0f, 128 / 255.0f);
    eagl::gl().glClear(GL_COLOR_BUFFER_BIT);
    struct Case {
        bool bgraFails, opaque;
        uint8_t alpha;
    };
    for (const Case& c : {Case {false, false, 128}, Case {true, false, 128}, Case {false, true, 0xFF}, Case {true, true, 0xFF}}) {
        std::vector<uint8_t> pixels(100 * 100 * 4, 0xAB);
        if (c.bgraFails)
            m_recorder->injectError(GL_INVALID_OPERATION);
        // The error is injected before this clear and must survive it: the failing case expects
        // two reads, the refused one and its replacement.
        m_recorder->clear();
        target.readPixels(pixels.data(), 100, 100, 400, c.opaque);
        EXPECT_EQ(m_recorder->count("glReadPixels"), c.bgraFails ? 2u : 1u);
        int copied = 0, untouched = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint8_t* p = &pixels[size_t(y * 100 + x) * 4];
                if (x < 64 && y < 64) {
                    // Each comparison adds 1 or 0, so the totals must be 4096 pixels copied and
                    // 5904 left as filler.
                    copied += p[0] == 64 && p[1] == 128 && p[2] == 255 && p[3] == c.alpha;
                } else {
                    untouched += p[0] == 0xAB && p[1] == 0xAB && p[2] == 0xAB && p[3] == 0xAB;
                }
            }
        EXPECT_EQ(copied, 64 * 64) << "bgra fails " << c.bgraFails << " opaque " << c.opaque;
        EXPECT_EQ(untouched, 100 * 100 - 64 * 64) << "bgra fails " << c.bgraFails << " opaque " << c.opaque;
    }
    // 64 pixels need 256 bytes a row and the stride is 252, so the read must give up before it
    // writes anything into this short buffer.
    std::vector<uint8_t> row(63 * 4, 0xAB);
    target.readPixels(row.data(), 64, 1, 63 * 4, false);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0xAB; })) << "rows too short";
}

TEST_F(RenderTarget, EnsureAtLeastKeepsStorageThatIsLargeEnoughAndAlike)
{
    GLRenderTarget3D target(m_host, m_cache, m_capabilities, false);
    ASSERT_TRUE(target.ensureAtLeast(128, 64, 0, false, 1));
    const uint32_t first = target.framebuffer();
    struct Step {
        int32_t width, height, antiAlias;
        bool depthAndStencil;
        int32_t format;
        bool recreated;
        int32_t allocatedWidth;
    };
    // The rows run in order on one target, each starting from the storage the row before left. The
    // fifth is kept only because the fourth made a depth buffer.
    const Step steps[] = {
        {100, 50, 0, false, 1, false, 128}, // smaller: kept, visible size 100 x 50
        {128, 64, 0, false, 1, false, 128},
        {129, 64, 0, false, 1, true, 129},  // wider: new storage of the asked size
        {64, 64, 0, true, 1, true, 64},     // depth asked and absent
        {64, 64, 0, false, 1, false, 64},   // depth present and not asked: kept
        {64, 64, 2, false, 1, true, 64},    // another antialias
        {64, 64, 2, false, 10, true, 64},   // another format
    };
    uint32_t previous = first;
    for (const Step& step : steps) {
        m_recorder->clear();
        ASSERT_TRUE(target.ensureAtLeast(step.width, step.height, step.antiAlias, step.depthAndStencil, step.format))
            << step.width << "x" << step.height;
        // GL may hand out a deleted name again, so new storage is recognised by the generating
        // call. Names are compared only where the storage should be kept.
        EXPECT_EQ(m_recorder->count("glGenFramebuffers") == 1, step.recreated) << step.width << "x" << step.height;
        EXPECT_EQ(target.allocatedWidth(), step.allocatedWidth);
        EXPECT_EQ(target.width(), step.width);
        if (!step.recreated) {
            EXPECT_EQ(target.framebuffer(), previous);
        }
        previous = target.framebuffer();
    }
}

TEST_F(RenderTarget, SwapShowsTheBufferDrawnLast)
{
    GLRenderTarget3D target(m_host, m_cache, m_capabilities, true);
    ASSERT_TRUE(target.configure(32, 32, 0, false, 1));
    ASSERT_TRUE(target.bind());
    const uint32_t firstFront = target.frontColourTexture();
    ASSERT_NE(firstFront, 0u);
    eagl::gl().glClearColor(0, 0, 1, 1);
    eagl::gl().glClear(GL_COLOR_BUFFER_BIT);
    // The blue buffer becomes the front one, and the former front becomes the one that is drawn
    // into and read.
    target.swapColourBuffers();
    EXPECT_NE(target.frontColourTexture(), firstFront);
    // The buffer drawn into now is the one that started black.
    std::vector<uint8_t> pixel(4);
    target.readPixels(pixel.data(), 1, 1, 4, false);
    EXPECT_EQ(pixel, (std::vector<uint8_t> {0, 0, 0, 0xFF}));
    target.swapColourBuffers();
    EXPECT_EQ(target.frontColourTexture(), firstFront);
    target.readPixels(pixel.data(), 1, 1, 4, false);
    // Two swaps restore the first arrangement, so the read finds the blue again, its bytes in B,
    // G, R, A order.
    EXPECT_EQ(pixel, (std::vector<uint8_t> {0xFF, 0, 0, 0xFF}));
    target.release();
    // One release gives the host one notice, although the target held two colour buffers.
    EXPECT_EQ(m_host.deleteNotices, 1);
    EXPECT_EQ(target.framebuffer(), 0u);
}

// A red corner scissored into the bottom left of a 40 x 24 back buffer (a
// 64 x 32 allocation) reads back from the texture where it was drawn,
// bottom row first; texture 0 sends nothing.
TEST_F(RenderTarget, CopiesItsVisiblePictureIntoATexture)
{
    const eagl::GlFunctions& g = eagl::gl();
    GLRenderTarget3D target(m_host, m_cache, m_capabilities, true);
    ASSERT_TRUE(target.configure(40, 24, 0, false, 1));
    ASSERT_EQ(target.allocatedWidth(), 64);
    ASSERT_TRUE(target.bind());
    g.glClearColor(0, 0, 1, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
    g.glEnable(GL_SCISSOR_TEST);
    // Limits the second clear to x 0 to 19 and y 0 to 7, and leaves blue everywhere else.
    g.glScissor(0, 0, 20, 8);
    g.glClearColor(1, 0, 0, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
    g.glDisable(GL_SCISSOR_TEST);

    m_recorder->clear();
    target.copyContentsToTexture(0);
    EXPECT_EQ(m_recorder->callTexts(), std::vector<std::string> {});

    GLuint texture = 0;
    g.glGenTextures(1, &texture);
    // Plants a stale name in the cache, so that the zero expected below can only come from the
    // copy updating unit 0.
    m_cache.setTextureUnit(0, 99);
    target.copyContentsToTexture(texture);
    EXPECT_EQ(m_recorder->count("glCopyTexImage2D"), 1u);
    EXPECT_EQ(m_cache.textureUnit(0), 0u) << "unit 0 holds no texture afterwards";

    // OpenGL ES cannot read a texture's image directly, so the texture is attached to a
    // framebuffer of the test's own and read from there.
    GLuint framebuffer = 0;
    g.glGenFramebuffers(1, &framebuffer);
    g.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(g.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    std::vector<uint8_t> rgba(40 * 24 * 4);
    g.glReadPixels(0, 0, 40, 24, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Takes three bytes of a pixel, leaving alpha out. This direct read is in R, G, B, A order,
    // unlike the target's own read-back.
    const auto at = [&](int x, int y) { return std::vector<uint8_t>(&rgba[(y * 40 + x) * 4], &rgba[(y * 40 + x) * 4 + 3]); };
    const std::vector<uint8_t> red { 0xFF, 0, 0 }, blue { 0, 0, 0xFF };
    EXPECT_EQ(at(0, 0), red);
    // (19, 7) is the last red pixel. (20, 0) and (0, 8) lie just past the corner's right and top
    // edges, and (39, 23) is the last visible pixel.
    EXPECT_EQ(at(19, 7), red);
    EXPECT_EQ(at(20, 0), blue);
    EXPECT_EQ(at(0, 8), blue);
    EXPECT_EQ(at(39, 23), blue);
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.glDeleteFramebuffers(1, &framebuffer);
    g.glDeleteTextures(1, &texture);
    // The binds above went past the cache. Without this it could still take an earlier framebuffer
    // for the current one and leave out a bind that is needed.
    m_cache.setCurrentFramebuffer(0);
    target.release();
}

} // namespace
} // namespace render
