// Gradient sources: the ramps built from stops, the set-up's type choice,
// the fixed and float mappings of a point to an entry under each spread, the
// ramp cache and the drawing API's gradient record.

#include "render/raster/color/Gradient.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/RColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace coreplayer {
namespace {

// Checks gradient painting against worked values, from stops to pixels. A record of stops becomes
// a ramp of 257 entries; a pixel then goes through the inverse matrix to a gradient parameter,
// which the spread folds or clamps into an entry. Mapping tests fill a GradientData by hand and so
// bypass the set-up, and the float ones lend it a ramp of their own. The cache test pairs its
// acquires with releases until nothing is left.
render::GradientRecord twoStops(uint8_t r0, uint32_t c0, uint8_t r1, uint32_t c1)
{
    render::GradientRecord record;
    record.count = 2;
    record.ratios[0] = r0;
    record.ratios[1] = r1;
    record.colors[0] = c0;
    record.colors[1] = c1;
    return record;
}

// EXPECT is used because gtest's ASSERT macros need a function that returns void. The vector is
// sized first since the builder writes through a bare pointer.
std::vector<uint32_t> rampOf(const render::GradientRecord& record)
{
    std::vector<uint32_t> ramp(render::GradientData::kRampEntries);
    EXPECT_EQ(render::buildGradientRamp(record, ramp.data(), false), 257);
    return ramp;
}

uint32_t red(uint32_t w) { return (w >> 16) & 0xff; }
uint32_t blue(uint32_t w) { return w & 0xff; }

TEST(GradientRampTest, BlackToWhiteGivesEntryIAtIAndWhiteAtTheLastEntry)
{
    auto ramp = rampOf(twoStops(0, 0xff000000u, 255, 0xffffffffu));
    // Ratio 255 lies at entry 255, so entry i is i/255 of the way and equals i. Multiplying by
    // 0x010101 copies i into three bytes without a carry, as i stays below 256: 0x80 gives
    // 0xff808080.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(ramp[i], 0xff000000u | i * 0x010101u) << i;
    EXPECT_EQ(ramp[256], 0xffffffffu);
}

TEST(GradientRampTest, StopsInsideTheRangeHoldTheirColoursOutsideAndMixBetween)
{
    struct Case {
        int entry;
        uint32_t red, blue;
    };
    // The stops are 128 entries apart and fractions are dropped. Entry 65 is 1/128 of the way: red
    // 253.008 gives 253 and blue 1.992 gives 1. Halfway, at entry 128, both are 127.5 and give
    // 127.
    const Case cases[] = {
        { 0, 255, 0 }, { 64, 255, 0 }, { 65, 253, 1 }, { 128, 127, 127 }, { 192, 0, 255 }, { 256, 0, 255 },
    };
    auto ramp = rampOf(twoStops(64, 0xffff0000u, 192, 0xff0000ffu));
    for (const Case& c : cases) {
        EXPECT_EQ(red(ramp[size_t(c.entry)]), c.red) << c.entry;
        EXPECT_EQ(blue(ramp[size_t(c.entry)]), c.blue) << c.entry;
        EXPECT_EQ(ramp[size_t(c.entry)] >> 24, 255u) << c.entry;
    }
}

TEST(GradientRampTest, TranslucentEntriesArePremultipliedAndAlphaZeroIsAllZero)
{
    auto ramp = rampOf(twoStops(0, 0x00ffffffu, 255, 0x80ffffffu));
    EXPECT_EQ(ramp[0], 0u);
    // Alpha 128 of white: (255 * 129) >> 8 = 128 per channel.
    EXPECT_EQ(ramp[256], 0x80808080u);
    render::GradientRecord one;
    one.count = 1;
    one.colors[0] = 0xff102030u;
    auto flat = rampOf(one);
    for (uint32_t w : flat)
        ASSERT_EQ(w, 0xff102030u);
}

TEST(GradientRampTest, TheFloatRampAgreesWithTheByteRampOnOpaqueStops)
{
    render::GradientRecord record = twoStops(30, 0xff204080u, 220, 0xffc08010u);
    auto bytes = rampOf(record);
    std::vector<float> floats(257 * 4);
    // The flat vector is viewed as 257 rows of four floats, with red at offset 0, blue at 2 and
    // alpha at 3, on a scale of 0 to 255.
    render::buildGradientRampFloat(record, reinterpret_cast<float (*)[4]>(floats.data()), false);
    for (int i = 0; i < 257; ++i) {
        EXPECT_NEAR(floats[size_t(i) * 4 + 0], double(red(bytes[size_t(i)])), 1.0) << i;
        EXPECT_NEAR(floats[size_t(i) * 4 + 2], double(blue(bytes[size_t(i)])), 1.0) << i;
        EXPECT_EQ(floats[size_t(i) * 4 + 3], 255.0f) << i;
    }
}

TEST(GradientRecordTest, AlphaPercentagesTruncateToBytes)
{
    struct Case {
        double percent;
        uint32_t alpha;
    };
    // alpha = percent * 255 / 100 with the fraction dropped: 50 gives 127.5 and so 127, 99.9 gives
    // 254.745 and so 254.
    const Case cases[] = { { 0, 0 }, { 50, 127 }, { 100, 255 }, { 99.9, 254 }, { 1, 2 } };
    for (const Case& c : cases) {
        render::GradientRecord record;
        uint8_t ratio = 9;
        uint32_t colour = 0xff123456u;   // the alpha byte of a colour is ignored
        render::buildGradientRecord(record, 1, &ratio, &colour, &c.percent);
        EXPECT_EQ(record.count, 1);
        EXPECT_EQ(record.ratios[0], 9);
        EXPECT_EQ(record.colors[0], c.alpha << 24 | 0x123456u) << c.percent;
    }
}

// ---- The set-up's type

render::GradientData& dataOf(render::RColor& c) { return *static_cast<render::GradientData*>(c.kindData); }

TEST(GradientSetupTest, TypeFollowsTheShapeTheSpreadAndTheFocalRatio)
{
    struct Case {
        bool linear;
        uint8_t flags;
        int32_t focal;
        int32_t type;
        int16_t storedFocal;
    };
    // A linear shape keeps its type whatever the spread here. A radial one is kRadial only with
    // padding and a zero focal ratio, else kFocal. The ratio is read as a signed 9-bit number, so
    // 0x1ff is -1 and 0x200 is 0.
    const Case cases[] = {
        { true, render::GradientData::kSpreadPad, 0, render::GradientData::kLinear, 0 },
        { true, render::GradientData::kSpreadRepeat, 0, render::GradientData::kLinear, 0 },
        { false, render::GradientData::kSpreadPad, 0, render::GradientData::kRadial, 0 },
        { false, render::GradientData::kSpreadReflect, 0, render::GradientData::kFocal, 0 },
        { false, render::GradientData::kSpreadRepeat, 0, render::GradientData::kFocal, 0 },
        { false, render::GradientData::kSpreadPad, 128, render::GradientData::kFocal, 128 },
        { false, render::GradientData::kSpreadPad, 0x1ff, render::GradientData::kFocal, -1 },
        { false, render::GradientData::kSpreadPad, 0x200, render::GradientData::kRadial, 0 },   // only the low 9 bits count
    };
    for (const Case& c : cases) {
        render::RColor colour;
        render::setupGradient(colour, nullptr, c.linear, c.flags, c.focal, render::MATRIX(), twoStops(0, 0xff000000u, 255, 0xffffffffu));
        EXPECT_EQ(colour.kind, render::ColorKind::Gradient);
        EXPECT_EQ(dataOf(colour).type, c.type) << c.linear << " " << int(c.flags) << " " << c.focal;
        EXPECT_EQ(dataOf(colour).focal, c.storedFocal) << c.focal;
        EXPECT_EQ(colour.seeThrough, 0);
    }
    render::RColor translucent;
    render::setupGradient(translucent, nullptr, true, 0, 0, render::MATRIX(), twoStops(0, 0xff000000u, 255, 0x80ffffffu));
    EXPECT_EQ(translucent.seeThrough, 1);
}

// ---- The fixed mapping. With the identity inverse pixel x maps to the
// gradient-space x * 256; the gradient square's edges are at +-2^22.

render::GradientData mappingOf(int32_t type, uint8_t spread, int32_t tx = 0)
{
    // tx is added after the scaling by 256, which lets a case reach a gx between pixels: pixel
    // -16384 with tx = -1 lies one unit outside the square.
    render::GradientData d;
    d.type = type;
    d.flags = spread;
    d.inverse.tx = tx;
    return d;
}

TEST(GradientMappingTest, LinearEntriesAtAndBeyondTheSquareUnderEachSpread)
{
    struct Case {
        uint8_t spread;
        int32_t x, tx;
        int32_t entry;
    };
    // Before the spread, entry = (gx + 2^22) >> 15, so gx = 0 gives 128. Pad clamps to 0..256,
    // repeat keeps the low eight bits (320 gives 64, -1 gives 255), and reflect turns 256..511
    // into 511 - entry (320 gives 191). Of the three, only pad can reach 256.
    const Case cases[] = {
        { render::GradientData::kSpreadPad, 16384, 0, 256 },       // gx = 2^22
        { render::GradientData::kSpreadRepeat, 16384, 0, 0 },
        { render::GradientData::kSpreadReflect, 16384, 0, 255 },
        { render::GradientData::kSpreadPad, -16384, -1, 0 },       // gx = -2^22 - 1
        { render::GradientData::kSpreadRepeat, -16384, -1, 255 },
        { render::GradientData::kSpreadPad, 0, 0, 128 },
        { render::GradientData::kSpreadPad, 128, 0, 129 },         // gx = 2^15
        { render::GradientData::kSpreadPad, 40000, 0, 256 },
        { render::GradientData::kSpreadRepeat, 24576, 0, 64 },     // gx = 1.5 * 2^22: entry 320
        { render::GradientData::kSpreadReflect, 24576, 0, 191 },
    };
    for (const Case& c : cases) {
        render::GradientData d = mappingOf(render::GradientData::kLinear, c.spread, c.tx);
        EXPECT_EQ(render::gradientIndexFixed(d, c.x, 0), c.entry) << int(c.spread) << " x " << c.x;
    }
}

TEST(GradientMappingTest, RadialEntriesAreTheDistanceCappedAt256)
{
    struct Case {
        int32_t x, y;   // pixels; gradient units of 2^14 are pixels * 256 / 2^14 = pixels / 64
        int32_t entry;
    };
    // The fraction of the distance is dropped. The figures beside the rows are squared distances:
    // 255^2 + 22^2 = 65509, whose root 255.95 gives 255, while 65536 gives exactly 256.
    const Case cases[] = {
        { 0, 0, 0 },
        { 64 * 3, 64 * 4, 5 },
        { 64 * 255, 64 * 22, 255 },   // distance 65509
        { 64 * 256, 0, 256 },         // distance 65536
        { 0, -64 * 300, 256 },
    };
    for (const Case& c : cases) {
        render::GradientData d = mappingOf(render::GradientData::kRadial, render::GradientData::kSpreadPad);
        EXPECT_EQ(render::gradientIndexFixed(d, c.x, c.y), c.entry) << c.x << "," << c.y;
    }
}

// t = A + sqrt(B) of the focal form in doubles.
double focalParameter(double fx, double fy, double f)
{
    // Finds the circle through the point among those running from the focal point (t = 0) to the
    // unit circle (t = 1), with centre f * (1 - t) and radius t. Solving (fx - f + f * t)^2 + fy^2
    // = t^2 for its larger root gives a + sqrt(b). f must stay strictly between -1 and 1, or k has
    // no finite positive value.
    double k = 1.0 / (1.0 - f * f);
    double a = k * f * (fx - f);
    double b = k * ((fx - f) * (fx - f) + fy * fy) + a * a;
    return a + std::sqrt(b);
}

TEST(GradientMappingTest, FocalRatiosPastTheLimitAreHeldAt250Over256)
{
    // Pixel 16220 maps to fx = 16220 * 256 / 2^22 = 0.98999...
    int32_t x = 16220;
    double fx = x * 256.0 / 4194304.0;
    // On the axis past the focal point, t = (fx - f) / (1 - f). With 250 that is 220/384, or entry
    // 146; with 253 it is 28/192, or entry 37.
    int32_t held = int32_t(256.0 * focalParameter(fx, 0, 250.0 / 256.0));
    int32_t unheld = int32_t(256.0 * focalParameter(fx, 0, 253.0 / 256.0));
    // Guards the test itself: were the two outcomes close, the tolerance of 1 below could not tell
    // them apart.
    ASSERT_GT(std::abs(held - unheld), 50);
    for (int32_t focal : { 250, 251, 253, 255 }) {
        render::GradientData d = mappingOf(render::GradientData::kFocal, render::GradientData::kSpreadPad);
        d.focal = int16_t(focal);
        EXPECT_NEAR(render::gradientIndexFixed(d, x, 0), held, 1) << focal;
    }
    // Negating both the ratio and x mirrors the gradient, so a negative ratio past the limit must
    // give the same entry.
    render::GradientData mirrored = mappingOf(render::GradientData::kFocal, render::GradientData::kSpreadPad);
    mirrored.focal = -253;
    EXPECT_NEAR(render::gradientIndexFixed(mirrored, -x, 0), held, 1);
    // At the focal point itself the parameter is 0.
    render::GradientData d = mappingOf(render::GradientData::kFocal, render::GradientData::kSpreadPad);
    d.focal = 128;
    EXPECT_EQ(render::gradientIndexFixed(d, 8192, 0), 0);
}

// ---- The float mapping

struct FloatRamp {
    float entries[257][4] = {};
};

TEST(GradientFloatTest, TheEndOfAPaddedLinearGradientReadsEntry256Alone)
{
    FloatRamp ramp;
    for (int k = 0; k < 4; ++k) {
        ramp.entries[255][k] = 10.0f;
        ramp.entries[256][k] = 200.0f;
    }
    render::GradientData d = mappingOf(render::GradientData::kLinear, render::GradientData::kSpreadPad);
    d.floatRamp = ramp.entries;
    // Pixel 16384 is t = 1 exactly; the ones after it pad to t = 1.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 16384; x < 16392; ++x) {
            // The loops visit 8 by 8 pixels, one full dither pattern. Entry 255 holds 10, so at
            // any position where it were mixed in, the result would fall below 200.
            render::RPixel p = render::gradientPixelFloatAt(d, x, y);
            ASSERT_EQ(p.red, 200) << x << "," << y;
            ASSERT_EQ(p.alpha, 200) << x << "," << y;
        }
    // d only borrows the ramp on the stack, so the pointer is taken back before d is destroyed.
    d.floatRamp = nullptr;
}

