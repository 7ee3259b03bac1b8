// The distance-field rasterizer against FreeType's area coverage of the
// same unhinted outlines: grey images of DejaVu Sans and Noto Sans CJK
// glyphs at 12 to 48 pixels, cutoffs of ±0.5 pixel, alignment off; and with
// outline hinting (alignment mode 3), against FreeType's coverage of the
// same hinted polyline, and its stem widths against FreeType's autohinter.
//
// A distance mapped through ±0.5 equals the covered area of a pixel only
// where the outline is straight and axis-aligned across it; corners,
// slopes and strokes thinner than a pixel differ. So each glyph's mean
// absolute difference over its image is bounded, and every pixel whose
// sample lies farther than one pixel from the outline must be fully clear
// or fully inked in both, on the same side.

#include "tests/text/engine/fonts/DistanceFieldSupport.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/FreeTypeCoverage.h"
#include "text/engine/fonts/distance/DistanceSampling.h"
#include "text/engine/fonts/distance/ScalerGlyphOutlines.h"
#include "text/engine/fonts/face/FontFace.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace fontengine::distance {
namespace {

using fontengine::testing::freeTypeGrey;
using fontengine::testing::OpenedFace;
using fontengine::testing::readFile;
using namespace testing;

// Mean absolute difference per pixel a glyph may show (out of 255). The
// measured worst is 4.6 (x at 12 px). U+9F98, 48 strokes in one em, has
// strokes thinner than a pixel at 12 and 16 px, which a distance field
// draws thinner than their area: its bound is 16 (measured 14.4). Hinted,
// the worst is 3.1 (& at 16 px), and U+9F98 at 12 px 16.0, bounded by 18:
// its strokes keep their sub-pixel widths at that size but move onto pixel
// boundaries, where a distance field and an area differ most.
constexpr double kMeanBound = 6.0;
constexpr double kDenseMeanBound = 16.0;
constexpr double kDenseHintedMeanBound = 18.0;
constexpr char32_t kDense = 0x9F98;

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit FreeTypeFace(const std::string& path)
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path.c_str(), 0, &face);
    }
    ~FreeTypeFace()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

struct Comparison {
    double mean = 0;
    int32_t farPixels = 0, farMismatches = 0;
};

// FreeType's coverage of the unscaled outline, placed on our image's
// pixels: our sample (i, j) stands for the device pixel centred on
// (left + i, top + j).
std::vector<uint8_t> freeTypeCoverage(FT_Face face, uint32_t glyph, double ps, double originX, double originY,
                                      const ImagePlacement& at)
{
    std::vector<uint8_t> pixels(size_t(at.width) * at.height);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        return pixels;
    FT_Outline* outline = &face->glyph->outline;
    const double k = ps / face->units_per_EM * 64;  // font units to 26.6 pixels
    FT_Matrix m{FT_Fixed(std::lround(k * 65536)), 0, 0, FT_Fixed(std::lround(k * 65536))};
    FT_Outline_Transform(outline, &m);
    // FreeType's rows run upwards from the bitmap's bottom edge.
    FT_Outline_Translate(outline, FT_Pos(std::lround((originX + 0.5 - at.x) * 64)),
                         FT_Pos(std::lround((at.height - 0.5 + at.y - originY) * 64)));
    return freeTypeGrey(face->glyph->library, *outline, at.width, at.height);
}

// FreeType's coverage of a render-space polyline (sample (i, j) is the
// centre of the image's pixel (i, j), rows downwards).
std::vector<uint8_t> freeTypeCoverage(FT_Library library, const Polyline& line, const ImagePlacement& at)
{
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    for (uint32_t k = 0; k < line.count; ++k) {
        if (line.points[k].startsContour && !points.empty())
            ends.push_back(short(points.size() - 1));
        points.push_back({FT_Pos(std::lround((line.points[k].x + 0.5) * 64)),
                          FT_Pos(std::lround((at.height - 0.5 - line.points[k].y) * 64))});
        tags.push_back(FT_CURVE_TAG_ON);
    }
    if (points.empty() || points.size() > 32767)
        return std::vector<uint8_t>(size_t(at.width) * at.height);
    ends.push_back(short(points.size() - 1));
    return freeTypeGrey(library, points, tags, ends, at.width, at.height);
}

