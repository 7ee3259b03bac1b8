// The renderer's fills and line styles: defaults and translucency, stop
// limits, focal clamping, matrix forms, the ramp hash, miter limits and
// the morph variants' ratios.

#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuPathFills.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace render::gpu {
namespace {

// Drives the fill and line style objects directly through setters and getters, with no GPU context
// or renderer. The first tests cover plain fills: what a setter clamps or drops, what the hash
// takes in, and how a fixed-point matrix becomes a float one. The morph test sets start and end
// values, then a ratio, and reads the blended result through the same getters as a plain fill. The
// last test converts path records into these objects and checks that the same clamps and scaling
// apply.
TEST(FillStyleTest, SolidColorsAndTranslucency)
{
    SolidColorFill fill;
    EXPECT_EQ(fill.color(), 0xff000000u);
    EXPECT_FALSE(fill.translucent());
    EXPECT_EQ(fill.kind(), GpuFillKind::Solid);
    // Alpha 0xfe is one step below opaque, so this pins the boundary: anything under 0xff counts
    // as translucent.
    fill.setColor(0xfeffffffu);
    EXPECT_TRUE(fill.translucent());
    fill.setColor(0xff123456u);
    EXPECT_FALSE(fill.translucent());
}

TEST(FillStyleTest, GradientStopsFocalRatioAndHash)
{
    std::array<uint32_t, 20> colors {};
    std::array<uint8_t, 20> ratios {};
    for (size_t i = 0; i < 20; ++i) {
        // The largest product, at i = 19, is 0x132639, so no channel carries into the next and
        // alpha stays 0xff. Only the entry cleared below could make the fill translucent.
        colors[i] = 0xff000000u | uint32_t(i * 0x010203);
        ratios[i] = uint8_t(i * 12);
    }
    colors[17] = 0x00000000u; // translucent, but past the sixteenth stop
    GradientFill fill;
    fill.setStops(20, colors.data(), ratios.data());
    EXPECT_EQ(fill.stopCount(), 16);
    EXPECT_EQ(fill.colors()[15], colors[15]);
    EXPECT_FALSE(fill.translucent());

    // The limit 0.9765625 is 250/256, which a float holds exactly, so exact comparison works. The
    // sign survives the clamp, and 0.5 passes through unchanged.
    for (auto [asked, stored] : {std::pair {1.0f, 0.9765625f}, {-2.0f, -0.9765625f}, {0.5f, 0.5f}}) {
        fill.setFocalRatio(asked);
        EXPECT_EQ(fill.focalRatio(), stored) << asked;
    }

    // Ratios and spread leave the hash alone; colours, count, type and
    // interpolation change it.
    const uint32_t hash = fill.hash();
    // Ratio 3 was 36. The count passed next is 16, which is what the earlier request for 20 was
    // cut to, so the ratio is the sole difference in the stops.
    ratios[3] = 200;
    fill.setStops(16, colors.data(), ratios.data());
    fill.setSpread(2);
    EXPECT_EQ(fill.hash(), hash);
    fill.setInterpolation(1);
    EXPECT_NE(fill.hash(), hash);
    // Each setting goes back to its earlier value before the next one changes, so every inequality
    // tests one input of the hash.
    fill.setInterpolation(0);
    fill.setType(1);
    EXPECT_NE(fill.hash(), hash);
    fill.setType(0);
    colors[0] = 0xff0000ffu;
    fill.setStops(16, colors.data(), ratios.data());
    EXPECT_NE(fill.hash(), hash);

    // The hash by its definition on two stops: count, then each colour
    // rotated right by its index, folded.
    GradientFill two;
    const uint32_t pair[2] = {0xff000001u, 0xff000003u};
    const uint8_t at[2] = {0, 255};
    two.setStops(2, pair, at);
    // The second colour rotated right by one is 0xff800001, so the xor gives 0x00800002. The first
    // fold brings 0x80 down to give 0x00800082, and the second adds nothing here.
    uint32_t h = 2u ^ 0xff000001u ^ ((0xff000003u >> 1) | (0xff000003u << 31));
    h ^= h >> 16;
    h ^= (h >> 8) & 0xff;
    EXPECT_EQ(two.hash(), h);
}

TEST(FillStyleTest, GradientMatrixMapsTheGradientSquare)
{
    MATRIX m;
    m.fx = {0x10000, 0x2000, 0x4000, 0x8000};
    m.tx = 1000;
    m.ty = -500;
    GradientFill radial;
    radial.setType(1);
    radial.setMatrix(m);
    const FillMatrix r = radial.matrix();
    // A radial gradient takes a quarter of each 16.16 term (0x10000 / 4 = 16384) and keeps the
    // translation, so coordinates from -1 to 1 span the gradient square.
    EXPECT_EQ(r.a, 16384.0f);
    EXPECT_EQ(r.b, 2048.0f);
    EXPECT_EQ(r.c, 4096.0f);
    EXPECT_EQ(r.d, 8192.0f);
    EXPECT_EQ(r.tx, 1000.0f);
    GradientFill linear;
    linear.setMatrix(m);
    const FillMatrix l = linear.matrix();
    // A linear gradient runs from 0 to 1 over the same square, so its terms are halved instead of
    // quartered.
    EXPECT_EQ(l.a, 32768.0f);
    EXPECT_EQ(l.d, 16384.0f);
    // The origin moves back by a quarter of a + c, from the centre to the square's edge: 1000 -
    // 81920 / 4 = -19480. For y it is b + d: -500 - 40960 / 4 = -10740.
    EXPECT_EQ(l.tx, float(1000 - ((0x10000 + 0x4000) >> 2)));
    EXPECT_EQ(l.ty, float(-500 - ((0x2000 + 0x8000) >> 2)));
}

TEST(FillStyleTest, LineStyleMiterAndWidth)
{
    GpuLineStyle style;
    EXPECT_EQ(style.miterLimit, 4.0f);
    // The value is 8.8 fixed point: 0x0280 is 640 / 256 = 2.5, while 0x00c0 is 0.75 and is raised
    // to the minimum of 1.
    for (auto [value, limit] : {std::pair {uint16_t(0x00c0), 1.0f}, {uint16_t(0x0100), 1.0f}, {uint16_t(0x0280), 2.5f}}) {
        style.setMiterLimitFixed(value);
        EXPECT_EQ(style.miterLimit, limit) << value;
    }
    style.setWidth(40);
    EXPECT_EQ(style.width, 40.0f);
}

TEST(FillStyleTest, MorphRatios)
{
    MorphSolidFill solid;
    solid.startColor = 0x00000000u;
    solid.endColor = 0xff80ff40u;
    // Alpha gives (255 * 32768 + 32768) >> 16 = 128, and red, ending at 0x80, gives 64.5 cut to
    // 0x40.
    solid.setRatio(0.5f);
    // Each channel start + ((end - start) * 32768 + 0x8000) >> 16.
    EXPECT_EQ(solid.color(), 0x80408020u);
    EXPECT_TRUE(solid.translucent());
    solid.setRatio(1.0f);
    EXPECT_EQ(solid.color(), 0xff80ff40u);
    EXPECT_FALSE(solid.translucent());

    MorphBitmapFill bitmap;
    bitmap.startMatrix = {0x10000, 0, 0, 0x10000, 0, 0};
    bitmap.endMatrix = {0x30000, 0, 0, -0x10000, 101, -7};
    // A quarter of the way, a goes from 1 to 3 and reaches 1.5, while d goes from 1 to -1 and
    // reaches 0.5.
    bitmap.setRatio(0.25f);
    EXPECT_EQ(bitmap.matrix().a, 1.5f);
    EXPECT_EQ(bitmap.matrix().d, 0.5f);
    EXPECT_EQ(bitmap.matrix().tx, 25.0f); // 101 / 4 = 25.25, rounded
    EXPECT_EQ(bitmap.matrix().ty, -2.0f); // -1.75 rounded

    MorphGradientFill gradient;
    const uint32_t colors[2] = {0xff000000u, 0xffffffffu};
    const uint8_t ratios[2] = {0, 255};
    gradient.setStops(2, colors, ratios);
    gradient.startColors = {0xff000000u, 0x00ffffffu};
    gradient.endColors = {0xffffffffu, 0xffffffffu};
    gradient.startRatios = {0, 100};
    gradient.endRatios = {100, 255};
    // The blended stops replace those given to setStops: ratio 0 now reads 50, midway between 0
    // and 100.
    gradient.setRatio(0.5f);
    EXPECT_EQ(gradient.ratios()[0], 50);
    EXPECT_EQ(gradient.ratios()[1], 178); // 100 + (155 * 32768 + 0x8000) >> 16
    EXPECT_EQ(gradient.colors()[0], 0xff808080u);
    EXPECT_EQ(gradient.colors()[1], 0x80ffffffu);
    EXPECT_TRUE(gradient.translucent());
    const uint32_t hash = gradient.hash();
    // Repeating the current ratio must not rebuild the stops, so the count stays at 1 until a
    // different ratio arrives.
    gradient.setRatio(0.5f);
    EXPECT_EQ(gradient.recomputations(), 1);
    gradient.setRatio(1.0f);
    EXPECT_EQ(gradient.recomputations(), 2);
    EXPECT_NE(gradient.hash(), hash);

    GpuMorphLineStyle line;
    line.startWidth = 20;
    line.endWidth = 41;
    auto fill = std::make_unique<MorphSolidFill>();
    fill->endColor = 0xffffffffu;
    // The line takes ownership in the move below, so this raw pointer is taken first. It lets the
    // test see that the line hands its ratio on to its fill.
    MorphSolidFill* held = fill.get();
    line.setFill(std::move(fill));
    line.setRatio(0.5f);
    EXPECT_EQ(line.width, 31.0f); // 20 + 10.5 rounded
    EXPECT_EQ(held->color(), 0xff808080u);
}

TEST(FillStyleTest, PathSinkRecordsBecomeRendererFills)
{
    render::GpuFill solid;
    solid.argb = 0x80112233u;
    auto fill = fillFromPathRecord(solid);
    // The fatal assertion guards the downcast below: on a wrong kind the test stops before the
    // cast.
    ASSERT_EQ(fill->kind(), GpuFillKind::Solid);
    EXPECT_EQ(static_cast<SolidColorFill&>(*fill).color(), 0x80112233u);
    EXPECT_TRUE(fill->translucent());

    // The record's gradient matrix is in float form, 1.0 the unit square.
    render::GpuFill gradient;
    gradient.kind = render::GpuFill::Kind::Gradient;
    gradient.gradientType = 2;
    gradient.spread = 1;
    gradient.linearRgb = true;
    gradient.focal = 1.5f;
    gradient.stops = 2;
    gradient.ratios[1] = 255;
    gradient.colors[0] = 0xff000000u;
    gradient.colors[1] = 0xffffffffu;
    MATRIX::setIdentity(gradient.matrix, true);
    MATRIX::setA(gradient.matrix, 0.5);
    gradient.matrix.tx = 30;
    fill = fillFromPathRecord(gradient);
    ASSERT_EQ(fill->kind(), GpuFillKind::Gradient);
    const auto& g = static_cast<GradientFill&>(*fill);
    EXPECT_EQ(g.type(), 2);
    EXPECT_EQ(g.spread(), 1);
    EXPECT_EQ(g.interpolation(), 1);
    EXPECT_EQ(g.focalRatio(), GradientFill::kMaxFocalRatio);
    EXPECT_EQ(g.stopCount(), 2);
    // Type 2 follows the radial rule, scaling by a quarter and leaving tx unshifted: 0.5 is 32768
    // in 16.16, and a quarter of that is 8192.
    EXPECT_EQ(g.matrix().a, 8192.0f); // 0.5 in 16.16, over 4
    EXPECT_EQ(g.matrix().d, 16384.0f);
    EXPECT_EQ(g.matrix().tx, 30.0f);

    // A textured triangle's rows become the projective texture matrix.
    render::GpuFill textured;
    textured.kind = render::GpuFill::Kind::Bitmap;
    textured.textured = true;
    textured.repeat = true;
    const float rows[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    std::copy(&rows[0][0], &rows[0][0] + 9, &textured.texture[0][0]);
    fill = fillFromPathRecord(textured);
    ASSERT_EQ(fill->kind(), GpuFillKind::Bitmap);
    const auto& b = static_cast<BitmapFill&>(*fill);
    EXPECT_TRUE(b.projective());
    EXPECT_TRUE(b.repeat);
    // Each group of four holds one column of the input rows. The third group is zero, and the
    // constant column 3, 6, 9 moves to the fourth, closed by a 1.
    const Matrix4 expected {1, 4, 7, 0, 2, 5, 8, 0, 0, 0, 0, 0, 3, 6, 9, 1};
    EXPECT_EQ(b.textureMatrix(), expected);

    render::GpuStroke stroke;
    stroke.width = 40;
    stroke.miterLimit = 2.5f;
    stroke.joints = 2;
    stroke.scaleMode = 4;
    auto line = lineStyleFromPathRecord(stroke);
    EXPECT_EQ(line->width, 40.0f);
    EXPECT_EQ(line->miterLimit, 2.5f);
    EXPECT_EQ(line->joint, 2);
    EXPECT_EQ(line->scaleMode, 4);
    ASSERT_TRUE(line->fill());
    // The stroke's colour was never set, so the line's fill is the default opaque black.
    EXPECT_EQ(static_cast<SolidColorFill*>(line->fill())->color(), 0xff000000u);
}

} // namespace
} // namespace render::gpu
