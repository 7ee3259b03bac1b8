// The TrueType scaler against FreeType (the oracle only) on the Debian
// TrueType fonts: unhinted outlines of every glyph, composites included, at
// 8 to 72 pixels per em and under a rotated and a non-uniform matrix,
// within the two engines' roundings of FreeType's unhinted outlines (1/64
// pixel for upright simple glyphs); advances against
// FT_Get_Advance; and gray bitmaps against FreeType's smooth rasterizer on
// the same outline.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/FreeTypeCoverage.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"
#include "text/engine/fonts/truetype/TrueTypeScaler.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::Bitmap;
using testing::kPx;
using testing::Outline;
using testing::records;

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
};

struct Point {
    int64_t x, y;
    bool on;
};
using Contours = std::vector<std::vector<Point>>;

// A closing line back to the contour's start is dropped, and so are
// contours of a single point (FreeType draws them as a move and a line to
// the same place; the engine skips them).
void normalise(Contours& contours)
{
    for (auto& c : contours)
        if (c.size() > 1 && c.back().on && c.back().x == c.front().x && c.back().y == c.front().y)
            c.pop_back();
    contours.erase(std::remove_if(contours.begin(), contours.end(), [](const auto& c) { return c.size() < 2; }),
                   contours.end());
}

Contours contoursOf(const GlyphOutline& o)
{
    Contours out;
    for (const auto& r : records(o)) {
        if (r.kind == 1)
            out.emplace_back();
        if (out.empty())
            break;
        for (size_t i = 0; i < r.points.size(); ++i)
            out.back().push_back({r.points[i].x, r.points[i].y, i + 1 == r.points.size()});
    }
    normalise(out);
    return out;
}

// FreeType's outline as decomposed (implied midpoints made explicit), in
// 16.16.
Contours decomposed(FT_Outline& outline)
{
    Contours out;
    FT_Outline_Funcs funcs{};
    auto at = [](const FT_Vector* v, bool on) { return Point{int64_t(v->x) * 1024, int64_t(v->y) * 1024, on}; };
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* c = static_cast<Contours*>(user);
        c->emplace_back();
        c->back().push_back({int64_t(to->x) * 1024, int64_t(to->y) * 1024, true});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<Contours*>(user)->back().push_back({int64_t(to->x) * 1024, int64_t(to->y) * 1024, true});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        auto& back = static_cast<Contours*>(user)->back();
        back.push_back({int64_t(c->x) * 1024, int64_t(c->y) * 1024, false});
        back.push_back({int64_t(to->x) * 1024, int64_t(to->y) * 1024, true});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
    (void)at;
    FT_Outline_Decompose(&outline, &funcs, &out);
    normalise(out);
    return out;
}

// The largest coordinate difference, or -1 when the structure differs.
int64_t largestDifference(const Contours& ours, const Contours& theirs)
{
    if (ours.size() != theirs.size())
        return -1;
    int64_t largest = 0;
    for (size_t c = 0; c < ours.size(); ++c) {
        if (ours[c].size() != theirs[c].size())
            return -1;
        for (size_t i = 0; i < ours[c].size(); ++i) {
            if (ours[c][i].on != theirs[c][i].on)
                return -1;
            largest = std::max<int64_t>(
                {largest, std::llabs(ours[c][i].x - theirs[c][i].x), std::llabs(ours[c][i].y - theirs[c][i].y)});
        }
    }
    return largest;
}

struct Opened {
    testing::OpenedFace f;
    FontScaler* scaler = nullptr;
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    uint32_t error = 0;
    explicit Opened(const char* path, uint32_t renderMode = 1) : f(testing::readFile(path))
    {
        if (!f.face)
            return;
        scaler = FontScaler::create(systemHeapContext(), &error, f.face, systemHeapContext(), renderMode, 0);
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, f.bytes.data(), FT_Long(f.bytes.size()), 0, &ft);
    }
    ~Opened()
    {
        FontScaler::destroy(scaler);
        if (ft)
            FT_Done_Face(ft);
        if (library)
            FT_Done_FreeType(library);
    }
};

constexpr int64_t kSixtyFourth = 1024;  // 1/64 pixel in 16.16

class TrueTypeAgainstFreeType : public ::testing::TestWithParam<const char*> { };

