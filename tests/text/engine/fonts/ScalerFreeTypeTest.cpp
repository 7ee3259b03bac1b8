// The glyph scaler against FreeType (the oracle only) on Noto Sans CJK:
// unhinted outlines of every glyph of every face at an em matrix and at a
// rotated, sheared one; the quadratic and line modes; and gray coverage
// against FreeType's smooth rasterizer on the same outlines.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/FreeTypeCoverage.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::Bitmap;
using testing::kPx;
using testing::Outline;
using testing::records;

const char* const kNoto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct FreeType {
    FreeType() { FT_Init_FreeType(&library); }
    ~FreeType() { FT_Done_FreeType(library); }
    FT_Library library = nullptr;
};

struct Point {
    int64_t x, y;
    bool on;
};
using Contours = std::vector<std::vector<Point>>;

// Our records as contours of on-curve and control points; the explicit
// closing line is dropped when it returns to the contour's start.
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
    for (auto& c : out)
        if (c.size() > 1 && c.back().on && c.back().x == c.front().x && c.back().y == c.front().y)
            c.pop_back();
    return out;
}

// FreeType's unscaled outline through the 16.16 matrix, in 16.16 em units.
Contours expectedContours(FT_Face face, uint32_t glyph, const ScalerMatrix& m)
{
    Contours out;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return out;
    const FT_Outline& o = face->glyph->outline;
    double em = face->units_per_EM;
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        out.emplace_back();
        for (int i = first; i <= o.contours[c]; ++i) {
            double x = o.points[i].x / em, y = o.points[i].y / em;
            double dx = (m.a * x + m.c * y) + m.tx, dy = (m.b * x + m.d * y) + m.ty;
            out.back().push_back({std::llround(dx), std::llround(dy), FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON});
        }
        first = o.contours[c] + 1;
    }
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
            largest = std::max<int64_t>({largest, std::llabs(ours[c][i].x - theirs[c][i].x),
                                std::llabs(ours[c][i].y - theirs[c][i].y)});
        }
    }
    return largest;
}

struct Faces {
    std::vector<uint8_t> bytes = testing::readFile(kNoto);
    uint32_t error = 0;
    uint32_t count = 0;
    FontTableSource* source = nullptr;
    Faces()
    {
        source = FontTableSource::createFromMemory(systemHeapContext(), &error, bytes.data(), uint32_t(bytes.size()),
                                                   0, &count);
    }
    ~Faces()
    {
        if (source)
            source->destroy(source);
    }
};

struct Scaled {
    FontFace* face = nullptr;
    FontScaler* scaler = nullptr;
    uint32_t error = 0;
    Scaled(FontTableSource* source, uint32_t index, uint32_t renderMode = 1)
    {
        face = FontFace::open(systemHeapContext(), &error, source, index);
        if (face)
            scaler = FontScaler::create(systemHeapContext(), &error, face, systemHeapContext(), renderMode, 0);
    }
    ~Scaled()
    {
        FontScaler::destroy(scaler);
        FontFace::close(face);
    }
};

// One test per face of the collection, so that they run side by side.
class ScalerOutlinesAgainstFreeType : public ::testing::TestWithParam<uint32_t> { };

