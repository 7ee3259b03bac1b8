// Blue zones, hint maps and stem darkening: no outside program hints or
// darkens the same way, so these are the behaviours' own cases, checked on
// the zones and maps directly and on glyphs of the scaler-shapes fixture.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"
#include "text/engine/fonts/cff/CffBlues.h"
#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/cff/CffHintMap.h"
#include "text/engine/fonts/cff/CffScaler.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/math/FixedMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fontengine {
namespace {

using testing::Bitmap;
using testing::kPx;
using testing::Outline;

enum : uint32_t { kSquare = 1, kStem = 3, kStemClockwise = 4, kBar = 5 };

CffBlueArray blueArray(std::initializer_list<int32_t> units)
{
    CffBlueArray a;
    for (int32_t v : units)
        a.values[a.count++] = v * kPx;
    return a;
}

// 16.16 from a decimal.
int32_t fx(double v) { return int32_t(std::lround(v * 65536)); }

struct Zones {
    CffPrivateDict privateDict;
    CffBlues blues;
    void init(double pixelsPerUnit, int32_t darkenY = 0)
    {
        CffBlueSetup setup;
        setup.privateDict = &privateDict;
        setup.scale = fx(pixelsPerUnit);
        setup.darkenY = darkenY;
        setup.emTop = 880;
        setup.emBottom = -120;
        setup.unitsPerEm = 1000;
        blues.init(setup);
    }
};

CffHintEdge pairEdge(uint32_t flag, double font, double pixelsPerUnit)
{
    CffHintEdge e;
    e.flags = flag;
    e.font = fx(font);
    e.device = fixedMultiply(e.font, fx(pixelsPerUnit));
    return e;
}

TEST(CffHinting, BlueZonesAndCapture)
{
    // BlueValues (-15, 0, 500, 515) at 12 pixels per em: the overshoot is
    // suppressed, the baseline's flat edge is 0, and a stem bottom at -10
    // (within the zone, 10 units past the flat edge: more than BlueShift 7)
    // lands on 0 anyway.
    Zones z;
    z.privateDict.blueValues = blueArray({-15, 0, 500, 515});
    z.init(0.012);
    ASSERT_EQ(z.blues.zoneCount(), 2u);
    EXPECT_TRUE(z.blues.suppressesOvershoot());
    EXPECT_EQ(z.blues.zone(0).deviceFlat, 0);
    EXPECT_EQ(z.blues.zone(1).deviceFlat, 6 * kPx);  // round(500 x 0.012 + boost)
    CffHintEdge bottom = pairEdge(CffHintEdge::kPairBottom, -10, 0.012);
    CffHintEdge top = pairEdge(CffHintEdge::kPairTop, 40, 0.012);
    EXPECT_TRUE(z.blues.capture(bottom, top));
    EXPECT_EQ(bottom.device, 0);
    EXPECT_TRUE(bottom.locked() && top.locked());
    EXPECT_EQ(top.device - bottom.device, fixedMultiply(50 * kPx, fx(0.012)));  // the stem keeps its width

    // At 60 pixels per em overshoots show: the bottom goes at least one
    // pixel below the flat edge.
    z.init(0.06);
    EXPECT_FALSE(z.blues.suppressesOvershoot());
    bottom = pairEdge(CffHintEdge::kPairBottom, -10, 0.06);
    top = pairEdge(CffHintEdge::kPairTop, 40, 0.06);
    EXPECT_TRUE(z.blues.capture(bottom, top));
    EXPECT_EQ(bottom.device, -kPx);

    // A stem far from every zone is not captured.
    bottom = pairEdge(CffHintEdge::kPairBottom, 200, 0.06);
    top = pairEdge(CffHintEdge::kPairTop, 250, 0.06);
    EXPECT_FALSE(z.blues.capture(bottom, top));
    EXPECT_FALSE(bottom.locked());

    // BlueScale 0.039625 with a zone 30 units high is lowered to 1/30.
    Zones tall;
    tall.privateDict.blueValues = blueArray({-30, 0});
    tall.init(0.012);
    EXPECT_EQ(tall.blues.blueScale(), fixedDivide(kPx, 30 * kPx));
    // A lower BlueScale stays.
    tall.privateDict.blueScale = 1000;
    tall.init(0.012);
    EXPECT_EQ(tall.blues.blueScale(), 1000);

    // Top zones are raised by twice the vertical darkening.
    z.init(0.012, 5 * kPx);
    EXPECT_EQ(z.blues.zone(1).bottom, 510 * kPx);
    EXPECT_EQ(z.blues.zone(0).top, 0);

    // Language group 1 without zones hints to the em box.
    Zones cjk;
    cjk.privateDict.languageGroup = 1;
    cjk.init(0.016);
    EXPECT_TRUE(cjk.blues.usesEmBoxHints());
    EXPECT_EQ(cjk.blues.emBoxBottom().device, -2 * kPx - kPx / 2);  // round(-120 x 0.016) - 0.5
    EXPECT_EQ(cjk.blues.emBoxTop().device, 14 * kPx + kPx / 2);     // round(880 x 0.016) + 0.5
}

struct Map {
    uint32_t error = 0;
    Zones zones;
    GrowableArray<CffPendingMove> pending{systemHeapContext(), &error};
    CffHintSetup setup;
    CffHintMap map;
    explicit Map(double pixelsPerUnit, bool hinted = true)
    {
        zones.init(pixelsPerUnit);
        setup.blues = &zones.blues;
        setup.hinted = hinted;
        setup.scale = fx(pixelsPerUnit);
        setup.scaleQ32 = int64_t(std::llround(pixelsPerUnit * 4294967296.0));
        setup.pending = &pending;
        map.init(&setup);
    }
};

TEST(CffHinting, HintMaps)
{
    // Without hints the map is the plain scale, 0 at 0.
    Map plain(0.0123);
    EXPECT_EQ(plain.map.map(0), 0);
    EXPECT_EQ(plain.map.map(1000 * kPx), 1000 * plain.setup.scaleQ32);
    Map unhinted(0.0123, false);
    EXPECT_EQ(unhinted.map.map(500 * kPx), plain.map.map(500 * kPx));

    // A snapped stem moves by the smaller step that puts one of its edges
    // on a whole pixel, keeping its width, and the map stays monotonic.
    Map m(0.0123);
    ASSERT_TRUE(m.map.insert(pairEdge(CffHintEdge::kPairBottom, 200, 0.0123),
                             pairEdge(CffHintEdge::kPairTop, 280, 0.0123), nullptr));
    m.map.adjust();
    ASSERT_EQ(m.map.edgeCount(), 2u);
    EXPECT_EQ(m.map.edge(1).device, 3 * kPx);  // 2.46 and 3.44 move down by 0.44
    EXPECT_EQ(m.map.edge(1).device - m.map.edge(0).device, fixedMultiply(80 * kPx, fx(0.0123)));
    int64_t previous = INT64_MIN;
    for (int32_t y = -100; y <= 1000; y += 7) {
        int64_t v = m.map.map(y * kPx);
        EXPECT_GE(v, previous) << y;
        previous = v;
    }

    // Two stems whose rounded edges would touch: the upper one would come
    // within half a pixel of the lower, which moves down instead.
    Map close(0.1);
    ASSERT_TRUE(close.map.insert(pairEdge(CffHintEdge::kPairBottom, 4, 0.1), pairEdge(CffHintEdge::kPairTop, 12, 0.1),
                                 nullptr));
    ASSERT_TRUE(close.map.insert(pairEdge(CffHintEdge::kPairBottom, 16, 0.1),
                                 pairEdge(CffHintEdge::kPairTop, 24, 0.1), nullptr));
    close.map.adjust();
    for (uint32_t i = 0; i + 1 < close.map.edgeCount(); ++i)
        EXPECT_GE(close.map.edge(i + 1).device - close.map.edge(i).device, kPx / 2) << i;
    EXPECT_EQ(close.map.edge(1).device, kPx);  // the lower stem's top moved down from 1.2

    // An edge inside an existing stem, or a stem around an existing edge,
    // is refused.
    EXPECT_FALSE(close.map.insert(pairEdge(CffHintEdge::kPairBottom, 6, 0.1), pairEdge(CffHintEdge::kPairTop, 8, 0.1),
                                  nullptr));
    EXPECT_FALSE(close.map.insert(pairEdge(CffHintEdge::kPairBottom, 2, 0.1),
                                  pairEdge(CffHintEdge::kPairTop, 30, 0.1), nullptr));

    // 96 stems fill the map's 192 edges; a 193rd is not inserted and the
    // map still maps.
    Map full(0.05);
    for (int32_t i = 0; i < 96; ++i)
        ASSERT_TRUE(full.map.insert(pairEdge(CffHintEdge::kPairBottom, 100 * i, 0.05),
                                    pairEdge(CffHintEdge::kPairTop, 100 * i + 40, 0.05), nullptr))
            << i;
    EXPECT_EQ(full.map.edgeCount(), 192u);
    CffHintEdge ghost = pairEdge(CffHintEdge::kGhostBottom, 9700, 0.05);
    EXPECT_FALSE(full.map.insert(ghost, CffHintEdge{}, nullptr));
    EXPECT_EQ(full.map.edgeCount(), 192u);
    full.map.adjust();
    EXPECT_GT(full.map.map(9900 * kPx), full.map.map(9500 * kPx));
}

TEST(CffHinting, DarkeningAmounts)
{
    // (em ratio, ppem, stem width, emboldening) -> per-side amount.
    struct Case {
        const char* what;
        double ratio, ppem, width, embolden;
        bool on;
        double expected;
    } cases[] = {
        {"50-unit stem at 10 ppem: 525/10 - 50/4 = 40 in all, 20 a side", 1, 10, 50, 0, true, 20},
        {"x below 500: 400/ppem", 1, 8, 50, 0, true, 25},
        {"1000 <= x < 1667: 275/ppem", 1, 25, 50, 0, true, 5.5},
        {"1667 <= x <= 2333: 963/ppem - 0.413 s", 1, 40, 50, 0, true, (963.0 / 40 - 50 * 27066 / 65536.0) / 2},
        {"above 2333: none", 1, 60, 50, 0, true, 0},
        {"off: none", 1, 10, 50, 0, false, 0},
        {"off with emboldening: half of it", 1, 10, 50, 30, false, 15},
        {"em ratio below 0.01: none", 0.009, 10, 50, 0, true, 0},
        {"a 2000-unit font halves the amount in its units", 0.5, 10, 100, 0, true, 40},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cffDarkeningAmount(fx(c.ratio), fx(c.ppem), fx(c.width), fx(c.embolden), c.on) / 65536.0,
                    c.expected, 2.0 / 65536)
            << c.what;
    // At 4 pixels per em or below the computation uses 4.
    int32_t atFour = cffDarkeningAmount(kPx, 4 * kPx, 50 * kPx, 0, true);
    EXPECT_EQ(cffDarkeningAmount(kPx, 2 * kPx, 50 * kPx, 0, true), atFour);
    EXPECT_EQ(cffDarkeningAmount(kPx, kPx / 2, 50 * kPx, 0, true), atFour);
    EXPECT_NE(cffDarkeningAmount(kPx, 5 * kPx, 50 * kPx, 0, true), atFour);
}

struct Shapes {
    explicit Shapes(uint32_t options, uint32_t mode = 1) : face("scaler-shapes")
    {
        scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), mode, options);
    }
    ~Shapes() { FontScaler::destroy(scaler); }
    testing::OpenedFace face;
    uint32_t error = 0;
    FontScaler* scaler = nullptr;
};

