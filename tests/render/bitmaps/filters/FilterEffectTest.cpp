// The nine filter kinds as parameter records: kind answers, defaults, the
// legacy engine's argument lists and their clamps, bounds growth, equality,
// cloning and the filter list.

#include "base/vmpi/VMPILog.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/DisplacementMapSource.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/bitmaps/filters/LegacyFilterArrays.h"
#include "render/bitmaps/filters/ShaderEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/raster/primitives/PixelOps.h"
#include "tests/render/bitmaps/filters/FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace coreplayer::test {
namespace {

// A map whose references are counted; it has no pixels.
class CountedMap final : public render::DisplacementMapSource {
public:
    // The count starts at 0 and release() never deletes, because the maps are locals of the tests.
    // references is therefore the number of effects holding the map, and 0 means that each
    // addRef() was matched by a release().
    void addRef() override { ++references; }
    void release() override { --references; }
    render::LockablePixelStore* resolvePendingImage() override { return nullptr; }
    int32_t width() const override { return 0; }
    int32_t height() const override { return 0; }
    render::LockablePixelStore* makeScaledStore(int32_t, int32_t) override { return nullptr; }
    int32_t references = 0;
};

// One default object of each kind. The order is part of the contract:
// AnswerTheirLegacyKindIdAndClassName pairs this vector with its answers table by index, so a kind
// inserted here needs a row at the same position there.
std::vector<std::unique_ptr<render::FilterEffect>> everyKind()
{
    std::vector<std::unique_ptr<render::FilterEffect>> kinds;
    kinds.push_back(std::make_unique<render::DropShadowEffect>());
    kinds.push_back(std::make_unique<render::BlurEffect>());
    kinds.push_back(std::make_unique<render::GlowEffect>());
    kinds.push_back(std::make_unique<render::BevelEffect>());
    kinds.push_back(std::make_unique<render::GradientEffect>(false));
    kinds.push_back(std::make_unique<render::GradientEffect>(true));
    kinds.push_back(std::make_unique<render::ConvolutionEffect>());
    kinds.push_back(std::make_unique<render::ColorMatrixEffect>());
    kinds.push_back(std::make_unique<render::DisplacementMapEffect>());
    kinds.push_back(std::make_unique<render::ShaderEffect>(nullptr));
    return kinds;
}

TEST(FilterEffectKinds, AnswerTheirLegacyKindIdAndClassName)
{
    struct Answer {
        int32_t legacyKind;
        render::FilterId id;
        const char* name;
    };
    // Same order as everyKind(). The shader filter answers legacy kind 0, and that is why it is
    // dropped when a list is read back from a legacy array.
    const Answer answers[] = {
        { 28, render::FilterId::DropShadow, "zolvo.filters.DropShadowFilter" },
        { 29, render::FilterId::Blur, "zolvo.filters.BlurFilter" },
        { 30, render::FilterId::Glow, "zolvo.filters.GlowFilter" },
        { 31, render::FilterId::Bevel, "zolvo.filters.BevelFilter" },
        { 32, render::FilterId::GradientGlow, "zolvo.filters.GradientGlowFilter" },
        { 33, render::FilterId::GradientBevel, "zolvo.filters.GradientBevelFilter" },
        { 34, render::FilterId::Convolution, "zolvo.filters.ConvolutionFilter" },
        { 35, render::FilterId::ColorMatrix, "zolvo.filters.ColorMatrixFilter" },
        { 36, render::FilterId::DisplacementMap, "zolvo.filters.DisplacementMapFilter" },
        { 0, render::FilterId::Shader, "zolvo.filters.ShaderFilter" },
    };
    auto kinds = everyKind();
    // The loop is bounded by the number of kinds, not by the table, so a kind without a row would
    // read past the end of answers.
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i]->legacyKind(), answers[i].legacyKind) << answers[i].name;
        EXPECT_EQ(kinds[i]->filterId(), answers[i].id) << answers[i].name;
        EXPECT_STREQ(kinds[i]->className(), answers[i].name);
        EXPECT_EQ(kinds[i]->gpuProgram(), nullptr);
    }
}

// Expected parameters for the shadow family. Only the values that differ between kinds are
// arguments; secondColor, quality, knockout, drawObject and fullType stay as ShadowParams
// initialises them, so a comparison with the result checks those too. Strength is in 256ths: 256
// is 1.0 and 512 is 2.0.
render::ShadowParams shadow(uint32_t color, double blur, int32_t strength, double angle, double distance, uint8_t inner,
                    uint8_t isBevel)
{
    render::ShadowParams p;
    p.color = color;
    p.blurX = p.blurY = blur;
    p.strength = strength;
    p.angle = angle;
    p.distance = distance;
    p.inner = inner;
    p.isBevel = isBevel;
    return p;
}

