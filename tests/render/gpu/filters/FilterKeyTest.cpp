// The program keys of the convolution and displacement passes, the values
// their uniforms take, and that equal keys mean equal program text (every
// text of the table linked once on llvmpipe).

#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/gpu/filters/ColorMatrixProgram.h"
#include "render/gpu/filters/ConvolutionProgram.h"
#include "render/gpu/filters/DisplacementProgram.h"
#include "tests/render/gpu/filters/FilterStage.h"
#include "tests/render/gpu/filters/PlannedPasses.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace render::gpu::filtertest {
namespace {

// Builds a matrix whose weights are all 1, since the keys tested here follow the element count and
// the three flags rather than the weights. The divisor and colour keep the effect's defaults. A
// size of 0 x 0 gives an empty vector and so a matrix without elements.
std::unique_ptr<ConvolutionEffect> convolution(int32_t mx, int32_t my, float bias, bool clamp, bool preserveAlpha)
{
    auto effect = std::make_unique<ConvolutionEffect>();
    std::vector<float> values(size_t(mx) * size_t(my), 1.0f);
    effect->setMatrix(mx, my, values.data(), int32_t(values.size()));
    effect->bias = bias;
    effect->clamp = clamp;
    effect->preserveAlpha = preserveAlpha;
    return effect;
}

TEST(FilterKeyTest, ConvolutionKeys)
{
    // A matrix with elements plans two passes. The first has key 65794, which is the lone copy's
    // 258 plus 0x10000. The second is 0x103 with bias, clamp and preserved alpha in bits 16 to 18
    // and the element count from bit 19 up, which leaves 13 bits for the count. 5 x 1639 is 8195
    // elements, 3 more than 8192, so an unlimited count would wrap to 3 taps; counts above 35 are
    // therefore stored as 36. A negative bias sets its bit too.
    struct Case {
        const char* name;
        int32_t mx, my;
        float bias;
        bool clamp, preserveAlpha;
        std::vector<uint32_t> keys;
    } cases[] = {
        {"no elements: one copy", 0, 0, 0, true, false, {258}},
        {"3 x 3, no flag", 3, 3, 0, false, false, {65794, 0x103 + (9u << 19)}},
        {"bias", 3, 3, 5, false, false, {65794, 0x103 + 0x10000 + (9u << 19)}},
        {"clamp", 3, 3, 0, true, false, {65794, 0x103 + 0x20000 + (9u << 19)}},
        {"preserved alpha", 3, 3, 0, false, true, {65794, 0x103 + 0x40000 + (9u << 19)}},
        {"every flag, 5 x 7", 5, 7, -2, true, true, {65794, 0x103 + 0x70000 + (35u << 19)}},
        {"6 x 6: the no-tap text", 6, 6, 0, false, false, {65794, 0x103 + (36u << 19)}},
        {"5 x 1639: the same text as 6 x 6, not 3 taps", 5, 1639, 0, false, false, {65794, 0x103 + (36u << 19)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ConvolutionEffect> effect = convolution(c.mx, c.my, c.bias, c.clamp, c.preserveAlpha);
        // Planning needs no renderer, so the keys can be checked without a GL context.
        ConvolutionProgram program(nullptr, *effect);
        std::vector<uint32_t> keys;
        for (const FilterPass& pass : planned(program, {0, 0, 20, 10}))
            keys.push_back(pass.key);
        EXPECT_EQ(keys, c.keys);
    }
}

// The border pass without clamping clears the frame around the image to
// the (straight) colour, and the taps' output has the CPU filter's bounds.
TEST(FilterKeyTest, ConvolutionPassRectangles)
{
    // The 5 x 3 matrix reaches 2 pixels sideways and 1 up and down. The copy leaves twice that
    // around the 20 x 10 image, so its target is 20 + 8 by 10 + 4 and the image starts at 4,2.
    // SRECT lists both x values before the y values, unlike FilterRect.
    std::unique_ptr<ConvolutionEffect> effect = convolution(5, 3, 0, false, false);
    effect->color = 0x80ff4000u;
    ConvolutionProgram program(nullptr, *effect);
    const std::vector<FilterPass> passes = planned(program, {0, 0, 20, 10});
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].dstRect, (FilterRect {4, 2, 24, 12}));
    EXPECT_EQ(passes[0].outRect, (SRECT {0, 28, 0, 14}));
    EXPECT_EQ(passes[0].flags, FilterPassFlags::kClear | FilterPassFlags::kClearFrame);
    EXPECT_EQ(passes[0].innerRect, (SRECT {4, 24, 2, 12}));
    EXPECT_EQ(passes[0].outerRect, (SRECT {0, 28, 0, 14}));
    // The components are not multiplied by alpha: green 0x40 gives 64 / 255, about 0.251, where a
    // premultiplied value would be about 0.126.
    EXPECT_FLOAT_EQ(passes[0].clearColor[0], 1.0f);
    EXPECT_FLOAT_EQ(passes[0].clearColor[1], 64 / 255.0f);
    EXPECT_FLOAT_EQ(passes[0].clearColor[3], 128 / 255.0f);
    // The output is 24 x 12, the image grown by one reach on each side. Its source starts at 2,1,
    // so the outermost taps land at 2 - 2 = 0 and 26 + 2 = 28, just within the frame the first
    // pass filled.
    EXPECT_EQ(passes[1].srcRect, (FilterRect {2, 1, 26, 13}));
    EXPECT_EQ(passes[1].dstRect, (FilterRect {0, 0, 24, 12}));
    EXPECT_EQ(passes[1].filtered, 1u);
    // The grown output starts one reach before the image, so the bounds move back by 2 and 1.
    EXPECT_EQ(passes[1].offsetX, -2.0f);
    EXPECT_EQ(passes[1].offsetY, -1.0f);
    // The program reads the effect when passes are planned, so the same program object picks up
    // the change.
    effect->clamp = true;
    const std::vector<FilterPass> clamped = planned(program, {0, 0, 20, 10});
    EXPECT_EQ(clamped[0].flags, 0) << "a clamped copy clears nothing";
    // Without a frame the image lies at the origin of the copy, and the source rectangle runs 2
    // and 1 pixels past it on each side.
    EXPECT_EQ(clamped[1].srcRect, (FilterRect {-2, -1, 22, 11}));
}

TEST(FilterKeyTest, ConvolutionTapValues)
{
    const float values[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        float divisor;
        float scale;
    } cases[] = {{"divisor 2", 2, 0.5f}, {"divisor 0 keeps the weights", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvolutionEffect effect;
        effect.setMatrix(3, 2, values, 6);
        effect.divisor = c.divisor;
        // Each tap takes two offsets, x then y, and one weight, so the caller's arrays need 12 and
        // 6 floats for six elements.
        float offsets[12], weights[6];
        // 0.5 and 0.25 are the horizontal and vertical steps of one element. Offsets count from
        // the centre element, column 3 / 2 = 1 and row 2 / 2 = 1, so the first tap is one column
        // left of it: -1 x 0.5.
        ConvolutionProgram::tapValues(effect, 0.5f, 0.25f, offsets, weights);
        for (int32_t k = 0; k < 6; ++k)
            EXPECT_FLOAT_EQ(weights[k], values[k] * c.scale) << k;
        // In texels; the rows run down while texture rows run up.
        EXPECT_FLOAT_EQ(offsets[0], -0.5f);
        // Row 0 is one row above the centre row, which is +1 x 0.25 in texture direction.
        EXPECT_FLOAT_EQ(offsets[1], 0.25f);
        // The last element is column 2 of row 1: one column right of the centre and on its row.
        EXPECT_FLOAT_EQ(offsets[2 * 5], 0.5f);
        EXPECT_FLOAT_EQ(offsets[2 * 5 + 1], 0.0f);
    }
}

TEST(FilterKeyTest, ColorMatrixUniformLayout)
{
    // Each value equals its own index, so a uniform shows which matrix element it came from. The
    // filter's rows have five values, four multipliers and an offset; elements 4, 9, 14 and 19 go
    // to the bias and the rest close up, so matrix[7] holds element 8.
    ColorMatrixEffect effect;
    for (int32_t k = 0; k < ColorMatrixEffect::kValues; ++k)
        effect.matrix[k] = float(k);
    float matrix[16], bias[4];
    ColorMatrixProgram::uniformValues(effect, matrix, bias);
    // Column 1 (green's output) is the filter's second row.
    EXPECT_EQ(matrix[4], 5.0f);
    EXPECT_EQ(matrix[7], 8.0f);
    EXPECT_EQ(matrix[15], 18.0f);
    // Offsets are scaled by 1/256, not 1/255.
    EXPECT_FLOAT_EQ(bias[0], 4 / 256.0f);
    EXPECT_FLOAT_EQ(bias[3], 19 / 256.0f);
}

// The key is 0x110 plus componentX from bit 19, componentY from bit 23, the mode in bits 27 and
// 28, the premultiplied map in bit 29 and exchanged texels in bit 30. Mode 7 needs three bits and
// would spill into bit 29, so unknown modes must be reduced first. Components 3 and 16 name no
// single channel and count as none; with neither component left, the key is the plain 0x110.
struct DisplacementCase {
    const char* name;
    int32_t componentX, componentY, mode;
    bool bgra;
    int32_t mapFormat;
    uint32_t key;
};

const DisplacementCase kDisplacementCases[] = {
    {"red and green, wrap", 1, 2, 0, true, kStoreArgbOpaque, 0x110 + (1u << 19) + (2u << 23)},
    {"blue and alpha, colour", 4, 8, 3, true, kStoreArgbOpaque, 0x110 + (4u << 19) + (8u << 23) + (3u << 27)},
    {"alpha only, clamp", 8, 0, 1, true, kStoreArgbOpaque, 0x110 + (8u << 19) + (1u << 27)},
    {"green only, ignore", 0, 2, 2, true, kStoreArgbOpaque, 0x110 + (2u << 23) + (2u << 27)},
    {"RGBA map texels: the exchanged bit", 1, 2, 0, false, kStoreArgbOpaque, 0x110 + (1u << 19) + (2u << 23) + (1u << 30)},
    {"a premultiplied map: the kind bit", 1, 2, 0, true, kStoreArgb, 0x110 + (1u << 19) + (2u << 23) + (1u << 29)},
    {"both bits", 4, 1, 3, false, kStoreArgb, 0x110 + (4u << 19) + (1u << 23) + (3u << 27) + (3u << 29)},
    {"an unknown mode is clamp", 1, 2, 7, true, kStoreArgbOpaque, 0x110 + (1u << 19) + (2u << 23) + (1u << 27)},
    {"no component: the copy", 3, 16, 0, true, kStoreArgbOpaque, 0x110},
};

TEST(FilterKeyTest, DisplacementKeys)
{
    for (const DisplacementCase& c : kDisplacementCases) {
        SCOPED_TRACE(c.name);
        base::SpinLock lock;
        TestMap map(lock, Picture::of(4, 4, [](int32_t, int32_t) { return 0xff808080u; }), c.mapFormat);
        DisplacementMapEffect effect;
        effect.setMapBitmap(&map);
        effect.componentX = c.componentX;
        effect.componentY = c.componentY;
        effect.mode = c.mode;
        DisplacementProgram program(nullptr, effect);
        // This must come before planning, because the texel order is part of the key.
        program.setBgraMaps(c.bgra);
        const std::vector<FilterPass> passes = planned(program, {0, 0, 8, 8});
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].key, c.key);
        EXPECT_EQ(program.noOp(), c.key == DisplacementProgram::kCopyKey);
        // The map is a local of this iteration, so the effect lets go of it while it still exists.
        effect.setMapBitmap(nullptr);
    }
    // The second argument says that red and blue are exchanged: component 1 then reads the texel's
    // b and component 4 its r, while green stays. A value that is not one component, such as 5,
    // gives 0.
    EXPECT_EQ(DisplacementProgram::channelLetter(1, true), 'b');
    EXPECT_EQ(DisplacementProgram::channelLetter(4, true), 'r');
    EXPECT_EQ(DisplacementProgram::channelLetter(2, true), 'g');
    EXPECT_EQ(DisplacementProgram::channelLetter(5, false), 0);
}