TEST_P(TrueTypeAgainstFreeType, UnhintedOutlinesOfEveryGlyphFrom8To72Pixels)
{
    Opened o(GetParam());
    ASSERT_NE(o.f.face, nullptr) << GetParam() << " is missing (scripts/setup installs it)";
    ASSERT_NE(o.scaler, nullptr) << "error " << o.error;
    ASSERT_NE(o.ft, nullptr);
    uint32_t count = o.scaler->glyphCount();
    ASSERT_EQ(count, uint32_t(o.ft->num_glyphs));
    auto f = [](double v) { return int32_t(std::lround(v * 65536)); };
    struct Case {
        int32_t xPpem, yPpem;
        double rotation;  // radians
    };
    const Case cases[] = {{8, 8, 0},   {9, 9, 0},   {11, 11, 0}, {12, 12, 0}, {13, 13, 0},   {16, 16, 0},
                          {20, 20, 0}, {24, 24, 0}, {32, 32, 0}, {48, 48, 0}, {72, 72, 0},   {24, 12, 0},
                          {12, 30, 0}, {16, 16, 0.5}, {40, 40, -2.2}};
    // Which glyphs are composites: each of their points sums two or, in a
    // nested composite, three rounded terms (the component's point and the
    // offsets), and a tie may round the other way in each (the engine's
    // scale functions round halves up, FreeType's away from zero).
    std::vector<bool> composite(count);
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
        ASSERT_EQ(FT_Load_Glyph(o.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE), 0);
        composite[glyph] = o.ft->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
    }
    Outline ours;
    uint32_t mismatches = 0;
    uint64_t glyphs = 0, composites = 0;
    // The largest difference of simple glyphs and composites, upright and
    // turned.
    int64_t largestOf[2][2] = {};
    for (const Case& c : cases) {
        double cs = std::cos(c.rotation), sn = std::sin(c.rotation);
        const ScalerMatrix m{f(c.xPpem * cs), f(c.xPpem * sn), f(-c.yPpem * sn), f(c.yPpem * cs), 0, 0};
        ASSERT_EQ(FT_Set_Char_Size(o.ft, c.xPpem * 64, c.yPpem * 64, 72, 72), 0);
        FT_Matrix rotation{FT_Fixed(f(cs)), FT_Fixed(f(-sn)), FT_Fixed(f(sn)), FT_Fixed(f(cs))};
        FT_Set_Transform(o.ft, c.rotation != 0 ? &rotation : nullptr, nullptr);
        int64_t largest = 0;
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            uint32_t error = 0;
            ASSERT_TRUE(o.scaler->getGlyphOutline(&error, glyph, m, ours.outline)) << glyph << " error " << error;
            ASSERT_EQ(FT_Load_Glyph(o.ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            composites += composite[glyph];
            int64_t d = largestDifference(contoursOf(ours.outline), decomposed(o.ft->glyph->outline));
            largest = std::max(largest, d);
            int64_t& kind = largestOf[composite[glyph]][c.rotation != 0];
            kind = std::max(kind, d);
            ++glyphs;
            // A simple glyph's points differ by a tie's rounding at most, a
            // composite's by two in these fonts, and FreeType finds implied
            // midpoints by a truncating halving: half a 64th more. Under a
            // rotation both turn points rounded to 64ths along the frame's
            // axes (each tie's 1/64 turned onto both device axes, up to
            // 1.41/64), and FreeType rounds the turned points to 64ths once
            // more. Reached: simple glyphs 1/64 upright and 2.41/64 turned,
            // composites 2.5/64 upright and 3.05/64 turned.
            static const int64_t kTolerance[2][2] = {{kSixtyFourth, 5 * kSixtyFourth / 2},
                                                     {5 * kSixtyFourth / 2, 13 * kSixtyFourth / 4}};
            int64_t tolerance = kTolerance[composite[glyph]][c.rotation != 0];
            if ((d < 0 || d > tolerance) && mismatches++ < 8)
                ADD_FAILURE() << GetParam() << " glyph " << glyph << " at " << c.xPpem << "x" << c.yPpem
                              << " rotated " << c.rotation << ": difference " << d;
        }
        std::printf("%s %dx%d rotated %.1f: largest difference %lld / 65536 px\n", GetParam(), c.xPpem, c.yPpem,
                    c.rotation, (long long)largest);
    }
    std::printf("%s: largest difference (/ 65536 px) of simple glyphs %lld upright, %lld turned; of composites "
                "%lld upright, %lld turned\n",
                GetParam(), (long long)largestOf[0][0], (long long)largestOf[0][1], (long long)largestOf[1][0],
                (long long)largestOf[1][1]);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(glyphs, 1000u);
    EXPECT_GT(composites, 100u);
}