TEST(FilterEffectDefaults, EveryKind)
{
    EXPECT_EQ(render::DropShadowEffect().params(), shadow(0xff000000, 4, 256, 0.785398163, 4, 0, 0));
    // The two differ by about 4e-10. Parameters are compared exactly, so a default written as M_PI
    // / 4 would no longer equal the expected one.
    EXPECT_NE(render::DropShadowEffect().params().angle, M_PI / 4);   // the literal, not pi / 4
    EXPECT_EQ(render::GlowEffect().params(), shadow(0xffff0000, 6, 512, 0, 0, 0, 0));
    EXPECT_EQ(render::BevelEffect().params(), shadow(0xffffffff, 4, 256, 0.785398163, 4, 1, 1));
    for (bool isBevel : { false, true }) {
        render::GradientEffect g(isBevel);
        EXPECT_EQ(g.params(), shadow(0xff000000, 4, 256, 0.785398163, 4, 1, isBevel));
        EXPECT_EQ(g.record().count, 0);
        // A gradient without stops leaves its ramp at zero; the ramp is filled when stops arrive
        // through the argument list.
        EXPECT_TRUE(std::all_of(g.ramp(), g.ramp() + render::GradientData::kRampEntries, [](uint32_t e) { return e == 0; }));
    }
    // Pins the five fields that shadow() leaves alone. Without this, a changed initialiser in
    // ShadowParams would alter both sides of the comparisons above and go unnoticed.
    for (const render::ShadowParams& p : { render::DropShadowEffect().params(), render::GlowEffect().params(), render::BevelEffect().params() }) {
        EXPECT_EQ(p.secondColor, 0xff000000u);
        EXPECT_EQ(p.quality, 1);
        EXPECT_EQ(p.knockout, 0);
        EXPECT_EQ(p.drawObject, 1);
        EXPECT_EQ(p.fullType, 0);
    }
    EXPECT_EQ(render::BlurEffect().params(), (render::BlurParams { 4, 4, 1 }));

    render::ConvolutionEffect c;
    EXPECT_EQ(c.matrixX(), 0);
    EXPECT_EQ(c.matrixY(), 0);
    // With no size set there is no storage at all, so matrix() may only be indexed after
    // matrixCount() is seen to be above 0.
    EXPECT_EQ(c.matrix(), nullptr);
    EXPECT_EQ(c.matrixCount(), 0);
    EXPECT_EQ(c.divisor, 1.0f);
    EXPECT_EQ(c.bias, 0.0f);
    EXPECT_EQ(c.preserveAlpha, 1);
    EXPECT_EQ(c.clamp, 1);
    EXPECT_EQ(c.color, 0u);

    render::ColorMatrixEffect m;
    // The matrix is four rows of five, so the identity's ones are at 0, 6, 12 and 18.
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(m.matrix[k], k % 6 == 0 && k < 19 ? 1.0f : 0.0f) << k;
    EXPECT_EQ(m.fixedReady, 0);
    // The identity does give alphaOnly 1 once analysed, as the argument constructor shows further
    // down. Until fixedReady is 1, a 0 here says nothing about the matrix.
    EXPECT_EQ(m.alphaOnly, 0);   // not analysed

    render::DisplacementMapEffect d;
    EXPECT_EQ(d.mapBitmap(), nullptr);
    EXPECT_EQ(d.mapPoint, (render::SPOINT { 0, 0 }));
    // The OR is 0 only if all three fields are 0, so one check covers them.
    EXPECT_EQ(d.componentX | d.componentY | d.mode, 0);
    EXPECT_EQ(d.scaleX, 0.0f);
    EXPECT_EQ(d.color, 0u);

    // Any address serves as an owner here, since the test only compares the pointer.
    int owner = 0;
    render::ShaderEffect s(&owner);
    EXPECT_EQ(s.owner(), &owner);
    EXPECT_EQ(s.shader(), nullptr);
    EXPECT_EQ(s.leftExtension | s.rightExtension | s.topExtension | s.bottomExtension, 0);

    // An empty argument list keeps the defaults.
    TestArguments none {};
    EXPECT_TRUE(render::DropShadowEffect(none).equals(render::DropShadowEffect()));
    EXPECT_TRUE(render::GradientEffect(true, none).equals(render::GradientEffect(true)));
}

