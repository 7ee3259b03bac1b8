// The GPU colour matrix, convolution and displacement programs against the
// software filters on the same picture: each side's output composited at
// the same place over the same background, interior pixels within 2 per
// channel and edge pixels within 8.

#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/gpu/context/FrameCompare.h"
#include "render/raster/primitives/PixelOps.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"
#include "tests/render/gpu/filters/FilterStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace render::gpu::filtertest {
namespace {

constexpr int32_t kSide = 64;
constexpr int32_t kImage = 24;
constexpr int32_t kAt = 20;

// Smooth ramps in every channel (neighbours differ by less than 8), a
// translucent strip on the right and an alpha ramp at the bottom.
Picture image()
{
    return Picture::of(kImage, kImage, [](int32_t x, int32_t y) {
        const uint32_t r = 40 + 7 * x, g = 30 + 6 * y, b = 220 - 4 * x - 3 * y;
        uint32_t a = x >= 18 ? 160 : 255;
        if (y >= 20)
            a -= 6 * (y - 19);
        return premultiplied(a << 24 | r << 16 | g << 8 | b);
    });
}

std::vector<uint32_t> softwareFrame(FilterEffect& effect, const Picture& picture)
{
    return filtertest::softwareFrame(effect, picture, kSide, kAt);
}

std::vector<uint32_t> gpuFrame(FilterEffect& effect, const Picture& picture, const CapabilityOverride* limits = nullptr,
    FilterEffect* before = nullptr)
{
    return filtertest::gpuFrame(effect, picture, kSide, kAt, limits, before);
}

// Empty when the frames (side x side) agree within the bounds, else what
// differs.
std::string difference(const std::vector<uint32_t>& software, const std::vector<uint32_t>& gpu, int32_t side = kSide)
{
    if (gpu.size() != software.size())
        return "no GPU frame";
    FrameComparison result;
    std::string error;
    if (!compareFrames({side, side, software}, {side, side, gpu}, 2, 8, result, error))
        return error;
    if (result.withinBounds())
        return {};
    std::ostringstream out;
    out << "interior " << result.maxInteriorDelta << " (" << result.interiorOver << " over), edge " << result.maxEdgeDelta
        << " (" << result.edgeOver << " over of " << result.edgePixels << ")" << std::hex;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const uint32_t s = software[size_t(y * side + x)], g = gpu[size_t(y * side + x)];
            int32_t worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int32_t((s >> shift) & 0xff) - int32_t((g >> shift) & 0xff)));
            if (worst > 2) {
                out << "; first at " << std::dec << x << "," << y << std::hex << " software " << s << " gpu " << g;
                return out.str();
            }
        }
    return out.str();
}

std::unique_ptr<ColorMatrixEffect> colorMatrix(std::initializer_list<float> values)
{
    auto effect = std::make_unique<ColorMatrixEffect>();
    std::copy(values.begin(), values.end(), effect->matrix);
    effect->analyse();
    return effect;
}

TEST(FilterDiffTest, ColorMatrixMatchesTheSoftwareFilter)
{
    const float s = 0.3f, lr = 0.3086f * (1 - s), lg = 0.6094f * (1 - s), lb = 0.082f * (1 - s);
    struct Case {
        const char* name;
        std::unique_ptr<ColorMatrixEffect> effect;
    };
    Case cases[] = {
        {"identity", colorMatrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0})},
        {"saturation", colorMatrix({lr + s, lg, lb, 0, 0, lr, lg + s, lb, 0, 0, lr, lg, lb + s, 0, 0, 0, 0, 0, 1, 0})},
        {"offsets and channel mixing",
            colorMatrix({0.5f, 0.2f, 0, 0, 40, 0, 1, 0, 0, -30, 0.3f, 0, 0.6f, 0, 60, 0, 0, 0, 0.8f, 20})},
        {"alpha row zeroed: transparent black",
            colorMatrix({1, 0, 0, 0, 30, 0, 1, 0, 0, 30, 0, 0, 1, 0, 30, 0, 0, 0, 0, 0})},
    };
    const Picture picture = image();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> software = softwareFrame(*c.effect, picture);
        EXPECT_EQ(difference(software, gpuFrame(*c.effect, picture)), "");
    }
    // The zeroed alpha row leaves only the background.
    const std::vector<uint32_t> zeroed = gpuFrame(*cases[3].effect, picture);
    ASSERT_EQ(zeroed.size(), size_t(kSide * kSide));
    EXPECT_EQ(zeroed[size_t((kAt + 5) * kSide + kAt + 5)], kBackground);
}