// One glyph placed at (0.3, 0.6), y downwards, and rendered grey at 'px'
// with the alignment mode; the image is null when the glyph has no outline.
struct RenderedGlyph {
    DistanceFieldRasterizer* r;
    PreparedGlyphOutline* p = nullptr;
    PlacementRequest q;
    RenderParameters params;
    ImagePlacement at;
    GlyphImage* image = nullptr;

    RenderedGlyph(DistanceFieldRasterizer* rasterizer, ScalerGlyphOutlines* outlines, uint32_t glyph, double px,
                  int32_t align)
        : r(rasterizer)
    {
        uint32_t error = 0;
        GlyphOutline* outline = outlines->outlineOfGlyph(&error, glyph, 0);
        if (!outline)
            return;
        p = r->prepareOutline(outline);
        outlines->freeOutline(outline);
        q.fontSize = px;
        q.yScale = -1;
        q.originX = 0.3;
        q.originY = 0.6;
        q.alignmentMode = align;
        ScalesAndShifts scales;
        r->placeGlyph(p, q, params, at, scales, nullptr, false);
        image = GlyphImage::create(systemHeapContext(), 0, at.width, at.height, 0);
        r->render(p, params, image);
    }
    ~RenderedGlyph()
    {
        GlyphImage::destroy(systemHeapContext(), image);
        r->freePrepared(p);
    }
};

// Our image of the glyph against FreeType's: with alignment 0 its coverage
// of the font's own outline, with alignment 3 its coverage of our hinted
// polyline.
Comparison compare(DistanceFieldRasterizer* r, ScalerGlyphOutlines* outlines, FT_Face ft, uint32_t glyph, double px,
                   int32_t align = 0)
{
    Comparison result;
    const RenderedGlyph g(r, outlines, glyph, px, align);
    EXPECT_TRUE(g.image) << glyph;
    if (!g.image)
        return result;
    const PreparedGlyphOutline* p = g.p;
    const RenderParameters& params = g.params;
    const ImagePlacement& at = g.at;
    const GlyphImage* image = g.image;
    // The polyline rendered, for the far pixels (and FreeType's input when hinted).
    Polyline line;
    line.memory = systemHeapContext();
    const AffineMap map{params.xx, params.xy, params.x0, params.yx, params.yy, params.y0};
    EXPECT_TRUE(align == kAlignHinting ? buildHintedPolyline(*p, map, 1, 1, params.renderScale, 0, line)
                                       : buildPolyline(*p, map, 1, 1, line));
    const std::vector<uint8_t> expected = align == kAlignHinting
                                              ? freeTypeCoverage(ft->glyph->library, line, at)
                                              : freeTypeCoverage(ft, glyph, px, g.q.originX, g.q.originY, at);
    std::vector<float> distance(size_t(at.width) * at.height);
    SampleGrid grid{distance.data(), at.width, at.height, 1, 1};
    sampleBand(line, grid, 1.0f);
    double sum = 0;
    for (size_t k = 0; k < distance.size(); ++k) {
        const int ours = image->pixels[k], theirs = expected[k];
        sum += std::abs(ours - theirs);
        if (distance[k] == kFarOutside) {
            ++result.farPixels;
            const bool clear = ours == 0 && theirs == 0, full = ours == 255 && theirs == 255;
            result.farMismatches += !(clear || full);
        }
    }
    result.mean = distance.empty() ? 0 : sum / double(distance.size());
    return result;
}

struct FontCase {
    const char* path;
    std::u32string characters;
};
const FontCase kFonts[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", U"AgHoWx&@e\u00e9\u0628\u05d0"},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", U"\u6c38\u56fd\u3042\u9f98Ag"},
};