TEST(FilterEffectArguments, ShadowClampsAndConversions)
{
    // make builds an effect from an argument list and holds tests the result. The lambdas' deduced
    // return type is a value, so the parameters are copied out before the temporary effect is
    // destroyed; returning a reference would leave it dangling.
    struct Case {
        const char* what;
        std::function<render::ShadowParams()> make;
        std::function<bool(const render::ShadowParams&)> holds;
    };
    // Arguments are positional. A drop shadow has two entries before the colour, the second being
    // the angle in degrees, while a glow starts at the colour; so strength is seventh in one and
    // fifth in the other. Alpha is truncated: 0.5 * 255 = 127.5 gives 0x7f and 0.25 * 255 = 63.75
    // gives 0x3f. Strength is multiplied by 256 and limited to 255 * 256 = 65280, so 300 hits the
    // limit and 1.5 gives 384. Type names are case-sensitive, and "Inner" therefore falls through
    // to full.
    const Case cases[] = {
        { "alpha 0.5 is 127 over the colour's low 24 bits",
          [] { return render::DropShadowEffect(TestArguments { 4, 45, 0x7f123456, 0.5 }).params(); },
          [](const render::ShadowParams& p) { return p.color == 0x7f123456 && p.angle == render::degreesToRadians(45); } },
        { "alpha below 0 and above 1",
          [] { return render::GlowEffect(TestArguments { 0xff, -1 }).params(); },
          [](const render::ShadowParams& p) { return p.color == 0x000000ff; } },
        { "alpha above 1", [] { return render::GlowEffect(TestArguments { 0xff, 2 }).params(); },
          [](const render::ShadowParams& p) { return p.color == 0xff0000ff; } },
        { "strength 300 is limited to 65280",
          [] { return render::DropShadowEffect(TestArguments { 4, 45, 0, 1, 4, 4, 300 }).params(); },
          [](const render::ShadowParams& p) { return p.strength == 65280; } },
        { "strength 1.5 is 384", [] { return render::GlowEffect(TestArguments { 0, 1, 6, 6, 1.5 }).params(); },
          [](const render::ShadowParams& p) { return p.strength == 384; } },
        { "quality 20 is 15", [] { return render::DropShadowEffect(TestArguments { 4, 45, 0, 1, 4, 4, 1, 20 }).params(); },
          [](const render::ShadowParams& p) { return p.quality == 15; } },
        { "quality -2 is 0", [] { return render::GlowEffect(TestArguments { 0, 1, 6, 6, 2, -2 }).params(); },
          [](const render::ShadowParams& p) { return p.quality == 0; } },
        { "blur sizes to 0..255", [] { return render::DropShadowEffect(TestArguments { 4, 45, 0, 1, -3, 300 }).params(); },
          [](const render::ShadowParams& p) { return p.blurX == 0 && p.blurY == 255; } },
        { "hideObject negated, inner and knockout",
          [] { return render::DropShadowEffect(TestArguments { 4, 45, 0, 1, 4, 4, 1, 1, true, true, true }).params(); },
          [](const render::ShadowParams& p) { return p.inner == 1 && p.knockout == 1 && p.drawObject == 0; } },
        { "bevel colours", [] { return render::BevelEffect(TestArguments { 4, 45, 0x112233, 0.5, 0x445566, 0.25 }).params(); },
          [](const render::ShadowParams& p) { return p.color == 0x7f112233 && p.secondColor == 0x3f445566; } },
        { "type inner", [] { return render::BevelEffect(TestArguments { 4, 45, 0, 1, 0, 1, 4, 4, 1, 1, "inner" }).params(); },
          [](const render::ShadowParams& p) { return p.inner == 1 && p.fullType == 0; } },
        { "type outer", [] { return render::BevelEffect(TestArguments { 4, 45, 0, 1, 0, 1, 4, 4, 1, 1, "outer" }).params(); },
          [](const render::ShadowParams& p) { return p.inner == 0 && p.fullType == 0; } },
        { "any other type is full",
          [] { return render::BevelEffect(TestArguments { 4, 45, 0, 1, 0, 1, 4, 4, 1, 1, "Inner", true }).params(); },
          [](const render::ShadowParams& p) { return p.inner == 0 && p.fullType == 1 && p.knockout == 1; } },
        { "gradient type and knockout",
          [] { return render::GradientEffect(false, TestArguments { 4, 45, Null {}, Null {}, Null {}, 4, 4, 1, 1, "full", true }).params(); },
          [](const render::ShadowParams& p) { return p.inner == 0 && p.fullType == 1 && p.knockout == 1; } },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(c.make())) << c.what;
}

TEST(FilterEffectArguments, GradientLists)
{
    // Entry i is the grey with i in all three bytes, so a stored colour tells which input entry it
    // came from.
    ArgumentArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(0x010101 * i);
    render::GradientEffect many(false, TestArguments { 4, 45, twenty, ArgumentArray {}, twenty });
    // Twenty stops are cut to 16, the last one kept being entry 15 with bytes 0x0f.
    EXPECT_EQ(many.record().count, 16);
    EXPECT_EQ(many.record().colors[15], 0xff0f0f0fu);   // alphas absent from an empty list: 255

    // Three colours but two ratios: the shorter ratio list sets the count to 2. Alphas are rounded
    // here, unlike the single colours of the shadow filters, so 0.5 becomes 0x80 and not 0x7f.
    render::GradientEffect three(false, TestArguments { 4, 45, ArgumentArray { 0xff0000, 0x00ff00, 0x0000ff },
                                                ArgumentArray { 1, 0.5 }, ArgumentArray { 0, 300 } });
    EXPECT_EQ(three.record().count, 2);
    EXPECT_EQ(three.record().colors[0], 0xffff0000u);
    EXPECT_EQ(three.record().colors[1], 0x8000ff00u);   // 0.5 * 255 + 0.5 = 128
    // The third colour is still stored although it lies past the count; equality ignores such
    // entries.
    EXPECT_EQ(three.record().colors[2] >> 24, 255u);    // beyond the alphas list
    // 300 is limited to 255.
    EXPECT_EQ(three.record().ratios[1], 255);
    EXPECT_EQ(three.ramp()[0], 0xffff0000u);             // the ramp was built
    // The entry for ratio 255 is at index 256, not 255. Ramp colours are premultiplied: green 0xff
    // at alpha 0x80 becomes 0x80. Entry 0 looks unchanged only because its alpha is 255.
    EXPECT_EQ(three.ramp()[256], 0x80008000u);

    // Leaving the alphas out differs from passing an empty list: here each alpha is 0, whereas the
    // empty list above gave 255. With no ratios argument the count comes from the colours alone.
    render::GradientEffect noAlphas(true, TestArguments { 4, 45, ArgumentArray { 0x123456, 0x654321 } });
    EXPECT_EQ(noAlphas.record().count, 2);
    EXPECT_EQ(noAlphas.record().colors[0], 0x00123456u);
    EXPECT_EQ(noAlphas.record().colors[1], 0x00654321u);

    // A number where the colour list belongs gives no stops.
    render::GradientEffect notAList(false, TestArguments { 4, 45, 7 });
    EXPECT_EQ(notAList.record().count, 0);
}