// 2,100 rows of a taller picture (from row 13, rows alternating between
// dark and light) through a colour matrix: every row comes out of its own
// row. A pass's positions and texture coordinates reach past 2,048 there,
// where a medium-precision vertex stage steps by two pixels and by 1/2,048
// of the texture (in medium precision every row from the first was a row
// off: 2,598 edge pixels over).
TEST(FilterDiffTest, TallPicturesKeepEveryRow)
{
    constexpr int32_t kFirst = 13, kWidth = 6, kHeight = 2100, kPlace = 4, kStage = kHeight + 2 * kPlace;
    const Picture whole = Picture::of(kWidth, kHeight + 2 * kFirst, [](int32_t x, int32_t y) {
        const uint32_t level = y & 1 ? 230 : 20;
        return 0xff000000u | level << 16 | uint32_t((y >> 1) & 0xff) << 8 | uint32_t(40 * x);
    });
    const Picture part = Picture::of(kWidth, kHeight, [&](int32_t x, int32_t y) { return whole.at(x, y + kFirst); });
    std::unique_ptr<ColorMatrixEffect> mixing = colorMatrix({0.5f, 0.2f, 0, 0, 40, 0, 1, 0, 0, -30, 0.3f, 0, 0.6f, 0, 60, 0, 0, 0, 1, 0});
    const std::vector<uint32_t> software = filtertest::softwareFrame(*mixing, part, kStage, kPlace);
    FilterStage stage(kStage);
    ASSERT_TRUE(stage.ready());
    std::unique_ptr<GpuLayer> layer = layerWith(stage.renderer(), whole);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(stage.renderer().applyFilterChain(layer.get(), {0, kWidth, kFirst, kFirst + kHeight},
        {kPlace, kPlace + kWidth, kPlace, kPlace + kHeight}, mixing.get(), nullptr, 1, 1));
    EXPECT_EQ(difference(software, stage.finish(), kStage), "");
}

struct ConvolutionCase {
    const char* name;
    int32_t matrixX, matrixY;
    std::vector<float> matrix;
    float divisor = 1;
    float bias = 0;
    bool preserveAlpha = false;
    bool clamp = true;
    uint32_t color = 0;
};

std::unique_ptr<ConvolutionEffect> convolution(const ConvolutionCase& c)
{
    auto effect = std::make_unique<ConvolutionEffect>();
    effect->setMatrix(c.matrixX, c.matrixY, c.matrix.data(), int32_t(c.matrix.size()));
    effect->divisor = c.divisor;
    effect->bias = c.bias;
    effect->preserveAlpha = c.preserveAlpha;
    effect->clamp = c.clamp;
    effect->color = c.color;
    return effect;
}

TEST(FilterDiffTest, ConvolutionMatchesTheSoftwareFilter)
{
    const std::vector<float> sharpen {0, -1, 0, -1, 5, -1, 0, -1, 0};
    const std::vector<float> box5(25, 1.0f);
    const ConvolutionCase cases[] = {
        {"3 x 3 sharpen, clamped", 3, 3, sharpen},
        {"3 x 3 sharpen, preserved alpha", 3, 3, sharpen, 1, 0, true},
        {"5 x 5 box", 5, 5, box5, 25},
        {"5 x 5 box without clamp, translucent red beyond the edges", 5, 5, box5, 25, 0, false, false, 0x80ff2000u},
        {"without clamp and preserved alpha, opaque blue beyond", 3, 3, sharpen, 1, 0, true, false, 0xff0000ffu},
        {"divisor 0 keeps the weights", 3, 3, {0, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0}, 0},
        {"bias", 3, 3, {0, 0, 0, 0, 0.8f, 0, 0, 0, 0}, 1, 40},
        {"3 x 1, even weights", 3, 1, {0.25f, 0.5f, 0.25f}},
        {"4 x 2, an even matrix", 4, 2, {0, 0.25f, 0.25f, 0, 0, 0.25f, 0.25f, 0}},
    };
    const Picture picture = image();
    for (const ConvolutionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ConvolutionEffect> effect = convolution(c);
        const std::vector<uint32_t> software = softwareFrame(*effect, picture);
        EXPECT_EQ(difference(software, gpuFrame(*effect, picture)), "");
    }
}