// The same glyphs and sizes compared at one alignment mode.
void compareFonts(int32_t align)
{
    Rasterizer r;
    int32_t compared = 0;
    for (const FontCase& f : kFonts) {
        OpenedFace face(readFile(f.path));
        ASSERT_TRUE(face.face) << f.path;
        uint32_t error = 0;
        ScalerGlyphOutlines* outlines = ScalerGlyphOutlines::create(systemHeapContext(), &error, face.face);
        ASSERT_TRUE(outlines);
        FreeTypeFace ft(f.path);
        ASSERT_TRUE(ft.face);
        for (char32_t c : f.characters) {
            const uint32_t glyph = FT_Get_Char_Index(ft.face, c);
            ASSERT_NE(glyph, 0u) << uint32_t(c);
            for (double px : {12.0, 16.0, 24.0, 33.0, 48.0}) {
                Comparison cmp = compare(r.r, outlines, ft.face, glyph, px, align);
                const double denseBound = align == kAlignHinting ? kDenseHintedMeanBound : kDenseMeanBound;
                EXPECT_LT(cmp.mean, c == kDense && px <= 16 ? denseBound : kMeanBound) << f.path << " U+" << std::hex << uint32_t(c) << std::dec << " " << px;
                EXPECT_GT(cmp.farPixels, 0);
                EXPECT_EQ(cmp.farMismatches, 0) << f.path << " U+" << std::hex << uint32_t(c) << std::dec << " " << px;
                ++compared;
            }
        }
        ScalerGlyphOutlines::destroy(outlines);
    }
    EXPECT_EQ(compared, 18 * 5);
}

TEST(DistanceFieldAgainstFreeType, GreyImagesCloseToAreaCoverage) { compareFonts(0); }

// Hinting moves points only; the hinted polyline is then rendered like any
// other, so the same bounds hold against FreeType's coverage of it.
TEST(DistanceFieldAgainstFreeType, HintedImagesCloseToAreaCoverageOfTheHintedOutline) { compareFonts(kAlignHinting); }

// A grey image as rows of pixels.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The box of the pixels at 128 or more: left, top, right, bottom (inclusive).
    bool inkBox(int32_t box[4]) const
    {
        box[0] = width, box[1] = height, box[2] = -1, box[3] = -1;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (at(x, y) >= 128) {
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
                }
        return box[2] >= 0;
    }
    // The lengths of the runs of pixels at 128 or more along a row (or a
    // column), and whether every pixel there is 0 or 255.
    std::vector<int32_t> runs(bool alongRow, int32_t index, bool* crisp) const
    {
        std::vector<int32_t> lengths;
        const int32_t n = alongRow ? width : height;
        int32_t run = 0;
        *crisp = true;
        for (int32_t k = 0; k <= n; ++k) {
            const uint8_t v = k == n ? 0 : alongRow ? at(k, index) : at(index, k);
            *crisp &= v == 0 || v == 255;
            if (v >= 128) {
                ++run;
            } else if (run) {
                lengths.push_back(run);
                run = 0;
            }
        }
        return lengths;
    }
};

Picture hintedPicture(DistanceFieldRasterizer* r, ScalerGlyphOutlines* outlines, uint32_t glyph, double px)
{
    Picture picture;
    const RenderedGlyph g(r, outlines, glyph, px, kAlignHinting);
    if (!g.image)
        return picture;
    picture.width = g.at.width;
    picture.height = g.at.height;
    picture.pixels.assign(g.image->pixels, g.image->pixels + size_t(g.at.width) * g.at.height);
    return picture;
}

