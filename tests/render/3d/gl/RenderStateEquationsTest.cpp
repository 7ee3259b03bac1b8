// Render states drawn for real on Mesa's software rasteriser: a target is
// cleared through the caches, a quad of one colour and depth is drawn
// under a state the caches send, and the read-back pixels equal what the
// test computes from GL's blend, depth, stencil, mask and scissor rules.

#include "render/3d/gl/GLRenderStateCache.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/3d/gl/GLVertexStreams.h"
#include "tests/render/3d/gl/LiveGlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace render {
namespace {


constexpr int32_t kSize = 32;
using Colour = std::array<float, 4>;

struct Case {
    const char* name;
    int32_t source = 1, destination = 0;
    int32_t depthCompare = 0;
    bool depthWrite = false;
    uint32_t colourMask = 15;
    // Stencil for both faces: compare, reference, read mask.
    int32_t stencilCompare = -1;
    int32_t reference = 0;
    uint8_t readMask = 255;
    // Scissor in target rows and columns (width 0: none).
    int32_t scissor[4] = {0, 0, 0, 0};
};

float factor(int32_t f, int channel, const Colour& s, const Colour& d)
{
    switch (f) {
    case 0: return 0;
    case 1: return 1;
    case 2: return s[channel];
    case 3: return s[3];
    case 4: return 1 - s[3];
    case 5: return 1 - s[channel];
    case 6: return d[channel];
    case 7: return d[3];
    case 8: return 1 - d[3];
    default: return 1 - d[channel];
    }
}

bool compare(int32_t mode, float incoming, float stored)
{
    switch (mode) {
    case 0: return true;
    case 1: return false;
    case 2: return incoming < stored;
    case 3: return incoming <= stored;
    case 4: return incoming == stored;
    case 5: return incoming >= stored;
    case 6: return incoming > stored;
    default: return incoming != stored;
    }
}

class RenderStateEquations : public test::LiveGlTest {
protected:
    void SetUp() override
    {
        LiveGlTest::SetUp();
        if (HasFatalFailure())
            return;
        m_capabilities = *detectGpu(readCurrentGlInfo(currentGlMajorVersion()), -1);
        m_target.emplace(m_host, m_cache, m_capabilities, true);
        ASSERT_TRUE(m_target->configure(kSize, kSize, 0, true, 1));
        ASSERT_TRUE(m_target->bind());
        ASSERT_TRUE(buildProgram());
    }
    void TearDown() override
    {
        if (m_program)
            eagl::gl().glDeleteProgram(m_program);
        m_target.reset();
    }

    bool buildProgram()
    {
        const eagl::GlFunctions& gl = eagl::gl();
        auto shader = [&](GLenum kind, const char* text) {
            const GLuint name = gl.glCreateShader(kind);
            gl.glShaderSource(name, 1, &text, nullptr);
            gl.glCompileShader(name);
            GLint ok = 0;
            gl.glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
            return ok ? name : 0u;
        };
        const GLuint vertex = shader(GL_VERTEX_SHADER, "attribute vec2 p; uniform float z;\n"
                                                       "void main() { gl_Position = vec4(p, z, 1.0); }\n");
        const GLuint fragment = shader(GL_FRAGMENT_SHADER, "precision mediump float; uniform vec4 c;\n"
                                                           "void main() { gl_FragColor = c; }\n");
        if (!vertex || !fragment)
            return false;
        m_program = gl.glCreateProgram();
        gl.glAttachShader(m_program, vertex);
        gl.glAttachShader(m_program, fragment);
        gl.glBindAttribLocation(m_program, 0, "p");
        gl.glLinkProgram(m_program);
        gl.glDeleteShader(vertex);
        gl.glDeleteShader(fragment);
        GLint linked = 0;
        gl.glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        return linked != 0;
    }

    // Clears to 'clear' (depth 0.5, stencil 0x35; the buffers of
    // 'clearMask'), draws the quad of 'colour' at window depth 'depth' under
    // the case's state and reads the target.
    std::vector<uint8_t> drawCase(const Case& c, const Colour& clear, const Colour& colour, float depth,
                                  uint8_t clearMask = 7)
    {
        const eagl::GlFunctions& gl = eagl::gl();
        GLDrawTarget target;
        target.width = target.height = kSize;
        target.hasDepthAndStencil = true;
        target.flipped = true;
        Context3DState state;
        state.currentTarget = {kSize, kSize, 1, 0, 1.0f, 1.0f};
        state.clearMask = clearMask;
        state.clearRed = clear[0];
        state.clearGreen = clear[1];
        state.clearBlue = clear[2];
        state.clearAlpha = clear[3];
        state.clearDepth = 0.5f;
        state.clearStencil = 0x35;
        m_target->bind();
        m_cache.bindViewport(target, false);
        m_cache.clear(state, target);

        state.blendSource = c.source;
        state.blendDestination = c.destination;
        state.depthCompare = c.depthCompare;
        state.writeMask = c.colourMask | (c.depthWrite ? 0x10 : 0);
        if (c.stencilCompare >= 0)
            state.backStencil = state.frontStencil = {c.stencilCompare, 0, 0, 0};
        state.stencilReference = c.reference;
        state.stencilReadMask = c.readMask;
        std::copy(std::begin(c.scissor), std::end(c.scissor), &state.scissorX);
        m_cache.applyDrawState(state, target);

        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        const GLStreamSource source {1, 0, reinterpret_cast<const uint8_t*>(quad), 2, 0};
        GLStreamBinding streams[kGLStreams];
        streams[0] = {0x20, 0, &source};
        m_streams.bind(streams, true, false);
        gl.glUseProgram(m_program);
        gl.glUniform4f(gl.glGetUniformLocation(m_program, "c"), colour[0], colour[1], colour[2], colour[3]);
        gl.glUniform1f(gl.glGetUniformLocation(m_program, "z"), depth * 2 - 1);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.glUseProgram(0);
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        m_target->readPixels(pixels.data(), kSize, kSize, kSize * 4, false);
        return pixels;
    }