TEST(FilterEffectArguments, ConvolutionColourMatrixAndDisplacement)
{
    ArgumentArray kernel { 1, 2, 1, 2, 4, 2, 1, 2, 1 };
    render::ConvolutionEffect c(TestArguments { 3, 3, kernel });
    EXPECT_EQ(c.matrixCount(), 9);
    // No divisor was passed, so it is the sum of the kernel: 1 + 2 + 1 + 2 + 4 + 2 + 1 + 2 + 1 =
    // 16.
    EXPECT_EQ(c.divisor, 16.0f);
    EXPECT_EQ(c.matrix()[4], 4.0f);

    // 20 columns are limited to 15, and 15 * 2 = 30 elements are stored although the list supplies
    // one. A divisor given explicitly as 0 is kept as 0 and not replaced by the sum.
    render::ConvolutionEffect wide(TestArguments { 20, 2, ArgumentArray { 5 }, 0, 0.5, false, false, 0x112233, 0.5 });
    EXPECT_EQ(wide.matrixX(), 15);
    EXPECT_EQ(wide.matrixCount(), 30);
    EXPECT_EQ(wide.matrix()[0], 5.0f);
    EXPECT_EQ(wide.matrix()[29], 0.0f);   // missing elements
    EXPECT_EQ(wide.divisor, 0.0f);
    EXPECT_EQ(wide.bias, 0.5f);
    EXPECT_EQ(wide.preserveAlpha, 0);
    EXPECT_EQ(wide.clamp, 0);
    EXPECT_EQ(wide.color, 0x7f112233u);

    // A side of 0 gives an empty matrix. A colour without an alpha is opaque, in contrast to the
    // default object, whose colour is 0 throughout.
    render::ConvolutionEffect opaque(TestArguments { 0, 3, Null {}, 1, 0, true, true, 0x112233 });
    EXPECT_EQ(opaque.matrixCount(), 0);
    EXPECT_EQ(opaque.color, 0xff112233u);

    ArgumentArray grey;
    // Every fifth value, the last of each row, is 0 and the rest are 0.25.
    for (int i = 0; i < 20; ++i)
        grey.push_back(i % 5 == 4 ? 0 : 0.25);
    render::ColorMatrixEffect m(TestArguments { grey });
    EXPECT_EQ(m.matrix[0], 0.25f);
    EXPECT_EQ(m.fixedReady, 1);          // analysed
    // Fixed-point values are in 2048ths: 0.25 * 2048 = 512.
    EXPECT_EQ(m.fixedMatrix[0], 512);
    // 3 is not a list, so the identity stays, but the constructor still analyses it.
    render::ColorMatrixEffect identity(TestArguments { 3 });
    EXPECT_EQ(identity.alphaOnly, 1);

    // Declared before the effect that refers to it, since the effect releases the map when it is
    // destroyed.
    CountedMap map;
    TestArguments displacement { Null {}, render::SPOINT { 3, -2 }, 1, 4, 1e6, -1e6, "Clamp", 0x00ff00, 0.5 };
    // The map travels beside the list; the first positional argument, where it would stand, is
    // null.
    displacement.mapSource = &map;
    {
        // The inner block ends the effect's life, so the count can be checked for 0 right after
        // it.
        render::DisplacementMapEffect d(displacement);
        EXPECT_EQ(d.mapBitmap(), &map);
        EXPECT_EQ(map.references, 1);
        EXPECT_EQ(d.mapPoint, (render::SPOINT { 3, -2 }));
        EXPECT_EQ(d.componentX, 1);
        EXPECT_EQ(d.componentY, 4);
        // Scales are limited to 65535 in both directions, so 1e6 and -1e6 keep their signs.
        EXPECT_EQ(d.scaleX, 65535.0f);
        EXPECT_EQ(d.scaleY, -65535.0f);
        EXPECT_EQ(d.mode, 0);   // "Clamp" is not "clamp"
        EXPECT_EQ(d.color, 0x7f00ff00u);
    }
    EXPECT_EQ(map.references, 0);
    EXPECT_EQ(render::DisplacementMapEffect::parseMode("clamp"), 1);
    EXPECT_EQ(render::DisplacementMapEffect::parseMode("ignore"), 2);
    EXPECT_EQ(render::DisplacementMapEffect::parseMode("color"), 3);
    // 0 is also what an unrecognised name gives, so a result of 0 does not prove that the text was
    // "wrap".
    EXPECT_EQ(render::DisplacementMapEffect::parseMode("wrap"), 0);
    EXPECT_STREQ(render::DisplacementMapEffect::modeName(2), "ignore");
    // Numbers are checked at both ends, because mode is a plain integer that can hold values
    // outside 0..3.
    EXPECT_STREQ(render::DisplacementMapEffect::modeName(7), "unknown");
    EXPECT_STREQ(render::DisplacementMapEffect::modeName(-1), "unknown");
}