Picture autohintedPicture(FT_Face face, uint32_t glyph, double px)
{
    Picture picture;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    if (FT_Load_Glyph(face, glyph, FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP)
        || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return picture;
    const FT_Bitmap& b = face->glyph->bitmap;
    picture.width = int32_t(b.width);
    picture.height = int32_t(b.rows);
    for (uint32_t y = 0; y < b.rows; ++y)
        picture.pixels.insert(picture.pixels.end(), b.buffer + ptrdiff_t(y) * b.pitch, b.buffer + ptrdiff_t(y) * b.pitch + b.width);
    return picture;
}

// Straight-stemmed letters of DejaVu Sans, hinted, against FreeType's
// autohinter at the same pixel size. A line through the glyph's ink box
// (a row at 'rowAt' of its height from the bottom, crossing vertical
// stems, or a column at 'columnAt' of its width, crossing horizontal
// ones) must be all clear or full in our image, cross as many stems as in
// FreeType's, each as wide within a pixel; and most widths agree exactly
// (measured: 114 of 126).
TEST(DistanceFieldAgainstFreeType, HintedStemsAreCrispAndAsWideAsTheAutohintersStems)
{
    struct Letter {
        char32_t c;
        double rowAt, columnAt;  // negative: no such line
    };
    const Letter letters[] = {{U'H', 0.25, 0.5}, {U'E', 0.25, 0.7}, {U'F', 0.25, 0.7}, {U'I', 0.5, -1},
                              {U'L', 0.5, 0.7},  {U'T', 0.25, 0.2}, {U'l', 0.5, -1},  {U'n', 0.25, -1},
                              {U'm', 0.25, -1}};
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    OpenedFace face(readFile(path));
    ASSERT_TRUE(face.face);
    uint32_t error = 0;
    ScalerGlyphOutlines* outlines = ScalerGlyphOutlines::create(systemHeapContext(), &error, face.face);
    ASSERT_TRUE(outlines);
    FreeTypeFace ft(path);
    ASSERT_TRUE(ft.face);
    Rasterizer r;
    int32_t stems = 0, equal = 0;
    for (const Letter& l : letters) {
        const uint32_t glyph = FT_Get_Char_Index(ft.face, l.c);
        for (double px : {12.0, 16.0, 20.0, 24.0, 33.0, 48.0}) {
            const Picture ours = hintedPicture(r.r, outlines, glyph, px), theirs = autohintedPicture(ft.face, glyph, px);
            int32_t a[4], b[4];
            ASSERT_TRUE(ours.inkBox(a) && theirs.inkBox(b)) << char(l.c) << " " << px;
            for (bool alongRow : {true, false}) {
                const double at = alongRow ? l.rowAt : l.columnAt;
                if (at < 0)
                    continue;
                auto line = [&](const int32_t* box) {
                    return alongRow ? int32_t(std::lround(box[3] - at * (box[3] - box[1])))
                                    : int32_t(std::lround(box[0] + at * (box[2] - box[0])));
                };
                bool crisp = false, theirsCrisp = false;
                const std::vector<int32_t> mine = ours.runs(alongRow, line(a), &crisp);
                const std::vector<int32_t> reference = theirs.runs(alongRow, line(b), &theirsCrisp);
                const std::string where = std::string(1, char(l.c)) + " " + std::to_string(int(px)) + " px "
                                          + (alongRow ? "row" : "column");
                // At 12 px the bars are 0.996 px: below a pixel at this size a
                // stem keeps its width, so its second edge is off the grid.
                if (alongRow || px > 12) {
                    EXPECT_TRUE(crisp) << where;
                }
                ASSERT_EQ(mine.size(), reference.size()) << where;
                for (size_t k = 0; k < mine.size(); ++k) {
                    EXPECT_LE(std::abs(mine[k] - reference[k]), 1) << where << " stem " << k;
                    equal += mine[k] == reference[k];
                    ++stems;
                }
            }
        }
    }
    ScalerGlyphOutlines::destroy(outlines);
    EXPECT_GT(stems, 100);
    EXPECT_GE(equal * 10, stems * 8) << equal << " of " << stems << " stem widths equal";
    std::printf("stem widths equal to the autohinter's: %d of %d\n", equal, stems);
}

} // namespace
} // namespace fontengine::distance
