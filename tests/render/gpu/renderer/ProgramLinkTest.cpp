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
#include <vector>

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

// The distinct programs of every key are linked in shards (each its own
// test, so the suite runs them side by side): a shard links the programs
// whose place among the distinct texts falls to it.
constexpr size_t kLinkShards = 4;

class EveryKeyLinks : public ProgramLinkTest, public ::testing::WithParamInterface<std::pair<FramebufferFetch, size_t>> { };

TEST_P(EveryKeyLinks, WithTheBlendUnitAndWithFetch)
{
    ASSERT_TRUE(renderer);
    const auto [fetch, shard] = GetParam();
    const auto* offered = reinterpret_cast<const char*>(eagl::gl().glGetString(GL_EXTENSIONS));
    const bool extFetch = offered && std::string(offered).find("GL_EXT_shader_framebuffer_fetch") != std::string::npos;
    ASSERT_TRUE(fetch != FramebufferFetch::Ext || extFetch) << "the driver offers no GL_EXT_shader_framebuffer_fetch";
    const GpuProgramTextOptions options {fetch, true};
    std::set<std::pair<std::string, std::string>> distinct;
    size_t linked = 0, failures = 0;
    for (const ProgramKeyCase& key : everyProgramKey()) {
        TshlGlslTranslator builder(nullptr);
        ASSERT_TRUE(writeProgramText(builder, key.kind, key.variant, options));
        if (!distinct.emplace(builder.source(0), builder.source(1)).second || (distinct.size() - 1) % kLinkShards != shard)
            continue;
        std::unique_ptr<GlslProgram> program = builder.link();
        ASSERT_TRUE(program);
        ++linked;
        if (!program->linked() && ++failures <= 5)
            ADD_FAILURE() << key.name() << " fetch " << int(fetch) << "\n"
                          << program->vertexLog() << program->fragmentLog() << program->linkLog() << "\n"
                          << program->vertexSource() << "\n"
                          << program->fragmentSource();
    }
    EXPECT_EQ(failures, 0u);
    EXPECT_GT(linked, 0u);
    std::printf("fetch %d, shard %zu: %zu of %zu distinct programs linked\n", int(fetch), shard, linked, distinct.size());
    eagl::gl().glUseProgram(0);
}

std::vector<std::pair<FramebufferFetch, size_t>> linkShards()
{
    std::vector<std::pair<FramebufferFetch, size_t>> shards;
    for (FramebufferFetch fetch : {FramebufferFetch::None, FramebufferFetch::Ext})
        for (size_t shard = 0; shard < kLinkShards; ++shard)
            shards.emplace_back(fetch, shard);
    return shards;
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryKeyLinks, ::testing::ValuesIn(linkShards()),
                         [](const auto& info) {
                             return std::string(info.param.first == FramebufferFetch::Ext ? "ExtFetch" : "BlendUnit") +
                                 std::to_string(info.param.second);
                         });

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