TEST(GradientFloatTest, HalfwayBetweenEntriesTheDitherTakesHalfOfEveryEightByEightBlock)
{
    FloatRamp ramp;
    for (int i = 0; i < 257; ++i)
        for (int k = 0; k < 4; ++k)
            ramp.entries[i][k] = float(i);
    // Every pixel maps to gx = tx, where 256 t = 256 (gx / 2^23 + 0.5) sits
    // halfway between entries 100 and 101: gx = -55 * 2^14.
    render::GradientData d = mappingOf(render::GradientData::kLinear, render::GradientData::kSpreadPad);
    // A zero matrix puts every pixel on the same parameter, so differences between pixels can come
    // from the dither alone. tx gives 128 - 55 / 2 = 100.5.
    d.inverse.fx = { 0, 0, 0, 0 };
    d.inverse.tx = -(55 << 14);
    d.floatRamp = ramp.entries;
    // The window starts at column 3, off the pattern's grid, yet eight neighbouring columns still
    // meet each column of the pattern once. At a fraction of one half, 32 of the 64 pixels must
    // therefore read 101.
    for (int32_t by : { 0, 8, 80 }) {
        int32_t ones = 0;
        for (int32_t y = by; y < by + 8; ++y)
            for (int32_t x = 3; x < 11; ++x) {
                render::RPixel p = render::gradientPixelFloatAt(d, x, y);
                ASSERT_TRUE(p.red == 100 || p.red == 101) << p.red;
                ones += p.red == 101;
                // The pattern depends on the pixel's absolute position only.
                EXPECT_EQ(p.red, render::gradientPixelFloatAt(d, x + 8, y + 16).red);
            }
        EXPECT_EQ(ones, 32) << by;
    }
    d.floatRamp = nullptr;
}