ScalerMatrix yUp(double ppem, double tx = 0) { return {fx(ppem), 0, 0, fx(ppem), fx(tx), 0}; }

TEST(CffHinting, GlyphsHintedAndDarkened)
{
    // The bar's hinted bottom (-10, in the baseline zone's overshoot) sits
    // on the baseline at 12 px; unhinted it is 0.12 px below.
    for (bool hinted : {false, true}) {
        Shapes s(hinted ? scaleroptions::kHinting : 0);
        ASSERT_NE(s.scaler, nullptr);
        Outline o;
        uint32_t error = 0;
        ASSERT_TRUE(s.scaler->getGlyphOutline(&error, kBar, yUp(12), o.outline));
        EXPECT_EQ(o.outline.yMin, hinted ? 0 : fx(-0.12)) << hinted;
    }

    // Darkening off: the plain outline, whichever way the contours run;
    // darkening on: the 50-unit stem at 10 px grows 20 units a side, also
    // when drawn clockwise (a second, reversed pass).
    Shapes plain(0), dark(scaleroptions::kDarkening);
    for (uint32_t glyph : {kStem, kStemClockwise}) {
        Outline o;
        uint32_t error = 0;
        ASSERT_TRUE(plain.scaler->getGlyphOutline(&error, glyph, yUp(10), o.outline));
        EXPECT_EQ(o.outline.xMin, fx(1.0));
        EXPECT_EQ(o.outline.xMax, fx(1.5));
        ASSERT_TRUE(dark.scaler->getGlyphOutline(&error, glyph, yUp(10), o.outline));
        const CffSizeState& size = dark.scaler->cff()->sizeState();
        EXPECT_EQ(size.darkenX, 20 * kPx) << glyph;
        EXPECT_EQ(o.outline.xMin, fx(0.8)) << glyph;
        EXPECT_EQ(o.outline.xMax, fx(1.7)) << glyph;
        EXPECT_EQ(error, 0u);
        // The bitmap's stem darkens the same either way.
        Bitmap plainBitmap, darkBitmap;
        ASSERT_TRUE(plain.scaler->getGlyphBitmap(&error, glyph, yUp(10), plainBitmap.bitmap));
        ASSERT_TRUE(dark.scaler->getGlyphBitmap(&error, glyph, yUp(10), darkBitmap.bitmap));
        // 0.9 px wide instead of 0.5; the top raised by twice the vertical amount.
        double height = 5 + 2 * size.darkenY / 65536.0 / 100;
        EXPECT_NEAR(double(darkBitmap.sum()) / plainBitmap.sum(), 0.9 * height / 2.5, 0.02) << glyph;
    }

    // Bitmaps at tx = 10.25 render with an origin of 0.25 and add 10 to
    // left: the same pixels as at tx = 0.25.
    Shapes s(scaleroptions::kHinting);
    Bitmap at10, at0;
    uint32_t error = 0;
    ASSERT_TRUE(s.scaler->getGlyphBitmap(&error, kSquare, yUp(10, 10.25), at10.bitmap));
    ASSERT_TRUE(s.scaler->getGlyphBitmap(&error, kSquare, yUp(10, 0.25), at0.bitmap));
    EXPECT_EQ(at10.bitmap.left, at0.bitmap.left + 10);
    EXPECT_EQ(at10.bitmap.width, 6);  // 1.25 to 6.25
    EXPECT_EQ(at10.bitmap.penX, fx(16.25));
    ASSERT_EQ(at10.bitmap.width * at10.bitmap.height, at0.bitmap.width * at0.bitmap.height);
    for (int32_t i = 0; i < at10.bitmap.width * at10.bitmap.height; ++i)
        EXPECT_EQ(at10.bitmap.pixels[i], at0.bitmap.pixels[i]);
    EXPECT_EQ(at10.at(0, 0), 191);  // three quarters of the first column
}

} // namespace
} // namespace fontengine
