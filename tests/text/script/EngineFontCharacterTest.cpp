// Engine faces as player font characters: the fallback face's character
// kept by the context, and an installed face's character giving the glyphs
// and outlines FreeType reads from the same file.

#include "player/display/character/SCharacter.h"
#include "player/display/runner/EngineFontName.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "text/classic/script/FontNatives.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/script/host/EngineFontCharacter.h"
#include "text/script/host/TextEngineContext.h"
#include "text/script/host/TextEngineLock.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace coreplayer::textengine;

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The smallest box around every point of outline words (1 move, 2 line,
// 3 curve: control then end), in pixels.
struct Box {
    double xMin = 1e9, yMin = 1e9, xMax = -1e9, yMax = -1e9;
};

Box boxOf(const std::vector<int32_t>& words)
{
    Box b;
    for (size_t i = 0; i < words.size();) {
        const int32_t kind = words[i++];
        const size_t points = kind == 3 ? 2 : 1;
        for (size_t p = 0; p < points && i + 1 < words.size(); ++p, i += 2) {
            const double x = words[i] / 65536.0, y = words[i + 1] / 65536.0;
            b.xMin = std::min(b.xMin, x);
            b.xMax = std::max(b.xMax, x);
            b.yMin = std::min(b.yMin, y);
            b.yMax = std::max(b.yMax, y);
        }
    }
    return b;
}

// DejaVu Sans from the context's face cache; null when it cannot be opened.
fontengine::FontFace* dejaVuSans(TextEngineContext& context)
{
    uint32_t error = 0;
    const std::u16string name = u"DejaVuSans";
    return context.deviceFace(&error, name.data(), uint32_t(name.size()), false, false);
}

TEST(EngineFontCharacter, TheFallbackFaceIsOneCharacterKeptAsTheFacesUserData)
{
    PlayerFixture fixture;   // the globals that hold the context
    TextEngineLockHolder hold;
    TextEngineContext& context = TextEngineContext::get();
    uint32_t error = 0;
    SCharacter* character = context.fallbackFontCharacter(&error);
    ASSERT_NE(character, nullptr) << error;
    EXPECT_EQ(context.fallbackFontCharacter(&error), character);   // made once
    EXPECT_EQ(character->kind, kCharFont);
    EXPECT_EQ(character->tagCode, 91);
    EXPECT_EQ(character->font().fontFlags, 4);   // 16-bit codes
    EXPECT_EQ(character->exportName, nullptr);
    fontengine::FontFace* face = context.fallbackFace(&error);
    EXPECT_EQ(face->userData(), character);
    // The built-in font maps no character; its notdef glyph has the box.
    EXPECT_EQ(character->glyphIndex('A'), SCharacter::kNoGlyph);
    render::MATRIX m;
    render::MATRIX::set(m, 1000, 0, 0, 1000, 0, 0);
    std::vector<int32_t> words;
    ASSERT_TRUE(character->font().face->loadOutline(0, m, words));
    EXPECT_FALSE(words.empty());
}

TEST(EngineFontCharacter, AnInstalledFaceGivesFreeTypesGlyphsAndOutlineBoxes)
{
    PlayerFixture fixture;   // the globals that hold the context
    TextEngineLockHolder hold;
    TextEngineContext& context = TextEngineContext::get();
    uint32_t error = 0;
    fontengine::FontFace* face = dejaVuSans(context);
    ASSERT_NE(face, nullptr);
    std::unique_ptr<SCharacter> character(makeEngineFontCharacter(context.host(), face));
    EXPECT_EQ(character->tagCode, 91);

    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans, 0, &ft), 0);
    const uint16_t a = face->glyphForChar(&error, 'A');
    const double scale = 1000.0 / ft->units_per_EM;   // 1000 pixels per em
    render::MATRIX m;
    render::MATRIX::set(m, 1000, 0, 0, 1000, 0, 0);
    for (uint32_t code : {uint32_t('A'), uint32_t('g'), uint32_t('@'), 0x00E9u, 0x0416u, 0x1F600u, 0x10FFFDu}) {
        SCOPED_TRACE(code);
        const FT_UInt expected = FT_Get_Char_Index(ft, code);
        EXPECT_EQ(character->glyphIndex(code), expected ? expected : SCharacter::kNoGlyph);
        if (!expected)
            continue;
        std::vector<int32_t> words;
        ASSERT_TRUE(character->font().face->loadOutline(expected, m, words));
        ASSERT_EQ(FT_Load_Glyph(ft, expected, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        FT_BBox cbox;
        FT_Outline_Get_CBox(&ft->glyph->outline, &cbox);
        const Box b = boxOf(words);
        EXPECT_NEAR(b.xMin, cbox.xMin * scale, 0.01);
        EXPECT_NEAR(b.xMax, cbox.xMax * scale, 0.01);
        EXPECT_NEAR(b.yMin, cbox.yMin * scale, 0.01);
        EXPECT_NEAR(b.yMax, cbox.yMax * scale, 0.01);
    }
    // A glyph past the face's count loads nothing.
    std::vector<int32_t> words;
    EXPECT_FALSE(character->font().face->loadOutline(uint32_t(ft->num_glyphs) + 5, m, words));
    EXPECT_TRUE(words.empty());
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
    // The character's data goes; the engine's face stays.
    character->freeData(nullptr);
    EXPECT_EQ(character->getFontFace(), nullptr);
    EXPECT_EQ(face->glyphForChar(&error, 'A'), a);
    EXPECT_NE(a, 0);
}

// The Font class's glyph queries over engine-backed characters: no code
// table (offset 0) and the face's glyphs as FreeType maps them; none for
// a code the face lacks, for the built-in face (it maps no character), for
// a character whose face is gone, and nothing for a character that is no font.
TEST(EngineFontCharacter, TheFontClassGlyphQueriesAskTheEngineFace)
{
    PlayerFixture fixture;
    TextEngineLockHolder hold;
    TextEngineContext& context = TextEngineContext::get();
    uint32_t error = 0;
    fontengine::FontFace* face = dejaVuSans(context);
    ASSERT_NE(face, nullptr);
    std::unique_ptr<SCharacter> character(makeEngineFontCharacter(context.host(), face));
    EXPECT_EQ(fontCodeTableOffset(*character), 0);

    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans, 0, &ft), 0);
    int mapped = 0;
    for (uint32_t code : {uint32_t('A'), uint32_t(' '), 0x00E9u, 0x0416u, 0x4E00u, 0x1F600u, 0x10FFFDu, 0u}) {
        SCOPED_TRACE(code);
        const FT_UInt expected = FT_Get_Char_Index(ft, code);
        mapped += expected != 0;
        EXPECT_EQ(fontGlyphIndexForCode(*character, 0, code), expected ? int32_t(expected) : -1);
    }
    EXPECT_GE(mapped, 4);
    EXPECT_LT(mapped, 8);
    FT_Done_Face(ft);
    FT_Done_FreeType(library);

    SCharacter* fallback = context.fallbackFontCharacter(&error);
    ASSERT_NE(fallback, nullptr) << error;
    EXPECT_EQ(fontCodeTableOffset(*fallback), 0);
    EXPECT_EQ(fontGlyphIndexForCode(*fallback, 0, 'A'), -1);
    EXPECT_EQ(engineFontName(*fallback), "Builtin-Notdef");

    character->freeData(nullptr);
    EXPECT_EQ(fontCodeTableOffset(*character), 0);
    EXPECT_EQ(fontGlyphIndexForCode(*character, 0, 'A'), -1);

    SCharacter shape(nullptr, 1, kCharShape, 2);
    EXPECT_EQ(fontCodeTableOffset(shape), -1);
    EXPECT_EQ(fontGlyphIndexForCode(shape, 0, 'A'), -1);
}

} // namespace
} // namespace coreplayer::test