// The exact outline of a glyph at 'sx', 'sy' pixels per font unit: FreeType's
// unscaled points (components placed in font units), scaled in floating
// point, with the implied midpoints and the anchors the engine emits.
Contours exactContours(const FT_Outline& o, double sx, double sy)
{
    Contours out;
    int first = 0;
    for (int c = 0; c < o.n_contours; first = o.contours[c] + 1, ++c) {
        int last = o.contours[c];
        if (last - first < 1)
            continue;
        auto at = [&](int i) {
            return Point{std::llround(o.points[i].x * sx * 65536), std::llround(o.points[i].y * sy * 65536),
                         FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON};
        };
        auto mid = [&](int i, int j) {
            return Point{std::llround((o.points[i].x + o.points[j].x) * sx * 32768),
                         std::llround((o.points[i].y + o.points[j].y) * sy * 32768), true};
        };
        std::vector<Point> points;
        bool firstOn = at(first).on, lastOn = at(last).on;
        Point anchor = firstOn ? at(first) : lastOn ? at(last) : mid(last, first);
        points.push_back(anchor);
        for (int i = firstOn ? first + 1 : first; i <= last; ++i) {
            Point p = at(i);
            points.push_back(p);
            if (p.on)
                continue;
            int next = i == last ? first : i + 1;
            if (at(next).on) {
                points.push_back(at(next));
                if (i != last)
                    ++i;
            } else {
                points.push_back(i == last ? anchor : mid(i, next));
            }
        }
        out.push_back(points);
    }
    normalise(out);
    return out;
}

