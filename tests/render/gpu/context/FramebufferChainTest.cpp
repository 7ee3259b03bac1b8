// Framebuffer chains on Mesa's software rasteriser: the framebuffers and
// resolve steps each platform branch builds (ES 3 blits, ES 2 copies and
// draws, supersampling), each chain cleared, resolved and read back, the
// size limits, and the rebuild rule.

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLFramebufferChain.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace render::testing {
namespace {

using eagl::gl;
using Step = GLFramebufferChain::Step;

constexpr uint32_t kClear = 0xff336699;

// Es2Device: an ES 2 device whose textures are limited to powers of two
// and which names the OES framebuffer objects (so its chains are exact).
enum class Profile { Es3, Es2, Es2Supersampled, Es2Device };

CapabilityOverride profileLimits(Profile profile)
{
    CapabilityOverride limits;
    if (profile == Profile::Es3) {
        // Off-screen multisampling allowed, so that off-screen chains reach it.
        limits.offscreenMultisampling = true;
        return limits;
    }
    limits.maxMajorVersion = 2;
    limits.extensionMask = "framebuffer_blit";
    if (profile == Profile::Es2Device) {
        limits.extraExtensions = "GL_OES_framebuffer_object";
        limits.powerOfTwoTextures = true;
    }
    if (profile == Profile::Es2Supersampled) {
        // Mesa's ES 2 has no multisample storage, so the supersampled modes are given.
        SampleModeTable table;
        for (int32_t kind = 0; kind < 2; ++kind) {
            table.modes[kind][1] = { 1, 0, 0, 4, false };
            table.modes[kind][2] = { 2, 0, 0, 4, false };
        }
        limits.sampleModes = table;
    }
    return limits;
}

const char* profileName(Profile profile)
{
    switch (profile) {
    case Profile::Es3:
        return "ES 3";
    case Profile::Es2:
        return "ES 2";
    case Profile::Es2Device:
        return "ES 2 power-of-two device";
    default:
        return "ES 2 supersampled";
    }
}

std::string describe(const GLFramebufferChain& chain)
{
    std::ostringstream out;
    out << chain.framebufferCount() << " framebuffers, " << chain.textureCount() << " textures, steps";
    for (int32_t i = 0; i < chain.stepCount(); ++i) {
        const Step& s = chain.step(i);
        out << " {" << s.kind << " " << s.source << " " << s.destination << " " << s.texture << "}";
    }
    return out.str();
}

struct Row {
    Profile profile;
    bool screen;
    int32_t level;
    bool texture;
    const char* expected;
    float scale;
};

// ES 3 blits (kind 0) into the window or into a texture; ES 2 draws (kind 3)
// into the window; supersampling draws from a double-size texture.
const Row kRows[] = {
    { Profile::Es3, true, 0, false, "1 framebuffers, 1 textures, steps {0 0 1 -1}", 1 },
    { Profile::Es3, true, 1, false, "1 framebuffers, 0 textures, steps {0 0 1 -1}", 1 },
    { Profile::Es3, true, 2, false, "1 framebuffers, 0 textures, steps {0 0 1 -1}", 1 },
    { Profile::Es3, false, 0, false, "1 framebuffers, 1 textures, steps", 1 },
    { Profile::Es3, false, 1, false, "2 framebuffers, 1 textures, steps {0 0 1 -1}", 1 },
    { Profile::Es3, false, 2, false, "2 framebuffers, 1 textures, steps {0 0 1 -1}", 1 },
    { Profile::Es3, false, 0, true, "1 framebuffers, 0 textures, steps", 1 },
    { Profile::Es3, false, 1, true, "2 framebuffers, 0 textures, steps {0 0 1 -1}", 1 },
    { Profile::Es3, false, 2, true, "2 framebuffers, 0 textures, steps {0 0 1 -1}", 1 },
    { Profile::Es2, true, 0, false, "1 framebuffers, 1 textures, steps {3 -1 1 0}", 1 },
    { Profile::Es2, true, 2, false, "1 framebuffers, 1 textures, steps {3 -1 1 0}", 1 },
    { Profile::Es2, false, 0, false, "1 framebuffers, 1 textures, steps", 1 },
    { Profile::Es2, false, 2, false, "1 framebuffers, 1 textures, steps", 1 },
    { Profile::Es2, false, 0, true, "1 framebuffers, 0 textures, steps", 1 },
    { Profile::Es2, false, 2, true, "1 framebuffers, 0 textures, steps", 1 },
    { Profile::Es2Supersampled, true, 0, false, "1 framebuffers, 1 textures, steps {3 -1 1 0}", 1 },
    { Profile::Es2Supersampled, true, 1, false, "1 framebuffers, 1 textures, steps {3 -1 1 0}", 2 },
    { Profile::Es2Supersampled, true, 2, false, "1 framebuffers, 1 textures, steps {3 -1 1 0}", 2 },
    { Profile::Es2Supersampled, false, 0, false, "1 framebuffers, 1 textures, steps", 1 },
    { Profile::Es2Supersampled, false, 1, false, "2 framebuffers, 2 textures, steps {3 -1 1 0}", 2 },
    { Profile::Es2Supersampled, false, 2, false, "2 framebuffers, 2 textures, steps {3 -1 1 0}", 2 },
    { Profile::Es2Supersampled, false, 1, true, "2 framebuffers, 1 textures, steps {3 -1 1 0}", 2 },
    { Profile::Es2Supersampled, false, 2, true, "2 framebuffers, 1 textures, steps {3 -1 1 0}", 2 },
    // An odd-sized texture cannot be an attachment there: a power-of-two
    // texture is drawn into and copied (kind 2) into the attached one.
    { Profile::Es2Device, false, 0, true, "1 framebuffers, 1 textures, steps {2 0 -1 1}", 1 },
    { Profile::Es2Device, true, 0, false, "1 framebuffers, 1 textures, steps {3 -1 1 0}", 1 },
};

TEST(FramebufferChain, StepsAndReadBackPerBranch)
{
    constexpr int32_t kWidth = 100;
    constexpr int32_t kHeight = 60;
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(profileName(row.profile)) + (row.screen ? " screen" : " off-screen") + " level "
                     + std::to_string(row.level) + (row.texture ? " with a texture" : ""));
        const CapabilityOverride limits = profileLimits(row.profile);
        GlStage stage(kWidth, kHeight, true, &limits);
        ASSERT_NE(stage.platformContext, nullptr);
        ASSERT_TRUE(stage.context->initialize());
        GLuint owned = 0;
        if (row.texture) {
            gl().glGenTextures(1, &owned);
            gl().glBindTexture(GL_TEXTURE_2D, owned);
            gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        {
            GLFramebufferChain chain(stage.platform(), *stage.context);
            if (row.screen)
                chain.setWindowSize(kWidth, kHeight);
            else
                chain.setSize(kWidth, kHeight);
            if (owned)
                chain.attachTexture(owned, kWidth, kHeight, false);
            chain.setSingleSample(false);
            chain.setSampleMode(row.level);
            ASSERT_TRUE(chain.bind(nullptr, true));
            EXPECT_EQ(describe(chain), row.expected);
            EXPECT_EQ(chain.scale(), row.scale);
            // Off-screen the final image has the logical size (screen storage is rounded up to 32).
            if (!row.screen) {
                EXPECT_EQ(chain.reportedWidth(), kWidth);
            }
            stage.context->setScissor(nullptr);
            stage.context->clear(0.2f, 0.4f, 0.6f, 1, true, 1, true, 0);
            RecordingGl recording;
            ASSERT_TRUE(chain.resolve(nullptr));
            if (row.screen) {
                // The screen chain discards what it read: ES 3 invalidates, ES 2 has the EXT discard.
                const bool readsFramebuffer = chain.stepCount() > 0 && chain.step(0).source >= 0;
                EXPECT_EQ(recording.count("glInvalidateFramebuffer") + recording.count("glDiscardFramebufferEXT"),
                          readsFramebuffer ? 1u : 0u);
            }
            std::unique_ptr<CpuPixelStore> frame
                = row.screen ? readFramebuffer(stage.globalsLock, stage.platform().windowFramebuffer(), kWidth, kHeight)
                             : readTexture(stage.globalsLock, chain.finalTexture(), kWidth, kHeight);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(pixelsOtherThan(*frame, kClear), std::vector<std::string> {});
        }
        if (owned)
            gl().glDeleteTextures(1, &owned);
    }
}

TEST(FramebufferChain, BuildRules)
{
    GlStage stage(64, 64);
    ASSERT_NE(stage.platformContext, nullptr);
    ASSERT_TRUE(stage.context->initialize());

    // A zero side never builds, and every bind fails.
    GLFramebufferChain empty(stage.platform(), *stage.context);
    empty.setSize(0, 32);
    EXPECT_FALSE(empty.bind(nullptr, true));
    EXPECT_FALSE(empty.bind(nullptr, false));
    EXPECT_FALSE(empty.bindTexture(0, 2));
    EXPECT_EQ(empty.buildCount(), 0);

    // The same sample mode again builds nothing; another one rebuilds.
    GLFramebufferChain chain(stage.platform(), *stage.context);
    chain.setWindowSize(64, 64);
    chain.setSingleSample(false);
    chain.setSampleMode(2);
    ASSERT_TRUE(chain.bind(nullptr, true));
    EXPECT_EQ(chain.buildCount(), 1);
    {
        RecordingGl recording;
        chain.setSampleMode(2);
        chain.setSingleSample(false);
        ASSERT_TRUE(chain.bind(nullptr, true));
        EXPECT_EQ(recording.count("glGenFramebuffers"), 0u);
        EXPECT_EQ(recording.count("glRenderbufferStorageMultisample"), 0u);
        EXPECT_EQ(chain.buildCount(), 1);
        chain.setSampleMode(1);
        ASSERT_TRUE(chain.bind(nullptr, true));
        EXPECT_EQ(recording.count("glRenderbufferStorageMultisample"), 2u) << "colour and depth-stencil";
        EXPECT_EQ(chain.renderbufferSamples(GLFramebufferChain::kRoleMultisampleColor), 2);
        EXPECT_EQ(chain.buildCount(), 2);
    }
    // Released, it builds again on the next bind.
    chain.release();
    EXPECT_TRUE(chain.needsRebuild());
    EXPECT_TRUE(chain.bind(nullptr, true));
    EXPECT_EQ(chain.buildCount(), 3);
}

// Supersampling doubles the render size unless twice the larger side
// passes the platform's limit (the smaller device's 1024 or 4096).
TEST(FramebufferChain, SupersamplingLimits)
{
    struct Row {
        int32_t maxSize;
        int32_t width;
        int32_t height;
        bool builds;
        float scale;
    } rows[] = {
        { 4096, 1500, 200, true, 2 },
        { 4096, 2100, 200, true, 1 },
        { 1024, 400, 300, true, 2 },
        { 1024, 600, 300, true, 1 },
        { 1024, 1100, 300, false, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.maxSize) + ": " + std::to_string(row.width) + " x " + std::to_string(row.height));
        CapabilityOverride limits = profileLimits(Profile::Es2Supersampled);
        limits.maxSize = row.maxSize;
        GlStage stage(64, 64, true, &limits);
        ASSERT_NE(stage.platformContext, nullptr);
        ASSERT_TRUE(stage.context->initialize());
        GLFramebufferChain chain(stage.platform(), *stage.context);
        chain.setSize(row.width, row.height);
        chain.setSingleSample(false);
        chain.setSampleMode(2);
        ASSERT_EQ(chain.bind(nullptr, true), row.builds);
        if (!row.builds)
            continue;
        EXPECT_EQ(chain.scale(), row.scale);
        EXPECT_EQ(chain.renderWidth(), int32_t(row.width * row.scale));
        EXPECT_EQ(chain.reportedWidth(), row.width);
    }
}

