// The distance-field rasterizer against FreeType's area coverage of the
// same unhinted outlines: grey images of DejaVu Sans and Noto Sans CJK
// glyphs at 12 to 48 pixels, cutoffs of ±0.5 pixel, alignment off.
//
// A distance mapped through ±0.5 equals the covered area of a pixel only
// where the outline is straight and axis-aligned across it; corners,
// slopes and strokes thinner than a pixel differ. So each glyph's mean
// absolute difference over its image is bounded, and every pixel whose
// sample lies farther than one pixel from the outline must be fully clear
// or fully inked in both, on the same side.

#include "tests/text/engine/fonts/DistanceFieldSupport.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/distance/DistanceSampling.h"
#include "text/engine/fonts/distance/ScalerGlyphOutlines.h"
#include "text/engine/fonts/face/FontFace.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <string>
#include <vector>

namespace fontengine::distance {
namespace {

using fontengine::testing::OpenedFace;
using fontengine::testing::readFile;
using namespace testing;

// Mean absolute difference per pixel a glyph may show (out of 255). The
// measured worst is 4.6 (x at 12 px). U+9F98, 48 strokes in one em, has
// strokes thinner than a pixel at 12 and 16 px, which a distance field
// draws thinner than their area: its bound is 16 (measured 14.4).
constexpr double kMeanBound = 6.0;
constexpr double kDenseMeanBound = 16.0;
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
    FT_Bitmap bitmap{};
    bitmap.rows = at.height;
    bitmap.width = at.width;
    bitmap.pitch = at.width;
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(face->glyph->library, outline, &bitmap);
    return pixels;
}

Comparison compare(DistanceFieldRasterizer* r, ScalerGlyphOutlines* outlines, FT_Face ft, uint32_t glyph, double px)
{
    Comparison result;
    uint32_t error = 0;
    GlyphOutline* outline = outlines->outlineOfGlyph(&error, glyph, 0);
    EXPECT_TRUE(outline) << glyph;
    if (!outline)
        return result;
    PreparedGlyphOutline* p = r->prepareOutline(outline);
    outlines->freeOutline(outline);
    PlacementRequest q;
    q.fontSize = px;
    q.yScale = -1;
    q.originX = 0.3;
    q.originY = 0.6;
    RenderParameters params;
    ImagePlacement at;
    ScalesAndShifts scales;
    r->placeGlyph(p, q, params, at, scales, nullptr, false);
    GlyphImage* image = GlyphImage::create(systemHeapContext(), 0, at.width, at.height, 0);
    r->render(p, params, image);
    const std::vector<uint8_t> expected = freeTypeCoverage(ft, glyph, px, q.originX, q.originY, at);
    // Distances of every sample to the polyline, to find the far pixels.
    std::vector<float> distance(size_t(at.width) * at.height);
    Polyline line;
    line.memory = systemHeapContext();
    EXPECT_TRUE(buildPolyline(*p, AffineMap{params.xx, params.xy, params.x0, params.yx, params.yy, params.y0}, 1, 1, line));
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
    GlyphImage::destroy(systemHeapContext(), image);
    r->freePrepared(p);
    return result;
}

TEST(DistanceFieldAgainstFreeType, GreyImagesCloseToAreaCoverage)
{
    struct FontCase {
        const char* path;
        std::u32string characters;
    };
    const FontCase fonts[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", U"AgHoWx&@e\u00e9\u0628\u05d0"},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", U"\u6c38\u56fd\u3042\u9f98Ag"},
    };
    Rasterizer r;
    int32_t compared = 0;
    for (const FontCase& f : fonts) {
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
                Comparison cmp = compare(r.r, outlines, ft.face, glyph, px);
                EXPECT_LT(cmp.mean, c == kDense && px <= 16 ? kDenseMeanBound : kMeanBound) << f.path << " U+" << std::hex << uint32_t(c) << std::dec << " " << px;
                EXPECT_GT(cmp.farPixels, 0);
                EXPECT_EQ(cmp.farMismatches, 0) << f.path << " U+" << std::hex << uint32_t(c) << std::dec << " " << px;
                ++compared;
            }
        }
        ScalerGlyphOutlines::destroy(outlines);
    }
    EXPECT_EQ(compared, 18 * 5);
}

} // namespace
} // namespace fontengine::distance
