// Every program text the blur and shadow programs generate, over each
// kind and flag with every tap count: equal keys give equal text (across
// both programs, which share the renderer's cache), the reference compiler
// accepts every stage, and every program links on llvmpipe.

#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/gpu/filters/BlurProgram.h"
#include "render/gpu/filters/ShadowProgram.h"
#include "tests/render/gpu/filters/FilterStage.h"
#include "tests/render/gpu/filters/PlannedPasses.h"
#include "tests/support/GlslReferenceCompiler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace render::gpu::filtertest {
namespace {

// A blur and an image size giving each tap count at quality 1: a radius
// above 4 texels needs an image too small to halve.
struct TapSetting {
    int32_t taps;
    double blur;
    float size;
};
// At quality 1 the radius is half the blur, so the rows give radii 1, 2, 4, 6 and 8. A radius of 1
// counts as no blur, hence 0 taps. The last two rows use size 1, which has no halving left, so
// radii 6 and 8 reach the tap count undivided and give 7 and 9.
constexpr TapSetting kTapSettings[] = {{0, 2, 8}, {3, 4, 8}, {5, 8, 8}, {7, 12, 1}, {9, 16, 1}};

// The default branch serves both gradient kinds; the constructor flag selects the bevel.
std::unique_ptr<ShadowEffectBase> shadowOf(FilterId kind)
{
    switch (kind) {
    case FilterId::DropShadow:
        return std::make_unique<DropShadowEffect>();
    case FilterId::Glow:
        return std::make_unique<GlowEffect>();
    case FilterId::Bevel:
        return std::make_unique<BevelEffect>();
    default:
        return std::make_unique<GradientEffect>(kind == FilterId::GradientBevel);
    }
}

// One table must see the passes of all programs under test, because a key clash between two
// programs shows up only when both are recorded here.
class TextTable {
public:
    // Plans every pass of 'program' and records each pass's text.
    void record(GpuFilterProgram& program, const FilterRect& rect, const std::string& what)
    {
        const std::vector<FilterPass> passes = planned(program, rect);
        const int32_t n = int32_t(passes.size());
        for (int32_t i = 0; i < n; ++i) {
            const FilterPass& pass = passes[size_t(i)];
            const bool isFinal = i == n - 1;
            TshlGlslTranslator builder(nullptr);
            program.writePassText(i, isFinal, pass, nullptr, builder);
            const std::string vertex = builder.source(0), fragment = builder.source(1);
            // The pass key fills the upper 32 bits and the flags start at bit 8, so passes that
            // differ only in flags are separate entries. For key 263 + (3 << 16) = 0x30107 with no
            // flags this gives 0x0003010700000000. The parts stay apart while the flags fit in 24
            // bits.
            const uint64_t key = uint64_t(pass.key) << 32 | uint64_t(pass.flags) << 8;
            // emplace leaves an existing entry alone, so for a repeated key the check below
            // compares the new text with the first one recorded. For a fresh key it compares the
            // text with itself and passes.
            auto [it, fresh] = m_texts.emplace(key, vertex + "\n---\n" + fragment);
            EXPECT_EQ(it->second, vertex + "\n---\n" + fragment) << what << " pass " << i << " key " << std::hex
                                                                 << pass.key;
            // Compiling and linking once per key is enough, since a repeated key has just been
            // checked to have the same text.
            if (fresh) {
                compile(vertex, 0, what);
                compile(fragment, 1, what);
                EXPECT_NE(program.getPassProgram(i, isFinal, pass, nullptr), nullptr) << what << " pass " << i;
            }
        }
    }

    size_t size() const { return m_texts.size(); }
    const std::set<std::string>& fragments() const { return m_fragments; }

private:
    // Stage 0 is the vertex shader and 1 the fragment shader. Different keys can share a stage's
    // text, so each distinct text is compiled once.
    void compile(const std::string& text, int stage, const std::string& what)
    {
        std::set<std::string>& seen = stage == 0 ? m_vertices : m_fragments;
        if (!seen.insert(text).second)
            return;
        const qx::test::GlslCompileRun run = qx::test::referenceCompileGlsl(text, stage);
        EXPECT_TRUE(run.valid) << what << (stage == 0 ? " vertex" : " fragment") << ":\n" << text << "\n" << run.output;
    }

