// The gradient span kernels against the per-pixel mapping and the cases
// their stepping decides.

#include "render/raster/color/Gradient.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/GradientSpans.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/NeonOps.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace coreplayer {
namespace {

// A gradient source whose byte ramp entry i is the word i, so that a pixel
// tells the entry it took, and whose float ramp is a smooth ramp.
struct Source {
    // The gradient goes through the real setup, and then both ramps are pointed at arrays inside
    // this object. A Source must therefore stay where it was built: the gradient data and the
    // colour source hold addresses of its members.
    explicit Source(bool linear, uint8_t spread, int32_t focal = 0)
        : context(nullptr)
    {
        render::GradientRecord record;
        record.count = 2;
        record.ratios[1] = 255;
        record.colors[0] = 0xff102030u;
        record.colors[1] = 0x80f0e0d0u;
        render::setupGradient(source, nullptr, linear, spread, focal, render::MATRIX(), record);
        // There are 257 entries because a clamped position can reach 256. That entry is the word
        // 0x100, which reads back as blue 0 and green 1, so it stays distinct from entry 0.
        for (uint32_t i = 0; i < 257; ++i)
            ramp[i] = i;
        // The float ramp comes from the two stops of the record, so results read from it are
        // compared as colours and not as entry numbers.
        render::buildGradientRampFloat(data().record, floatRamp, false);
        data().ramp = ramp;
        data().floatRamp = floatRamp;
        source.context = &context;
        // The row address is taken once. Later rows are chosen only through context.selectRow, so
        // this relies on the context updating the same row object.
        source.row = &context.row();
    }
    // Both ramps are arrays of this object, so the gradient data must let go of them before the
    // members are destroyed.
    ~Source()
    {
        data().ramp = nullptr;
        data().floatRamp = nullptr;
    }
    render::GradientData& data() { return *static_cast<render::GradientData*>(source.kindData); }
    // Overwrites the inverse that setup derived, so a test controls the stepping directly. The
    // terms a to d are 16.16 factors on a position of 256 units a pixel, while tx and ty are added
    // unscaled. With a = 0x10000 one pixel moves gx by 256. The type is set each time because
    // randomInverse may have left a float matrix behind.
    void setInverse(int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx, int32_t ty)
    {
        render::MATRIX& m = data().inverse;
        m.fx = { a, b, c, d };
        m.tx = tx;
        m.ty = ty;
        m.type = render::MATRIX::kFixedInverse;
    }
    // Runs a kernel over [x0, x1) of row y and turns each pixel back into its ramp entry. This
    // works only while the ramp still holds the words 0 to 256; tests that fill it with colours
    // compare pixels instead.
    std::vector<int32_t> entries(render::GradientSpanKernel kernel, int32_t x0, int32_t x1, int32_t y)
    {
        // The kernel has no row argument and takes it from the context, so the row has to be
        // selected before the call.
        context.selectRow(y);
        std::vector<render::RPixel> out(size_t(x1 - x0));
        // A fatal ASSERT needs a function that returns void, so a refused run is recorded here and
        // the entries are still returned.
        EXPECT_TRUE(kernel(source, x0, x1, out.data()));
        std::vector<int32_t> n;
        // Blue carries the low eight bits of the entry and green the ninth.
        for (const render::RPixel& p : out)
            n.push_back(p.blue | p.green << 8);
        return n;
    }