TEST(GradientFloatTest, SpreadsFoldTheParameterLikeTheFixedForm)
{
    FloatRamp ramp;
    for (int i = 0; i < 257; ++i)
        for (int k = 0; k < 4; ++k)
            ramp.entries[i][k] = float(i < 256 ? i : 255);
    // Reflection here is continuous, 512 - 320 = 192, where the fixed form counts whole entries
    // and gives 191 for the same pixel. Negative parameters fold as well: -64 repeats to 192 and
    // reflects to 64.
    struct Case {
        uint8_t spread;
        int32_t x;
        int32_t red;
    };
    // 256 t = 128 + x / 128 (x pixels); whole entries need no dither.
    const Case cases[] = {
        { render::GradientData::kSpreadPad, 128 * 64, 192 },
        { render::GradientData::kSpreadPad, 128 * 200, 255 },
        { render::GradientData::kSpreadRepeat, 128 * 192, 64 },     // 256 t = 320
        { render::GradientData::kSpreadReflect, 128 * 192, 192 },   // 320 folds to 192
        { render::GradientData::kSpreadRepeat, -128 * 192, 192 },   // 256 t = -64
        { render::GradientData::kSpreadReflect, -128 * 192, 64 },
        { 12, 128 * 200, 255 },                             // the unused value pads
    };
    for (const Case& c : cases) {
        render::GradientData d = mappingOf(render::GradientData::kLinear, c.spread);
        d.floatRamp = ramp.entries;
        EXPECT_EQ(render::gradientPixelFloatAt(d, c.x, 0).red, c.red) << int(c.spread) << " x " << c.x;
        d.floatRamp = nullptr;
    }
}

