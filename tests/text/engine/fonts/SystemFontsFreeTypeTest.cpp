// The faces of the Debian fonts and the built-in fallback font against
// FreeType's reading of the same bytes: every code point's glyph, and the
// fallback font's metrics. FreeType is the oracle only.

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/source/FallbackFont.h"
#include "text/engine/fonts/source/FontTableSource.h"
#include "tests/text/engine/fonts/FontTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace fontengine {
namespace {

struct FreeType {
    FreeType() { FT_Init_FreeType(&library); }
    ~FreeType() { FT_Done_FreeType(library); }
    FT_Library library = nullptr;
};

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
            ASSERT_EQ(FT_New_Memory_Face(ft.library, bytes.data(), FT_Long(bytes.size()), FT_Long(index), &ftFace), 0);
            EXPECT_EQ(face->unitsPerEm(), ftFace->units_per_EM) << path;
            uint32_t mismatches = 0;
            for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
                uint32_t ours = face->glyphForChar(&error, c);
                uint32_t theirs = FT_Get_Char_Index(ftFace, c);
                if (ours != theirs && mismatches++ < 5)
                    ADD_FAILURE() << path << " #" << index << " U+" << std::hex << c << ": " << std::dec << ours
                                  << " vs " << theirs;
            }
            EXPECT_EQ(mismatches, 0u) << path << " #" << index;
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
    EXPECT_EQ(ftFace->ascender, 678);
    EXPECT_EQ(ftFace->descender, -322);
    EXPECT_EQ(ftFace->height, 1200);
    EXPECT_EQ(FT_Get_Char_Index(ftFace, 'A'), 0u);
    ASSERT_EQ(FT_Load_Glyph(ftFace, 0, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(ftFace->glyph->metrics.horiAdvance, 500);
    EXPECT_EQ(ftFace->glyph->metrics.vertAdvance, 700);
    // The missing-glyph box: the rectangle and four triangles.
    EXPECT_EQ(ftFace->glyph->outline.n_contours, 5);
    EXPECT_EQ(ftFace->glyph->metrics.width, 500);
    EXPECT_EQ(ftFace->glyph->metrics.height, 700);
    FT_Done_Face(ftFace);
}

} // namespace
} // namespace fontengine