TEST(FilterEffectBounds, BlurGrowthAtEachQuality)
{
    // Margins of blur sizes 0, 4 and 255 at qualities 0, 1, 2, 3 and 15: the
    // blur's lrint(B * factor + 1) >> 1 and the shadows' lrint((B * factor
    // + 1) * 0.5), B at least 1.
    struct Case {
        double blur;
        int32_t quality;
        int32_t blurMargin;
        int32_t shadowMargin;
    };
    // The two margins round at different moments. For a value just above 9, say 9.2, the blur
    // rounds to 9 and shifts to 4, while the shadows halve to 4.6 and round to 5; that is the row
    // for size 4 at quality 2. Quality 0 gives no margin whatever the size.
    const Case cases[] = {
        { 0, 0, 0, 0 },   { 0, 1, 1, 1 },     { 0, 2, 1, 2 },     { 0, 3, 2, 2 },     { 0, 15, 4, 4 },
        { 4, 0, 0, 0 },   { 4, 1, 2, 2 },     { 4, 2, 4, 5 },     { 4, 3, 6, 6 },     { 4, 15, 14, 14 },
        { 255, 0, 0, 0 }, { 255, 1, 128, 128 }, { 255, 2, 268, 268 }, { 255, 3, 345, 345 }, { 255, 15, 893, 893 },
    };
    // Rectangles are written xmin, xmax, ymin, ymax, so this one is 100 wide and 50 high.
    const render::SRECT in { 0, 100, 0, 50 };
    for (const Case& c : cases) {
        // Margins are rounded in whole pixels first and then multiplied by the units per pixel.
        // Multiplying first would round differently at 20 units.
        for (int32_t units : { 1, 20 }) {
            render::BlurEffect blur;
            blur.params() = { c.blur, c.blur, c.quality };
            render::SRECT out;
            // The first rectangle is empty and the result still grows from in, so the blur's
            // growth does not depend on the source bounds.
            blur.computeBounds({}, in, out, units, {});
            int32_t m = c.blurMargin * units;
            EXPECT_EQ(out, (render::SRECT { -m, 100 + m, -m, 50 + m })) << c.blur << " q" << c.quality;

            render::GlowEffect glow;   // distance 0: the margins alone
            glow.params().blurX = glow.params().blurY = c.blur;
            glow.params().quality = c.quality;
            glow.computeBounds({}, in, out, units, {});
            m = c.shadowMargin * units;
            EXPECT_EQ(out, (render::SRECT { -m, 100 + m, -m, 50 + m })) << "glow " << c.blur << " q" << c.quality;
        }
    }
    // The device scale multiplies the size less one: (4 - 1) * 2 + 1 = 7 and
    // (4 - 1) * 0.5 + 1 = 2.5, whose lrint(3.5) is 4.
    render::BlurEffect scaled;
    render::SRECT out;
    scaled.computeBounds({}, in, out, 1, { 2, 0.5 });
    // (7 + 1) >> 1 = 4 at the left and right, and 4 >> 1 = 2 above and below.
    EXPECT_EQ(out, (render::SRECT { -4, 104, -2, 52 }));
}