    std::map<uint64_t, std::string> m_texts;
    std::set<std::string> m_vertices;
    std::set<std::string> m_fragments;
};

TEST(BlurKeyTest, EveryCombinationCompilesAndEqualKeysMeanEqualText)
{
    // The programs link through this stage's renderer, so it has to be ready before the first
    // record and finished only after the last.
    FilterStage stage(16);
    ASSERT_TRUE(stage.ready());
    TextTable table;
    for (const TapSetting& t : kTapSettings) {
        for (int32_t quality : {0, 1, 3}) {
            BlurEffect blur;
            blur.params() = {t.blur, t.blur, quality};
            BlurProgram program(&stage.renderer(), blur);
            table.record(program, {0, 0, t.size, t.size}, "blur");
            // The expected tap counts hold for quality 1 only, as the radius depends on the
            // quality; quality 0, for instance, plans a single copy. The plan is read after
            // record, which does the planning.
            if (quality == 1) {
                EXPECT_EQ(program.plan().tapsX(), t.taps) << "blur " << t.blur;
            }
        }
    }
    const FilterId kinds[] = {FilterId::DropShadow, FilterId::Glow, FilterId::Bevel, FilterId::GradientGlow,
        FilterId::GradientBevel};
    for (FilterId kind : kinds)
        for (int32_t flags = 0; flags < 16; ++flags)
            for (const TapSetting& t : kTapSettings) {
                std::unique_ptr<ShadowEffectBase> effect = shadowOf(kind);
                ShadowParams& p = effect->params();
                // Each bit of flags drives one parameter, with bit 2 inverted: flags 5 (binary
                // 0101) is an inner effect with the object hidden, without knockout or full type.
                p.inner = flags & 1;
                p.knockout = (flags >> 1) & 1;
                p.drawObject = !((flags >> 2) & 1);
                p.fullType = (flags >> 3) & 1;
                // Quality 1 keeps the table's tap counts valid for the check after record.
                p.quality = 1;
                p.blurX = p.blurY = t.blur;
                ShadowProgram program(&stage.renderer(), *effect);
                const std::string what = "kind " + std::to_string(int32_t(kind)) + " flags " + std::to_string(flags)
                    + " taps " + std::to_string(t.taps);
                table.record(program, {0, 0, t.size, t.size}, what);
                EXPECT_EQ(program.plan().tapsX(), t.taps) << what;
            }
    stage.finish();
    // The loop reaches every combination line and both alpha lines.
    const char* lines[] = {"cur_color = dropShadow;\n", "cur_color = dropShadow * vec4(1.0-cur_color.a);\n",
        "cur_color = dropShadow * vec4(cur_color.a);\n", "cur_color.rgb = cur_color.rgb*vec3(1.0-dropShadow.a) + dropShadow.rgb;\n",
        "cur_color = cur_color*vec4(1.0-dropShadow.a) + dropShadow;\n",
        "cur_color = cur_color + dropShadow*vec4(1.0-cur_color.a);\n",
        "cur_color = cur_color +dropShadow*vec4(1.0-cur_color.a);\n", "cur_color.rgba = vec4(1.0-cur_color.a);\n",
        "cur_color = vec4(cur_color.a);\n", "vec2 UV = vec2(( dropShadow.x)*0.5 + 0.5,0.5);\n",
        "dropShadow = -dropShadow;\n"};
    // The match is exact, spaces included: two of the lines differ only in the space after the
    // plus sign, so reformatting the generated text fails here.
    for (const char* line : lines) {
        bool found = false;
        for (const std::string& f : table.fragments())
            found = found || f.find(line) != std::string::npos;
        EXPECT_TRUE(found) << line;
    }
}

} // namespace
} // namespace render::gpu::filtertest