// Only the colour mode grows the output, by the largest move, and moves
// the bounds back by as much.
TEST(FilterKeyTest, DisplacementMargins)
{
    base::SpinLock lock;
    // Green is 0x80 in all texels, so the vertical scale of -10 has nothing to act on.
    TestMap map(lock, Picture::of(4, 4, [](int32_t x, int32_t) { return x == 0 ? 0xff408000u : 0xff808080u; }),
        kStoreArgbOpaque);
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        DisplacementMapEffect effect;
        effect.setMapBitmap(&map);
        effect.componentX = 1;
        effect.componentY = 2;
        effect.mode = mode;
        effect.scaleX = 20;
        effect.scaleY = -10;
        DisplacementProgram program(nullptr, effect);
        program.setScale(2, 1);
        const std::vector<FilterPass> passes = planned(program, {0, 0, 8, 8});
        ASSERT_EQ(passes.size(), 1u);
        // Red 0x40 is 64 from 128: 64 x 20 x 2 / 256 = 10; green never moves.
        const float mx = mode == 3 ? 10 : 0;
        // In the colour mode the 8 pixel width becomes 28, read from -10 to 18 of the source.
        EXPECT_EQ(passes[0].dstRect, (FilterRect {0, 0, 8 + 2 * mx, 8}));
        EXPECT_EQ(passes[0].srcRect, (FilterRect {-mx, 0, 8 + mx, 8}));
        EXPECT_EQ(passes[0].offsetX, -mx);
        EXPECT_EQ(passes[0].offsetY, 0.0f);
        effect.setMapBitmap(nullptr);
    }
}

