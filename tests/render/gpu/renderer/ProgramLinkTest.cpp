// The generated programs on Mesa's software rasteriser: every key's pair
// of stages, with the GL blend unit and with the EXT framebuffer-fetch
// spelling, compiles and links; the renderer's selection caches one
// program per key, makes it current once, and caches nothing it cannot
// write.

#include "platform/eagl/GlFunctions.h"
#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"
#include "render/gpu/renderer/GpuProgramText.h"
#include "tests/render/gpu/renderer/ProgramKeyTable.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace render::gpu {
namespace {

using testing::everyProgramKey;
using testing::ProgramKeyCase;

class ProgramLinkTest : public ::testing::Test {
protected:
    ProgramLinkTest()
        : stage(8, 8, true)
    {
        if (stage.platformContext && stage.context->initialize()) {
            renderer = std::make_unique<GpuDisplayRenderer>(*stage.context);
            if (!renderer->init() || !renderer->makeCurrent())
                renderer.reset();
        }
    }
    render::testing::GlStage stage;
    std::unique_ptr<GpuDisplayRenderer> renderer;
};

TEST_F(ProgramLinkTest, EveryKeyLinksWithAndWithoutFetch)
{
    ASSERT_TRUE(renderer);
    const auto* offered = reinterpret_cast<const char*>(eagl::gl().glGetString(GL_EXTENSIONS));
    const bool extFetch = offered && std::string(offered).find("GL_EXT_shader_framebuffer_fetch") != std::string::npos;
    for (FramebufferFetch fetch : {FramebufferFetch::None, FramebufferFetch::Ext}) {
        if (fetch == FramebufferFetch::Ext && !extFetch) {
            ADD_FAILURE() << "the driver offers no GL_EXT_shader_framebuffer_fetch";
            continue;
        }
        const GpuProgramTextOptions options {fetch, true};
        std::set<std::pair<std::string, std::string>> linked;
        size_t failures = 0;
        for (const ProgramKeyCase& key : everyProgramKey()) {
            TshlGlslTranslator builder(nullptr);
            ASSERT_TRUE(writeProgramText(builder, key.kind, key.variant, options));
            if (!linked.emplace(builder.source(0), builder.source(1)).second)
                continue;
            std::unique_ptr<GlslProgram> program = builder.link();
            ASSERT_TRUE(program);
            if (!program->linked() && ++failures <= 5)
                ADD_FAILURE() << key.name() << " fetch " << int(fetch) << "\n"
                              << program->vertexLog() << program->fragmentLog() << program->linkLog() << "\n"
                              << program->vertexSource() << "\n"
                              << program->fragmentSource();
        }
        EXPECT_EQ(failures, 0u);
        std::printf("fetch %d: %zu distinct programs linked\n", int(fetch), linked.size());
    }
    eagl::gl().glUseProgram(0);
}

TEST_F(ProgramLinkTest, SelectionCachesOneProgramPerKey)
{
    ASSERT_TRUE(renderer);
    using namespace GpuProgramFlags;
    const uint32_t copy = GpuProgramKinds::kBitmapCopy;
    GpuLinkedProgram* plain = renderer->selectProgram(copy, GpuProgramVariant {0, 1}.word());
    GpuLinkedProgram* transformed = renderer->selectProgram(copy, GpuProgramVariant {kColorTransform, 1}.word());
    GpuLinkedProgram* alphaOnly = renderer->selectProgram(copy, GpuProgramVariant {kAlphaOnlyTransform, 1}.word());
    ASSERT_TRUE(plain && transformed && alphaOnly);
    EXPECT_NE(plain, transformed);
    EXPECT_NE(transformed, alphaOnly);
    EXPECT_EQ(renderer->programCache().size(), 3u);
    EXPECT_EQ(renderer->currentProgram(), alphaOnly);

    // A cached key makes its program current again without a new link.
    EXPECT_EQ(renderer->selectProgram(copy, GpuProgramVariant {0, 1}.word()), plain);
    EXPECT_EQ(renderer->programCache().size(), 3u);
    EXPECT_EQ(renderer->currentProgram(), plain);
    GLint current = 0;
    eagl::gl().glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), plain->glsl().program());

    // A kind no builder writes: nothing is cached and nothing is current.
    EXPECT_EQ(renderer->selectProgram(9u << 24, 0), nullptr);
    EXPECT_EQ(renderer->programCache().size(), 3u);

    // Switching the fetch spelling drops programs written for the other.
    renderer->useExtFramebufferFetch(true);
    EXPECT_EQ(renderer->programCache().size(), 0u);
    GpuLinkedProgram* fetched = renderer->selectProgram(copy, GpuProgramVariant {0, 3}.word());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->glsl().fragmentSource().rfind("#extension GL_EXT_shader_framebuffer_fetch", 0), 0u);
    renderer->useExtFramebufferFetch(false);
}

} // namespace
} // namespace render::gpu