// Upright outlines against the exact ones: a point of a simple glyph is
// two roundings to 64ths away (its own and that of the origin it is placed
// against: at most 1/64 pixel), and a component's point adds the rounding
// of each offset above it, or of its scaling after a transforming
// component (at most 1.75/64 in these fonts).
TEST_P(TrueTypeAgainstFreeType, UprightOutlinesWithinTheirRoundingOfTheExactOnes)
{
    Opened o(GetParam());
    ASSERT_NE(o.scaler, nullptr);
    uint32_t count = o.scaler->glyphCount();
    double unitsPerEm = o.ft->units_per_EM;
    Outline ours;
    uint32_t mismatches = 0;
    for (int32_t ppem : {8, 12, 16, 24, 72}) {
        const ScalerMatrix m{ppem * kPx, 0, 0, ppem * kPx, 0, 0};
        int64_t largest = 0;
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            uint32_t error = 0;
            ASSERT_TRUE(o.scaler->getGlyphOutline(&error, glyph, m, ours.outline));
            ASSERT_EQ(FT_Load_Glyph(o.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            bool composite = FT_Load_Glyph(o.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) == 0
                && o.ft->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
            ASSERT_EQ(FT_Load_Glyph(o.ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
            int64_t d = largestDifference(contoursOf(ours.outline),
                                          exactContours(o.ft->glyph->outline, ppem / unitsPerEm, ppem / unitsPerEm));
            largest = std::max(largest, d);
            int64_t tolerance = composite ? 7 * kSixtyFourth / 4 : kSixtyFourth;
            if ((d < 0 || d > tolerance + 1) && mismatches++ < 8)
                ADD_FAILURE() << GetParam() << " glyph " << glyph << " at " << ppem << " px: " << d
                              << " from the exact outline";
        }
        std::printf("%s %d px: largest distance from the exact outline %lld / 65536 px\n", GetParam(), ppem,
                    (long long)largest);
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST_P(TrueTypeAgainstFreeType, AdvancesOfEveryGlyph)
{
    Opened o(GetParam());
    ASSERT_NE(o.scaler, nullptr);
    uint32_t count = o.scaler->glyphCount();
    Outline ours;
    uint32_t mismatches = 0;
    for (int32_t ppem : {8, 12, 17, 24, 72}) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(o.ft, 0, FT_UInt(ppem)), 0);
        const ScalerMatrix m{ppem * kPx, 0, 0, -ppem * kPx, 3 * kPx, 7 * kPx};
        int64_t largest = 0;
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            uint32_t error = 0;
            ASSERT_TRUE(o.scaler->getGlyphOutline(&error, glyph, m, ours.outline));
            FT_Fixed advance = 0;
            ASSERT_EQ(FT_Get_Advance(o.ft, glyph, FT_LOAD_NO_HINTING, &advance), 0);
            int64_t d = std::llabs(int64_t(ours.outline.penX) - 3 * kPx - advance);
            largest = std::max(largest, d);
            if ((d > kSixtyFourth || ours.outline.penY != 7 * kPx) && mismatches++ < 8)
                ADD_FAILURE() << GetParam() << " glyph " << glyph << " at " << ppem << " px: advance "
                              << ours.outline.penX - 3 * kPx << " against " << advance;
        }
        std::printf("%s %d px: largest advance difference %lld / 65536 px\n", GetParam(), ppem, (long long)largest);
    }
    EXPECT_EQ(mismatches, 0u);
}

// An on-curve point that lies halfway between two control points: the
// midpoint the engine emits between two off-curve points.
bool implied(const std::vector<Point>& c, size_t i)
{
    const Point& before = c[(i + c.size() - 1) % c.size()];
    const Point& after = c[(i + 1) % c.size()];
    return c[i].on && !before.on && !after.on && std::llabs(2 * c[i].x - before.x - after.x) <= 1
        && std::llabs(2 * c[i].y - before.y - after.y) <= 1;
}

// FreeType's smooth rasterizer on an outline of ours (16.16 device space, y
// down; points already on the 26.6 grid), over the given box.
std::vector<uint8_t> freetypeCoverage(FT_Library library, const Contours& contours, const GlyphBitmap& box)
{
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    for (const auto& c : contours) {
        for (size_t i = 0; i < c.size(); ++i) {
            const Point& p = c[i];
            // An implied midpoint between two control points is left for
            // FreeType to find again.
            if (implied(c, i))
                continue;
            points.push_back({FT_Pos((p.x - int64_t(box.left) * kPx) / 1024),
                              FT_Pos((int64_t(box.top + box.height) * kPx - p.y) / 1024)});
            tags.push_back(p.on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC);
        }
        ends.push_back(short(points.size() - 1));
    }
    return fontengine::testing::freeTypeGrey(library, points, tags, ends, unsigned(box.width), unsigned(box.height));
}

// The scan converter's coverage of closed line contours, with its box.
std::vector<uint8_t> ourCoverage(const Contours& contours, GlyphBitmap& box)
{
    uint32_t error = 0;
    CoverageRasterizer raster(systemHeapContext(), &error);
    for (const auto& c : contours) {
        PathPoint start{int32_t(c[0].x), int32_t(c[0].y)}, at = start;
        raster.move(testing::element(PathKind::Move, at, start));
        for (size_t i = 1; i <= c.size(); ++i) {
            PathPoint to = i < c.size() ? PathPoint{int32_t(c[i].x), int32_t(c[i].y)} : start;
            raster.line(testing::element(PathKind::Line, at, to));
            at = to;
        }
    }
    raster.close();
    PixelBounds bounds = raster.pixelBounds(RenderMode::Gray, 0);
    std::vector<uint8_t> pixels(size_t(raster.imageSize()));
    raster.render(pixels.data(), pixels.size());
    box.left = bounds.x0;
    box.top = bounds.y0;
    box.width = bounds.x1 - bounds.x0;
    box.height = bounds.y1 - bounds.y0;
    return error ? std::vector<uint8_t>() : pixels;
}

// Gray bitmaps of every tenth glyph at four sizes. Each is the scan
// conversion of the glyph's outline flattened to lines (outline mode 3).
// That outline, its points rounded to 64ths (the precision FreeType reads),
// goes through the scan converter and through FreeType's smooth
// rasterizer. Where two contours reach one pixel FreeType adds their
// signed areas, so overlapping strokes count twice there while the scan
// converter applies the non-zero rule; those pixels are counted apart
// (each contour rendered alone tells them). Elsewhere the two agree
// within 1 on all but about one pixel in a thousand, which differs by 2
// where FreeType rounds its cell areas.
TEST_P(TrueTypeAgainstFreeType, GrayBitmapsAgainstTheSmoothRasterizer)
{
    Opened o(GetParam());
    ASSERT_NE(o.scaler, nullptr);
    uint32_t count = o.scaler->glyphCount();
    Outline outline;
    Bitmap ours;
    uint32_t error = 0;
    o.scaler->setOutlineMode(&error, 3);
    uint64_t pixels = 0, shared = 0, beyondOne = 0, bitmaps = 0, unlike = 0;
    int largest = 0;
    for (int32_t ppem : {9, 14, 24, 40}) {
        const ScalerMatrix m{ppem * kPx, 0, 0, -ppem * kPx, 5 * kPx + 3 * 1024, 30 * kPx + 40 * 1024};
        for (uint32_t glyph = 0; glyph < count; glyph += 10) {
            uint32_t error = 0;
            ASSERT_TRUE(o.scaler->getGlyphOutline(&error, glyph, m, outline.outline));
            ASSERT_TRUE(o.scaler->getGlyphBitmap(&error, glyph, m, ours.bitmap)) << "error " << error;
            Contours lines = contoursOf(outline.outline);
            GlyphBitmap box;
            std::vector<uint8_t> fromOutline = ourCoverage(lines, box);
            // (An empty glyph's bitmap keeps the origin's whole pixels as
            // its place.)
            bool empty = ours.bitmap.width == 0 || ours.bitmap.height == 0;
            bool same = box.width == ours.bitmap.width && box.height == ours.bitmap.height
                && (empty || (box.left == ours.bitmap.left && box.top == ours.bitmap.top))
                && std::equal(fromOutline.begin(), fromOutline.end(), ours.bitmap.pixels);
            if (!same && unlike++ < 5)
                ADD_FAILURE() << "glyph " << glyph << " at " << ppem << " px: the bitmap is not its outline's";
            if (ours.bitmap.width == 0)
                continue;
            ++bitmaps;
            Contours grid = lines;
            for (auto& c : grid)
                for (Point& p : c) {
                    p.x = std::llround(p.x / 1024.0) * 1024;
                    p.y = std::llround(p.y / 1024.0) * 1024;
                }
            std::vector<uint8_t> mine = ourCoverage(grid, box);
            std::vector<uint8_t> theirs = freetypeCoverage(o.library, grid, box);
            ASSERT_EQ(mine.size(), theirs.size());
            std::vector<uint8_t> reached(theirs.size(), 0);
            for (const auto& c : grid) {
                std::vector<uint8_t> alone = freetypeCoverage(o.library, Contours{c}, box);
                for (size_t i = 0; i < alone.size(); ++i)
                    reached[i] += alone[i] != 0;
            }
            for (size_t i = 0; i < theirs.size(); ++i) {
                ++pixels;
                if (reached[i] > 1) {
                    ++shared;
                    continue;
                }
                int d = std::abs(int(mine[i]) - int(theirs[i]));
                largest = std::max(largest, d);
                beyondOne += d > 1;
            }
        }
    }
    std::printf("%s: %llu bitmaps, %llu pixels (%llu reached by several contours), %llu beyond 1 (largest %d)\n",
                GetParam(), (unsigned long long)bitmaps, (unsigned long long)pixels, (unsigned long long)shared,
                (unsigned long long)beyondOne, largest);
    EXPECT_EQ(unlike, 0u);
    EXPECT_GT(bitmaps, 100u);
    // Reached: 0.05 % to 0.099 % of the pixels.
    EXPECT_LT(beyondOne * 1000, pixels - shared);
    EXPECT_LE(largest, 2);
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, TrueTypeAgainstFreeType, ::testing::ValuesIn(kFonts),
                         [](const auto& info) {
                             std::string name = std::strrchr(info.param, '/') + 1;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace
} // namespace fontengine

namespace fontengine {
namespace {

// A glyph's own instructions inside the font's bytes, so that both
// engines can be given a shortened program: the glyph record keeps its
// length and place (the bytes after the instructions move up and the tail
// is zeroed), so loca stays as it is.
class GlyphProgramEditor {
public:
    explicit GlyphProgramEditor(std::vector<uint8_t>& font) : m_font(font)
    {
        uint32_t tables = read16(4);
        for (uint32_t i = 0; i < tables; ++i) {
            size_t r = 12 + 16 * size_t(i);
            std::string tag(reinterpret_cast<const char*>(&font[r]), 4);
            if (tag == "glyf" || tag == "loca" || tag == "head")
                m_tables[tag] = {read32(r + 8), read32(r + 12)};
        }
    }

    // Opens glyph 'glyph' for editing: false when it has no instructions of
    // its own.
    bool open(uint32_t glyph)
    {
        restore();
        if (!m_tables.count("glyf") || !m_tables.count("loca") || !m_tables.count("head"))
            return false;
        bool longOffsets = read16(m_tables["head"].first + 50) != 0;
        size_t loca = m_tables["loca"].first;
        size_t from = longOffsets ? read32(loca + 4 * size_t(glyph)) : 2 * size_t(read16(loca + 2 * size_t(glyph)));
        size_t to = longOffsets ? read32(loca + 4 * size_t(glyph) + 4) : 2 * size_t(read16(loca + 2 * size_t(glyph) + 2));
        if (to <= from + 12)
            return false;
        m_start = m_tables["glyf"].first + from;
        m_length = to - from;
        int16_t contours = int16_t(read16(m_start));
        if (contours == 0)
            return false;
        if (contours > 0) {
            m_lengthAt = m_start + 10 + 2 * size_t(contours);
        } else {
            // A composite's program follows its last component record.
            size_t at = m_start + 10;
            uint32_t flags = 0x20;
            bool instructed = false;
            while (flags & 0x20) {
                if (at + 4 > m_start + m_length)
                    return false;
                flags = read16(at);
                instructed |= (flags & 0x100) != 0;
                at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
            }
            if (!instructed)
                return false;
            m_lengthAt = at;
        }
        if (m_lengthAt + 2 > m_start + m_length)
            return false;
        m_programLength = read16(m_lengthAt);
        if (!m_programLength || m_lengthAt + 2 + m_programLength > m_start + m_length)
            return false;
        m_saved.assign(m_font.begin() + ptrdiff_t(m_start), m_font.begin() + ptrdiff_t(m_start + m_length));
        return true;
    }

    // The offsets at which the program may be cut without leaving an IF
    // open: the start of every top-level instruction, then the end.
    std::vector<uint32_t> cutPoints() const
    {
        std::vector<uint32_t> cuts;
        const uint8_t* p = &m_saved[m_lengthAt - m_start + 2];
        uint32_t n = m_programLength, at = 0;
        int nesting = 0;
        while (at < n) {
            if (nesting == 0)
                cuts.push_back(at);
            uint8_t op = p[at];
            nesting += op == 0x58 ? 1 : op == 0x59 ? -1 : 0;
            uint32_t count = at + 1 < n ? p[at + 1] : 0u;
            uint32_t data = 0;
            if (op == 0x40)
                data = 1 + count;
            else if (op == 0x41)
                data = 1 + 2 * count;
            else if (op >= 0xB0 && op <= 0xB7)
                data = op - 0xAFu;
            else if (op >= 0xB8 && op <= 0xBF)
                data = 2 * (op - 0xB7u);
            at += 1 + data;
        }
        cuts.push_back(n);
        return cuts;
    }

    uint8_t opcodeAt(uint32_t offset) const { return m_saved[m_lengthAt - m_start + 2 + offset]; }

    // Keeps the first 'keep' bytes of the program.
    void cut(uint32_t keep)
    {
        std::copy(m_saved.begin(), m_saved.end(), m_font.begin() + ptrdiff_t(m_start));
        size_t programAt = m_lengthAt + 2;
        size_t restFrom = programAt + m_programLength, end = m_start + m_length;
        std::memmove(&m_font[programAt + keep], &m_font[restFrom], end - restFrom);
        std::fill(m_font.begin() + ptrdiff_t(end - (m_programLength - keep)), m_font.begin() + ptrdiff_t(end), 0);
        m_font[m_lengthAt] = uint8_t(keep >> 8);
        m_font[m_lengthAt + 1] = uint8_t(keep);
    }

    void restore()
    {
        if (!m_saved.empty())
            std::copy(m_saved.begin(), m_saved.end(), m_font.begin() + ptrdiff_t(m_start));
        m_saved.clear();
    }

    ~GlyphProgramEditor() { restore(); }

private:
    uint32_t read16(size_t at) const { return uint32_t(m_font[at]) << 8 | m_font[at + 1]; }
    uint32_t read32(size_t at) const { return read16(at) << 16 | read16(at + 2); }

    std::vector<uint8_t>& m_font;
    std::map<std::string, std::pair<uint32_t, uint32_t>> m_tables;
    std::vector<uint8_t> m_saved;
    size_t m_start = 0, m_length = 0, m_lengthAt = 0;
    uint32_t m_programLength = 0;
};

// The family name of a glyph-program opcode, for the report's tally.
std::string opcodeFamily(uint8_t op)
{
    struct Range {
        uint8_t from, to;
        const char* name;
    };
    static const Range ranges[] = {
        {0x00, 0x0E, "vectors"}, {0x0F, 0x0F, "ISECT"}, {0x10, 0x1F, "settings"}, {0x20, 0x26, "stack"},
        {0x27, 0x27, "ALIGNPTS"}, {0x29, 0x29, "UTP"}, {0x2A, 0x2B, "CALL"}, {0x2E, 0x2F, "MDAP"},
        {0x30, 0x31, "IUP"}, {0x32, 0x38, "SHP/SHC/SHZ/SHPIX"}, {0x39, 0x39, "IP"}, {0x3A, 0x3B, "MSIRP"},
        {0x3C, 0x3C, "ALIGNRP"}, {0x3E, 0x3F, "MIAP"}, {0x40, 0x41, "push"}, {0x58, 0x58, "IF"}, {0x5D, 0x5D, "DELTAP"},
        {0x71, 0x72, "DELTAP"}, {0x73, 0x75, "DELTAC"}, {0x80, 0x81, "FLIPPT/FLIPRGON"}, {0xB0, 0xBF, "push"},
        {0xC0, 0xDF, "MDRP"}, {0xE0, 0xFF, "MIRP"},
    };
    for (const Range& r : ranges)
        if (op >= r.from && op <= r.to)
            return r.name;
    return "other";
}

// Hinted outlines (render mode 0, hinting on) of every glyph of the six
// Debian TrueType faces at 9 to 48 pixels per em against FreeType's
// TrueType interpreter in its version 35 mode, as a diagnostic: the count
// of glyphs whose hinted points differ, per face and size, may not rise
// above the checked-in report (oracle/hinting-against-v35.txt). For each
// differing glyph with instructions of its own (a composite's included),
// the program is cut short at its top-level instructions, in both engines,
// and a binary search over the cuts finds the first instruction after
// which they part ("before": they part already without the program). The
// report tallies those instructions by family per face and lists the
// glyphs of 12 pixels per em with the offset and opcode of theirs. The
// test writes the current report to hinting-against-v35.txt in its working
// folder (to replace the checked-in one when the counts fall) and every
// differing glyph of every size to hinting-against-v35-glyphs.txt.
TEST(TrueTypeHintedAgainstFreeType, DifferingGlyphsDoNotRiseAboveTheReport)
{
    const char* const fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    };
    std::map<std::string, uint32_t> recorded;
    {
        std::ifstream in(std::string(HINTING_REPORT));
        ASSERT_TRUE(in) << HINTING_REPORT;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string name;
            int32_t ppem = 0;
            uint32_t count = 0;
            if (fields >> name >> ppem >> count)
                recorded[name + " " + std::to_string(ppem)] = count;
        }
    }
    std::ofstream report("hinting-against-v35.txt");
    std::ofstream listing("hinting-against-v35-glyphs.txt");
    report << "# face, pixels per em, glyphs whose hinted points differ from the version 35 interpreter's\n"
              "# then, per face, the family of the first glyph-program instruction after which they part\n"
              "# (\"before\": already without the glyph's own program; \"uninstructed\": it has none)\n";
    listing << "# face, pixels per em, glyph, and the offset and opcode of the first instruction after which\n"
               "# they part (or \"before\" or \"uninstructed\")\n";
    uint64_t searched = 0, located = 0, wholeCutAgrees = 0;
    for (const char* font : fonts) {
        Opened o(font, 0);
        ASSERT_NE(o.f.face, nullptr) << font;
        ASSERT_NE(o.scaler, nullptr);
        uint32_t error = 0;
        o.scaler->setOptions(&error, scaleroptions::kHinting);
        // The interpreter version is taken when a face is opened.
        FT_UInt version = 35;
        ASSERT_EQ(FT_Property_Set(o.library, "truetype", "interpreter-version", &version), 0);
        FT_Done_Face(o.ft);
        o.ft = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(o.library, o.f.bytes.data(), FT_Long(o.f.bytes.size()), 0, &o.ft), 0);
        uint32_t count = o.scaler->glyphCount();
        std::string name = std::strrchr(font, '/') + 1;
        Outline ours;
        GlyphProgramEditor editor(o.f.bytes);
        std::map<std::string, uint32_t> parting;
        std::ostringstream sample;
        for (int32_t ppem = 9; ppem <= 48; ++ppem) {
            // y down, as text is drawn; FreeType's outline is y up.
            const ScalerMatrix m{ppem * kPx, 0, 0, -ppem * kPx, 0, 0};
            ASSERT_EQ(FT_Set_Char_Size(o.ft, ppem * 64, ppem * 64, 72, 72), 0);
            auto differs = [&](uint32_t glyph) {
                EXPECT_TRUE(o.scaler->getGlyphOutline(&error, glyph, m, ours.outline)) << glyph;
                EXPECT_EQ(FT_Load_Glyph(o.ft, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO), 0) << glyph;
                Contours mine = contoursOf(ours.outline);
                for (auto& contour : mine)
                    for (Point& p : contour)
                        p.y = -p.y;
                // Points are compared in 26.6: an implied midpoint between
                // two off-curve points keeps its half 64th here, while
                // FreeType's decomposition drops it.
                int64_t d = largestDifference(mine, decomposed(o.ft->glyph->outline));
                return d < 0 || d > kSixtyFourth / 2;
            };
            uint32_t differing = 0;
            for (uint32_t glyph = 0; glyph < count; ++glyph) {
                if (!differs(glyph))
                    continue;
                ++differing;
                std::string where = "uninstructed", family;
                if (editor.open(glyph)) {
                    ++searched;
                    std::vector<uint32_t> cuts = editor.cutPoints();
                    // Cut at its full length, the program is the glyph's own.
                    editor.cut(cuts.back());
                    wholeCutAgrees += differs(glyph);
                    editor.cut(0);
                    if (differs(glyph)) {
                        where = "before";
                    } else {
                        // cuts[low] agrees, cuts[high] (the whole program) parts.
                        size_t low = 0, high = cuts.size() - 1;
                        while (high - low > 1) {
                            size_t middle = (low + high) / 2;
                            editor.cut(cuts[middle]);
                            (differs(glyph) ? high : low) = middle;
                        }
                        char text[32];
                        std::snprintf(text, sizeof text, "%u %02X", cuts[low], editor.opcodeAt(cuts[low]));
                        where = text;
                        family = opcodeFamily(editor.opcodeAt(cuts[low]));
                        ++located;
                    }
                    editor.restore();
                }
                listing << name << " " << ppem << " " << glyph << " " << where << "\n";
                if (ppem == 12 && !family.empty())
                    sample << "#  " << name << " " << ppem << " " << glyph << " " << where << "\n";
                ++parting[family.empty() ? where : family];
            }
            std::string key = name + " " + std::to_string(ppem);
            report << key << " " << differing << "\n";
            auto found = recorded.find(key);
            ASSERT_NE(found, recorded.end()) << key << " is not in the report";
            EXPECT_LE(differing, found->second) << key;
        }
        std::vector<std::pair<uint32_t, std::string>> tally;
        for (const auto& [family, n] : parting)
            tally.emplace_back(n, family);
        std::sort(tally.rbegin(), tally.rend());
        report << "# " << name << " parts first at:";
        for (const auto& [n, family] : tally)
            report << " " << family << " " << n << ";";
        report << "\n# at 12 pixels per em, the glyphs with the offset and opcode of that instruction:\n"
               << sample.str();
    }
    // A program rewritten at its full length must behave as the original,
    // or the cutting is broken; and the search locates something.
    std::printf("%llu instructed glyphs searched, %llu located\n", (unsigned long long)searched,
                (unsigned long long)located);
    EXPECT_EQ(wholeCutAgrees, searched);
    EXPECT_GT(located, 0u);
}

} // namespace
} // namespace fontengine
