#pragma once
// What the GL back end's tests on Mesa's software rasteriser share: a
// surfaceless GL ES context current for each test, and a plane that shows
// an off-screen back buffer with answers a test may change.

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLRenderTargetHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace render::test {

class LiveGlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_context = eagl::EaglContext::create(error);
        ASSERT_TRUE(m_context) << error;
        ASSERT_TRUE(m_context->makeCurrent());
    }

    std::unique_ptr<eagl::EaglContext> m_context;
};

class OffscreenTargetHost final : public GLRenderTargetHost {
public:
    uint32_t textureTarget() const override { return GL_TEXTURE_2D; }
    bool needsPowerOfTwo() const override { return powerOfTwo; }
    bool hasExtension(const char* name) const override { return std::string_view(name) == "GL_OES_depth24" && depth24; }
    bool drawsOnScreen() const override { return onScreen; }
    bool configureFramebuffer(int32_t, int32_t, int32_t, bool) override { return false; }
    bool bindFramebuffer() override { return false; }
    void prepareDelete() override { ++deleteNotices; }
    int32_t viewportX() const override { return 0; }
    int32_t viewportY() const override { return 0; }

    bool powerOfTwo = false;
    bool depth24 = true;
    // Only the allocation sizes are checked with an on-screen host: it
    // has no framebuffer of its own to configure.
    bool onScreen = false;
    int deleteNotices = 0;
};

} // namespace render::test