TEST_P(ScalerOutlinesAgainstFreeType, UnhintedOutlinesOfEveryGlyph)
{
    FreeType ft;
    Faces faces;
    ASSERT_EQ(faces.error, 0u) << kNoto << " is missing (scripts/setup installs it)";
    ASSERT_EQ(faces.count, 10u);
    const uint32_t index = GetParam();
    auto f = [](double v) { return int32_t(std::lround(v * 65536)); };
    const ScalerMatrix matrices[] = {
        {kPx, 0, 0, kPx, 0, 0},                                   // one unit per em
        {f(0.8), f(0.35), f(-0.25), f(0.9), f(0.125), f(-3.5)},  // rotated and sheared
    };
    {
        Scaled s(faces.source, index);
        ASSERT_NE(s.scaler, nullptr) << index << " error " << s.error;
        FT_Face ftFace = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(ft.library, faces.bytes.data(), FT_Long(faces.bytes.size()), FT_Long(index),
                                     &ftFace),
                  0);
        uint32_t mismatches = 0;
        int64_t largest = 0;
        Outline o;
        for (uint32_t glyph = 0; glyph < s.scaler->glyphCount(); ++glyph) {
            for (const ScalerMatrix& m : matrices) {
                uint32_t error = 0;
                ASSERT_TRUE(s.scaler->getGlyphOutline(&error, glyph, m, o.outline)) << glyph << " error " << error;
                int64_t d = largestDifference(contoursOf(o.outline), expectedContours(ftFace, glyph, m));
                largest = std::max(largest, d);
                if ((d < 0 || d > 1) && mismatches++ < 5)
                    ADD_FAILURE() << "face " << index << " glyph " << glyph << ": difference " << d;
            }
        }
        EXPECT_EQ(mismatches, 0u) << "face " << index;
        std::printf("face %u: %u glyphs, largest difference %lld / 65536 em\n", index, s.scaler->glyphCount(),
                    (long long)largest);
        FT_Done_Face(ftFace);
    }
}

INSTANTIATE_TEST_SUITE_P(NotoSansCjk, ScalerOutlinesAgainstFreeType, ::testing::Range(0u, 10u));

TEST(ScalerAgainstFreeType, QuadraticAndLineModes)
{
    Faces faces;
    ASSERT_EQ(faces.error, 0u);
    Scaled s(faces.source, 0);
    ASSERT_NE(s.scaler, nullptr);
    const ScalerMatrix m{64 * kPx, 0, 0, -64 * kPx, kPx / 3, 70 * kPx};
    Outline native, converted;
    uint32_t error = 0;
    uint32_t badQuadratic = 0, badLines = 0;
    for (uint32_t glyph = 0; glyph < s.scaler->glyphCount(); glyph += 3) {
        s.scaler->setOutlineMode(&error, 0);
        ASSERT_TRUE(s.scaler->getGlyphOutline(&error, glyph, m, native.outline));
        // Quadratics only: kinds 1 to 3, the same on-curve ends in order.
        s.scaler->setOutlineMode(&error, 1);
        ASSERT_TRUE(s.scaler->getGlyphOutline(&error, glyph, m, converted.outline));
        std::vector<PathPoint> ends;
        for (const auto& r : records(native.outline))
            ends.push_back(r.points.back());
        bool onlyQuadratics = converted.outline.cubicCount == 0;
        for (const auto& r : records(converted.outline))
            onlyQuadratics = onlyQuadratics && r.kind >= 1 && r.kind <= 3;
        if (!onlyQuadratics && badQuadratic++ < 5)
            ADD_FAILURE() << "glyph " << glyph << " has cubics in quadratic mode";
        // Lines only: every given end point is hit exactly, in order.
        s.scaler->setOutlineMode(&error, 3);
        ASSERT_TRUE(s.scaler->getGlyphOutline(&error, glyph, m, converted.outline));
        size_t next = 0;
        bool onlyLines = converted.outline.quadCount == 0 && converted.outline.cubicCount == 0;
        for (const auto& r : records(converted.outline))
            if (next < ends.size() && r.points.back() == ends[next])
                ++next;
        if ((!onlyLines || next != ends.size()) && badLines++ < 5)
            ADD_FAILURE() << "glyph " << glyph << ": " << next << " of " << ends.size() << " ends hit";
    }
    EXPECT_EQ(badQuadratic + badLines, 0u);
    EXPECT_EQ(error, 0u);
}

// FreeType's smooth rasterizer on one of our outlines (16.16 device space,
// y down) or on one of its contours, over the box of our bitmap.
std::vector<uint8_t> freetypeCoverage(FT_Library library, const Contours& contours, const GlyphBitmap& box)
{
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    for (const auto& c : contours) {
        for (const Point& p : c) {
            // 26.6, y up with row 0 at the top of the box.
            points.push_back({FT_Pos(std::llround((p.x - int64_t(box.left) * kPx) / 1024.0)),
                              FT_Pos(std::llround((int64_t(box.top + box.height) * kPx - p.y) / 1024.0))});
            tags.push_back(p.on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC);
        }
        ends.push_back(short(points.size() - 1));
    }
    return fontengine::testing::freeTypeGrey(library, points, tags, ends, unsigned(box.width), unsigned(box.height));
}