// Four samples at twice the size: the multisampled picture is resolved at
// its own size (kind 4), then scaled down by a linear blit, so each final
// pixel is the mean of its 2 x 2 render pixels (sixteen samples).
TEST(FramebufferChain, SupersamplingOverMultisamplingResolvesThenScalesDown)
{
    constexpr int32_t kWidth = 40;
    constexpr int32_t kHeight = 8;
    const CapabilityOverride limits = profileLimits(Profile::Es3);
    GlStage stage(kWidth, kHeight, true, &limits);
    ASSERT_NE(stage.platformContext, nullptr);
    ASSERT_TRUE(stage.context->initialize());
    GLFramebufferChain chain(stage.platform(), *stage.context);
    chain.setSize(kWidth, kHeight);
    chain.setSingleSample(false);
    chain.setSampleMode(2);
    chain.setSupersample(2);
    ASSERT_TRUE(chain.bind(nullptr, true));
    EXPECT_EQ(describe(chain), "3 framebuffers, 2 textures, steps {4 0 1 -1} {0 1 2 -1}");
    EXPECT_EQ(chain.scale(), 2);
    EXPECT_EQ(chain.renderWidth(), 2 * kWidth);
    EXPECT_EQ(chain.reportedWidth(), kWidth);
    EXPECT_EQ(chain.renderbufferSamples(GLFramebufferChain::kRoleMultisampleColor), 4);
    // Render columns 0-20 white, the rest black: final pixel 10 straddles.
    const eagl::GlFunctions& g = gl();
    g.glDisable(GL_SCISSOR_TEST);
    g.glClearColor(0, 0, 0, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
    g.glEnable(GL_SCISSOR_TEST);
    g.glScissor(0, 0, 21, 2 * kHeight);
    g.glClearColor(1, 1, 1, 1);
    g.glClear(GL_COLOR_BUFFER_BIT);
    g.glDisable(GL_SCISSOR_TEST);
    stage.context->markStateDirty();
    ASSERT_TRUE(chain.resolve(nullptr));
    std::unique_ptr<CpuPixelStore> frame = readTexture(stage.globalsLock, chain.finalTexture(), kWidth, kHeight);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->lock(nullptr, 0));
    const auto* row = reinterpret_cast<const uint32_t*>(frame->getPixels() + size_t(3) * frame->getRowBytes());
    EXPECT_EQ(row[9], 0xffffffffu);
    EXPECT_NEAR(int32_t(row[10] & 0xff), 128, 1);
    EXPECT_EQ(row[11], 0xff000000u);
    frame->unlock(false);
    // Back to one: the plain four-sample chain.
    chain.setSupersample(1);
    ASSERT_TRUE(chain.bind(nullptr, true));
    EXPECT_EQ(describe(chain), "2 framebuffers, 1 textures, steps {0 0 1 -1}");
    EXPECT_EQ(chain.scale(), 1);
}