TEST(FilterEffectBounds, OffsetsSidesAndOtherKinds)
{
    const render::SRECT in { 0, 100, 0, 100 };
    render::SRECT out;
    // 4 pixels at 45 degrees: 2 whole pixels right and down, margins 2.
    render::DropShadowEffect shadowEffect;
    shadowEffect.computeBounds(in, in, out, 1, {});
    // The offset 4 * cos 45° = 2.83 is cut to 2. The shadow spans 0 + 2 - 2 = 0 to 100 + 2 + 2 =
    // 104, on both axes.
    EXPECT_EQ(out, (render::SRECT { 0, 104, 0, 104 }));
    shadowEffect.params().angle = M_PI;   // to the left
    shadowEffect.computeBounds(in, in, out, 1, {});
    // The offset is now -4 horizontally and 0 vertically. The shadow spans -4 - 2 = -6 to 100 - 4
    // + 2 = 98, but the object itself is kept in the result, so the right edge stays at 100.
    EXPECT_EQ(out, (render::SRECT { -6, 100, -2, 102 }));
    // An inner shadow is drawn inside the object and needs no growth.
    shadowEffect.params().inner = 1;
    shadowEffect.computeBounds(in, in, out, 1, {});
    EXPECT_EQ(out, in);
    render::BevelEffect bevel;   // both sides, clipped when inner
    bevel.computeBounds({ 0, 100, 0, 100 }, { 10, 20, 10, 20 }, out, 1, {});
    // Offset 2 plus margin 2 is 4 on every side, since a bevel has a highlight and a shadow in
    // opposite directions. The first rectangle is the clip for the inner type and is wide enough
    // here to change nothing.
    EXPECT_EQ(out, (render::SRECT { 6, 24, 6, 24 }));
    bevel.params().inner = 0;
    bevel.computeBounds(in, in, out, 1, {});
    // The outer type is not clipped to the first rectangle, so the same 4 pixels now go beyond it.
    EXPECT_EQ(out, (render::SRECT { -4, 104, -4, 104 }));

    render::ConvolutionEffect c;
    // A kernel reaches half its size to each side: 3 columns give 1 pixel and 5 rows give 2, which
    // at 20 units are 20 and 40.
    c.setMatrixSize(3, 5);
    c.computeBounds({}, in, out, 20, {});
    EXPECT_EQ(out, (render::SRECT { -20, 120, -40, 140 }));
    render::ColorMatrixEffect m;
    m.computeBounds({}, in, out, 20, {});
    EXPECT_EQ(out, in);
    render::ShaderEffect s(nullptr);
    // Extensions count pixels, each for its own side: 10 * 20 = 200 units on the left and 20 at
    // the bottom.
    s.leftExtension = 10;
    s.bottomExtension = 1;
    s.computeBounds({}, in, out, 20, {});
    EXPECT_EQ(out, (render::SRECT { -200, 100, 0, 120 }));
}

TEST(FilterEffectEquality, CloneIsEqualAndEveryParameterCounts)
{
    // Equality is asked in both directions, because equals() is virtual and each side runs its own
    // kind's comparison.
    for (const auto& kind : everyKind()) {
        auto copy = kind->clone();
        EXPECT_NE(copy.get(), kind.get());
        EXPECT_TRUE(copy->equals(*kind)) << kind->className();
        EXPECT_TRUE(kind->equals(*copy)) << kind->className();
        EXPECT_EQ(copy->nextInList(), nullptr);
    }
    // Same parameters, other kinds.
    render::DropShadowEffect drop;
    render::GlowEffect glow;
    // With equal parameters, the kind is the only thing left to tell the two apart.
    glow.params() = drop.params();
    EXPECT_FALSE(glow.equals(drop));
    // Here even the class is the same and only the bevel flag differs.
    EXPECT_FALSE(render::GradientEffect(false).equals(render::GradientEffect(true)));

    // Changes a clone and requires that neither side then equals the other. The original is
    // untouched, so one object can serve several calls, and the clone with any references it holds
    // is gone on return.
    auto differs = [](render::FilterEffect& a, const std::function<void(render::FilterEffect&)>& change) {
        auto b = a.clone();
        change(*b);
        return !a.equals(*b) && !b->equals(a);
    };
    // Turns a change of ShadowParams into a change of an effect. The cast is unchecked, so use it
    // only with kinds derived from ShadowEffectBase.
    auto shadowChange = [](auto field) {
        return [field](render::FilterEffect& e) { field(static_cast<render::ShadowEffectBase&>(e).params()); };
    };
    render::DropShadowEffect base;
    EXPECT_TRUE(differs(base, shadowChange([](render::ShadowParams& p) { p.secondColor = 1; })));
    // Angles are compared exactly, with no tolerance.
    EXPECT_TRUE(differs(base, shadowChange([](render::ShadowParams& p) { p.angle += 1e-9; })));
    EXPECT_TRUE(differs(base, shadowChange([](render::ShadowParams& p) { p.drawObject = 0; })));
    EXPECT_TRUE(differs(base, shadowChange([](render::ShadowParams& p) { p.fullType = 1; })));
    render::BlurEffect blur;
    EXPECT_TRUE(differs(blur, [](render::FilterEffect& e) { static_cast<render::BlurEffect&>(e).params().quality = 2; }));

    // Gradients compare the stops below the count, not the ramp.
    render::GradientEffect g(false, TestArguments { 4, 45, ArgumentArray { 0xff0000, 0xff }, ArgumentArray { 1, 1 },
                                            ArgumentArray { 0, 255 } });
    auto gc = g.clone();
    auto& gradient = static_cast<render::GradientEffect&>(*gc);
    // Index 5 is past the two stops in use, so the change does not count; the ratio at index 1 is
    // in use and does.
    gradient.record().colors[5] = 0x12345678;
    EXPECT_TRUE(g.equals(gradient));
    gradient.record().ratios[1] = 200;
    EXPECT_FALSE(g.equals(gradient));
    EXPECT_EQ(gradient.ramp()[256], g.ramp()[256]);   // cloned with the ramp

    render::ConvolutionEffect c(TestArguments { 3, 3, ArgumentArray { 1, 2, 3, 4, 5, 6, 7, 8, 9 } });
    // This also proves that a clone owns its matrix: with shared storage the write would reach
    // both effects and they would stay equal.
    EXPECT_TRUE(differs(c, [](render::FilterEffect& e) { static_cast<render::ConvolutionEffect&>(e).matrix()[8] = 0; }));
    EXPECT_TRUE(differs(c, [](render::FilterEffect& e) { static_cast<render::ConvolutionEffect&>(e).bias = 1; }));
    render::ColorMatrixEffect m;
    EXPECT_TRUE(differs(m, [](render::FilterEffect& e) { static_cast<render::ColorMatrixEffect&>(e).matrix[19] = 1; }));

    // Both maps are declared before the effects and clones that hold them, and so outlive them.
    CountedMap map, other;
    render::DisplacementMapEffect d;
    d.setMapBitmap(&map);
    EXPECT_TRUE(differs(d, [](render::FilterEffect& e) { static_cast<render::DisplacementMapEffect&>(e).scaleX = 1; }));
    // The clone lets go of map and takes other; its end then releases other, which is why other is
    // back at 0 below.
    EXPECT_TRUE(differs(d, [&other](render::FilterEffect& e) { static_cast<render::DisplacementMapEffect&>(e).setMapBitmap(&other); }));
    auto dc = d.clone();
    // One reference for d and one for dc. The clones made inside differs have already given theirs
    // back.
    EXPECT_EQ(map.references, 2);
    EXPECT_EQ(static_cast<render::DisplacementMapEffect&>(*dc).mapMeasured, 0);
    dc.reset();
    EXPECT_EQ(map.references, 1);
    EXPECT_EQ(other.references, 0);

    int shaderA = 0, shaderB = 0;
    render::ShaderEffect s(nullptr);
    s.setShader(&shaderA, nullptr);
    // The exception among the kinds: shader filters are equal when their shader is the same, even
    // if the extensions differ. The next check shows that another shader pointer does count.
    EXPECT_FALSE(differs(s, [](render::FilterEffect& e) { static_cast<render::ShaderEffect&>(e).leftExtension = 3; }));
    EXPECT_TRUE(differs(s, [&shaderB](render::FilterEffect& e) { static_cast<render::ShaderEffect&>(e).setShader(&shaderB, nullptr); }));
}

