// The TrueType glyph readers over every glyph of the Debian TrueType fonts
// against FreeType's unscaled, unassembled reading of the same bytes (the
// oracle only): simple glyphs point for point with their on-curve flags
// and contour ends, composites component for component.

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/truetype/TrueTypeGlyphData.h"
#include "tests/text/engine/fonts/FontTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace fontengine {
namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
};

TEST(TrueTypeGlyphsAgainstFreeType, SimpleGlyphsAndComponentsOfEveryGlyph)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const char* path : kFonts) {
        testing::OpenedFace f(testing::readFile(path));
        ASSERT_NE(f.face, nullptr) << path << " is missing (scripts/setup installs it)";
        FT_Face ft = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, f.bytes.data(), FT_Long(f.bytes.size()), 0, &ft), 0);
        uint32_t error = 0;
        MaxpLimits maxp;
        ASSERT_TRUE(readMaxp(&error, f.face->table(FaceTable::Maxp), maxp)) << path;
        TrueTypeGlyphTables tables(f.face->table(FaceTable::Loca), f.face->table(FaceTable::Glyf),
                                   f.face->indexToLocFormat() != 0, maxp.numGlyphs);
        uint32_t capacity = std::max(maxp.maxPoints, maxp.maxCompositePoints) + 8u;
        std::vector<uint8_t> on(capacity);
        std::vector<int32_t> xs(capacity), ys(capacity), starts(capacity), ends(capacity);
        uint32_t simple = 0, composite = 0, mismatches = 0;
        for (uint32_t glyph = 0; glyph < maxp.numGlyphs; ++glyph) {
            GlyphFragment fragment;
            GlyphHeader header;
            ASSERT_EQ(tables.readGlyphHeader(glyph, fragment, header), 0) << path << " glyph " << glyph;
            ASSERT_EQ(FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE), 0);
            FT_GlyphSlot slot = ft->glyph;
            bool same = true;
            if (header.kind == GlyphKind::Composite) {
                ++composite;
                same = slot->format == FT_GLYPH_FORMAT_COMPOSITE;
                for (FT_UInt i = 0; same; ++i) {
                    ComponentRecord c;
                    if (readComponent(fragment, c) != 0) {
                        same = false;
                        break;
                    }
                    FT_Int index, arg1, arg2;
                    FT_UInt flags;
                    FT_Matrix m;
                    same = i < slot->num_subglyphs && FT_Get_SubGlyph_Info(slot, i, &index, &flags, &arg1, &arg2, &m) == 0
                        && index == c.glyph && flags == c.flags && arg1 == c.arg1 && arg2 == c.arg2 && m.xx == c.xx
                        && m.xy == c.yx && m.yx == c.xy && m.yy == c.yy;
                    if (c.last) {
                        same = same && i + 1 == slot->num_subglyphs;
                        break;
                    }
                }
            } else {
                SimpleGlyphOut out;
                out.onCurve = on.data();
                out.xs = xs.data();
                out.ys = ys.data();
                out.starts = starts.data();
                out.ends = ends.data();
                out.pointCapacity = capacity;
                out.contourCapacity = capacity;
                uint32_t points = 0, contours = 0;
                ASSERT_EQ(readSimpleGlyph(fragment, header, maxp, out, &points, &contours), 0)
                    << path << " glyph " << glyph;
                const FT_Outline& o = slot->outline;
                if (header.kind == GlyphKind::Empty) {
                    same = o.n_points == 0;
                } else {
                    ++simple;
                    same = uint32_t(o.n_points) == out.points && uint32_t(o.n_contours) == out.contours;
                    for (uint32_t c = 0; same && c < out.contours; ++c)
                        same = o.contours[c] == ends[c];
                    // FreeType places the origin at the left side bearing:
                    // its points are shifted by xMin - lsb.
                    int32_t shift = header.xMin - f.face->leftSideBearing(&error, glyph);
                    for (uint32_t i = 0; same && i < out.points; ++i)
                        same = o.points[i].x == xs[i] - shift && o.points[i].y == ys[i]
                            && (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON) == (on[i] == 1);
                }
            }
            tables.release(fragment);
            if (!same && mismatches++ < 5)
                ADD_FAILURE() << path << " glyph " << glyph << " differs from FreeType's";
        }
        EXPECT_EQ(mismatches, 0u) << path;
        EXPECT_GT(simple, 1000u) << path;
        EXPECT_GT(composite, 0u) << path;
        std::printf("%s: %u simple glyphs, %u composites\n", path, simple, composite);
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
}

} // namespace
} // namespace fontengine
