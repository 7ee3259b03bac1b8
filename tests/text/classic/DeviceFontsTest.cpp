// Device fonts under the project's fontconfig file (FONTCONFIG_FILE, set by
// ctest): the generic names, the platform names and their aliases resolve
// to the intended DejaVu or Noto CJK face and style, a format's names are
// tried in order with the fallback by language last, and device-font runs
// measure FreeType's unhinted advances of the resolved face with spaces
// landing on whole pixels.

#include "tests/text/classic/FieldTestSupport.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/list/DisplayList.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "text/classic/engine/PlatformEDevice.h"
#include "text/classic/fonts/DeviceFontNames.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "text/classic/view/FieldRegistry.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace coreplayer::test {
namespace {

using text::DeviceFont;
using text::RichEdit;

// No font is opened here: the test compares names only. In this table the platform and engine
// mappings part company on one generic name, "_sans", which is Helvetica for the platform and
// Arial for the engine.
TEST(DeviceFontNames, GenericNamesAndFallbacks)
{
    // ASCII case is ignored ("_SANS", "_Typewriter"), and a name outside the mapping comes back
    // unchanged, as "Verdana" does. Japanese names are matched as bytes, so the Shift-JIS and
    // UTF-8 spellings are separate entries.
    const struct {
        std::string name, platform, engine;
    } names[] = {
        { "_sans", "Helvetica", "Arial" },
        { "_SANS", "Helvetica", "Arial" },
        { "_serif", "Times New Roman", "Times New Roman" },
        { "_Typewriter", "Courier New", "Courier New" },
        { "_\x83\x53\x83\x56\x83\x62\x83\x4e", "Hiragino Kaku Gothic ProN", "Hiragino Kaku Gothic ProN" },   // Shift-JIS
        { "_\x93\x99\x95\x9d", "Hiragino Kaku Gothic ProN", "Hiragino Kaku Gothic ProN" },
        { "_\x96\xbe\x92\xa9", "Heiti J", "Heiti J" },
        { "_ゴシック", "Hiragino Kaku Gothic ProN", "Hiragino Kaku Gothic ProN" },
        { "_等幅", "Hiragino Kaku Gothic ProN", "Hiragino Kaku Gothic ProN" },
        { "明朝", "Heiti J", "Heiti J" },
        { "_明朝", "_明朝", "_明朝" },              // not generic in UTF-8
        { "_sans,Arial", "_sans,Arial", "_sans,Arial" },   // the whole name is compared
        { "Verdana", "Verdana", "Verdana" },
    };
    for (const auto& n : names) {
        EXPECT_EQ(text::mapGenericFontName(n.name), n.platform) << n.name;
        EXPECT_EQ(text::mapGenericFontNameForEngine(n.name), n.engine) << n.name;
    }
    // At version 5 the Japanese flag decides and the language is ignored: language 3 without the
    // flag still gives Times New Roman. The rows for versions 6 and 10 go by language and ignore
    // the flag: version 6 with the flag and language 3 gives AppleGothic.
    const struct {
        int32_t version;
        bool japaneseFont;
        int32_t language;
        const char* name;
    } fallbacks[] = {
        { 5, true, 1, "Hiragino Kaku Gothic ProN" }, { 5, false, 3, "Times New Roman" }, { 6, false, 2, "Hiragino Kaku Gothic ProN" },
        { 6, true, 3, "AppleGothic" }, { 10, false, 4, "Heiti SC" }, { 10, false, 5, "Heiti TC" }, { 10, false, 1, "Times New Roman" },
    };
    for (const auto& f : fallbacks)
        EXPECT_EQ(text::fallbackFontName(f.version, f.japaneseFont, f.language), f.name) << f.version << " " << f.language;
    // The face is picked from the requested name itself: a Mincho name gets a Mincho face, while
    // "Gothic" gets the monospaced Osaka.
    EXPECT_EQ(text::japaneseFallbackFirst("MS Mincho"), "ヒラギノ明朝 Pro W3");
    EXPECT_EQ(text::japaneseFallbackFirst("Gothic"), "Osaka−等幅");
}

// Locale values and tags to the preferred language's tag; what is no
// language leaves the preferred language as it was.
TEST(DeviceFontNames, LanguageTagsFromLocalesAndTags)
{
    // An encoding after "." and a modifier after "@" are dropped, and a Chinese script subtag
    // becomes a region ("zh-Hant" gives "zh-TW"). An empty tag means refused: a language part that
    // is too short or too long, an empty subtag, or a character that has no place in a tag.
    const struct {
        const char* value;
        const char* tag;
    } cases[] = {
        { "zh_CN.UTF-8", "zh-CN" }, { "fr_FR@euro:de", "fr-FR" }, { "ja", "ja" }, { "ko-KR", "ko-KR" },
        { "zh-Hant", "zh-TW" }, { "zh-Hans_CN", "zh-CN" }, { "zh_TW.Big5", "zh-TW" },
        { "C", "" }, { "POSIX", "" }, { "", "" }, { "e", "" }, { "english", "" }, { "zh--CN", "" }, { "zh-", "" },
        { "zh_CN;rm -rf", "" }, { "de-\xff", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::languageTagOf(c.value), c.tag) << c.value;
    // The preferred language is shared by the whole process. It is saved here and put back at the
    // end, because the field drawing test further down expects "zh-CN" when both run in one
    // process.
    const std::string before = text::preferredLanguage();
    EXPECT_EQ(before, "zh-CN") << "LANGUAGE=zh_CN from the test's environment";
    // A refused value returns false and must not clear the setting, which the comparison with the
    // saved tag confirms.
    EXPECT_FALSE(text::setPreferredLanguage("C"));
    EXPECT_FALSE(text::setPreferredLanguage("no language"));
    EXPECT_EQ(text::preferredLanguage(), before);
    EXPECT_TRUE(text::setPreferredLanguage("zh_TW.UTF-8"));
    EXPECT_EQ(text::preferredLanguage(), "zh-TW");
    // The fallback face follows: traditional Chinese for a character DejaVu lacks.
    text::DeviceFontCache cache;
    // The preference was changed just before this lookup, so the TC family shows that the language
    // steers the choice among Noto CJK faces which share the same characters.
    const std::shared_ptr<DeviceFont> han = cache.fallbackFor(0x9aa8, 16, 0);
    ASSERT_NE(han, nullptr);
    EXPECT_EQ(han->familyName(), "Noto Sans CJK TC");
    EXPECT_TRUE(text::setPreferredLanguage(before));
    EXPECT_EQ(text::preferredLanguage(), before);
}

TEST(DeviceFontCache, NamesResolveToTheProjectsFaces)
{
    text::DeviceFontCache cache;
    // The expected style is the face's own name for it, not the requested bits: upright DejaVu
    // Sans calls itself "Book", Noto says "Regular", and bold italic in DejaVu Sans Mono is "Bold
    // Oblique". A style the family lacks gives the nearest face instead of a null.
    const struct {
        const char* name;
        uint32_t style;
        const char* family;
        const char* styleName;
    } cases[] = {
        { "Arial", DeviceFont::kBold, "DejaVu Sans", "Bold" },
        { "Helvetica", 0, "DejaVu Sans", "Book" },
        { "Times New Roman", DeviceFont::kItalic, "DejaVu Serif", "Italic" },
        { "Courier New", DeviceFont::kBold | DeviceFont::kItalic, "DejaVu Sans Mono", "Bold Oblique" },
        { "Hiragino Kaku Gothic ProN", 0, "Noto Sans CJK JP", "Regular" },
        { "Heiti J", DeviceFont::kItalic, "Noto Sans CJK JP", "Regular" },   // no italic face
        { "Heiti SC", DeviceFont::kBold, "Noto Sans CJK SC", "Bold" },
        { "Heiti TC", 0, "Noto Sans CJK TC", "Regular" },
        { "AppleGothic", 0, "Noto Sans CJK KR", "Regular" },
        { "ヒラギノ明朝 Pro W3", 0, "Noto Serif CJK JP", "Regular" },
        { "Osaka−等幅", 0, "Noto Sans Mono CJK JP", "Regular" },
        { "_sans", 0, "DejaVu Sans", "Book" },   // no such font: the best match
        { "No Such Family", 0, "DejaVu Sans", "Book" },
    };
    // Thirteen different requests go through one cache, more than it keeps, so the size check
    // after the loop sees a cache that has already had to drop entries.
    for (const auto& c : cases) {
        const std::shared_ptr<DeviceFont> font = cache.font(c.name, 12, c.style);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(font->familyName(), c.family) << c.name;
        EXPECT_EQ(font->styleName(), c.styleName) << c.name;
    }
    // Compare "No Such Family" above: an unknown name still gets a best match, but bytes that are
    // not UTF-8 give a null pointer, which callers have to expect.
    EXPECT_EQ(cache.font("\xff\xfe", 12, 0), nullptr) << "not UTF-8: no font";
    // The last four kept; asking again gives the same object.
    EXPECT_EQ(cache.size(), text::DeviceFontCache::kEntries);
    // Holding the pointer keeps this font alive, so the comparisons below test identity: a new
    // font cannot turn up at the same address. The size is part of the cache key, as the 13-pixel
    // request shows.
    const std::shared_ptr<DeviceFont> again = cache.font("No Such Family", 12, 0);
    EXPECT_EQ(again, cache.font("No Such Family", 12, 0));
    EXPECT_NE(again, cache.font("No Such Family", 13, 0)) << "another size, another font";
    // A character the face lacks comes from a face that has it.
    const std::shared_ptr<DeviceFont> han = cache.fallbackFor(0x4e2d, 12, 0);
    ASSERT_NE(han, nullptr);
    // Glyph index 0 is FreeType's missing glyph, so a nonzero index proves that the fallback face
    // really has the character.
    EXPECT_NE(han->glyphOf(0x4e2d), 0u);
    // A reverse search from position 0 can match only at the start, so a result of 0 means the
    // name begins with "Noto". The regional variant is left open here.
    EXPECT_EQ(han->familyName().rfind("Noto", 0), 0u) << han->familyName();
}

// The project's families, listed once each into a legacy array after what
// it held; the checker the display code gets says a font exists for every
// name that is UTF-8 (the best match always gives one).
TEST(DeviceFontCache, FamiliesAreListedAndNamesChecked)
{
    const std::vector<std::string>& families = text::deviceFontFamilies();
    for (const char* family : { "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Noto Sans CJK SC", "Noto Sans CJK TC",
             "Noto Sans CJK JP", "Noto Sans CJK KR", "Noto Serif CJK JP" })
        EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
    // Each name is searched for only among those after it, which compares every pair once. The
    // reverse search from position 0 asks whether the first character is a dot, and such names
    // must not be listed.
    for (size_t i = 0; i < families.size(); ++i) {
        EXPECT_NE(families[i].rfind('.', 0), 0u) << families[i];
        EXPECT_EQ(std::find(families.begin() + std::ptrdiff_t(i) + 1, families.end(), families[i]), families.end())
            << families[i] << " twice";
    }
    {
        // The heap goes before the movie's player globals, which end the
        // process heap its objects are on.
        legacy::ScriptHeap heap;
        auto numberOf = [](LegacyObject* object, const char* name) { return legacy::atomToNumberCoerced(object->getMember(name)); };
        auto textOf = [](LegacyObject* object, const std::string& name) { return legacy::atomToCString(object->getMember(name)); };
        // The array starts with one element and a length of 1, so listing has to append from index
        // 1. With n families the last one lands at index n and the length becomes n + 1.
        LegacyObject* array = heap.makeArray();
        array->setStringMemberByName("0", "Embedded");
        array->setNumberMemberByName("length", 1.0);
        text::enumerateDeviceFonts(array);
        ASSERT_EQ(numberOf(array, "length"), double(families.size() + 1));
        EXPECT_EQ(textOf(array, "0"), "Embedded");
        EXPECT_EQ(textOf(array, "1"), families[0]);
        EXPECT_EQ(textOf(array, std::to_string(families.size())), families.back());
        // Without a length property the listing starts at index 0, so the final length equals the
        // number of families.
        LegacyObject* fresh = heap.makeArray();   // no length yet
        text::enumerateDeviceFonts(fresh);
        EXPECT_EQ(numberOf(fresh, "length"), double(families.size()));
        text::enumerateDeviceFonts(nullptr);   // only lists
    }

    FieldMovie m(10, "DefineEditText id=3 bounds=0,2000,0,400 font=1 height=240 flags=0x20\nPlaceObject depth=1 id=3\n");
    ASSERT_NE(m.node, nullptr);
    text::FieldRegistry registry(m.node->collector());
    // The checker is requested through the TextFields interface, the view of the registry that
    // display code has.
    TextFields& fields = registry;
    const std::unique_ptr<DeviceFontChecker> checker = fields.makeDeviceFontChecker();
    ASSERT_NE(checker, nullptr);
    // The empty name and an unknown one count as existing too, so a true answer does not promise a
    // face of that very name.
    for (const char* name : { "Arial", "DejaVu Sans", "Heiti SC", "No Such Family", "_sans", "" })
        EXPECT_TRUE(checker->deviceFontExists(name)) << name;
    EXPECT_FALSE(checker->deviceFontExists("\x96\xbe\x92\xa9")) << "Shift-JIS is no UTF-8";
}

// Joins a font definition to a field that uses it; fontId has to repeat the id written in
// fontLine. The field is 8000 by 2000 twips with 240-twip text, which is 400 by 100 pixels and
// 12-pixel text at 20 twips a pixel.
std::string deviceField(const std::string& fontLine, int32_t fontId)
{
    return fontLine + "\nDefineEditText id=3 bounds=0,8000,0,2000 font=" + std::to_string(fontId)
        + " height=240 flags=0x20\nPlaceObject depth=1 id=3\n";
}

// A format's names in order, then the language's fallback.
TEST(DeviceFontFields, FormatsResolveTheirNamesInOrderThenTheFallback)
{
    // Generic names are mapped only when they are the whole name. "_typewriter" alone is therefore
    // requested as Courier New, while the first piece of "_sans,Arial" is requested as "_sans" and
    // reaches DejaVu Sans through the best match. Empty names fall through to the language: 3
    // gives AppleGothic and 4 gives Heiti SC, as in the version 10 fallbacks.
    const struct {
        const char* what;
        std::string fontLine;
        std::string requested;
        const char* family;
    } cases[] = {
        { "an empty name in a Korean field", "DefineFont version=2 id=5 name=\"\" language=3", "AppleGothic", "Noto Sans CJK KR" },
        { "an empty name in a Chinese field", "DefineFont version=2 id=5 name=\"\" language=4", "Heiti SC", "Noto Sans CJK SC" },
        { "the first of two names", "DefineFont version=2 id=5 name=\"_sans,Arial\"", "_sans", "DejaVu Sans" },
        { "a generic name", "DefineFont version=2 id=5 name=\"_typewriter\"", "Courier New", "DejaVu Sans Mono" },
        { "empty pieces skipped", "DefineFont version=2 id=5 name=\",,Times New Roman\"", "Times New Roman", "DejaVu Serif" },
    };
    for (const auto& c : cases) {
        FieldMovie m(10, deviceField(c.fontLine, 5), false);
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr) << c.what;
        // The cast is to a reference, so a device of another type throws and fails the test here
        // instead of passing on a null pointer.
        auto& device = dynamic_cast<text::PlatformEDevice&>(f->device());
        // The pass lasts until the end of the loop body, so selecting the format, resolving the
        // font and reading its names all happen inside it.
        text::DevicePass pass(device);
        ASSERT_EQ(device.mode(), text::EDevice::Mode::DeviceFonts);
        device.selectFormat(f->charFormat, 10);
        // The result is a plain pointer that the test does not own; it is used only while the
        // movie and the pass are still alive.
        DeviceFont* font = device.resolveFont();
        ASSERT_NE(font, nullptr) << c.what;
        // The requested name shows which piece of the format was chosen, and the family name shows
        // what the font lookup made of it. Checking both tells a wrong choice of name from a wrong
        // substitution.
        EXPECT_EQ(font->requestedName(), c.requested) << c.what;
        EXPECT_EQ(font->familyName(), c.family) << c.what;
    }
}

TEST(DeviceFontFields, SpacesEndOnWholePixels)
{
    // The advance is rounded first and the end of the run is then raised to a whole pixel. For a
    // run of 10.3 and an advance of 2.7: 2.7 rounds to 3, the sum is 13.3, and the end is 14.
    // Without the first rounding it would be 13. The function returns the widened advance, here
    // 3.7, not the end position.
    const struct {
        double run, advance, end;
    } cases[] = { { 10.3, 2.7, 14 }, { 10.0, 3.2, 13 }, { 0, 3.5, 4 }, { 7.9, 0.4, 8 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.run + text::wholePixelSpace(c.run, c.advance), c.end) << c.run << " + " << c.advance;
}

// FreeType reading DejaVu Sans: the unhinted advances at a pixel size.
class DejaVuAdvances {
public:
    DejaVuAdvances()
    {
        FT_Init_FreeType(&m_library);
        FT_New_Face(m_library, QX_DEJAVU_TTF, 0, &m_face);
    }
    // The face belongs to the library and is closed first; closing the library first would destroy
    // the face and leave m_face dangling.
    ~DejaVuAdvances()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // Adds up the run independently of the device under test, without kerning. Fractions are
    // carried from glyph to glyph and dropped once at the end, so a run of 30.9 measures 30.
    double width(const std::u16string& s, int32_t pixels) const
    {
        double run = 0;
        for (char16_t c : s) {
            FT_Fixed advance = 0;
            // FT_LOAD_NO_SCALE returns the advance in font units, so no pixel size has to be set
            // on the face and no hinting can alter the result.
            FT_Get_Advance(m_face, FT_Get_Char_Index(m_face, c), FT_LOAD_NO_SCALE, &advance);
            // Scales font units to pixels: at 2048 units per em, an advance of 1024 in a 12-pixel
            // font is 6 pixels.
            double a = double(advance) * pixels / m_face->units_per_EM;
            // Spaces and tabs push the next glyph to a whole pixel by the rule of wholePixelSpace.
            // With a run of 7.2 and a space of 3.8 the advance becomes ceil(7.2 + 4) - 7.2 = 4.8,
            // and the next glyph starts at 12.
            if (c == u' ' || c == u'\t')
                a = std::ceil(run + std::round(a)) - run;
            run += a;
        }
        return std::trunc(run);
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

TEST(DeviceFontFields, RunsMeasureFreeTypesAdvancesOfTheFace)
{
    DejaVuAdvances dejaVu;
    FieldMovie m(10, deviceField("DefineFont version=2 id=5 name=\"Arial\"", 5), false);
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    // Shown at one pixel per 20 twips.
    render::MATRIX::setScaleFloat(0.05f, 0.05f, f->layoutMatrix);
    auto& device = dynamic_cast<text::PlatformEDevice&>(f->device());
    // 250 twips is not a whole number of pixels and pins the rounding: the pixel size is cut to
    // 12, not raised to 13.
    for (int32_t twips : { 200, 240, 250, 480, 1440 }) {
        // "AVAVAV WAVE" would measure narrower if the device applied kerning. The other runs cover
        // double and leading spaces and a tab, where the whole-pixel rule depends on the width so
        // far.
        for (const std::u16string run : { u"Hello", u"AVAVAV WAVE", u"a b  c", u"  x", u"Wide.\tTab" }) {
            // A copy is changed, so the field's own format keeps its 240 twips for the check after
            // the loops.
            text::ECharFormat format = f->charFormat;
            // The size is stored negated when it is given in twips: 240 twips is -240 and comes
            // out as 12 pixels.
            format.size = -twips;
            text::DevicePass pass(device);
            device.selectFormat(format, 10);
            ASSERT_EQ(device.pixelSize(), twips / 20) << twips;
            const std::vector<text::EChar> chars = charsOf(run);
            const double width = device.measureText(chars.data(), nullptr, int32_t(chars.size()));
            EXPECT_EQ(width, dejaVu.width(run, twips / 20)) << narrow(run) << " at " << twips;
            // The format is selected again so that the metrics are read for it, whatever face the
            // measuring left selected.
            device.selectFormat(format, 10);
            int32_t ascent = 0, descent = 0, tab = 0;
            device.getMetrics(ascent, descent, tab);
            // The tab metric is one em, the pixel size itself.
            EXPECT_EQ(tab, twips / 20);
            EXPECT_GT(ascent, descent);
        }
    }
    // Characters of another script measure in the face that has them.
    text::DevicePass pass(device);
    device.selectFormat(f->charFormat, 10);
    const std::vector<text::EChar> han = charsOf(u"中文");
    // Two full-width glyphs at 12 pixels come to about 24, and the limit of 22 leaves two pixels
    // of slack.
    EXPECT_GT(device.measureText(han.data(), nullptr, 2), 2 * 12 - 2) << "two full-width glyphs at 12 px";
}

// FreeType's grey rendering of a glyph, drawn by the target and by cairo
// (cairo-ft, hinting off, grey) at the same whole-pixel pen: the same
// pixels within one step a channel.
TEST(DeviceDrawing, GlyphsAreCairosWithinOneStep)
{
    text::DeviceFontCache cache;
    const std::shared_ptr<DeviceFont> latin = cache.font("Arial", 24, 0);
    const std::shared_ptr<DeviceFont> han = cache.fallbackFor(0x4e2d, 24, 0);
    ASSERT_TRUE(latin && han);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    constexpr int32_t kSize = 64;
    // The set covers a wide capital, a letter with a descender, a small subscript and two Chinese
    // characters from the fallback face. Glyph indices belong to one face, so each code travels
    // with the font that must look it up.
    for (const auto& [font, code] : { std::pair { latin, 0x57u }, std::pair { latin, 0x67u }, std::pair { latin, 0x2083u },
             std::pair { han, 0x4e2du }, std::pair { han, 0x6587u } }) {
        const uint32_t glyph = font->glyphOf(code);
        ASSERT_NE(glyph, 0u) << std::hex << code;
        coreplayer::testing::Target ours(kSize, kSize, render::kStoreArgb);
        platform::fontdraw::DeviceDrawTarget target(ours.store);
        const double pen = 16;
        // One glyph in opaque black with its pen at x 16 and its baseline at y 44. The cairo glyph
        // below repeats the same position; the two must change together.
        target.drawGlyphs(font->face(), 1.0, &glyph, &pen, 1, 44, 0xff000000u);

        FT_Face face = nullptr;
        // Cairo gets a face of its own, opened from the same file, so the size it sets does not
        // disturb the cached font's face. The index matters because one font file can hold several
        // faces.
        ASSERT_EQ(FT_New_Face(library, font->file().c_str(), font->faceIndex(), &face), 0);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
        cairo_t* cr = cairo_create(surface);
        // Cairo borrows the FreeType face and does not own it, so the test closes it itself at the
        // end of the loop body, after releasing the cairo objects.
        cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_set_font_face(cr, cairoFace);
        cairo_set_font_size(cr, 24);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        const cairo_glyph_t g { glyph, 16, 44 };
        cairo_show_glyphs(cr, &g, 1);
        // Cairo requires a flush before the surface's memory is read directly; without it, drawing
        // could still be pending.
        cairo_surface_flush(surface);
        int worst = 0, inked = 0;
        const uint8_t* theirs = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                // Rows are found through each picture's own stride, which may be larger than four
                // bytes times the width.
                const uint32_t a = reinterpret_cast<const uint32_t*>(ours.store.getPixels() + int64_t(y) * ours.store.getRowBytes())[x];
                const uint32_t b = reinterpret_cast<const uint32_t*>(theirs + int64_t(y) * stride)[x];
                worst = std::max(worst, coreplayer::testing::channelDifference(a, b));
                // Counts pixels that are more than half opaque. Without it, two blank pictures
                // would agree perfectly and pass.
                inked += (a >> 24) > 128 ? 1 : 0;
            }
        EXPECT_LE(worst, 1) << std::hex << code;
        EXPECT_GT(inked, 20) << std::hex << code;
        cairo_font_options_destroy(options);
        cairo_font_face_destroy(cairoFace);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// Builds a 12-pixel Arial field whose text is opaque dark red: alpha comes last in the colour
// text, so #c00000ff reads back from an ARGB store as 0xffc00000. The flags are passed through as
// written and decide, among other things, whether a test sees a background and border.
std::string drawnField(int32_t width, int32_t height, const std::string& flags)
{
    return "DefineFont version=2 id=5 name=\"Arial\" language=4\nDefineEditText id=3 bounds=0," + std::to_string(width)
        + ",0," + std::to_string(height) + " font=5 height=240 color=#c00000ff flags=" + flags + "\nPlaceObject depth=1 id=3\n";
}

// The field's node at one pixel per 20 twips.
void showAtPixelScale(FieldMovie& m)
{
    // The stage matrix maps twips to anti-aliasing sub-samples, so the list's factor has to be
    // multiplied in. With a factor of 4 the scale is 4 / 20 = 0.2, which is still one pixel per 20
    // twips.
    DisplayList& list = *m.node->getDisplayList();
    const float scale = float(list.antialiasFactor()) / 20.0f;
    render::MATRIX::setScaleFloat(scale, scale, list.stageMatrix());
}

TEST(DeviceDrawing, AFieldDrawsLatinSubscriptsAndChineseThroughItsTarget)
{
    FieldMovie m(10, drawnField(4000, 1200, "0x820"), false);
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    showAtPixelScale(m);
    ASSERT_TRUE(f->updateDeviceMatrix());
    // The rectangle is written left, right, top, bottom. 4000 by 1200 twips is 200 by 60 pixels,
    // and a two-pixel gutter on each side leaves 2 to 198 and 2 to 58.
    EXPECT_EQ(f->layoutRect, (render::SRECT { 2, 198, 2, 58 })) << "the bounds less the gutter, in pixels";
    const std::u16string text = u"H₂O ₀₁₂₃₄₅₆₇₈₉ 中文名";
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    // No character is left to the missing glyph: the face or its fallback has it.
    EXPECT_EQ(text::preferredLanguage(), "zh-CN");
    text::DeviceFontCache cache;
    const std::shared_ptr<DeviceFont> face = cache.font("Arial", 12, 0);
    // Going by 16-bit units is enough because no character of this text needs a surrogate pair.
    // The face is tried first, and only what it lacks is looked up in the fallback, which must be
    // the simplified Chinese face for "zh-CN".
    for (char16_t c : text) {
        if (face->glyphOf(c))
            continue;
        const std::shared_ptr<DeviceFont> other = cache.fallbackFor(c, 12, 0);
        ASSERT_NE(other, nullptr) << std::hex << int(c);
        EXPECT_EQ(other->familyName(), "Noto Sans CJK SC") << std::hex << int(c);
    }
    coreplayer::testing::Target store(220, 80, render::kStoreArgb);
    platform::fontdraw::DeviceDrawTarget target(store.store);
    // The empty clip rectangle does not hide the field: the checks below find it drawn in full.
    const text::PlatformClipScope scope { &target, render::SRECT::empty() };
    f->draw(nullptr, nullptr, nullptr, &scope);
    auto pixel = [&](int32_t x, int32_t y) {
        return reinterpret_cast<const uint32_t*>(store.store.getPixels() + int64_t(y) * store.store.getRowBytes())[x];
    };
    // Counts pixels close to the text colour in the rows of the first line. The white background
    // fails on green and the black border on red; over white, green drops below 90 only at about
    // two thirds coverage, so faint glyph edges are not counted.
    auto red = [&](int32_t x0, int32_t x1) {
        int n = 0;
        for (int32_t y = 2; y < 20; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const uint32_t p = pixel(x, y);
                n += (p >> 16 & 0xff) > 150 && (p >> 8 & 0xff) < 90 ? 1 : 0;
            }
        return n;
    };
    EXPECT_EQ(pixel(100, 30), 0xffffffffu) << "the background";
    EXPECT_EQ(pixel(100, 0) & 0xffffff, 0u) << "the border";
    int32_t endX = 0;
    f->xOfChar(0, 0, &endX, false);
    ASSERT_GT(endX, 100);
    EXPECT_GT(red(2, 40), 20) << "the Latin run";
    // Three full-width characters at 12 pixels take up the last 36 pixels of the run.
    EXPECT_GT(red(endX - 36, endX), 40) << "the Chinese run";
    EXPECT_EQ(red(endX + 2, 198), 0) << "nothing after the text";
}

// Where device text must be outlines (GlyphCanvas::deviceOutlines), the
// field's glyphs, background and border go to the raster as edges: the
// same glyphs as the pixel target draws, within the raster's anti-aliasing
// (4 × 4 sub-samples): each glyph's ink in place, and coverage close to
// the target's over the whole run.
TEST(DeviceDrawing, OutlinesMatchTheTargetsGlyphs)
{
    FieldMovie m(10, drawnField(4000, 1200, "0x820"), false);
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    showAtPixelScale(m);
    ASSERT_TRUE(f->updateDeviceMatrix());
    const std::u16string text = u"Hgs₂ 中文";
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    constexpr int32_t kWidth = 220, kHeight = 70, kFactor = 4;
    // Copies the picture row by row into a packed array, dropping any padding at the row ends, so
    // both pictures can be indexed by y * kWidth + x.
    auto pixels = [](coreplayer::testing::Target& t) {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(&out[size_t(y) * kWidth], t.store.getPixels() + int64_t(y) * t.store.getRowBytes(), size_t(kWidth) * 4);
        return out;
    };
    coreplayer::testing::Target direct(kWidth, kHeight, render::kStoreArgb);
    platform::fontdraw::DeviceDrawTarget target(direct.store);
    const text::PlatformClipScope scope { &target, render::SRECT::empty() };
    f->draw(nullptr, nullptr, nullptr, &scope);
    const std::vector<uint32_t> drawn = pixels(direct);

    // The raster works in sub-samples. The same kFactor has to reach this target, the display
    // state and the layout-to-device matrix, or the outlines would come out at another size than
    // the directly drawn glyphs.
    coreplayer::testing::Target raster(kWidth, kHeight, render::kStoreArgb, kFactor);
    NodeEdges edges;
    edges.context = &raster.context;
    render::EdgeDisplayState display;
    display.antialias = kFactor;
    text::GlyphCanvas canvas;
    // Both outputs are the same edge collector, so everything the field draws ends up in the one
    // list handed to addShape.
    canvas.node = canvas.field = &edges;
    canvas.host = &raster.host;
    canvas.display = &display;
    canvas.deviceOutlines = true;
    render::MATRIX::setScaleFloat(float(kFactor), float(kFactor), canvas.layoutToDevice);
    // No clip scope is passed this time, so there is no pixel target and the canvas receives the
    // drawing.
    f->draw(&canvas, nullptr, nullptr);
    ASSERT_NE(edges.edges, nullptr);
    raster.context.addShape(edges.edges, edges.colors, 0, nullptr);
    // The flush comes before the pixels are copied out, so the shape just added is in them.
    raster.context.flush();
    const std::vector<uint32_t> outlined = pixels(raster);

    EXPECT_EQ(outlined[size_t(30) * kWidth + 100], 0xffffffffu) << "the background";
    EXPECT_EQ(outlined[size_t(0) * kWidth + 100] & 0xffffff, 0u) << "the border";
    // Red ink: the green channel's distance from white.
    auto ink = [&](const std::vector<uint32_t>& p, int32_t x0, int32_t x1) {
        int64_t sum = 0;
        // The range stays inside the layout rectangle, because a black border pixel would count as
        // full ink. The text colour has no green, so a fully covered pixel adds 255 and a
        // half-covered one about half that.
        for (int32_t y = 2; y < 30; ++y)
            for (int32_t x = x0; x < x1; ++x)
                sum += 255 - int64_t(p[size_t(y) * kWidth + size_t(x)] >> 8 & 0xff);
        return sum;
    };
    const int64_t all = ink(drawn, 2, 198);
    // Asks for the ink of at least twenty full pixels, so that the relative limits below are not
    // met by two empty pictures.
    ASSERT_GT(all, 20 * 255) << "the target drew the run";
    EXPECT_NEAR(double(ink(outlined, 2, 198)), double(all), 0.06 * double(all));
    // Glyph by glyph: the same ink in each column band of the run.
    int32_t endX = 0;
    f->xOfChar(0, 0, &endX, false);
    // Bands catch ink that moved sideways, which the total would miss. The limit is 15 percent
    // plus two full pixels: a band of 4000 may differ by 600 + 510 = 1110. The fixed part keeps
    // nearly empty bands, such as a space, from needing an exact match.
    for (int32_t x = 2; x + 8 <= endX; x += 8) {
        const int64_t band = ink(drawn, x, x + 8);
        EXPECT_NEAR(double(ink(outlined, x, x + 8)), double(band), 0.15 * double(band) + 2 * 255) << "columns " << x;
    }
    EXPECT_EQ(ink(outlined, endX + 2, 198), 0) << "nothing after the text";
}

// Scrolled sideways, device text stays inside the layout rectangle: no ink
// in the two-pixel gutter on either side, though the line runs past both.
TEST(DeviceDrawing, ScrolledTextIsClippedToTheLayoutRectangle)
{
    FieldMovie m(10, drawnField(2000, 600, "0x20"), false);
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    showAtPixelScale(m);
    ASSERT_TRUE(f->updateDeviceMatrix());
    ASSERT_EQ(f->layoutRect, (render::SRECT { 2, 98, 2, 28 }));
    const std::u16string text(40, u'W');
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    // Draws the field at the given scroll position into a new store and counts pixels with any
    // alpha at all, so even the faintest glyph edge in the gutter is noticed.
    auto inkIn = [&](int32_t scroll, int32_t x0, int32_t x1) {
        f->scrollH = scroll;
        coreplayer::testing::Target store(100, 30, render::kStoreArgb);
        platform::fontdraw::DeviceDrawTarget target(store.store);
        const text::PlatformClipScope scope { &target, render::SRECT::empty() };
        f->draw(nullptr, nullptr, nullptr, &scope);
        int n = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += reinterpret_cast<const uint32_t*>(store.store.getPixels() + int64_t(y) * store.store.getRowBytes())[x] >> 24 ? 1 : 0;
        return n;
    };
    // The positions tried below, up to 37, are thus real scroll positions within the line's range.
    ASSERT_GT(f->maxScrollH(), 100);
    // Shows that text does appear between the gutters; otherwise the zero counts that follow would
    // also hold for a field that draws nothing.
    EXPECT_GT(inkIn(5, 2, 98), 100) << "the scrolled line is drawn";
    for (int32_t scroll : { 0, 5, 37 }) {
        EXPECT_EQ(inkIn(scroll, 0, 2), 0) << "left of the layout rectangle, scrolled " << scroll;
        EXPECT_EQ(inkIn(scroll, 98, 100), 0) << "right of the layout rectangle, scrolled " << scroll;
    }
}

// A 100000-pixel format renders only what falls in the clip: a 200 × 100
// window into the middle of a full block, which comes out wholly covered
// (in a field large enough to hold it); in a 200 × 100 field the glyph is
// cut to the field, and nothing larger than it is ever rendered.
TEST(DeviceDrawing, HugeGlyphsRenderOnlyInsideTheClip)
{
    // Returns the window's first pixel and passes the largest rendered glyph size back through the
    // last two parameters. Left and top place the 200 by 100 window within the field, in pixels.
    auto huge = [](int32_t widthTwips, int32_t heightTwips, int32_t left, int32_t top, int32_t& renderW, int32_t& renderH) {
        FieldMovie m(10, drawnField(widthTwips, heightTwips, "0x20"), false);
        RichEdit* f = m.field();
        EXPECT_NE(f, nullptr);
        // The lambda returns a value, and ASSERT macros can only be used in functions returning
        // void. The failure is therefore recorded by EXPECT_NE, and this return keeps the null
        // pointer from being used.
        if (!f)
            return uint32_t(0);
        showAtPixelScale(m);
        f->charFormat.size = -100000 * 20;
        // The size was written straight into the format, so metrics kept for the old size are
        // discarded before the insertion lays the text out.
        f->charFormat.invalidateMetrics();
        EXPECT_TRUE(f->insertText(u"\u2588", 1, false, true));
        coreplayer::testing::Target store(200, 100, render::kStoreArgb);
        // The target's origin and the clip describe the same window: store pixel (0, 0) shows
        // field pixel (left, top).
        platform::fontdraw::DeviceDrawTarget target(store.store, left, top);
        const text::PlatformClipScope scope { &target, render::SRECT { left, left + 200, top, top + 100 } };
        f->draw(nullptr, nullptr, nullptr, &scope);
        renderW = target.largestRenderWidth();
        renderH = target.largestRenderHeight();
        return reinterpret_cast<const uint32_t*>(store.store.getPixels())[0];
    };
    int32_t w = 0, h = 0;
    // The field is 200000 by 100000 pixels, so a window at (20000, 70000) lies well inside the
    // block. The rendered size must be exactly the window, not the glyph.
    EXPECT_EQ(huge(4000000, 2000000, 20000, 70000, w, h), 0xffc00000u) << "the block's red covers the window";
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    // Here the field is 200 by 100 pixels, and the gutters leave 196 by 96, slightly less than the
    // clip. The smaller of the two areas has to win.
    huge(4000, 2000, 0, 0, w, h);
    EXPECT_LE(w, 196) << "cut to the layout rectangle";
    EXPECT_LE(h, 96);
}

} // namespace
} // namespace coreplayer::test
