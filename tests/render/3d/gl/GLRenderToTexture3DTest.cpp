// Render to texture on the GL back end's 3D context, on Mesa's software
// rasteriser: the core's render target attaches the script's 2D and
// rectangle textures to a framebuffer of its cache (with depth and stencil
// when asked), draws land in them, drawing to the back buffer again
// detaches them with their contents, and a 2D texture drawn into gets its
// mipmaps made when a sampler reads below its base level. A device with
// the copy-render-target quirk gets the drawing in the copy texture.

#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/3d/gl/GLTextures3D.h"

#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GlInfo.h"
#include "render/3d/gl/GLCubeTexture3D.h"
#include "tests/render/3d/gl/CubeTexels.h"
#include "tests/render/3d/gl/LiveContext3DTest.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "tests/render/3d/gl/TextureTexels.h"
#include "tests/render/3d/support/KeptResources3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kVertexSource = "attribute vec4 va0; void main() { gl_Position = va0; }";
constexpr const char* kTwoOutputsVertex = "#version 300 es\nin vec4 va0;\nvoid main() { gl_Position = va0; }\n";
constexpr const char* kTwoOutputsFragment = "#version 300 es\nprecision mediump float;\nuniform vec4 fc0;\n"
                                            "layout(location = 0) out vec4 o0;\nlayout(location = 1) out vec4 o1;\n"
                                            "void main() { o0 = fc0; o1 = fc0.bgra; }\n";

// Every texel of 'texels' is 'rgba'; the first that is not, named.
std::string allTexels(const Bytes& texels, const Bytes& rgba)
{
    for (size_t i = 0; i + 4 <= texels.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (texels[i + c] != rgba[c])
                return "texel " + std::to_string(i / 4) + ": " + std::to_string(texels[i]) + "," + std::to_string(texels[i + 1])
                    + "," + std::to_string(texels[i + 2]) + "," + std::to_string(texels[i + 3]);
    return "";
}

class RenderToTexture : public test::LiveContext3DTest {
protected:
    void SetUp() override
    {
        LiveContext3DTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(context->configureBackBuffer(64, 64, 0, true, unitScale()));
        kept.emplace();
        texels = std::make_unique<test::TextureTexels>();
    }
    void TearDown() override
    {
        texels.reset();
        kept.reset();
        LiveContext3DTest::TearDown();
    }

    void makeQuad(const char* vertex = kVertexSource, const char* fragment = test::kQuadFragmentGlsl)
    {
        ASSERT_TRUE(quad.make(*context, *kept, vertex, fragment));
    }
    // The context detected again as a device with the copy-render-target
    // quirk, its back buffer and the quad made anew.
    void onACopyRenderTargetDevice()
    {
        GlInfo info = readCurrentGlInfo(3);
        info.vendor = "Imagination Technologies";
        info.renderer = "PowerVR SGX 530";
        info.productName = "sholes";
        ASSERT_TRUE(context->initializeFrom(info));
        ASSERT_TRUE(context->capabilities().quirks.copyRenderTarget);
        ASSERT_TRUE(context->configureBackBuffer(64, 64, 0, true, unitScale()));
        makeQuad();
    }
    void drawColour(float r, float g, float b)
    {
        const float colour[] = { r, g, b, 1 };
        ASSERT_TRUE(context->setConstantsFromFloats(1, colour, 0, 1, nullptr));
        ASSERT_TRUE(context->drawTriangles(quad.indices, 2, 0, false, 0, false));
    }
    // Back to the back buffer: its clear detaches the textures.
    void drawToTheBackBuffer()
    {
        for (int32_t slot = 0; slot < 4; ++slot)
            ASSERT_TRUE(context->setRenderTarget(nullptr, false, 0, 0, slot));
        ASSERT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
    }
    TextureCore3D* texture(bool rectangle, int32_t width, int32_t height)
    {
        if (rectangle)
            return kept->keep(context->createRectangleTexture(width, height, 1, true));
        return kept->keep(context->createTexture(width, height, 1, true, 0));
    }
    // Level 'level' of 'texture' as GL samples it. The read uses GL behind
    // the context's back, so its next draw sends everything again.
    Bytes read(TextureCore3D* texture, int32_t level, int32_t width, int32_t height)
    {
        Bytes out = texels->read(glTextureTargetOf(texture)->main, level, width, height);
        host.takeOver();
        return out;
    }

    std::optional<test::KeptResources3D> kept;
    std::unique_ptr<test::TextureTexels> texels;
    test::Quad3D quad;
};

// Two quads at one depth: the second fails the default "less" test only
// where the target has a depth buffer.
TEST_F(RenderToTexture, DrawsLandInTheAttachedTextureWithTheDepthAsked)
{
    struct Row {
        bool rectangle, depthAndStencil;
        int32_t width, height;
        Bytes shown;
    };
    const Row rows[] = {
        { false, false, 64, 32, { 0, 0, 255, 255 } },
        { false, true, 64, 32, { 255, 0, 0, 255 } },
        { true, false, 48, 40, { 0, 0, 255, 255 } },
        { true, true, 48, 40, { 255, 0, 0, 255 } },
    };
    makeQuad();
    if (HasFatalFailure())
        return;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rectangle ? "rectangle" : "2D") + (row.depthAndStencil ? " with depth" : ""));
        TextureCore3D* target = texture(row.rectangle, row.width, row.height);
        ASSERT_TRUE(context->setRenderTarget(target, row.depthAndStencil, 0, 0, 0));
        ASSERT_TRUE(context->clear(0, 1, 0, 1, 0, 1, 7, false));
        auto* framebuffer = static_cast<GLRenderTarget3D*>(context->targetCacheEntry(context->currentTargetEntry()));
        EXPECT_EQ(framebuffer->attachedTexture(0), target);
        EXPECT_EQ(framebuffer->depthAndStencil(), row.depthAndStencil);
        drawColour(1, 0, 0);
        drawColour(0, 0, 1);
        drawToTheBackBuffer();
        EXPECT_EQ(framebuffer->attachedTexture(0), nullptr) << "detached at the back buffer's clear";
        EXPECT_EQ(allTexels(read(target, 0, row.width, row.height), row.shown), "");
        if (!row.rectangle) {
            EXPECT_TRUE(static_cast<GLTexture3D*>(target)->renderedSinceMipmaps());
        }
    }
}