// 36 elements and more have no taps: the image comes back as it was, in
// a border of the filter's colour (transparent here: the background
// shows) or, with clamping, of the image's edge pixels repeated.
TEST(FilterDiffTest, ConvolutionOfThirtySixElementsLeavesTheImage)
{
    const Picture picture = image();
    for (bool clamp : {false, true}) {
        SCOPED_TRACE(clamp ? "clamped" : "a transparent border");
        ConvolutionCase c {"6 x 6", 6, 6, std::vector<float>(36, 1.0f), 36, 0, false, clamp, 0};
        std::unique_ptr<ConvolutionEffect> effect = convolution(c);
        const Picture grown = Picture::of(kImage + 6, kImage + 6, [&](int32_t x, int32_t y) {
            const bool inside = x >= 3 && y >= 3 && x < kImage + 3 && y < kImage + 3;
            if (!clamp && !inside)
                return 0u;
            return picture.at(std::clamp(x - 3, 0, kImage - 1), std::clamp(y - 3, 0, kImage - 1));
        });
        // A wider border first leaves the filter's colour beyond the image
        // in larger scratch layers.
        ConvolutionCase wide {"15 x 1", 15, 1, std::vector<float>(15, 1.0f), 15, 0, false, false, 0xff00ff00u};
        std::unique_ptr<ConvolutionEffect> before = convolution(wide);
        EXPECT_EQ(difference(composited(kSide, grown, kAt - 3, kAt - 3), gpuFrame(*effect, picture, nullptr, before.get())),
            "");
    }
}

// A map of whole-pixel moves (2 pixels outward from the middle), so that
// every mode reads beyond the image near its edges: 'xChannel' carries the
// horizontal move, green the vertical, the other channel stays at 128.
Picture map(int32_t side, int32_t xShift, uint32_t alpha = 255)
{
    return Picture::of(side, side, [=](int32_t x, int32_t y) {
        const uint32_t h = x < side / 2 ? 96 : 160, v = y < side / 2 ? 96 : 160;
        const uint32_t other = 128;
        const uint32_t red = xShift == 16 ? h : other, blue = xShift == 0 ? h : other;
        return premultiplied(alpha << 24 | red << 16 | v << 8 | blue);
    });
}

struct DisplacementCase {
    const char* name;
    int32_t mode;
    int32_t componentX = 1, componentY = 2;
    float scaleX = 16, scaleY = 16;
    int32_t mapSide = kImage;
    int32_t mapShift = 16; // the channel of the horizontal move: 16 red, 0 blue
    SPOINT mapPoint {0, 0};
    int32_t mapFormat = kStoreArgbOpaque;
    uint32_t mapAlpha = 255;
    bool bgraHidden = false;
};

TEST(FilterDiffTest, DisplacementMatchesTheSoftwareFilter)
{
    const DisplacementCase cases[] = {
        {"wrap", 0},
        {"clamp", 1},
        {"ignore", 2},
        {"color", 3},
        {"the blue component", 1, 4, 2, 16, 16, kImage, 0},
        {"maps as RGBA texels: red and blue exchanged", 0, 1, 2, 16, 16, kImage, 16, {0, 0}, kStoreArgbOpaque, 255, true},
        {"blue through exchanged texels", 3, 4, 2, 16, 16, kImage, 0, {0, 0}, kStoreArgbOpaque, 255, true},
        {"no component: a copy", 0, 0, 0},
        {"a smaller map at a point: no move beyond it", 1, 1, 2, 16, 16, 12, 16, {5, 7}},
        {"scales of opposite signs", 3, 1, 2, 16, -16},
        {"a translucent premultiplied map", 1, 1, 2, 16, 16, kImage, 16, {0, 0}, kStoreArgb, 160},
    };
    const Picture picture = image();
    for (const DisplacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        base::SpinLock lock;
        TestMap testMap(lock, map(c.mapSide, c.mapShift, c.mapAlpha), c.mapFormat);
        DisplacementMapEffect effect;
        effect.setMapBitmap(&testMap);
        effect.mode = c.mode;
        effect.componentX = c.componentX;
        effect.componentY = c.componentY;
        effect.scaleX = c.scaleX;
        effect.scaleY = c.scaleY;
        effect.mapPoint = c.mapPoint;
        effect.color = 0xc000ff40u;
        const std::vector<uint32_t> software = softwareFrame(effect, picture);
        CapabilityOverride limits;
        limits.extensionMask = "BGRA8888";
        EXPECT_EQ(difference(software, gpuFrame(effect, picture, c.bgraHidden ? &limits : nullptr)), "");
        effect.setMapBitmap(nullptr);
    }
}

} // namespace
} // namespace render::gpu::filtertest
