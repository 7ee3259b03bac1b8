// Placement and alignment: the 16-bit float codec, pixel sizes, rounding
// of stem spacing and zone heights, snapping shifts and phases, rotation,
// re-placement from the record, and the zone analysis on real glyphs.

#include "tests/text/engine/fonts/DistanceFieldSupport.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/distance/HalfFloat.h"
#include "text/engine/fonts/distance/ScalerGlyphOutlines.h"
#include "text/engine/fonts/face/FontFace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fontengine::distance {
namespace {

using namespace testing;
using fontengine::testing::OpenedFace;
using fontengine::testing::readFile;

TEST(HalfFloat, EncodesWithTheFractionOfFrexp)
{
    struct Case {
        float value;
        uint16_t bits;
    };
    const Case cases[] = {
        {1.0f, 0x4600},                  // exponent 17, mantissa 512
        {-1.0f, 0xC600},
        {0.0f, 0},
        {std::ldexp(1.0f, -20), 0},      // underflow
        {std::ldexp(1.0f, -17), 0x0200}, // the smallest exponent, 0
        {std::ldexp(1.0f, -18), 0},
        {16384.0f, 0x7E00},              // exponent 31
        {32768.0f, 0},                   // overflow
        {0.75f, 0x4300},                 // 0.75 = 0.75 x 2^0: mantissa 768
        {1.999f, 0x47FF},                // truncated, not rounded up
        {NAN, 0},
        {INFINITY, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeHalfFloat(c.value), c.bits) << c.value;
    // Decoding is the inverse within the truncation of the mantissa.
    for (float v : {0.5f, 0.123f, 3.14159f, -7.25f, 1000.0f, 0.000123f}) {
        const float back = decodeHalfFloat(encodeHalfFloat(v));
        EXPECT_LE(std::fabs(back), std::fabs(v));
        EXPECT_NEAR(back, v, std::fabs(v) / 512) << v;
    }
    EXPECT_EQ(decodeHalfFloat(0x4600), 1.0f);
    EXPECT_EQ(decodeHalfFloat(0), 0.0f);
}

// A square glyph of 1000 units on an em of 1000, with alignment values.
struct AlignedGlyph : Outline {
    AlignedGlyph(float stem, float base, float spacing, float height, uint32_t flags = 3)
        : Outline(rectangle(0, 0, 1000, 1000))
    {
        outline.alignment.values[0] = encodeHalfFloat(stem);
        outline.alignment.values[1] = encodeHalfFloat(base);
        outline.alignment.values[2] = encodeHalfFloat(spacing);
        outline.alignment.values[3] = encodeHalfFloat(height);
        outline.alignment.flags = flags;
    }
};

struct Placed {
    RenderParameters parameters;
    ImagePlacement placement;
    ScalesAndShifts scales;
    PlacementRecord record;
};

Placed placeOf(DistanceFieldRasterizer* r, const GlyphOutline& o, const PlacementRequest& q, bool pixelCentre = false)
{
    Placed p;
    EXPECT_TRUE(r->placeOutline(&o, q, p.parameters, p.placement, p.scales, &p.record, pixelCentre));
    return p;
}

TEST(GlyphPlacement, PixelSizeFollowsTheResolution)
{
    Rasterizer r;
    AlignedGlyph g(0, 0, 0, 0, 0);
    struct Case {
        double dpi, fontSize, pixelsPerEm;
    };
    const Case cases[] = {{72, 12, 12}, {144, 12, 24}, {96, 12, 16}, {72, 0, 0}};
    for (const Case& c : cases) {
        PlacementRequest q;
        q.fontSize = c.fontSize;
        q.dpi = c.dpi;
        Placed p = placeOf(r.r, g.outline, q);
        // The normalized box is 1.4 em: the image spans 1.4 pixels per pixel of em.
        EXPECT_NEAR(p.scales.unalignedScaleX, c.pixelsPerEm / 1000, 1e-6) << c.dpi;
        EXPECT_NEAR(p.parameters.xx, c.pixelsPerEm * 1.4, 1e-4) << c.dpi;
        EXPECT_EQ(p.placement.width, c.pixelsPerEm == 0 ? 0 : int(c.pixelsPerEm * 1.4 + 1)) << c.dpi;
    }
}

TEST(GlyphPlacement, ZoneHeightsAndStemSpacingRoundToThePixelGrid)
{
    Rasterizer r;
    struct Case {
        const char* what;
        double fontSize;
        float spacing, height;  // em units
        int32_t align, mode;
        double expectedX, expectedY;  // aligned / unaligned scale
    };
    const Case cases[] = {
        {"height 7.25 -> 8", 14.5, 0, 0.5f, 1, 0, 1, 8 / 7.25},
        {"height 7.15 -> 7", 14.3, 0, 0.5f, 1, 0, 1, 7 / 7.15},
        {"height 7.25 with thirds, grey: whole pixels", 14.5, 0, 0.5f, 2, 0, 1, 8 / 7.25},
        {"height 7.25 with vertical thirds", 14.5, 0, 0.5f, 2, 3, 1, (22.0 / 3) / 7.25},
        {"spacing 2.6 -> 3", 10.4, 0.25f, 0, 1, 0, 3 / 2.6, 1},
        {"spacing 2.6 -> 2 2/3", 10.4, 0.25f, 0, 2, 0, (8.0 / 3) / 2.6, 1},
        {"spacing 2.6 -> 2 2/3 in LCD", 10.4, 0.25f, 0, 2, 1, (8.0 / 3) / 2.6, 1},
        {"spacing 2.6, vertical LCD: whole", 10.4, 0.25f, 0, 2, 3, 3 / 2.6, 1},
        {"alignment off", 14.5, 0.25f, 0.5f, 0, 0, 1, 1},
        {"hinting mode: no grid scaling", 14.5, 0.25f, 0.5f, 3, 0, 1, 1},
        {"spacing below half a pixel stays", 1.6, 0.25f, 0, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        AlignedGlyph g(0, 0, c.spacing, c.height);
        PlacementRequest q;
        q.fontSize = c.fontSize;
        q.alignmentMode = c.align;
        q.subPixelMode = c.mode;
        Placed p = placeOf(r.r, g.outline, q);
        EXPECT_NEAR(p.scales.alignedScaleX / p.scales.unalignedScaleX, c.expectedX, 1e-6) << c.what;
        EXPECT_NEAR(p.scales.alignedScaleY / p.scales.unalignedScaleY, c.expectedY, 1e-6) << c.what;
        // y downwards rounds the same magnitude.
        q.yScale = -1;
        Placed flipped = placeOf(r.r, g.outline, q);
        EXPECT_NEAR(flipped.scales.alignedScaleY / flipped.scales.unalignedScaleY, c.expectedY, 1e-6) << c.what;
    }
}

TEST(GlyphPlacement, StemSnappingShiftsAndPhases)
{
    Rasterizer r;
    AlignedGlyph g(0, 0, 0, 0, alignmentflags::kX);  // stem at the outline's x = 0
    struct Case {
        double originX;
        int32_t align;
        bool pixelCentre;
        double shift;
        int32_t phase;
    };
    const Case cases[] = {
        {10.3, 1, false, 0.195, 1},
        {10.3, 2, false, 0.195 - 1.0 / 3, 0},
        {10.8, 1, false, -0.305, 1},
        {10.8, 2, false, -0.305 + 1.0 / 3, 2},
        {10.4, 2, false, 0.095, 1},                 // within ±1/6: no third
        {10.996, 1, false, 0.499, 1},               // 0.495 - 0.996 + 1: wrapped into (-0.5, 0.5]
        {10.3, 1, true, -0.3, 1},                   // centre: v = 9.8, floor + 0.5 - v
        {10.0, 0, false, 0, 1},                     // alignment off
    };
    for (const Case& c : cases) {
        PlacementRequest q;
        q.fontSize = 12;
        q.originX = c.originX;
        q.alignmentMode = c.align;
        Placed p = placeOf(r.r, g.outline, q, c.pixelCentre);
        EXPECT_NEAR(p.scales.xShift, c.shift, 1e-9) << c.originX << " mode " << c.align;
        EXPECT_EQ(p.placement.subPixelPhase, c.phase) << c.originX << " mode " << c.align;
        EXPECT_EQ(p.scales.yShift, 0.0) << "no y alignment without flag 2";
        // The stem lands where the shift puts it: its device x is the
        // translation plus the stem's normalized x times the x scale.
        if (c.align == 0)
            continue;
        const double stemDevice = p.parameters.x0 + p.placement.x + p.parameters.xx * p.record.stemX;
        EXPECT_NEAR(stemDevice, (c.pixelCentre ? c.originX - 0.5 : c.originX) + c.shift, 1e-4) << c.originX;
    }
}

TEST(GlyphPlacement, BaselineSnapsAndStaysUnderTheZoneScale)
{
    Rasterizer r;
    AlignedGlyph g(0, 0.125f, 0, 0.5f, alignmentflags::kY);
    PlacementRequest q;
    q.fontSize = 14.5;  // zone 7.25 -> 8
    q.originY = 20.3;
    q.alignmentMode = 1;
    Placed p = placeOf(r.r, g.outline, q);
    EXPECT_EQ(p.record.flags & placementflags::kYApplied, placementflags::kYApplied);
    // The baseline's device y: translation plus the scaled baseline.
    const double baseline = p.parameters.y0 + p.placement.y + p.parameters.yy * p.record.baselineY;
    EXPECT_NEAR(baseline - std::floor(baseline), 0.495, 1e-5);
    // Before snapping the baseline sat where the unaligned scale put it.
    EXPECT_NEAR(baseline - p.scales.yShift, 20.3 + 0.125 * 14.5, 1e-4);
}

TEST(GlyphPlacement, RotationKeepsTheUnalignedScale)
{
    Rasterizer r;
    AlignedGlyph g(0.1f, 0, 0.25f, 0.5f);
    PlacementRequest q;
    q.fontSize = 10.4;
    q.alignmentMode = 2;
    q.angle = 0.5;
    q.originX = 30;
    q.originY = 40;
    q.pivotX = 30;
    q.pivotY = 40;
    Placed p = placeOf(r.r, g.outline, q);
    EXPECT_EQ(p.scales.alignedScaleX, p.scales.unalignedScaleX);
    EXPECT_EQ(p.scales.alignedScaleY, p.scales.unalignedScaleY);
    EXPECT_EQ(p.parameters.alignmentMode, 0);
    EXPECT_EQ(p.scales.xShift, 0.0);
    EXPECT_EQ(p.record.flags & (placementflags::kXApplied | placementflags::kYApplied), 0u);
    const double rx = 10.4 * 1.4;
    EXPECT_NEAR(p.parameters.xx, std::cos(0.5) * rx, 1e-4);
    EXPECT_NEAR(p.parameters.xy, -std::sin(0.5) * rx, 1e-4);
    EXPECT_NEAR(p.parameters.yx, std::sin(0.5) * rx, 1e-4);
    // The glyph's origin (normalized offsets) still lands on the pivot.
    const double ox = p.parameters.xx * p.record.offsetX + p.parameters.xy * p.record.offsetY + p.parameters.x0 + p.placement.x;
    const double oy = p.parameters.yx * p.record.offsetX + p.parameters.yy * p.record.offsetY + p.parameters.y0 + p.placement.y;
    EXPECT_NEAR(ox, 30, 1e-4);
    EXPECT_NEAR(oy, 40, 1e-4);
    // A zero scale: a zero linear part and the origin as translation.
    q.xScale = 0;
    Placed zero = placeOf(r.r, g.outline, q);
    EXPECT_EQ(zero.parameters.xx, 0.0);
    EXPECT_EQ(zero.parameters.yy, 0.0);
    EXPECT_EQ(zero.placement.width, 0);
    EXPECT_NEAR(zero.parameters.x0 + zero.placement.x, 30, 1e-9);
}

TEST(GlyphPlacement, ReplacementMatchesAFreshPlacement)
{
    Rasterizer r;
    AlignedGlyph g(0.1f, 0.125f, 0.25f, 0.5f);
    struct Case {
        int32_t align, mode;
        bool pixelCentre;
    };
    // Hinted images (alignment 3) move by whole pixels, as a fresh placement
    // at the rounded origin does.
    const Case cases[] = {{1, 0, false}, {2, 0, false}, {2, 1, false}, {2, 3, true},
                          {1, 1, true},  {0, 0, false}, {3, 0, false}, {3, 1, true}};
    for (const Case& c : cases)
        for (double dx : {0.0, 0.31, 1.0, 7.77}) {
            PlacementRequest q;
            q.fontSize = 13.3;
            q.originX = 5.2;
            q.originY = 9.9;
            q.alignmentMode = c.align;
            q.subPixelMode = c.mode;
            Placed first = placeOf(r.r, g.outline, q, c.pixelCentre);
            q.originX += dx;
            q.originY += dx / 2;
            Placed fresh = placeOf(r.r, g.outline, q, c.pixelCentre);
            ImagePlacement again;
            AlignmentShifts shifts;
            r->replaceGlyph(q, first.record, again, shifts, c.pixelCentre);
            const std::string what = "align " + std::to_string(c.align) + " mode " + std::to_string(c.mode) + " dx " + std::to_string(dx);
            EXPECT_EQ(again.x, fresh.placement.x) << what;
            EXPECT_EQ(again.y, fresh.placement.y) << what;
            EXPECT_EQ(again.width, fresh.placement.width) << what;
            EXPECT_EQ(again.height, fresh.placement.height) << what;
            EXPECT_EQ(again.subPixelPhase, fresh.placement.subPixelPhase) << what;
            EXPECT_NEAR(shifts.xShift, fresh.scales.xShift, 1e-5) << what;
            EXPECT_NEAR(shifts.yShift, fresh.scales.yShift, 1e-5) << what;
        }
}

TEST(GlyphPlacement, ImageBoxMarginsOfTheModes)
{
    Rasterizer r;
    AlignedGlyph g(0, 0, 0, 0, 0);
    struct Case {
        int32_t mode, align;
        int32_t width, height, left, top;
    };
    // 10.5 px em: the box spans 14.7 px, the offsets 2.1 px; origin (3.8,
    // 2.7), so the translation is (1.7, 0.6).
    const Case cases[] = {
        {0, 0, 15, 15, 2, 1},    // (int)(14.7 + 1), floor(1.7 + 0.5), floor(0.6 + 0.5)
        {1, 0, 16, 15, 1, 1},    // horizontal LCD: (int)(14.7 + 1.667), floor(1.7 + 1/6)
        {0, 2, 16, 15, 1, 1},    // grey with thirds: the same box
        {3, 0, 15, 16, 2, 0},    // vertical LCD: the thirds margins on y
    };
    for (const Case& c : cases) {
        PlacementRequest q;
        q.fontSize = 10.5;
        q.originX = 3.8;
        q.originY = 2.7;
        q.subPixelMode = c.mode;
        q.alignmentMode = c.align;
        Placed p = placeOf(r.r, g.outline, q);
        EXPECT_EQ(p.placement.width, c.width) << c.mode;
        EXPECT_EQ(p.placement.height, c.height) << c.mode;
        EXPECT_EQ(p.placement.x, c.left) << c.mode;
        EXPECT_EQ(p.placement.y, c.top) << c.mode;
    }
}

// Outlines of a Debian font through the glyph scaler.
struct FontOutlines {
    OpenedFace face;
    uint32_t error = 0;
    ScalerGlyphOutlines* outlines;
    explicit FontOutlines(const std::string& path)
        : face(readFile(path)), outlines(ScalerGlyphOutlines::create(systemHeapContext(), &error, face.face)) {}
    ~FontOutlines() { ScalerGlyphOutlines::destroy(outlines); }
};

TEST(GlyphAlignmentAnalysis, FontZonesOfDejaVuSansMatchItsMetrics)
{
    FontOutlines font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(font.outlines) << font.error;
    Rasterizer r;
    FontAlignmentZones* z = r->analyzeFont(font.outlines, ScalerGlyphOutlines::fetchGlyph, ScalerGlyphOutlines::releaseGlyph);
    ASSERT_TRUE(z);
    // The flat tops of x and H, from the outlines' boxes (the font's OS/2
    // table is too old to hold the heights); the analysis grid is 1/220 of
    // a box 1.4 glyphs high.
    uint32_t error = 0;
    auto top = [&](int32_t c) {
        GlyphOutline* o = font.outlines->outlineOfCharacter(&error, c);
        float y = o ? o->yMax : -1;
        font.outlines->freeOutline(o);
        return y;
    };
    EXPECT_NEAR(z->xHeight, top('x'), 6);
    EXPECT_NEAR(z->capHeight, top('H'), 6);
    EXPECT_EQ(z->latinBase, 0.0f) << "filled fonts keep the bases at 0";
    EXPECT_EQ(z->devanagariBase, 0.0f);
    EXPECT_EQ(z->devanagariHeight, 0.0f) << "DejaVu Sans has no Devanagari";
    // Hebrew and Thai: DejaVu Sans maps U+05D3 (and no Thai).
    EXPECT_GT(z->hebrewHeight, 0.5f * z->xHeight);
    // The stem of l is its right edge, close to the glyph's right side.
    GlyphOutline* l = font.outlines->outlineOfCharacter(&error, 'l');
    ASSERT_TRUE(l);
    EXPECT_NEAR(z->stemSmall, l->xMax, 12);
    font.outlines->freeOutline(l);
    GlyphOutline* L = font.outlines->outlineOfCharacter(&error, 'L');
    ASSERT_TRUE(L);
    EXPECT_GT(z->stemCapital, L->xMin);
    EXPECT_LT(z->stemCapital, L->xMin + 0.3f * (L->xMax - L->xMin));
    font.outlines->freeOutline(L);

    // Per glyph: H has two stems and takes the cap height; o has two sides
    // and takes the x-height; a character of no class list gets the zones.
    struct Case {
        int32_t character;
        bool twoStems;
        float height;
    };
    const Case cases[] = {{'H', true, z->capHeight}, {'o', true, z->xHeight}, {'x', false, z->xHeight},
                          {'A', false, z->capHeight}};
    for (const Case& c : cases) {
        GlyphOutline* o = font.outlines->outlineOfCharacter(&error, c.character);
        ASSERT_TRUE(o);
        r->analyzeGlyph(z, o);
        EXPECT_EQ(o->alignment.flags, 3u);
        const float em = o->emScale;
        EXPECT_NEAR(decodeHalfFloat(o->alignment.values[3]) * em, c.height, c.height / 256) << char(c.character);
        const float spacing = decodeHalfFloat(o->alignment.values[2]) * em;
        if (c.twoStems) {
            EXPECT_GT(spacing, 0.4f * (o->xMax - o->xMin)) << char(c.character);
            EXPECT_LT(spacing, o->xMax - o->xMin) << char(c.character);
        } else {
            EXPECT_EQ(spacing, 0.0f) << char(c.character);
        }
        font.outlines->freeOutline(o);
    }
    r->freeFontZones(z);
}

TEST(GlyphAlignmentAnalysis, NoZonesOrNoGlyphs)
{
    Rasterizer r;
    AlignedGlyph g(0.5f, 0.5f, 0.5f, 0.5f);
    g.outline.character = 'H';
    r->analyzeGlyph(nullptr, &g.outline);
    EXPECT_EQ(g.outline.alignment.flags, 0u);
    EXPECT_EQ(g.outline.alignment.values[0], 0);
    // A font without reference glyphs: every zone 0, glyphs still analysed.
    FontAlignmentZones* z = r->analyzeFont(nullptr, [](void*, int32_t) -> GlyphOutline* { return nullptr; }, nullptr);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->xHeight, 0.0f);
    EXPECT_EQ(z->capHeight, 0.0f);
    EXPECT_EQ(z->stemSmall, 0.0f);
    Outline x(rectangle(100, 0, 300, 500));
    x.outline.character = 'x';  // class 10: no stems, no edges
    r->analyzeGlyph(z, &x.outline);
    EXPECT_EQ(x.outline.alignment.flags, 3u);
    for (uint16_t v : x.outline.alignment.values)
        EXPECT_EQ(v, 0);
    r->freeFontZones(z);
    r->freeFontZones(nullptr);
}

} // namespace
} // namespace fontengine::distance