// Our outline's lines rounded to 26.6, the one precision both converters
// can read.
Contours onSixtyFourthGrid(const Contours& contours)
{
    Contours out = contours;
    for (auto& c : out)
        for (Point& p : c) {
            p.x = int64_t(std::llround(p.x / 1024.0)) * 1024;
            p.y = int64_t(std::llround(p.y / 1024.0)) * 1024;
        }
    return out;
}

// The scan converter's coverage of closed line contours.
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

// The area of one contour inside pixel (px, py), by clipping its polygon
// to the pixel: the exact coverage where no other contour reaches.
double clippedArea(const std::vector<Point>& contour, int32_t px, int32_t py)
{
    std::vector<std::pair<double, double>> poly;
    for (const Point& p : contour)
        poly.emplace_back(p.x / 65536.0, p.y / 65536.0);
    auto clip = [&](int axis, double value, bool keepAbove) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            auto a = poly[i], b = poly[(i + 1) % poly.size()];
            double va = axis ? a.second : a.first, vb = axis ? b.second : b.first;
            bool inA = keepAbove ? va >= value : va <= value, inB = keepAbove ? vb >= value : vb <= value;
            if (inA)
                out.push_back(a);
            if (inA != inB) {
                double t = (value - va) / (vb - va);
                out.emplace_back(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
            }
        }
        poly = out;
    };
    clip(0, px, true);
    clip(0, px + 1, false);
    clip(1, py, true);
    clip(1, py + 1, false);
    double twice = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        auto a = poly[i], b = poly[(i + 1) % poly.size()];
        twice += a.first * b.second - b.first * a.second;
    }
    return std::fabs(twice) / 2;
}

// Whether two edges of the contour that both reach pixel (px, py) cross:
// there its signed area is not its area under the non-zero rule.
bool crossesItselfAt(const std::vector<Point>& contour, int32_t px, int32_t py)
{
    struct Edge {
        double x0, y0, x1, y1;
        size_t index;
    };
    std::vector<Edge> near;
    size_t n = contour.size();
    for (size_t i = 0; i < n; ++i) {
        const Point &a = contour[i], &b = contour[(i + 1) % n];
        Edge e{a.x / 65536.0, a.y / 65536.0, b.x / 65536.0, b.y / 65536.0, i};
        if (std::max(e.x0, e.x1) >= px && std::min(e.x0, e.x1) <= px + 1 && std::max(e.y0, e.y1) >= py
            && std::min(e.y0, e.y1) <= py + 1)
            near.push_back(e);
    }
    auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
        double cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return cross > 0 ? 1 : cross < 0 ? -1 : 0;
    };
    for (size_t i = 0; i < near.size(); ++i)
        for (size_t j = i + 1; j < near.size(); ++j) {
            const Edge &p = near[i], &q = near[j];
            if ((p.index + 1) % n == q.index || (q.index + 1) % n == p.index)
                continue;
            if (side(p.x0, p.y0, p.x1, p.y1, q.x0, q.y0) * side(p.x0, p.y0, p.x1, p.y1, q.x1, q.y1) <= 0
                && side(q.x0, q.y0, q.x1, q.y1, p.x0, p.y0) * side(q.x0, q.y0, q.x1, q.y1, p.x1, p.y1) <= 0)
                return true;
        }
    return false;
}