    // Declared ahead of the colour source, so it is built before the source that points to it and
    // destroyed after it.
    render::RasterContext context;
    render::RColor source;
    uint32_t ramp[257];
    float floatRamp[257][4];
};

// The order matters because the tests index this by round number. 12 stands for a spread outside
// the named three: the focal test expects the integer kernel to mask it as repeat does, while the
// float spread is expected to pad it.
constexpr uint8_t kSpreads[] = { render::GradientData::kSpreadPad, render::GradientData::kSpreadReflect, render::GradientData::kSpreadRepeat, 12 };

// Both bounds are included. The standard fixes the generator's numbers but not the distribution's
// algorithm, so one seed may give other cases with another standard library. Reproduce a failing
// round with the same toolchain.
int32_t randomIn(std::mt19937& random, int32_t low, int32_t high)
{
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

// Steps that are whole multiples of 256 make the kernels' stepping exact,
// so every pixel equals the per-pixel mapping.
TEST(GradientSpans, FixedAndFloatKernelsWithExactStepsEqualThePerPixelMapping)
{
    std::mt19937 random(49);
    int32_t radialOff = 0, radialTotal = 0;
    for (int round = 0; round < 400; ++round) {
        bool linear = round % 2 == 0;
        // The parity of the round already picks linear or radial. Dividing by two first lets
        // linear rounds 0, 2, 4 and 6 take spreads 0 to 3; round % 4 would give them only two of
        // the four.
        uint8_t spread = kSpreads[round / 2 % 4];
        Source s(linear, linear ? spread : render::GradientData::kSpreadPad);
        // A term of 256 * k times a position of 256 * x, shifted right by 16, is exactly k * x. No
        // fraction is dropped, so adding k for each pixel cannot drift from the direct mapping.
        auto term = [&] { return randomIn(random, -4096, 4096) * 256; };
        s.setInverse(term(), term(), term(), term(), randomIn(random, -1 << 23, 1 << 23), randomIn(random, -1 << 23, 1 << 23));
        // Negative columns and rows are included because the shift right rounds towards minus
        // infinity, which differs from truncation only below zero.
        int32_t x0 = randomIn(random, -300, 2000), x1 = x0 + randomIn(random, 1, 256), y = randomIn(random, -50, 2000);
        const render::GradientData& d = s.data();
        std::vector<int32_t> fixed = s.entries(linear ? render::linearGradientSpan : render::radialGradientSpan, x0, x1, y);
        for (int32_t x = x0; x < x1; ++x)
            ASSERT_EQ(fixed[size_t(x - x0)], render::gradientIndexFixed(d, x, y)) << round << " x " << x;
        std::vector<render::RPixel> smooth(size_t(x1 - x0));
        s.context.selectRow(y);
        // The smooth kernels read the float ramp, so their output is held against
        // gradientPixelFloatAt as whole pixels.
        ASSERT_TRUE((linear ? render::linearGradientSpanSmooth : render::radialGradientSpanSmooth)(s.source, x0, x1, smooth.data()));
        for (int32_t x = x0; x < x1; ++x) {
            render::RPixel got = smooth[size_t(x - x0)], want = render::gradientPixelFloatAt(d, x, y);
            if (linear) {
                ASSERT_EQ(got, want) << round << " x " << x;
                continue;
            }
            // The radial kernel steps the value under the root by forward
            // differences: its last bits may tip a channel's floor.
            for (auto [g, w] : { std::pair { got.red, want.red }, { got.green, want.green }, { got.blue, want.blue },
                     { got.alpha, want.alpha } })
                ASSERT_LE(std::abs(int(g) - int(w)), 1) << round << " x " << x;
            // Counts pixels, not channels: one that differs in several channels adds one.
            radialOff += !(got == want);
            ++radialTotal;
        }
    }
    // The per-channel limit alone would allow every radial pixel to be off by one. About 200
    // radial rounds of some 128 pixels give roughly 25,700 pixels, so fewer than about 257 may
    // differ.
    EXPECT_LT(radialOff, radialTotal / 100);
}

TEST(GradientSpans, TheStepIsTheMatrixTermShiftedRightBy8)
{
    // Entry n = 128 + (gx >> 15); pixel k steps gx by a >> 8 from the first
    // point, where the per-pixel mapping takes floor(x * 256 * a / 65536).
    struct Case {
        // Both expected rows are spelled out because they are meant to differ in the last case.
        // There gx is 1 + 32767 * k: pixel 2 has 65535, still entry 129, while the direct mapping
        // reaches 65536 and entry 130.
        int32_t a, tx;
        std::vector<int32_t> stepped, perPixel;
    } cases[] = {
        { 0xff, 0, { 128, 128, 128, 128 }, { 128, 128, 128, 128 } },   // a < 256: one colour
        { 0, 0, { 128, 128, 128, 128 }, { 128, 128, 128, 128 } },
        { -1, 0, { 128, 127, 127, 127 }, { 128, 127, 127, 127 } },     // -1 >> 8 is -1
        { 0x800000, 0, { 128, 129, 130, 131 }, { 128, 129, 130, 131 } },
        // 0x7fff a pixel where the exact step is 32767.996: one entry behind by pixel 2.
        { 0x7fffff, 1, { 128, 129, 129, 130 }, { 128, 129, 130, 131 } },
    };
    for (const Case& c : cases) {
        Source s(true, render::GradientData::kSpreadPad);
        // With c zero and row 0, only a and tx reach gx, so the expected entries can be worked out
        // by hand.
        s.setInverse(c.a, 0, 0, 0x10000, c.tx, 0);
        EXPECT_EQ(s.entries(render::linearGradientSpan, 0, 4, 0), c.stepped) << c.a;
        std::vector<int32_t> perPixel;
        for (int32_t x = 0; x < 4; ++x)
            perPixel.push_back(render::gradientIndexFixed(s.data(), x, 0));
        EXPECT_EQ(perPixel, c.perPixel) << c.a;
    }
}

// Pad runs, stepped one way or the other, cross the ends of the ramp, lie
// wholly beyond one end or wrap their 32-bit sums: each pixel takes the
// entry clamp(128 + (at >> 15), 0, 256) of its wrapped position, in the
// scalar and the vector forms.
TEST(GradientSpans, PadRunsTakeTheClampedEntryOfEveryWrappedPosition)
{
    // Sets up the raster tables on entry and turns the vector forms back on when the test ends. A
    // failed ASSERT returns early, and the destructor still keeps the scalar setting from leaking
    // into later tests.
    struct VectorFlag {
        VectorFlag() { render::rasterInitTables(); }
        ~VectorFlag() { render::setSimdAvailable(true); }
    } restore;
    // At kLow the entry is 128 - 127 = 1 and one position lower it is 0, the same entry as the
    // padding. At kHigh it is 128 + 128 = 256, and one position lower 255. Positions below kLow or
    // from kHigh on can thus be filled with one colour.
    constexpr int32_t kLow = -127 * 32768, kHigh = 128 * 32768;   // the first unclamped and first 256 positions
    struct Case {
        const char* what;
        // start becomes tx and step becomes a >> 8. The runs begin at column 0, so start is the
        // exact position of the first pixel.
        int32_t start, step, count;
    } cases[] = {
        { "up across both ends", kLow - 5 * 40000, 40000, 256 },
        { "down across both ends", kHigh + 3 * 50000, -50000, 256 },
        { "up from just below the low end", kLow - 1, 1, 3 },
        { "down from just above the high end", kHigh, -1, 3 },
        { "up onto the high end", kHigh - 2, 1, 4 },
        { "down onto the low end", kLow + 1, -1, 4 },
        { "all below", kLow - 1000000, 100, 200 },
        { "all above", kHigh + 1000000, -100, 200 },
        { "inside", -1000000, 7919, 250 },
        { "one pixel", kHigh - 1, 5, 1 },
        // The third of four pixels inside, the fourth entries past the end.
        { "up, leaving inside four", kHigh - 201000, 100000, 8 },
        { "down, leaving inside four", kLow + 201000, -100000, 8 },
        // The last padded pixel more than an entry past the end.
        { "up, padded to a step before the ramp", kLow - 190000, 50000, 8 },
        { "down, padded to a step before the ramp", kHigh + 190000, -50000, 8 },
        { "down from the low end itself", kLow, -1, 3 },
        { "up from the low end itself", kLow, 1, 3 },
        { "wraps upward", 0x7fff0000, 0x00100000, 100 },
        { "wraps downward", -0x7fff0000, -0x00100000, 100 },
        { "largest steps", 0, 0x7fffff, 256 },
        { "largest steps down", 0, -0x800000, 256 },
    };
    // Both forms must meet the same expected entries, so the flag is switched around the whole
    // table.
    for (bool vector : { false, true }) {
        render::setSimdAvailable(vector);
        for (const Case& c : cases) {
            Source s(true, render::GradientData::kSpreadPad);
            // The kernel shifts a right by 8, so the step is stored shifted left by 8. A step
            // therefore has to fit 24 signed bits, and 0x7fffff and -0x800000 are the two ends of
            // that range.
            s.setInverse(c.step << 8, 0, 0, 0x10000, c.start, 0);
            ASSERT_EQ(s.data().inverse.fx.a >> 8, c.step) << c.what;
            std::vector<int32_t> want;
            // The sum is kept unsigned because signed overflow is undefined, while unsigned sums
            // wrap as the kernel's positions are expected to. From 0x7fff0000, entry 256, one step
            // of 0x00100000 gives 0x800f0000. Read as signed that is far below the ramp, so the
            // next entry is 0.
            uint32_t at = uint32_t(c.start);
            for (int32_t k = 0; k < c.count; ++k, at += uint32_t(c.step))
                want.push_back(std::clamp(128 + (int32_t(at) >> 15), 0, 256));
            EXPECT_EQ(s.entries(render::linearGradientSpan, 0, c.count, 0), want) << c.what << (vector ? " (vector)" : "");
        }
    }
}

TEST(GradientSpans, ReflectMirrorsAndRadialCapsAt256)
{
    // Linear reflect: entry n = 128 + (gx >> 15); tx moves gx to n = 256 and 511.
    Source reflect(true, render::GradientData::kSpreadReflect);
    // With the four factors zero, the position is tx alone. Entry 256 has bit 0x100 set, so its
    // low byte is flipped: 0x100 becomes 0x1ff, and masked to eight bits that is 255. Entry 511
    // flips to 0x100 and masks to 0.
    reflect.setInverse(0, 0, 0, 0, (256 - 128) << 15, 0);
    EXPECT_EQ(reflect.entries(render::linearGradientSpan, 0, 1, 0)[0], 255);
    reflect.setInverse(0, 0, 0, 0, (511 - 128) << 15, 0);
    EXPECT_EQ(reflect.entries(render::linearGradientSpan, 0, 1, 0)[0], 0);
    // Radial: u = gx >> 14 with v = 0, so d = u^2; 255^2 = 65025 < 65536 and
    // u = 256 reaches the cap.
    Source radial(false, render::GradientData::kSpreadPad);
    radial.setInverse(0, 0, 0, 0, 255 << 14, 0);
    EXPECT_EQ(radial.entries(render::radialGradientSpan, 0, 1, 0)[0], 255);
    radial.setInverse(0, 0, 0, 0, 256 << 14, 0);
    EXPECT_EQ(radial.entries(render::radialGradientSpan, 0, 1, 0)[0], 256);
    // No u^2 + v^2 is 65535; 181^2 + 181^2 = 65522 is the largest below the cap.
    radial.setInverse(0, 0, 0, 0, 181 << 14, 181 << 14);
    EXPECT_EQ(radial.entries(render::radialGradientSpan, 0, 1, 0)[0], 255);   // floor(sqrt(65522))
}

// A per-pixel double evaluation of the focal parameter.
double focalT(const render::GradientData& d, int32_t x, int32_t y, double f)
{
    // The products are taken in 64 bits so that they cannot wrap. Both are summed before the
    // shift, so only one fraction is dropped ahead of adding tx or ty.
    int64_t px = int64_t(x) * 256, py = int64_t(y) * 256;
    double gx = double(((int64_t(d.inverse.fx.a) * px + int64_t(d.inverse.fx.c) * py) >> 16) + d.inverse.tx);
    double gy = double(((int64_t(d.inverse.fx.b) * px + int64_t(d.inverse.fx.d) * py) >> 16) + d.inverse.ty);
    // 4194304 is 2^22, the position at which the radial kernel reaches entry 256 (256 << 14).
    // After scaling, the gradient's edge circle has radius 1.
    gx *= 1.0 / 4194304.0;
    gy *= 1.0 / 4194304.0;
    // The parameter is the positive root of (1 - f^2) t^2 - 2 f (gx - f) t - ((gx - f)^2 + gy^2) =
    // 0, which needs |f| below 1. With f = 0.5 at the point (1, 0), k is 4/3, a is 1/3 and b is
    // 4/9, so t = 1/3 + 2/3 = 1, as it must be on the edge.
    double k = 1.0 / (1.0 - f * f);
    double a = k * f * (gx - f);
    double b = k * ((gx - f) * (gx - f) + gy * gy) + a * a;
    return a + std::sqrt(b);
}

TEST(GradientSpans, TheDoubleFocalFormRoundsTheExactParameterToNearest)
{
    std::mt19937 random(4949);
    int32_t checked = 0;
    for (int round = 0; round < 300; ++round) {
        int32_t focal = randomIn(random, 128, 255) * (round % 2 ? 1 : -1);
        uint8_t spread = kSpreads[round % 4];
        // A negative focal value is passed as nine-bit two's complement: -200 goes in as 312. The
        // next line checks that setup turns it back into -200.
        Source s(false, spread, focal & 0x1ff);
        ASSERT_EQ(s.data().focal, focal);
        auto term = [&] { return randomIn(random, -8192, 8192) * 256; };
        s.setInverse(term(), term(), term(), term(), randomIn(random, -1 << 23, 1 << 23), randomIn(random, -1 << 23, 1 << 23));
        int32_t x0 = randomIn(random, 0, 500), x1 = x0 + randomIn(random, 1, 256), y = randomIn(random, 0, 500);
        // 0.9765625 is 250 / 256, so magnitudes 251 to 255 are all evaluated as 250. This keeps 1
        // - f^2 away from zero, by which focalT divides.
        double f = std::abs(focal) > 250 ? std::copysign(0.9765625, focal) : focal / 256.0;
        std::vector<int32_t> got = s.entries(render::focalGradientSpan, x0, x1, y);
        for (int32_t x = x0; x < x1; ++x) {
            double t256 = focalT(s.data(), x, y, f) * 256.0;
            // Ties are decided by the last bits of the stepped sums: skip them.
            if (std::abs(t256 - std::floor(t256) - 0.5) < 1e-6)
                continue;
            // The clamp comes before the cast because converting a double outside the range of
            // int32_t is undefined.
            int32_t n = int32_t(std::clamp(std::nearbyint(t256), -1e9, 1e9));
            // Only pad can give entry 256; the other spreads are masked to eight bits. Reflect
            // flips odd periods: 300 has bit 0x100 set and becomes 211, which is 511 - 300.
            // Negative entries work through two's complement, so -1 gives 0 with reflect and 255
            // with repeat.
            int32_t want = spread == render::GradientData::kSpreadPad ? std::clamp(n, 0, 256)
                         : spread == render::GradientData::kSpreadReflect ? ((n & 0x100) ? n ^ 0xff : n) & 0xff
                                                                  : n & 0xff;
            ASSERT_EQ(got[size_t(x - x0)], want) << round << " x " << x << " focal " << focal;
            ++checked;
        }
    }
    // Guards against a test that passes by skipping. The rounds hold some 38,000 pixels, so the
    // ties left out must stay a minority.
    EXPECT_GT(checked, 10000);
}

TEST(GradientSpans, TheEstimateFocalFormStaysNearThePerPixelMapping)
{
    std::mt19937 random(494949);
    int32_t off = 0, total = 0, worst = 0;
    for (int round = 0; round < 300; ++round) {
        // Magnitudes up to 127 select the estimate form; the test above starts at 128, where the
        // double form takes over.
        int32_t focal = randomIn(random, -127, 127);
        uint8_t spread = kSpreads[round % 4];
        Source s(false, spread, focal & 0x1ff);
        // Setup decides the type from the focal value, so a round whose source was not typed as
        // focal has nothing to say about this kernel.
        if (s.data().type != render::GradientData::kFocal)
            continue;
        auto term = [&] { return randomIn(random, -8192, 8192) * 256; };
        s.setInverse(term(), term(), term(), term(), randomIn(random, -1 << 23, 1 << 23), randomIn(random, -1 << 23, 1 << 23));
        int32_t x0 = randomIn(random, 0, 500), x1 = x0 + randomIn(random, 1, 256), y = randomIn(random, 0, 500);
        std::vector<int32_t> got = s.entries(render::focalGradientSpan, x0, x1, y);
        for (int32_t x = x0; x < x1; ++x) {
            int32_t want = render::gradientIndexFixed(s.data(), x, y);
            int32_t diff = std::abs(got[size_t(x - x0)] - want);
            // Entries are cyclic unless the spread pads. A kernel at 255 and a mapping at 0 are
            // neighbours across a wrap: the raw difference of 255 becomes min(255, 1) = 1.
            if (spread != render::GradientData::kSpreadPad)
                diff = std::min(diff, 256 - diff);   // across a fold or a wrap
            worst = std::max(worst, diff);
            off += diff != 0;
            ++total;
        }
    }
    // Printed on success too, so that a change which stays within the limits still shows in the
    // log.
    printf("estimate focal form: %d of %d pixels off the per-pixel mapping, worst %d\n", off, total, worst);
    // Two limits work together: no pixel may be more than two entries away, and fewer than one in
    // a thousand may be off at all.
    EXPECT_LE(worst, 2);
    EXPECT_LT(off, total / 1000);
}

// The estimate form against its reference, which takes every step through
// the vector unit's scalar equivalents: the steps of random gradients, and
// steps near the subnormals, zeros of either sign, huge steps that overflow
// to infinity (and to NaN), NaNs, centred and not, for each spread.
TEST(GradientSpans, TheEstimateFormIsItsReferenceStepForStep)
{
    std::mt19937 random(939);
    const float tiny = std::numeric_limits<float>::min();
    // The generator's result type may be wider than 32 bits, so the argument is taken as 64 bits
    // and narrowed before its bits are read as a float.
    auto fromBits = [](uint64_t b) { return std::bit_cast<float>(uint32_t(b)); };
    // Draws a float from a chosen class of bit patterns, since a uniform draw would seldom hit the
    // edges. The field shifted by 23 is the biased exponent: 1 to 6 gives the smallest normal
    // numbers, 240 to 254 the largest finite ones, and 100 to 159 ordinary sizes from 2^-27 to
    // just below 2^33.
    auto any = [&]() -> float {
        switch (random() % 8) {
        case 0: return 0.0f;
        case 1: return -0.0f;
        case 2: return fromBits((random() & 0x80000000u) | (random() & 0x7fffffu));   // subnormal
        case 3: return fromBits((random() & 0x80000000u) | (1 + random() % 6) << 23 | (random() & 0x7fffffu));
        case 4: return float(randomIn(random, -1000, 1000)) * tiny;
        case 5: return fromBits((random() & 0x80000000u) | (240 + random() % 15) << 23 | (random() & 0x7fffffu));
        // One draw in four of this class is a NaN; the rest lie within about four of zero.
        case 6: return random() % 4 ? float(randomIn(random, -4000, 4000)) / 1024.0f : std::numeric_limits<float>::quiet_NaN();
        default: return fromBits((random() & 0x80000000u) | (100 + random() % 60) << 23 | (random() & 0x7fffffu));
        }
    };
    // Sized for the largest count drawn below; a larger count there needs larger arrays here.
    int32_t fast[300], slow[300];
    for (int round = 0; round < 20000; ++round) {
        uint8_t spread = kSpreads[round % 4];
        render::FocalEstimateSteps steps;
        if (round % 3 == 0) {
            // A gradient's own steps, from its mapping.
            double f = randomIn(random, -127, 127) / 256.0, k = 1.0 / (1.0 - f * f);
            double x = randomIn(random, -1 << 16, 1 << 16) / 32768.0, y = randomIn(random, -1 << 16, 1 << 16) / 32768.0;
            double ax = randomIn(random, -1 << 14, 1 << 14) / 1048576.0, ay = randomIn(random, -1 << 14, 1 << 14) / 1048576.0;
            // a grows by da a pixel, while the value under the root is quadratic and needs two
            // differences. Its second difference is 2 da^2 + 2 k (ax^2 + ay^2), which is h + i,
            // and its first holds half of that plus the cross terms. With f, x, y and ay zero and
            // ax one unit, the value starts at 0 with differences 1 and 2, giving 0, 1, 4, 9.
            double a = k * f * (x - f), da = k * f * ax, h = 2.0 * da * da, i = 2.0 * k * (ax * ax + ay * ay);
            steps = { float(a), float(da), float(k * ((x - f) * (x - f) + y * y) + a * a),
                float(i / 2.0 + 2.0 * k * (ay * y + ax * (x - f)) + (2.0 * da * a + h / 2.0)), float(h + i) };
        } else {
            steps = { any(), any(), any(), any(), any() };
        }
        // A constant zero for a leaves only the root. Both signs of zero are used, as they have
        // different bits yet compare equal.
        if (round % 2)
            steps.a = steps.da = round % 4 == 1 ? 0.0f : -0.0f;   // centred
        int32_t count = randomIn(random, 1, 300);
        // Both functions get the same steps, and the entries must agree exactly, including where
        // the inputs are NaN or overflow.
        render::focalEstimateIndices(steps, spread, count, fast);
        render::focalEstimateIndicesReference(steps, spread, count, slow);
        for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(fast[k], slow[k]) << "round " << round << " pixel " << k;
    }
}

TEST(GradientSpans, FocalValue127TakesTheEstimateAnd128TheDoubleForm)
{
    // Along one run t sweeps many entries: the estimate form truncates (and
    // follows the per-pixel mapping), the double form rounds to nearest.
    for (int32_t focal : { 127, 128 }) {
        Source s(false, render::GradientData::kSpreadPad, focal);
        // The same matrix and row serve both focal values, so the form chosen is what separates
        // the two counts.
        s.setInverse(0x2300, 0x1100, 0x0700, 0x2900, -(1 << 21), 1 << 20);
        std::vector<int32_t> got = s.entries(render::focalGradientSpan, 0, 200, 3);
        int32_t asNearest = 0, asPerPixel = 0;
        for (int32_t x = 0; x < 200; ++x) {
            double t256 = focalT(s.data(), x, 3, focal / 256.0) * 256.0;
            // Rounding and truncating agree where the fraction is below one half, so the two
            // counts overlap and cannot be expected to exclude each other.
            asNearest += got[size_t(x)] == std::clamp(int32_t(std::nearbyint(t256)), 0, 256);
            asPerPixel += got[size_t(x)] == render::gradientIndexFixed(s.data(), x, 3);
        }
        if (focal == 127) {
            // The estimate may miss a few pixels of the mapping, hence 190 of 200. At least 40
            // must differ from the rounded entries; without that limit, a kernel that rounds could
            // pass for one that truncates.
            EXPECT_GE(asPerPixel, 190);
            EXPECT_LE(asNearest, 160);
        } else {
            EXPECT_EQ(asNearest, 200);
            EXPECT_LE(asPerPixel, 160);
        }
    }
}

TEST(GradientSpans, TheFloatSpread)
{
    // The values are binary fractions, so exact float comparison is sound. Reflect has period 2:
    // 1.25 folds to 2 - 1.25 = 0.75, and 2.25 starts again at 0.25. Repeat subtracts the floor:
    // -0.25 gives -0.25 + 1 = 0.75.
    struct Case {
        uint8_t spread;
        float t, want;
    } cases[] = {
        { render::GradientData::kSpreadReflect, -0.25f, 0.25f }, { render::GradientData::kSpreadReflect, 1.25f, 0.75f },
        { render::GradientData::kSpreadReflect, 2.25f, 0.25f },  { render::GradientData::kSpreadRepeat, -0.25f, 0.75f },
        { render::GradientData::kSpreadRepeat, 3.5f, 0.5f },     { render::GradientData::kSpreadPad, 1.5f, 1.0f },
        { render::GradientData::kSpreadPad, -0.5f, 0.0f },       { 12, 1.5f, 1.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::gradientSpread(c.spread, c.t), c.want) << int(c.spread) << " " << c.t;
}

// A matrix for the pixel-entry tests: fixed terms of any size (the
// kernels' sums wrap), small steps, a < 256 (one colour), or a float matrix.
void randomInverse(Source& s, std::mt19937& random, int32_t form)
{
    // Reinterprets 32 random bits as a signed term, so products and sums far outside 32 bits
    // occur.
    auto any = [&] { return int32_t(random()); };
    switch (form) {
    case 0:
        s.setInverse(any(), any(), any(), any(), any(), any());
        break;
    case 1:
        // Factors up to 2^20 step gx by at most 4096 a pixel, an eighth of an entry, so a run
        // moves slowly along the ramp. Offsets up to 2^26 place it as far as 2048 entries from the
        // middle, so padded, folded and repeated stretches occur too.
        s.setInverse(randomIn(random, -1 << 20, 1 << 20), randomIn(random, -1 << 20, 1 << 20), randomIn(random, -1 << 20, 1 << 20),
            randomIn(random, -1 << 20, 1 << 20), randomIn(random, -1 << 26, 1 << 26), randomIn(random, -1 << 26, 1 << 26));
        break;
    case 2:
        // Shifted right by 8, a is 0 from 0 to 255 and -1 below zero. The other terms stay
        // unrestricted.
        s.setInverse(randomIn(random, -255, 255), any(), any(), any(), any(), any());
        break;
    default: {
        // Written directly because setInverse fills only the fixed form. The factors are
        // sixteenths, which a float holds exactly; tx and ty remain integers in this form as well.
        render::MATRIX& m = s.data().inverse;
        m.type = render::MATRIX::kFloat;
        auto term = [&] { return float(randomIn(random, -4000, 4000)) / 16.0f; };
        m.fl = { term(), term(), term(), term() };
        m.tx = randomIn(random, -1 << 24, 1 << 24);
        m.ty = randomIn(random, -1 << 24, 1 << 24);
        break;
    }
    }
}

// The pixel entries against the kernels' run of one pixel: the cases where
// the run's arithmetic wraps or clamps, every spread, and random matrices.
TEST(GradientSpans, PixelEntriesAreTheKernelsRunOfOnePixel)
{
    struct Entry {
        bool linear;
        render::GradientSpanKernel kernel;
        bool (*pixel)(const render::RColor&, int32_t, render::RPixel&);
    } entries[] = { { true, render::linearGradientSpan, render::linearGradientPixel },
        { false, render::radialGradientSpan, render::radialGradientPixel } };
    struct Case {
        const char* what;
        int32_t a, b, c, d, tx, ty, x, y;
    } cases[] = {
        { "inside", 0x800000, 0, 0, 0x10000, 0, 0, 3, 0 },
        { "below the low end", 0x10000, 0, 0, 0x10000, -0x7f000000, 0, 0, 0 },
        { "above the high end", 0x10000, 0, 0, 0x10000, 0x7f000000, 0, 1, 5 },
        { "a x wraps", 0x7fffffff, 0, 0, 0x10000, 0x7fffffff, 0, 1000, 0 },
        { "c y wraps", 0x100, 0x300000, 0x7fffffff, 0x7fffffff, 0, 0x7fffffff, 0, 4000 },
        { "a below 256", 0xff, 0, 0, 0x10000, 0x123456, 0, 77, 9 },
        { "negative x", -0x400000, 0x20000, 0x1000, 0x10000, 0, -0x100000, -300, -20 },
        { "the radial cap", 0x7fffff, 0x7fffff, 0x7fffff, 0x7fffff, 0x7fffffff, 0x7fffffff, 2047, 2047 },
    };
    std::mt19937 random(611);
    for (const Entry& e : entries) {
        for (uint8_t spread : kSpreads) {
            if (!e.linear && spread != render::GradientData::kSpreadPad)
                continue;
            Source s(e.linear, spread);
            // A fatal ASSERT in a lambda leaves only the lambda, so after a mismatch the loops go
            // on with the next case.
            auto check = [&](const char* what, int32_t x, int32_t y) {
                s.context.selectRow(y);
                // The two pixels start out different. An entry that reports success without
                // writing would leave 7s against the kernel's result and be caught.
                render::RPixel run[1] = { { 9, 9, 9, 9 } }, pixel { 7, 7, 7, 7 };
                ASSERT_TRUE(e.kernel(s.source, x, x + 1, run));
                ASSERT_TRUE(e.pixel(s.source, x, pixel));
                ASSERT_EQ(pixel, run[0]) << what << (e.linear ? " linear" : " radial") << " spread " << int(spread) << " x " << x
                                         << " y " << y;
            };
            for (const Case& c : cases) {
                s.setInverse(c.a, c.b, c.c, c.d, c.tx, c.ty);
                check(c.what, c.x, c.y);
            }
            for (int round = 0; round < 2000; ++round) {
                // The round number cycles through the four matrix forms, so each is tried 500
                // times for each spread.
                randomInverse(s, random, round % 4);
                check("random", randomIn(random, -70000, 70000), randomIn(random, -70000, 70000));
            }
            // Without the ramp neither writes.
            s.data().ramp = nullptr;
            render::RPixel pixel { 1, 2, 3, 4 };
            EXPECT_FALSE(e.pixel(s.source, 5, pixel));
            EXPECT_EQ(pixel, (render::RPixel { 1, 2, 3, 4 }));
            s.data().ramp = s.ramp;
        }
    }
}

// A wide pixel below a composite: any 16-bit channels (a stack's earlier
// composites need not keep to 8 bits).
render::RPixel randomBelow(std::mt19937& random)
{
    // Each channel is drawn on its own, so byte-sized and full 16-bit channels mix within one
    // pixel.
    auto c = [&] { return uint16_t(random() & 1 ? random() & 0xff : random()); };
    return { c(), c(), c(), c() };
}

// gradientSpanPixel against the source's own span procedure over one
// pixel: plain and layered, see-through or a blend mode, every type and
// the float ramp's size, with ramps of random premultiplied colours.
TEST(GradientSpans, TheSpanPixelEntryIsTheSpanProcedureOverOnePixel)
{
    struct Case {
        const char* what;
        bool linear;
        uint8_t spread;
        int32_t focal;
        bool layered;
        uint8_t seeThrough;
        // Selects the kernel family: 4 takes the integer ramp, while 8 and 16 take the float ramp,
        // as the selection test at the end shows.
        int32_t antialias;
    } cases[] = {
        { "linear plain", true, render::GradientData::kSpreadPad, 0, false, 0, 4 },
        { "linear layered", true, render::GradientData::kSpreadPad, 0, true, 1, 4 },
        { "linear reflect layered", true, render::GradientData::kSpreadReflect, 0, true, 1, 4 },
        { "linear repeat multiply", true, render::GradientData::kSpreadRepeat, 0, true, 3, 4 },
        { "radial layered", false, render::GradientData::kSpreadPad, 0, true, 1, 2 },
        { "radial plain", false, render::GradientData::kSpreadPad, 0, false, 0, 2 },
        { "focal layered", false, render::GradientData::kSpreadPad, 60, true, 1, 4 },
        { "focal double form", false, render::GradientData::kSpreadReflect, -200, true, 1, 4 },
        { "linear smooth", true, render::GradientData::kSpreadPad, 0, true, 1, 8 },
        { "radial smooth plain", false, render::GradientData::kSpreadPad, 0, false, 0, 16 },
    };
    std::mt19937 random(612);
    for (const Case& c : cases) {
        Source s(c.linear, c.spread, c.focal);
        render::RasterSettings settings;
        settings.antialias = c.antialias;
        // The build sees only whether the source is layered. The actual value, such as 3 for the
        // multiply case, is put in afterwards, when the span procedure has already been chosen.
        s.source.seeThrough = c.layered ? 1 : 0;
        render::buildGradient(s.source, settings, nullptr);
        // The fixture's ramps are attached after the build because the build sets the gradient's
        // ramp itself. Given no cache, it also records that clear entries may exist, which suits
        // the random ramp filled below.
        s.data().ramp = s.ramp;
        s.data().floatRamp = s.floatRamp;
        s.source.seeThrough = c.seeThrough;
        for (uint32_t& word : s.ramp) {
            uint32_t a = random() & 0xff;
            // Pulls about a sixth of the entries to alpha 0 and another sixth to 255, so that the
            // fully clear and fully opaque cases turn up often beside the partial ones.
            a = a < 40 ? 0 : a > 215 ? 255 : a;
            // No channel exceeds its alpha, which keeps the entry validly premultiplied; alpha 0
            // forces colour 0.
            auto channel = [&] { return a ? uint32_t(random() % (a + 1)) : 0u; };
            word = a << 24 | channel() << 16 | channel() << 8 | channel();
        }
        for (int round = 0; round < 3000; ++round) {
            randomInverse(s, random, round % 4);
            int32_t x = randomIn(random, -5000, 5000), y = randomIn(random, -5000, 5000);
            s.context.selectRow(y);
            // The pixel below is copied before either path runs, since both change their buffer in
            // place.
            render::RPixel below = randomBelow(random), byRun[1] = { below };
            s.source.span(s.source, x, x + 1, byRun);
            ASSERT_TRUE(render::gradientSpanPixel(s.source, x, below)) << c.what;
            ASSERT_EQ(below, byRun[0]) << c.what << " round " << round << " x " << x << " y " << y;
        }
    }
    // Another procedure is left to its caller.
    Source other(true, render::GradientData::kSpreadPad);
    render::RPixel below { 1, 2, 3, 4 };
    // This source never went through buildGradient, so its span is not one of the gradient
    // procedures. The entry must say so and leave the pixel as it was.
    EXPECT_FALSE(render::gradientSpanPixel(other.source, 0, below));
    EXPECT_EQ(below, (render::RPixel { 1, 2, 3, 4 }));
}

// The linear kernel composited over a buffer in one pass against its run
// composited by the pixel rule: each spread, one colour (a below 256), the
// pad run's ends and wraps, random matrices; ramps with transparent
// entries that keep colour and entries whose colour exceeds alpha; pixels
// below with channels above 255; runs from unaligned starts with a guard
// pixel after them; the vector flag set and clear.
TEST(GradientSpans, TheOverKernelIsTheRunCompositedOver)
{
    struct VectorFlag {
        VectorFlag() { render::rasterInitTables(); }
        ~VectorFlag() { render::setSimdAvailable(true); }
    } restore;
    constexpr int32_t kLow = -127 * 32768, kHigh = 128 * 32768;
    struct Case {
        const char* what;
        // The order here is step, start, count, whereas the pad-run table above has start before
        // step.
        int32_t step, start, count;
    } cases[] = {
        { "up across both ends", 40000, kLow - 5 * 40000, 256 },
        { "down across both ends", -50000, kHigh + 3 * 50000, 256 },
        { "up onto the high end", 1, kHigh - 2, 4 },
        { "down onto the low end", -1, kLow + 1, 4 },
        { "all below", 100, kLow - 1000000, 37 },
        { "all above", -100, kHigh + 1000000, 38 },
        { "up, leaving inside four", 100000, kHigh - 201000, 8 },
        // The last padded pixel more than an entry past the end.
        { "up, padded to a step before the ramp", 50000, kLow - 190000, 8 },
        { "down, padded to a step before the ramp", -50000, kHigh + 190000, 8 },
        { "wraps upward", 0x00100000, 0x7fff0000, 100 },
        { "largest steps down", -0x800000, 0, 77 },
        { "one colour", 0, 0x123456, 19 },
        { "one pixel", 5, kHigh - 1, 1 },
        { "no pixels", 5, 0, 0 },
    };
    std::mt19937 random(2192);
    for (uint8_t spread : kSpreads)
        for (bool clearEntries : { true, false }) {
            Source s(true, spread);
            // Without clear entries the kernel may leave out the keep test.
            s.data().rampHasClearEntries = clearEntries;
            // The ramp has to agree with the flag set above it. Without clear entries, low alphas
            // become 1 or 2 instead of 0; a stray alpha of 0 would contradict what the kernel was
            // told.
            for (uint32_t& word : s.ramp) {
                uint32_t a = random() & 0xff;
                a = a < 50 ? (clearEntries ? 0 : 1 + a % 2) : a > 205 ? 255 : a;
                uint32_t colour = random() & 0xffffff;
                // Three entries in four get a grey no brighter than their alpha. The rest keep a
                // free 24-bit colour, which may exceed alpha or remain under alpha 0.
                if (random() & 3)
                    colour = a ? (random() % (a + 1)) * 0x010101u : 0;
                word = a << 24 | colour;
            }
            auto check = [&](const char* what, int32_t x0, int32_t count, int32_t offset) {
                // The spare pixel in run keeps its storage non-empty for a count of 0. The buffer
                // has five extra pixels and an offset of at most 3, so at least two guards follow
                // the run, and offset guards precede it.
                std::vector<render::RPixel> run(static_cast<size_t>(count) + 1), below(static_cast<size_t>(count + 5), render::RPixel { 0xdead, 1, 2, 0xbeef });
                for (int32_t i = 0; i < count; ++i)
                    below[size_t(offset + i)] = randomBelow(random);
                // Copied after the random pixels are in place and before either pass, so both
                // start from the same contents.
                std::vector<render::RPixel> want = below;
                ASSERT_TRUE(render::linearGradientSpan(s.source, x0, x0 + count, run.data()));
                render::compositeOverReference(run.data(), want.data() + offset, count);
                ASSERT_TRUE(render::linearGradientSpanOver(s.source, x0, x0 + count, below.data() + offset));
                // Compares the whole buffer, guards included, so a vector store that reaches past
                // either end of the run fails here.
                ASSERT_EQ(below, want) << what << " spread " << int(spread) << " x0 " << x0 << " count " << count << " offset " << offset
                                       << " clear entries " << clearEntries;
            };
            for (bool vector : { false, true }) {
                render::setSimdAvailable(vector);
                for (const Case& c : cases) {
                    s.setInverse(c.step << 8, 0, 0, 0x10000, c.start, 0);
                    s.context.selectRow(0);
                    // Shifts the start by one pixel at a time, so that a kernel working on four
                    // pixels at once meets different alignments with the same positions.
                    for (int32_t offset = 0; offset < 4; ++offset)
                        check(c.what, 0, c.count, offset);
                }
                for (int round = 0; round < 1500; ++round) {
                    randomInverse(s, random, round % 4);
                    s.context.selectRow(randomIn(random, -5000, 5000));
                    // Counts from 0 to 90 leave varying remainders after groups of four.
                    check("random", randomIn(random, -70000, 70000), randomIn(random, 0, 90), randomIn(random, 0, 3));
                }
            }
            // Without the ramp the buffer is left alone.
            s.data().ramp = nullptr;
            render::RPixel below[3] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 0 } };
            EXPECT_FALSE(render::linearGradientSpanOver(s.source, 0, 3, below));
            EXPECT_EQ(below[0], (render::RPixel { 1, 2, 3, 4 }));
            EXPECT_EQ(below[2], (render::RPixel { 9, 10, 11, 0 }));
            s.data().ramp = s.ramp;
        }
}

// The build notes whether the ramp it takes has an entry of alpha 0:
// opaque stops and stops of alpha 1 have none, a transparent stop (or a
// ramp that fades to one) has; no ramp counts as having them.
TEST(GradientSpans, TheBuildNotesClearRampEntries)
{
    struct Case {
        const char* what;
        uint32_t first, last;
        bool cache, clear;
    } cases[] = {
        { "opaque", 0xff102030u, 0xff405060u, true, false },
        { "alpha 1 throughout", 0x01ffffffu, 0x01000000u, true, false },
        { "a transparent end", 0x00ffffffu, 0xff000000u, true, true },
        { "fading to clear", 0x40ffffffu, 0x00ffffffu, true, true },
        { "no cache, no ramp", 0xff102030u, 0xff405060u, false, true },
    };
    for (const Case& c : cases) {
        render::GradientRecord record;
        record.count = 2;
        record.ratios[1] = 255;
        record.colors[0] = c.first;
        record.colors[1] = c.last;
        render::RColor source;
        render::setupGradient(source, nullptr, true, 0, 0, render::MATRIX(), record);
        auto& d = *static_cast<render::GradientData*>(source.kindData);
        // Preset to the wrong answer, so the check passes only if the build writes the flag.
        d.rampHasClearEntries = !c.clear;
        render::GradientRampCache cache;
        render::RasterSettings settings;
        render::buildGradient(source, settings, c.cache ? &cache : nullptr);
        EXPECT_EQ(d.rampHasClearEntries, c.clear) << c.what;
        bool any = false;
        // Looks for a clear entry independently of the flag. Without a cache there is no ramp to
        // scan, so the result stays false although the flag is true; the check below allows for
        // that.
        for (int32_t i = 0; d.ramp && i < render::GradientData::kRampEntries; ++i)
            any = any || (d.ramp[i] >> 24) == 0;
        EXPECT_EQ(any, c.clear && c.cache) << c.what;
        // The cache is declared after the source and is destroyed first, so the gradient is
        // released while the cache that supplied its ramp still exists.
        render::releaseGradient(source);
    }
}

TEST(GradientSpans, AMissingRampLeavesTheBufferAlone)
{
    Source s(true, render::GradientData::kSpreadPad);
    // Both ramps are removed because the list below mixes kernels that read the integer ramp with
    // kernels that read the float one.
    s.data().ramp = nullptr;
    s.data().floatRamp = nullptr;
    render::RPixel out[4] = { { 1, 2, 3, 4 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } };
    // The source is linear for all of them, so the radial and focal kernels are refused here
    // because of the ramp alone.
    for (render::GradientSpanKernel kernel : { render::linearGradientSpan, render::radialGradientSpan, render::focalGradientSpan, render::linearGradientSpanSmooth,
             render::radialGradientSpanSmooth }) {
        EXPECT_FALSE(kernel(s.source, 0, 4, out));
        for (const render::RPixel& p : out)
            EXPECT_EQ(p, (render::RPixel { 1, 2, 3, 4 }));
    }
}

TEST(GradientSpans, SelectionBySizeAndType)
{
    EXPECT_EQ(render::gradientSpanKernel(render::GradientData::kLinear, 4), render::linearGradientSpan);
    EXPECT_EQ(render::gradientSpanKernel(render::GradientData::kRadial, 4), render::radialGradientSpan);
    EXPECT_EQ(render::gradientSpanKernel(render::GradientData::kFocal, 4), render::focalGradientSpan);
    EXPECT_EQ(render::gradientSpanKernel(render::GradientData::kLinear, 8), render::linearGradientSpanSmooth);
    EXPECT_EQ(render::gradientSpanKernel(render::GradientData::kRadial, 16), render::radialGradientSpanSmooth);
    // Focal gradients have no smooth kernel of their own: from size 8 they share the radial one,
    // so a change to that kernel affects both types.
    EXPECT_EQ(render::gradientSpanKernel(render::GradientData::kFocal, 8), render::radialGradientSpanSmooth);
}

} // namespace
} // namespace coreplayer