// A layer's chain first built by a texture bind, while another target is
// being drawn into, must leave that target bound: the draws after the bind
// (the display context's cached binding says nothing changed) go there.
TEST(FramebufferChain, BuildOnTextureBindKeepsTheBoundTarget)
{
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    ASSERT_TRUE(stage.context->initialize());

    GLFramebufferChain target(stage.platform(), *stage.context);
    target.setSize(32, 32);
    target.setSingleSample(true);
    ASSERT_TRUE(target.bind(nullptr, true));
    const uint32_t drawnInto = target.framebuffer(0);
    ASSERT_EQ(stage.context->boundFramebuffer(), drawnInto);

    GLFramebufferChain layer(stage.platform(), *stage.context);
    layer.setSize(16, 16);
    layer.setSingleSample(true);
    ASSERT_TRUE(layer.needsRebuild());
    ASSERT_TRUE(layer.bindTexture(0, 2));
    EXPECT_EQ(layer.buildCount(), 1);
    ASSERT_NE(layer.framebuffer(0), drawnInto);

    GLint bound = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(uint32_t(bound), drawnInto) << "GL's binding is the target the cache names";

    // The next draw (no bind in between) lands in the target, not in the layer.
    stage.context->clear(0, 1, 0, 1, false, 0, false, 0);
    std::unique_ptr<CpuPixelStore> drawn = readFramebuffer(stage.globalsLock, drawnInto, 32, 32);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(pixelsOtherThan(*drawn, 0xff00ff00), std::vector<std::string>());
    std::unique_ptr<CpuPixelStore> inLayer = readFramebuffer(stage.globalsLock, layer.framebuffer(0), 16, 16);
    ASSERT_NE(inLayer, nullptr);
    EXPECT_FALSE(pixelsOtherThan(*inLayer, 0xff00ff00).empty()) << "the layer was not cleared";
}