// Gray bitmaps, then the scan converter against FreeType's smooth
// rasterizer on the same glyphs' flattened outlines rounded to 26.6, the
// precision FreeType reads. Most pixels agree within 1. Where they do not,
// the pixel's exact area decides: FreeType rounds its cell areas (and
// drops slivers), and it accumulates the signed area of every contour, so
// where strokes overlap inside a pixel it counts the overlap twice while
// the scan converter gives the area under the non-zero rule. With one
// contour in the pixel (not crossing itself there) the clipped polygon's
// area is exact and ours must be within 1 of it; with several, neither
// FreeType's figure nor the summed areas can be exceeded by more than 1.
TEST(ScalerAgainstFreeType, GrayCoverageFrom9To48Pixels)
{
    FreeType ft;
    Faces faces;
    ASSERT_EQ(faces.error, 0u);
    Scaled s(faces.source, 0);
    ASSERT_NE(s.scaler, nullptr);
    uint32_t count = s.scaler->glyphCount();
    uint32_t error = 0;
    uint64_t bitmaps = 0, pixels = 0, refereed = 0, several = 0, wrong = 0, unlike = 0;
    int largest = 0;
    Outline o;
    Bitmap b;
    s.scaler->setOutlineMode(&error, 3);
    for (int32_t ppem = 9; ppem <= 48; ++ppem) {
        const ScalerMatrix m{ppem * kPx, 0, 0, -ppem * kPx, 0, 0};
        for (uint32_t k = 0; k < 400; ++k) {
            uint32_t glyph = (uint32_t(ppem) * 7919u + k * 163u) % count;
            ASSERT_TRUE(s.scaler->getGlyphOutline(&error, glyph, m, o.outline));
            ASSERT_TRUE(s.scaler->getGlyphBitmap(&error, glyph, m, b.bitmap));
            Contours lines = contoursOf(o.outline);
            // The bitmap is the scan conversion of the glyph's outline.
            GlyphBitmap box;
            std::vector<uint8_t> fromOutline = ourCoverage(lines, box);
            bool same = box.width == b.bitmap.width && box.height == b.bitmap.height && box.left == b.bitmap.left
                && box.top == b.bitmap.top
                && std::equal(fromOutline.begin(), fromOutline.end(), b.bitmap.pixels);
            if (!same && unlike++ < 5)
                ADD_FAILURE() << "glyph " << glyph << " at " << ppem << " px: the bitmap is not its outline's";
            if (b.bitmap.width == 0)
                continue;
            ++bitmaps;
            Contours grid = onSixtyFourthGrid(lines);
            std::vector<uint8_t> ours = ourCoverage(grid, box);
            std::vector<uint8_t> theirs = freetypeCoverage(ft.library, grid, box);
            ASSERT_EQ(ours.size(), theirs.size());
            pixels += ours.size();
            for (size_t i = 0; i < theirs.size(); ++i) {
                int d = int(ours[i]) - int(theirs[i]);
                largest = std::max(largest, std::abs(d));
                if (std::abs(d) <= 1)
                    continue;
                ++refereed;
                int32_t px = box.left + int32_t(i % box.width), py = box.top + int32_t(i / box.width);
                // Areas as the converter turns them into bytes.
                auto byteOf = [](double area) {
                    int64_t v = std::llround(std::min(area, 1.0) * 65536);
                    return v == 0 ? 0.0 : double((v - v / 256 + 128) >> 8);
                };
                double summed = 0, single = 0;
                uint32_t reaching = 0;
                bool crossing = false;
                for (const auto& c : grid) {
                    double a = clippedArea(c, px, py);
                    if (a == 0)
                        continue;
                    ++reaching;
                    summed += a;
                    single = a;
                    crossing = crossing || crossesItselfAt(c, px, py);
                }
                bool ok;
                if (reaching <= 1 && !crossing) {
                    ok = std::fabs(ours[i] - byteOf(single)) <= 1;
                } else {
                    ++several;
                    ok = ours[i] <= std::max<double>(theirs[i], byteOf(summed)) + 1;
                }
                if (!ok && wrong++ < 5)
                    ADD_FAILURE() << "glyph " << glyph << " at " << ppem << " px, pixel " << i % box.width << ","
                                  << i / box.width << ": " << int(ours[i]) << " against " << int(theirs[i])
                                  << ", exact area " << single * 255 << " of " << reaching << " contours";
            }
        }
    }
    std::printf("%llu bitmaps, %llu pixels: largest difference from FreeType %d; %llu pixels more than 1 off it "
                "(%llu where several contours meet or one crosses itself), %llu of them not explained by the "
                "exact area\n",
                (unsigned long long)bitmaps, (unsigned long long)pixels, largest, (unsigned long long)refereed,
                (unsigned long long)several, (unsigned long long)wrong);
    EXPECT_EQ(unlike, 0u);
    EXPECT_EQ(wrong, 0u);
}

} // namespace
} // namespace fontengine
