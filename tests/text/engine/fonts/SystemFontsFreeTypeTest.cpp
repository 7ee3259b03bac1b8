// The faces of the Debian fonts and the built-in fallback font against
// FreeType's reading of the same bytes: every code point's glyph, and the
// fallback font's metrics. FreeType is the oracle only.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FallbackFont.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

namespace fontengine {
namespace {

// Compares the engine's reading of font bytes with FreeType's reading of the same memory:
// character mapping, units per em, the fallback font's metrics, and CFF outlines with their
// widths. Each test makes its own library handle, which has to outlive the faces opened from it.
// For outlines, the interpreter draws into a PointList while freetypeOutline converts FreeType's
// glyph to the same nested lists, so a plain == decides. The loops over characters and glyphs
// count all mismatches but print only the first five.
struct FreeType {
    FreeType() { FT_Init_FreeType(&library); }
    ~FreeType() { FT_Done_FreeType(library); }
    FT_Library library = nullptr;
};

// A file that can't be read ends the test at its first assertion, so the later paths are not
// tried. The last entry is a collection, which is why the test loops over face indices.
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};

TEST(SystemFonts, EveryCodePointMapsAsFreeTypeMapsIt)
{
    FreeType ft;
    for (const char* path : kFonts) {
        std::vector<uint8_t> bytes = testing::readFile(path);
        ASSERT_FALSE(bytes.empty()) << path << " is missing (scripts/setup installs it)";
        uint32_t error = 0;
        uint32_t faceCount = 0;
        FontTableSource* source = FontTableSource::createFromMemory(systemHeapContext(), &error, bytes.data(),
                                                                    uint32_t(bytes.size()), 0, &faceCount);
        ASSERT_EQ(error, 0u) << path;
        for (uint32_t index = 0; index < faceCount; ++index) {
            FontFace* face = FontFace::open(systemHeapContext(), &error, source, index);
            ASSERT_NE(face, nullptr) << path << " #" << index << " error " << error;
            FT_Face ftFace = nullptr;
            // FreeType reads a memory face in place without copying it, so bytes has to stay alive
            // and unchanged until FT_Done_Face.
            ASSERT_EQ(FT_New_Memory_Face(ft.library, bytes.data(), FT_Long(bytes.size()), FT_Long(index), &ftFace), 0);
            EXPECT_EQ(face->unitsPerEm(), ftFace->units_per_EM) << path;
            uint32_t mismatches = 0;
            // Covers all 1,114,112 values, surrogates and unassigned code points included.
            // FreeType answers 0 for an unmapped character, so the engine must give glyph 0 there
            // too.
            for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
                uint32_t ours = face->glyphForChar(&error, c);
                uint32_t theirs = FT_Get_Char_Index(ftFace, c);
                // The counter advances only when the glyphs differ, because && stops early
                // otherwise. With 8 mismatches, five are printed and the check after the loop
                // still sees 8.
                if (ours != theirs && mismatches++ < 5)
                    ADD_FAILURE() << path << " #" << index << " U+" << std::hex << c << ": " << std::dec << ours
                                  << " vs " << theirs;
            }
            EXPECT_EQ(mismatches, 0u) << path << " #" << index;
            // The same error word went through every lookup of this face, so a single check here
            // covers them all.
            EXPECT_EQ(error, 0u);
            FT_Done_Face(ftFace);
            FontFace::close(face);
        }
        source->destroy(source);
    }
}