    test::OffscreenTargetHost m_host;
    GLRenderStateCache m_cache;
    GLVertexStreams m_streams {16};
    GpuCapabilities m_capabilities;
    std::optional<GLRenderTarget3D> m_target;
    GLuint m_program = 0;
};

TEST_F(RenderStateEquations, PixelsFollowTheGlEquations)
{
    Case cases[] = {
        {"no blending"},
        {"alpha blending", 3, 4},
        {"additive", 1, 1},
        {"multiply", 6, 0},
        {"zero and source colour", 0, 2},
        {"destination alpha pair", 8, 7},
        {"one minus colours", 5, 9},
        {"depth less passes", 1, 0, 2, true},
        {"depth greater fails", 1, 0, 6, true},
        {"depth never", 1, 0, 1, false},
        {"always without writes passes", 1, 0, 0, false},
        {"red and alpha only", 3, 4, 0, false, 0x9},
        {"stencil equal passes", 1, 0, 0, false, 15, 4, 0x35},
        {"stencil equal under a read mask", 1, 0, 0, false, 15, 4, 0x15, 0x0F},
        {"stencil less fails", 1, 0, 0, false, 15, 2, 0x40},
        {"stencil greater passes", 1, 0, 0, false, 15, 6, 0x40},
    };
    Case scissored {"scissor", 1, 1};
    scissored.scissor[0] = 4;
    scissored.scissor[1] = 8;
    scissored.scissor[2] = 10;
    scissored.scissor[3] = 6;
    const Colour clear {0.2f, 0.6f, 0.4f, 0.8f};
    const Colour colour {0.9f, 0.3f, 0.5f, 0.6f};
    const float depth = 0.25f; // in front of the cleared 0.5
    auto quantise = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    const Colour stored {quantise(clear[0]), quantise(clear[1]), quantise(clear[2]), quantise(clear[3])};
    const Colour drawn {quantise(colour[0]), quantise(colour[1]), quantise(colour[2]), quantise(colour[3])};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(scissored);
    for (const Case& c : all) {
        const std::vector<uint8_t> pixels = drawCase(c, clear, colour, depth);
        const bool depthPasses = c.depthCompare == 0 && !c.depthWrite ? true : compare(c.depthCompare, depth, 0.5f);
        const bool stencilPasses = c.stencilCompare < 0
            || compare(c.stencilCompare, float(c.reference & c.readMask), float(0x35 & c.readMask));
        int worst = 0;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                const bool inScissor = c.scissor[2] == 0
                    || (x >= c.scissor[0] && x < c.scissor[0] + c.scissor[2] && y >= c.scissor[1]
                        && y < c.scissor[1] + c.scissor[3]);
                Colour expected = stored;
                if (inScissor && depthPasses && stencilPasses)
                    for (int ch = 0; ch < 4; ++ch)
                        if (c.colourMask & (1u << ch))
                            expected[ch] = std::clamp(drawn[ch] * factor(c.source, ch, drawn, stored)
                                                          + stored[ch] * factor(c.destination, ch, drawn, stored),
                                                      0.0f, 1.0f);
                const uint8_t* p = &pixels[size_t(y * kSize + x) * 4];
                // Blue, green, red, alpha in memory.
                const int got[4] = {p[2], p[1], p[0], p[3]};
                for (int ch = 0; ch < 4; ++ch)
                    worst = std::max(worst, std::abs(got[ch] - int(std::lround(expected[ch] * 255))));
            }
        EXPECT_LE(worst, 1) << c.name;
    }
}

TEST_F(RenderStateEquations, TheFirstBindLeavesDepthZero)
{
    // A fresh target: its first bind cleared depth to 0, and the colour
    // clear below leaves depth alone.
    m_target.emplace(m_host, m_cache, m_capabilities, true);
    ASSERT_TRUE(m_target->configure(kSize, kSize, 0, true, 1));
    const Colour clear {0, 0, 1, 1};
    const Colour colour {1, 0, 0, 1};
    const Case less {"less", 1, 0, 2, true};
    const Case greater {"greater", 1, 0, 6, false};
    // Depth 0.001 fails "less" against 0 and passes "greater".
    std::vector<uint8_t> pixels = drawCase(less, clear, colour, 0.001f, 1);
    EXPECT_EQ(pixels[0], 255) << "blue: the clear colour stays";
    EXPECT_EQ(pixels[2], 0);
    pixels = drawCase(greater, clear, colour, 0.001f, 1);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255) << "red: the quad passed";
}

} // namespace
} // namespace render