TEST(FilterEffectListTest, AppendAssignAndEquals)
{
    render::FilterEffectList list;
    list.append(std::make_unique<render::BlurEffect>());
    list.append(std::make_unique<render::GlowEffect>());
    list.append(std::make_unique<render::DropShadowEffect>());
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.head()->filterId(), render::FilterId::Blur);
    EXPECT_EQ(list.head()->nextInList()->previousInList(), list.head());
    EXPECT_EQ(list.tail()->filterId(), render::FilterId::DropShadow);
    EXPECT_EQ(list.tail()->nextInList(), nullptr);

    render::FilterEffectList copy;
    // An element already present, to show that assign() replaces the contents and does not append.
    copy.append(std::make_unique<render::BevelEffect>());
    copy.assign(list);
    EXPECT_EQ(copy.count(), 3);
    EXPECT_NE(copy.head(), list.head());
    EXPECT_TRUE(copy.equals(list));
    // Assigned elements are clones, so this changes copy alone and the lists stop being equal.
    static_cast<render::GlowEffect*>(copy.head()->nextInList())->params().strength = 1;
    EXPECT_FALSE(copy.equals(list));

    // assign() has to notice its own list: emptying the target before cloning would leave nothing
    // to copy.
    copy.assign(copy);   // itself: unchanged
    EXPECT_EQ(copy.count(), 3);
    render::FilterEffectList empty;
    copy.assign(empty);
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.head(), nullptr);
    EXPECT_FALSE(copy.equals(list));
    EXPECT_TRUE(copy.equals(empty));
}

// A legacy array of elements that are filter objects (an effect), numbers
// or other values (neither).
class TestLegacyArray final : public render::LegacyFilterArray {
public:
    // An element is a filter if effect is set and a number if number is not NaN. With neither it
    // stands for some other value.
    struct Element {
        std::unique_ptr<render::FilterEffect> effect;
        double number = NAN;
    };
    int32_t length() const override { return int32_t(elements.size()); }
    // The pointer is borrowed; the array keeps ownership, so a reader that wants to keep the
    // filter must clone it.
    const render::FilterEffect* filterAt(int32_t i) const override { return elements[size_t(i)].effect.get(); }
    double numberAt(int32_t i) const override { return elements[size_t(i)].number; }
    // Only effect is given, so number keeps its NaN.
    void pushFilter(std::unique_ptr<render::FilterEffect> effect) override { elements.push_back({ std::move(effect) }); }
    std::vector<Element> elements;
};

