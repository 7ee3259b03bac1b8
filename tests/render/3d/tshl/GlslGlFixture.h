#pragma once
// One surfaceless GL ES context for a whole suite (llvmpipe is slow to
// start), a 4 x 4 RGBA8 framebuffer to draw into, and the full-viewport
// quad that translated programs read as attribute 0.

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "render/3d/tshl/GlslProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace render::test {

class GlslGlTest : public testing::Test {
public:
    static constexpr int kSize = 4;

    static void SetUpTestSuite()
    {
        std::string error;
        s_context = eagl::EaglContext::create(error);
        if (!s_context || !s_context->makeCurrent()) {
            s_error = "no GL ES context: " + error;
            s_context.reset();
        }
    }
    static void TearDownTestSuite() { s_context.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_context) << s_error;
        const eagl::GlFunctions& g = eagl::gl();
        g.glGenRenderbuffers(1, &m_colour);
        g.glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        g.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        g.glGenFramebuffers(1, &m_framebuffer);
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        ASSERT_EQ(g.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        g.glViewport(0, 0, kSize, kSize);
    }

    void TearDown() override
    {
        if (!s_context)
            return;
        const eagl::GlFunctions& g = eagl::gl();
        g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        g.glDeleteFramebuffers(1, &m_framebuffer);
        g.glDeleteRenderbuffers(1, &m_colour);
    }

    // Clears to 'clear', draws the quad with 'program' (already in use),
    // 'second' (four floats a corner) as attribute 1 when given, and reads
    // the framebuffer back: R, G, B, A bytes, 16 pixels.
    static std::vector<uint8_t> drawQuad(const std::array<float, 4>& clear, const float* second = nullptr)
    {
        const eagl::GlFunctions& g = eagl::gl();
        g.glClearColor(clear[0], clear[1], clear[2], clear[3]);
        g.glClear(GL_COLOR_BUFFER_BIT);
        static const float quad[16] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        g.glBindBuffer(GL_ARRAY_BUFFER, 0);
        g.glEnableVertexAttribArray(0);
        g.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
        if (second) {
            g.glEnableVertexAttribArray(1);
            g.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, second);
        }
        g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        g.glDisableVertexAttribArray(0);
        g.glDisableVertexAttribArray(1);
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
        g.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        g.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static std::unique_ptr<eagl::EaglContext> s_context;
    static std::string s_error;

private:
    GLuint m_colour = 0;
    GLuint m_framebuffer = 0;
};

inline std::unique_ptr<eagl::EaglContext> GlslGlTest::s_context;
inline std::string GlslGlTest::s_error;

} // namespace render::test