// Every pass text of the tables links, and no two texts share a key.
TEST(FilterKeyTest, EqualKeysMeanEqualTextAndEveryTextLinks)
{
    FilterStage stage(16);
    ASSERT_TRUE(stage.ready());
    std::map<uint64_t, std::string> texts;
    // Files a pass's text under its key, flags and colour transform, packed into one number; the
    // transform word must stay below 256 or it would run into the flags. The separator makes text
    // that moves between the two sources count as a difference.
    auto record = [&](GpuFilterProgram& program, int32_t index, const FilterPass& pass, bool isFinal,
                      const FilterDrawParams* draw) {
        TshlGlslTranslator builder(nullptr);
        program.writePassText(index, isFinal, pass, draw, builder);
        const std::string text = builder.source(0) + "\n---\n" + builder.source(1);
        const uint64_t key = uint64_t(pass.key) << 32 | uint64_t(pass.flags) << 8
            | GpuFilterProgram::colorTransformWord(isFinal, draw);
        // emplace leaves an existing entry alone, so a repeated key is compared with the first
        // text filed under it. Linking happens just for new keys.
        auto [it, fresh] = texts.emplace(key, text);
        EXPECT_EQ(it->second, text) << "key " << std::hex << pass.key;
        if (fresh) {
            EXPECT_NE(program.getPassProgram(index, isFinal, pass, draw), nullptr) << text;
        }
    };
    // 35 is the largest count with taps. 36 and 40 share a key, so their texts are really compared
    // with each other. 9 is tried as 3 x 3, the others as a single row.
    for (int32_t count : {1, 9, 35, 36, 40}) {
        for (int32_t flags = 0; flags < 8; ++flags) {
            std::unique_ptr<ConvolutionEffect> effect = convolution(count == 9 ? 3 : count, count == 9 ? 3 : 1,
                (flags & 1) ? 3 : 0, flags & 2, flags & 4);
            ConvolutionProgram program(&stage.renderer(), *effect);
            int32_t index = 0;
            for (const FilterPass& pass : planned(program, {0, 0, 8, 8}))
                record(program, index++, pass, false, nullptr);
        }
    }
    // One transform changes a colour channel and the other just alpha, as these have separate
    // texts. The draw parameters point at them, so both must outlive the loop below.
    ColorTransform full, alphaOnly;
    full.terms.rMul = 128;
    full.kind = ColorTransform::kMultiply;
    alphaOnly.terms.aMul = 100;
    alphaOnly.kind = ColorTransform::kMultiply;
    const FilterDrawParams draws[] = {{&full, 1}, {&alphaOnly, 1}};
    for (const DisplacementCase& c : kDisplacementCases) {
        base::SpinLock lock;
        TestMap map(lock, Picture::of(4, 4, [](int32_t, int32_t) { return 0xff808080u; }), c.mapFormat);
        DisplacementMapEffect effect;
        effect.setMapBitmap(&map);
        effect.componentX = c.componentX;
        effect.componentY = c.componentY;
        effect.mode = c.mode;
        DisplacementProgram program(&stage.renderer(), effect);
        program.setBgraMaps(c.bgra);
        const FilterPass pass = planned(program, {0, 0, 8, 8})[0];
        record(program, 0, pass, false, nullptr);
        // Transforms belong to the final pass, so each is recorded as final, after the same pass
        // without one.
        for (const FilterDrawParams& draw : draws)
            record(program, 0, pass, true, &draw);
        effect.setMapBitmap(nullptr);
    }
    stage.finish();
}

} // namespace
} // namespace render::gpu::filtertest