TEST(SystemFonts, FreeTypeReadsTheFallbackFontAsTheEngineDoes)
{
    FreeType ft;
    FT_Face ftFace = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.library, kFallbackFont, FT_Long(kFallbackFontLength), 0, &ftFace), 0);
    EXPECT_EQ(ftFace->num_glyphs, 1);
    EXPECT_EQ(ftFace->units_per_EM, 1000);
    // Ascender and descender span 678 + 322 = 1000 units, exactly the em; the height of 1200 adds
    // 200 units between lines.
    EXPECT_EQ(ftFace->ascender, 678);
    EXPECT_EQ(ftFace->descender, -322);
    EXPECT_EQ(ftFace->height, 1200);
    EXPECT_EQ(FT_Get_Char_Index(ftFace, 'A'), 0u);
    // Unscaled loading keeps the metrics in font units and needs no size set on the face, so the
    // advance of 500 is half of the 1000-unit em.
    ASSERT_EQ(FT_Load_Glyph(ftFace, 0, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(ftFace->glyph->metrics.horiAdvance, 500);
    EXPECT_EQ(ftFace->glyph->metrics.vertAdvance, 700);
    // The missing-glyph box: the rectangle and four triangles.
    EXPECT_EQ(ftFace->glyph->outline.n_contours, 5);
    EXPECT_EQ(ftFace->glyph->metrics.width, 500);
    EXPECT_EQ(ftFace->glyph->metrics.height, 700);
    FT_Done_Face(ftFace);
}

// The interpreter's path as FreeType keeps an outline: per contour its
// points with on-curve and cubic-control tags, the closing point dropped
// when it repeats the first on-curve point.
struct PointList : CffPathSink {
    struct Point {
        int32_t x, y;
        bool on;
        // Lets whole outlines be compared with ==: contour count, point order, coordinates and the
        // on-curve flag must all match exactly, with no tolerance.
        bool operator==(const Point&) const = default;
    };
    std::vector<std::vector<Point>> contours;

    // Appends to the newest contour, so a moveTo has to come before any line or curve; back() on
    // an empty list is undefined.
    void add(int32_t x, int32_t y, bool on) { contours.back().push_back({x, y, on}); }
    void moveTo(int32_t x, int32_t y) override
    {
        contours.emplace_back();
        add(x, y, true);
    }
    void lineTo(int32_t x, int32_t y) override { add(x, y, true); }
    void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override
    {
        // The curve's start is already the last point stored, so only three points are added. A
        // move followed by one curve gives on, off, off, on.
        add(x1, y1, false);
        add(x2, y2, false);
        add(x3, y3, true);
    }
    void closePath() override
    {
        auto& c = contours.back();
        // A square drawn back to its start has five points and keeps four, since FreeType closes
        // contours implicitly. The size test keeps the point of a contour that holds only a move,
        // where front and back are the same element.
        if (c.size() > 1 && c.back().on && c.back().x == c.front().x && c.back().y == c.front().y)
            c.pop_back();
    }
};

// FreeType's unscaled outline in 16.16 font units.
std::vector<std::vector<PointList::Point>> freetypeOutline(FT_Face face, uint32_t glyph)
{
    std::vector<std::vector<PointList::Point>> contours;
    // A glyph that fails to load yields an empty list, which equals only a path without contours.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return contours;
    const FT_Outline& o = face->glyph->outline;
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        contours.emplace_back();
        // FreeType stores the index of each contour's last point, so the bound is inclusive: ends
        // 3 and 7 give points 0 to 3 and 4 to 7. A coordinate of 500 becomes 32768000 in 16.16.
        for (int i = first; i <= o.contours[c]; ++i)
            contours.back().push_back({int32_t(o.points[i].x * 65536), int32_t(o.points[i].y * 65536),
                                       FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON});
        first = o.contours[c] + 1;
    }
    return contours;
}

TEST(SystemFonts, CffOutlinesInFontUnitsAreFreeTypes)
{
    FreeType ft;
    for (const char* path : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", ""}) {
        std::vector<uint8_t> bytes = *path ? testing::readFile(path)
                                           : std::vector<uint8_t>(kFallbackFont, kFallbackFont + kFallbackFontLength);
        ASSERT_FALSE(bytes.empty()) << path;
        testing::OpenedFace f(bytes);
        ASSERT_NE(f.face, nullptr);
        uint32_t error = 0;
        CffFont* font = CffFont::open(systemHeapContext(), &error, f.face->table(FaceTable::Cff));
        ASSERT_NE(font, nullptr) << testing::parts(error).site;
        FT_Face ftFace = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(ft.library, bytes.data(), FT_Long(bytes.size()), 0, &ftFace), 0);
        CffCharStringInterpreter interpreter(systemHeapContext(), &error);
        uint32_t mismatches = 0;
        for (uint32_t glyph = 0; glyph < font->glyphCount(); ++glyph) {
            // In a CID-keyed CFF font, glyphs can belong to different font dictionaries with their
            // own subroutines and default widths, so the selection has to precede the run.
            font->selectFontDict(glyph);
            // A new list for each glyph, because contours only ever grow.
            PointList ours;
            int32_t width = 0;
            ASSERT_TRUE(interpreter.run(font, &ours, glyph, &width)) << path << " glyph " << glyph << " "
                                                                     << testing::parts(error).site;
            // The charstring's width is in 16.16 and the face's advance in whole units, hence the
            // factor: 500 matches 32768000. A difference in either outline or width counts as one
            // mismatch.
            bool same = ours.contours == freetypeOutline(ftFace, glyph)
                && width == f.face->advanceWidth(&error, glyph) * 65536;
            if (!same && mismatches++ < 5)
                ADD_FAILURE() << path << " glyph " << glyph << ": " << ours.contours.size() << " contours, width "
                              << width / 65536.0;
        }
        EXPECT_EQ(mismatches, 0u) << path;
        FT_Done_Face(ftFace);
        font->release();
    }
}

} // namespace
} // namespace fontengine