TEST_F(RenderToTexture, TwoColourOutputsFillTheirOwnTextures)
{
    ASSERT_GE(context->profile(), 3);
    makeQuad(kTwoOutputsVertex, kTwoOutputsFragment);
    if (HasFatalFailure())
        return;
    quad.program->usage().outputMasks[1] = 0xF;
    TextureCore3D* first = texture(false, 32, 32);
    TextureCore3D* second = texture(false, 32, 32);
    ASSERT_TRUE(context->setRenderTarget(first, false, 0, 0, 0));
    ASSERT_TRUE(context->setRenderTarget(second, false, 0, 0, 1));
    ASSERT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
    drawColour(1, 0.5f, 0);
    auto* framebuffer = static_cast<GLRenderTarget3D*>(context->targetCacheEntry(context->currentTargetEntry()));
    EXPECT_EQ(framebuffer->attachedTexture(1), second);
    drawToTheBackBuffer();
    EXPECT_EQ(framebuffer->attachedTexture(1), nullptr);
    EXPECT_EQ(allTexels(read(first, 0, 32, 32), { 255, 128, 0, 255 }), "");
    EXPECT_EQ(allTexels(read(second, 0, 32, 32), { 0, 128, 255, 255 }), "");
}

TEST_F(RenderToTexture, TheCopyQuirkFillsTheCopyTextureAtDetach)
{
    onACopyRenderTargetDevice();
    if (HasFatalFailure())
        return;
    auto* target = static_cast<GLTexture3D*>(texture(false, 32, 32));
    ASSERT_TRUE(context->setRenderTarget(target, false, 0, 0, 0));
    ASSERT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
    ASSERT_NE(target->gl().copy, 0u) << "made at the attachment";
    drawColour(1, 0, 1);
    drawToTheBackBuffer();
    const Bytes copied = texels->read(target->gl().copy, 0, 32, 32);
    host.takeOver();
    EXPECT_EQ(allTexels(copied, { 255, 0, 255, 255 }), "");
}

// On the same device a cube's copy is made at the attachment with faces of
// the cube's edge and takes the drawn face at detach, so that the copy is a
// complete cube a sampler reads the drawing from.
TEST_F(RenderToTexture, TheCopyQuirkFillsTheCopyCubesFaceAtDetach)
{
    onACopyRenderTargetDevice();
    if (HasFatalFailure())
        return;
    auto* cube = static_cast<GLCubeTexture3D*>(kept->keep(context->createCubeTexture(16, 1, true, 0)));
    ASSERT_TRUE(cube->allocate());
    ASSERT_EQ(cube->gl().copy, 0u);
    ASSERT_TRUE(context->setRenderTarget(cube, false, 3, 0, 0));
    ASSERT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
    ASSERT_NE(cube->gl().copy, 0u) << "made at the attachment";
    drawColour(0, 1, 1);
    drawToTheBackBuffer();
    // The copy has one level; the read's mipmapped filter needs it said.
    const eagl::GlFunctions& gl = eagl::gl();
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, cube->gl().copy);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const Bytes copied = test::CubeTexels().read(cube->gl().copy, 3, 0, 16);
    host.takeOver();
    EXPECT_EQ(allTexels(copied, { 0, 255, 255, 255 }), "");
}

TEST_F(RenderToTexture, MipmapsAreMadeOnlyForASamplerReadingBelowTheBase)
{
    struct Row {
        const char* name;
        uint32_t mipFilter;
        int8_t lodBias;
        bool made;
    };
    const Row rows[] = {
        { "no mip filter", 0, 0, false },
        { "mip nearest", 1, 0, true },
        { "mip linear", 2, 0, true },
        { "a lod bias alone", 0, 4, true },
    };
    makeQuad();
    if (HasFatalFailure())
        return;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* target = static_cast<GLTexture3D*>(texture(false, 16, 16));
        ASSERT_TRUE(context->setRenderTarget(target, false, 0, 0, 0));
        ASSERT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
        drawColour(0, 1, 0);
        drawToTheBackBuffer();
        ASSERT_TRUE(target->renderedSinceMipmaps());

        Context3DState state;
        state.samplerTextures[0].set(target);
        state.samplers[0].registerType = SamplerToken::kSamplerRegister;
        state.samplers[0].setNibble(4, row.mipFilter);
        state.samplers[0].lodBias = row.lodBias;
        bindSamplerTextures(*context, state);
        EXPECT_EQ(target->renderedSinceMipmaps(), !row.made);
        for (int32_t level = 1; row.made && level <= 4; ++level)
            EXPECT_EQ(allTexels(read(target, level, 16 >> level, 16 >> level), { 0, 255, 0, 255 }), "") << "level " << level;
    }
}

} // namespace
} // namespace render