// The ES 2 screen chain lays its texture onto the window with a drawn quad,
// each pixel read at its texel coordinates: every row of part of a tall
// stage (from row 415, as a repaint resolves it) comes from its own rows
// of the texture, one to one past 2,048 rows and twice supersampled at
// 1,136 (a 2,272-row texture read between its rows). Neighbouring rows
// differ by 255 in red, so a coordinate a fraction of a texel off shows
// as a blend or as the neighbour's colour (with a medium-precision vertex
// stage the rows from 2,310 on were their neighbours).
TEST(FramebufferChain, DrawStepKeepsEveryRowOfATallStage)
{
    constexpr int32_t kWidth = 8;
    const auto rowColor = [](int32_t y) {
        return 0xff000000u | uint32_t(y & 1) * 0xff0000u | uint32_t((y >> 1) & 0xff) << 8 | uint32_t((y >> 9) * 40);
    };
    const struct {
        Profile profile;
        int32_t level;
        int32_t height;
        float scale;
    } rows[] = {
        { Profile::Es2, 0, 2400, 1 },
        { Profile::Es2Supersampled, 1, 1136, 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(profileName(row.profile)) + ", " + std::to_string(row.height) + " rows");
        const CapabilityOverride limits = profileLimits(row.profile);
        GlStage stage(kWidth, row.height, true, &limits);
        ASSERT_NE(stage.platformContext, nullptr);
        ASSERT_TRUE(stage.context->initialize());
        GLFramebufferChain chain(stage.platform(), *stage.context);
        chain.setWindowSize(kWidth, row.height);
        chain.setSingleSample(false);
        chain.setSampleMode(row.level);
        ASSERT_TRUE(chain.bind(nullptr, true));
        ASSERT_EQ(describe(chain), "1 framebuffers, 1 textures, steps {3 -1 1 0}");
        ASSERT_EQ(chain.scale(), row.scale);
        // Each stage row's render rows in its colour (GL rows, bottom up).
        const eagl::GlFunctions& g = gl();
        g.glEnable(GL_SCISSOR_TEST);
        const int32_t scale = int32_t(row.scale);
        for (int32_t y = 0; y < row.height; ++y) {
            const uint32_t c = rowColor(y);
            g.glScissor(0, y * scale, kWidth * scale, scale);
            g.glClearColor(float((c >> 16) & 0xff) / 255, float((c >> 8) & 0xff) / 255, float(c & 0xff) / 255, 1);
            g.glClear(GL_COLOR_BUFFER_BIT);
        }
        g.glDisable(GL_SCISSOR_TEST);
        stage.context->markStateDirty();
        const SRECT part { 0, kWidth, 415, row.height - 3 };
        ASSERT_TRUE(chain.resolve(&part));
        std::unique_ptr<CpuPixelStore> frame = readFramebuffer(stage.globalsLock, stage.platform().windowFramebuffer(), kWidth, row.height);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->lock(nullptr, 0));
        std::vector<std::string> wrong;
        for (int32_t y = part.ymin; y < part.ymax; ++y) {
            const auto* pixels = reinterpret_cast<const uint32_t*>(frame->getPixels() + size_t(y) * frame->getRowBytes());
            for (int32_t x = 0; x < kWidth; ++x) {
                if (pixels[x] != rowColor(y) && wrong.size() < 4) {
                    std::ostringstream out;
                    out << x << "," << y << "=" << std::hex << pixels[x] << " not " << rowColor(y);
                    wrong.push_back(out.str());
                }
            }
        }
        frame->unlock(false);
        EXPECT_EQ(wrong, std::vector<std::string> {});
    }
}