// ---- The ramp cache

TEST(GradientRampCacheTest, EqualDescriptionsShareARampCountedPerUse)
{
    // Sharing goes by content: a and b are separate objects with equal records, while c differs by
    // 1 in one ratio and gets its own ramp.
    render::GradientRampCache cache;
    render::GradientData a, b, c;
    a.record = b.record = twoStops(0, 0xff000000u, 255, 0xffffffffu);
    c.record = twoStops(0, 0xff000000u, 254, 0xffffffffu);
    const uint32_t* ra = cache.acquire(a);
    const uint32_t* rb = cache.acquire(b);
    const uint32_t* rc = cache.acquire(c);
    EXPECT_EQ(ra, rb);
    EXPECT_NE(ra, rc);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.useCount(ra), 2);
    EXPECT_EQ(ra[128], 0xff808080u);
    // The interpolation is part of the description.
    render::GradientData linearLight = a;
    linearLight.flags = 1;
    const uint32_t* rl = cache.acquire(linearLight);
    EXPECT_NE(rl, ra);
    cache.release(rl);
    // Release takes the ramp pointer, one call per acquire. The first call leaves b's use in
    // place, and only the second removes the entry.
    cache.release(ra);
    EXPECT_EQ(cache.useCount(ra), 1);
    EXPECT_EQ(cache.size(), 2u);
    cache.release(rb);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.useCount(ra), 0);
    uint32_t unknown[257] = {};
    // Releasing a pointer that the cache never gave out must leave its entries alone.
    cache.release(unknown);
    EXPECT_EQ(cache.size(), 1u);
    cache.release(rc);
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
} // namespace coreplayer