TEST(LegacyFilterArrays, ExchangeClonesAndSkipsOtherElements)
{
    render::FilterEffectList list;
    list.append(std::make_unique<render::BlurEffect>());
    auto glow = std::make_unique<render::GlowEffect>();
    // A value other than the default 512, so that the comparisons below would catch an export or
    // import that creates a default glow.
    glow->params().strength = 300;
    list.append(std::move(glow));
    TestLegacyArray array;
    render::filtersToLegacyArray(list, array);
    ASSERT_EQ(array.length(), 2);
    // The array receives clones, leaving the list the sole owner of its own effects.
    EXPECT_NE(array.filterAt(0), list.head());
    EXPECT_TRUE(array.filterAt(1)->equals(*list.tail()));

    // Back: numbers, other objects and the shader (no legacy kind) are skipped.
    array.elements.insert(array.elements.begin() + 1, TestLegacyArray::Element { nullptr, 3 });
    // The array now holds blur, 3, glow, shader and colour matrix. Indexes 1 and 3 are skipped,
    // leaving three filters in their original order.
    array.pushFilter(std::make_unique<render::ShaderEffect>(nullptr));
    array.pushFilter(std::make_unique<render::ColorMatrixEffect>());
    render::FilterEffectList back;
    // Present beforehand to show that reading an array replaces the list.
    back.append(std::make_unique<render::BevelEffect>());
    render::filtersFromLegacyArray(back, &array);
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(back.head()->filterId(), render::FilterId::Blur);
    EXPECT_TRUE(back.head()->nextInList()->equals(*list.tail()));
    EXPECT_EQ(back.tail()->filterId(), render::FilterId::ColorMatrix);
    // Index 4 is the colour matrix in the array; the list holds a clone of it.
    EXPECT_NE(back.tail(), array.filterAt(4));
    // A value that is not a legacy object empties the list.
    render::filtersFromLegacyArray(back, nullptr);
    EXPECT_EQ(back.count(), 0);

    // Three numbers read as nine floats: the three, then six zeros.
    TestLegacyArray numbers;
    for (double v : { 1.5, -2.0, 7.25 })
        numbers.elements.push_back({ nullptr, v });
    float out[9];
    // 99 marks each slot, so a zero afterwards proves that the function wrote it.
    std::fill(std::begin(out), std::end(out), 99.0f);
    ASSERT_TRUE(render::readLegacyNumberArray(&numbers, out, 9));
    EXPECT_EQ(std::vector<float>(out, out + 9), (std::vector<float> { 1.5f, -2.0f, 7.25f, 0, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE(render::readLegacyNumberArray(nullptr, out, 9));
    // The failed call left the previous contents alone, so a caller can keep its defaults in out.
    EXPECT_EQ(out[0], 1.5f);
}

// At namespace scope because the log callback is a lambda without captures and can reach no local.
std::string g_abortLog;

TEST(ConvolutionMatrix, GrowsNeverShrinksAndRefusesTooLargeMatrices)
{
    render::ConvolutionEffect c;
    c.setMatrixSize(3, 3);
    ASSERT_EQ(c.matrixCount(), 9);
    for (int i = 0; i < 9; ++i)
        c.matrix()[i] = float(i + 1);
    c.setMatrixSize(4, 3);
    EXPECT_EQ(c.matrixCount(), 12);
    // Growing keeps elements by flat index, not by row and column: value 9 stays at index 8, which
    // was the last cell of 3 x 3 and is the first of the third row in 4 x 3. New elements are 0.
    EXPECT_EQ(c.matrix()[8], 9.0f);
    EXPECT_EQ(c.matrix()[9], 0.0f);
    c.setMatrixSize(2, 2);
    EXPECT_EQ(c.matrixX(), 2);
    // The sides shrink but the storage does not, so matrixCount() can be larger than matrixX() *
    // matrixY(). Code that walks the kernel must use the sides.
    EXPECT_EQ(c.matrixCount(), 12);

    // Installed before the heap is started so that the abort message is captured.
    VMPI_setLogCallback([](const char* text) { g_abortLog += text; });
    KKgc::GCHeap::init(KKgc::GCHeapConfig {});
    {
        KKgc::HeapEnterFrame frame;
        // run() returns false when its body was aborted. The frame has to exist around the
        // allocation for the abort to return here.
        EXPECT_FALSE(frame.run([] {
            render::ConvolutionEffect huge;
            // 2^30 still fits a signed 32-bit count, so it is the allocation that refuses.
            // setMatrixSize() does not apply the limit of 15 that the argument constructor does.
            huge.setMatrixSize(0x8000, 0x8000);   // 2^30 values
        }));
    }
    // rfind with position 0 matches only at the start, so this is a prefix test and later log text
    // is allowed.
    EXPECT_EQ(g_abortLog.rfind("Implementation limit exceeded: attempting to allocate too-large object\n", 0), 0u)
        << g_abortLog;
    // Runs after the frame's block has closed, and only if there is still a heap to destroy.
    if (KKgc::GCHeap::instance())
        KKgc::GCHeap::destroy();
    // Removes the callback so that later tests do not write into g_abortLog.
    VMPI_setLogCallback(nullptr);
}

} // namespace
} // namespace coreplayer::test