// A screen chain discards what it read after the resolve; one that keeps
// its colour for the next frame discards only depth and stencil, and the
// colour it drew is there to resolve again.
TEST(FramebufferChain, AScreenThatKeepsItsColourDiscardsOnlyDepthAndStencil)
{
    constexpr int32_t kWidth = 48;
    constexpr int32_t kHeight = 32;
    struct Row {
        bool keeps;
        const char* discarded;
    } rows[] = {
        { false, "glInvalidateFramebuffer(36160, 3, " },
        { true, "glInvalidateFramebuffer(36160, 2, " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keeps ? "keeps its colour" : "discards its colour");
        GlStage stage(kWidth, kHeight, true);
        ASSERT_NE(stage.platformContext, nullptr);
        ASSERT_TRUE(stage.context->initialize());
        GLFramebufferChain chain(stage.platform(), *stage.context);
        chain.setWindowSize(kWidth, kHeight);
        chain.setSingleSample(true);
        chain.setKeepsColour(row.keeps);
        ASSERT_TRUE(chain.bind(nullptr, true));
        ASSERT_GT(chain.stepCount(), 0);
        ASSERT_GE(chain.step(0).source, 0) << "the resolve reads the chain's framebuffer";
        stage.context->setScissor(nullptr);
        stage.context->clear(0.2f, 0.4f, 0.6f, 1, true, 1, true, 0);
        std::vector<std::string> discards;
        {
            RecordingGl recording;
            ASSERT_TRUE(chain.resolve(nullptr));
            for (const std::string& call : recording.callTexts())
                if (call.rfind("glInvalidateFramebuffer", 0) == 0)
                    discards.push_back(call.substr(0, std::string(row.discarded).size()));
        }
        EXPECT_EQ(discards, std::vector<std::string> { row.discarded });
        if (!row.keeps)
            continue;
        // The next frame resolves what the last one drew without drawing it again.
        gl().glBindFramebuffer(GL_FRAMEBUFFER, stage.platform().windowFramebuffer());
        gl().glClearColor(0, 0, 0, 1);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(chain.bind(nullptr, true));
        ASSERT_TRUE(chain.resolve(nullptr));
        std::unique_ptr<CpuPixelStore> frame = readFramebuffer(stage.globalsLock, stage.platform().windowFramebuffer(), kWidth, kHeight);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(pixelsOtherThan(*frame, kClear), std::vector<std::string> {});
    }
}

} // namespace
} // namespace render::testing
