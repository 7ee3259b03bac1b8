// The generated program text without GL: every key the builders make is
// written twice to the same text and is valid GLSL ES 1.00 to the
// reference compiler; the lines that depend on framebuffer fetch,
// projective lookups and gradient types; the attribute locations.

#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/gpu/renderer/GpuProgramText.h"
#include "tests/render/gpu/renderer/ProgramKeyTable.h"
#include "tests/support/GlslReferenceCompiler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace render::gpu {
namespace {

using testing::everyProgramKey;
using testing::ProgramKeyCase;
using namespace GpuProgramFlags;

struct WrittenProgram {
    std::string vertex;
    std::string fragment;
    std::vector<std::pair<int32_t, std::string>> attributes;
    std::vector<std::pair<int32_t, std::string>> samplers;
};

WrittenProgram write(uint32_t kind, uint32_t variant, const GpuProgramTextOptions& options = {})
{
    TshlGlslTranslator builder(nullptr);
    WrittenProgram out;
    if (!writeProgramText(builder, kind, variant, options))
        return out;
    out.vertex = builder.source(0);
    out.fragment = builder.source(1);
    for (const GlslBinding& b : builder.attributeBindings())
        out.attributes.emplace_back(b.value, b.name);
    for (const GlslBinding& b : builder.uniformBindings())
        out.samplers.emplace_back(b.value, b.name);
    return out;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(ProgramTextTest, EveryKeyIsStableAndValidGlslEs)
{
    // Distinct stage texts, each with the first key that wrote it.
    std::map<std::string, std::string> stages[2];
    size_t keys = 0;
    for (const ProgramKeyCase& key : everyProgramKey()) {
        const WrittenProgram first = write(key.kind, key.variant);
        const WrittenProgram second = write(key.kind, key.variant);
        ASSERT_FALSE(first.vertex.empty()) << key.name();
        ASSERT_FALSE(first.fragment.empty()) << key.name();
        ASSERT_EQ(first.vertex, second.vertex) << key.name();
        ASSERT_EQ(first.fragment, second.fragment) << key.name();
        ASSERT_FALSE(contains(first.fragment, "#extension")) << key.name();
        stages[0].emplace(first.vertex, key.name());
        stages[1].emplace(first.fragment, key.name());
        ++keys;
    }
    std::printf("%zu keys: %zu vertex and %zu fragment texts\n", keys, stages[0].size(), stages[1].size());
    for (int stage = 0; stage < 2; ++stage)
        for (const auto& [text, key] : stages[stage]) {
            const qx::test::GlslCompileRun run = qx::test::referenceCompileGlsl(text, stage);
            EXPECT_TRUE(run.valid) << key << " stage " << stage << "\n"
                                   << run.output << "\n"
                                   << text;
        }
}

// The vector and matrix varyings and uniforms a fragment stage names
// inside a texture2D or texture2DProj call that are not declared highp
// (by the stage's default precision when they have no word of their own).
std::vector<std::string> coordinatesBelowFullPrecision(const std::string& fragment)
{
    std::string lookups;
    for (size_t at = fragment.find("texture2D"); at != std::string::npos; at = fragment.find("texture2D", at + 1))
        lookups += fragment.substr(at, fragment.find(';', at) - at) + "\n";
    const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const bool highDefault = contains(fragment, "precision highp float;");
    std::vector<std::string> low;
    for (const char* storage : {"varying ", "uniform "}) {
        for (size_t at = fragment.find(storage); at != std::string::npos; at = fragment.find(storage, at + 1)) {
            const std::string line = fragment.substr(at, fragment.find(';', at) - at);
            if (!contains(line, "vec") && !contains(line, "mat"))
                continue;
            const std::string name = line.substr(line.rfind(' ') + 1);
            const bool high = contains(line, " highp ") || (highDefault && !contains(line, "mediump") && !contains(line, "lowp"));
            bool named = false;
            for (size_t n = lookups.find(name); n != std::string::npos && !named; n = lookups.find(name, n + 1))
                named = (n == 0 || !isWordCharacter(lookups[n - 1])) && !isWordCharacter(lookups[n + name.size()]);
            if (named && !high)
                low.push_back(name);
        }
    }
    return low;
}

// Texture coordinates reach a texture's far side, where medium precision
// steps by 1/2,048 (half a texel of a 1,136-row layer): in every program
// the vertex stage works in full precision (its default) and each
// coordinate a lookup of the fragment stage reads is full precision; the
// colours may be less.
TEST(ProgramTextTest, LookupCoordinatesAreFullPrecision)
{
    // Each fault with the first key that shows it.
    std::map<std::string, std::string> faults;
    for (const ProgramKeyCase& key : everyProgramKey()) {
        const WrittenProgram p = write(key.kind, key.variant);
        if (contains(p.vertex, "mediump") || contains(p.vertex, "lowp"))
            faults.emplace("a vertex stage below full precision", key.name());
        for (const std::string& name : coordinatesBelowFullPrecision(p.fragment))
            faults.emplace(name, key.name());
    }
    EXPECT_EQ(faults, (std::map<std::string, std::string> {}));
}

TEST(ProgramTextTest, UnknownKindWritesNothing)
{
    TshlGlslTranslator builder(nullptr);
    EXPECT_FALSE(writeProgramText(builder, 7u << 24, 0, {}));
    EXPECT_TRUE(builder.source(0).empty());
    EXPECT_TRUE(builder.source(1).empty());
}

TEST(ProgramTextTest, BlendModesReachTheShaderOnlyThroughFetch)
{
    const uint32_t solid = GpuProgramKinds::shapeFill(0);
    const GpuProgramTextOptions ext {FramebufferFetch::Ext, true};
    const GpuProgramTextOptions nv {FramebufferFetch::Nv, true};
    const std::string normal = write(solid, GpuProgramVariant {0, 1}.word()).fragment;
    for (uint8_t blend = 0; blend < 16; ++blend) {
        SCOPED_TRACE(int(blend));
        const std::string plain = write(solid, GpuProgramVariant {0, blend}.word()).fragment;
        // Without fetch the GL blend unit does the work: only "invert"
        // writes the alpha into the colour first.
        EXPECT_EQ(plain == normal, blend != 10);
        EXPECT_EQ(contains(plain, "cur_color.rgb = cur_color.aaa;"), blend == 10);

        const std::string fetched = write(solid, GpuProgramVariant {0, blend}.word(), ext).fragment;
        EXPECT_EQ(fetched.rfind("#extension GL_EXT_shader_framebuffer_fetch : enable\n", 0) == 0, blend != 0);
        EXPECT_EQ(contains(fetched, "vec4 d = gl_LastFragData[0];"), blend >= 1 && blend <= 14);
        const std::string nvText = write(solid, GpuProgramVariant {0, blend}.word(), nv).fragment;
        EXPECT_EQ(nvText.rfind("#extension GL_NV_shader_framebuffer_fetch : enable\n", 0) == 0, blend != 0);
        EXPECT_EQ(contains(nvText, "gl_LastFragColor"), blend >= 1 && blend <= 14);
    }
}

TEST(ProgramTextTest, BitmapLookupFollowsRepeatAndProjection)
{
    struct Case {
        uint16_t flags;
        bool projectiveLookup;
        const char* lookup;
    } cases[] = {
        {0, true, "texture2D(u_texture, min(v_texCoord, u_textureLimit));"},
        {kRepeat, true, "texture2D(u_texture, fract(v_texCoord));"},
        {kProjective, true, "texture2DProj(u_texture, v_texCoord.xyz);"},
        {kProjective, false, "texture2D(u_texture, fract(v_texCoord.xy / v_texCoord.z));"},
        {kProjective | kRepeat, true, "texture2D(u_texture, fract(v_texCoord.xy / v_texCoord.z));"},
    };
    for (const Case& c : cases) {
        const WrittenProgram p = write(GpuProgramKinds::shapeFill(1), GpuProgramVariant {c.flags}.word(),
            {FramebufferFetch::None, c.projectiveLookup});
        EXPECT_TRUE(contains(p.fragment, c.lookup)) << c.flags << "\n"
                                                    << p.fragment;
        EXPECT_EQ(contains(p.fragment, "texture2DProj"), c.lookup[7] == '2' && c.lookup[9] == 'P') << c.flags;
    }
}

// Every type reads the ramp at the pixel's corner, one entry of the 257
// at a time; linear gradients take the ratio, radial ones the distance
// (pad: from the coordinates rounded down), focal ones the focal root,
// the last two blending the entries either side when they spread.
TEST(ProgramTextTest, GradientTypesSampleTheRampDifferently)
{
    const char* lookups[] = {"rampEntry(floor(gradPoint.x * 256.0 - 0.001))", "floor(gradPoint * 256.0)",
        "sqrt(gradT * gradT + gradPoint.y * gradPoint.y * u_focalDenom)"};
    for (int32_t type = 0; type < 3; ++type) {
        const WrittenProgram p = write(GpuProgramKinds::shapeFill(2), GpuProgramVariant {0, 0, 0, type}.word());
        EXPECT_TRUE(contains(p.fragment, lookups[type])) << type << "\n"
                                                         << p.fragment;
        EXPECT_TRUE(contains(p.fragment, "floor(v_pixel) - v_pixel")) << type;
        EXPECT_TRUE(contains(p.fragment, "/ 257.0")) << type;
        EXPECT_TRUE(contains(p.vertex, "v_pixel = world_pos.xy * u_pixelScale;")) << type;
        EXPECT_EQ(contains(p.fragment, "mix(rampEntry(gradN), rampEntry(gradN + 1.0)"), type != 0) << type;
        EXPECT_EQ(contains(p.fragment, "u_focalDenom"), type == 2);
    }
}

TEST(ProgramTextTest, AttributesAndSamplersHaveFixedLocations)
{
    using Bindings = std::vector<std::pair<int32_t, std::string>>;
    struct Case {
        uint32_t kind;
        GpuProgramVariant variant;
        Bindings attributes;
        Bindings samplers;
    } cases[] = {
        {GpuProgramKinds::kBitmapCopy, {}, {{0, "a_position"}}, {{0, "u_texture"}}},
        {GpuProgramKinds::kVertexColor, {}, {{0, "a_position"}, {2, "a_texCoord"}, {3, "a_color"}}, {{0, "u_texture"}}},
        {GpuProgramKinds::shapeFill(0), {0, 0, GpuStrokeTypes::kHairline}, {{0, "a_position"}}, {}},
        {GpuProgramKinds::shapeFill(0), {0, 0, GpuStrokeTypes::kExtruded}, {{0, "a_position"}, {1, "a_normal"}}, {}},
        {GpuProgramKinds::shapeFill(0),
            {0, 0, GpuStrokeTypes::kMiter},
            {{0, "a_position"}, {1, "a_normal"}, {4, "a_angle"}, {5, "a_miterid"}},
            {}},
        {GpuProgramKinds::shapeFill(2),
            {0, 0, GpuStrokeTypes::kRound},
            {{0, "a_position"}, {1, "a_normal"}, {4, "a_angle"}, {5, "a_roundid"}},
            {{0, "u_texture"}}},
        {GpuProgramKinds::shapeFill(1),
            {kProjective | kPerVertexUvt, 0, GpuStrokeTypes::kSquare},
            {{0, "a_position"}, {1, "a_normal"}, {4, "a_angle"}, {5, "a_squareid"}},
            {{0, "u_texture"}}},
        // A mesh's bitmap: its vertices carry their triangle's map rows.
        {GpuProgramKinds::shapeFill(1),
            {kProjective | kPerVertexUvt},
            {{0, "a_position"}, {1, "a_row0"}, {2, "a_row1"}, {3, "a_row2"}},
            {{0, "u_texture"}}},
        {GpuProgramKinds::shapeFill(1),
            {kProjective | kPerVertexUvt | kYuv},
            {{0, "a_position"}, {2, "a_uvt"}},
            {{0, "u_ytexture"}, {1, "u_uvtexture"}}},
    };
    for (const Case& c : cases) {
        const WrittenProgram p = write(c.kind, c.variant.word());
        EXPECT_EQ(p.attributes, c.attributes) << std::hex << c.kind << ":" << c.variant.word();
        EXPECT_EQ(p.samplers, c.samplers) << std::hex << c.kind << ":" << c.variant.word();
    }
}

} // namespace
} // namespace render::gpu
