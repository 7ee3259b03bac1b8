// Device fonts under the project's fontconfig file (FONTCONFIG_FILE, set by
// ctest): the generic names, the platform names and their aliases resolve
// to the intended DejaVu or Noto CJK face and style, a format's names are
// tried in order with the fallback by language last, and device-font runs
// measure FreeType's unhinted advances of the resolved face with spaces
// landing on whole pixels.

#include "tests/text/classic/FieldTestSupport.h"

#include "text/classic/fonts/DeviceFontNames.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "text/classic/fonts/PlatformEDevice.h"
#include "text/classic/fonts/DeviceDrawTarget.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "player/display/list/DisplayList.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>

namespace coreplayer::test {
namespace {

using text::DeviceFont;
using text::RichEdit;

TEST(DeviceFontNames, GenericNamesAndFallbacks)
{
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
    EXPECT_EQ(text::japaneseFallbackFirst("MS Mincho"), "ヒラギノ明朝 Pro W3");
    EXPECT_EQ(text::japaneseFallbackFirst("Gothic"), "Osaka−等幅");
    EXPECT_EQ(text::languageTagOf("zh_CN.UTF-8"), "zh-CN");
    EXPECT_EQ(text::languageTagOf("fr_FR@euro:de"), "fr-FR");
    EXPECT_EQ(text::languageTagOf("C"), "");
}

TEST(DeviceFontCache, NamesResolveToTheProjectsFaces)
{
    text::DeviceFontCache cache;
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
    for (const auto& c : cases) {
        const std::shared_ptr<DeviceFont> font = cache.font(c.name, 12, c.style);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_EQ(font->familyName(), c.family) << c.name;
        EXPECT_EQ(font->styleName(), c.styleName) << c.name;
    }
    EXPECT_EQ(cache.font("\xff\xfe", 12, 0), nullptr) << "not UTF-8: no font";
    // The last four kept; asking again gives the same object.
    EXPECT_EQ(cache.size(), text::DeviceFontCache::kEntries);
    const std::shared_ptr<DeviceFont> again = cache.font("No Such Family", 12, 0);
    EXPECT_EQ(again, cache.font("No Such Family", 12, 0));
    EXPECT_NE(again, cache.font("No Such Family", 13, 0)) << "another size, another font";
    // A character the face lacks comes from a face that has it.
    const std::shared_ptr<DeviceFont> han = cache.fallbackFor(0x4e2d, 12, 0);
    ASSERT_NE(han, nullptr);
    EXPECT_NE(han->glyphOf(0x4e2d), 0u);
    EXPECT_EQ(han->familyName().rfind("Noto", 0), 0u) << han->familyName();
}

std::string deviceField(const std::string& fontLine, int32_t fontId)
{
    return fontLine + "\nDefineEditText id=3 bounds=0,8000,0,2000 font=" + std::to_string(fontId)
        + " height=240 flags=0x20\nPlaceObject depth=1 id=3\n";
}

// A format's names in order, then the language's fallback.
TEST(DeviceFontFields, FormatsResolveTheirNamesInOrderThenTheFallback)
{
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
        auto& device = dynamic_cast<text::PlatformEDevice&>(f->device());
        text::DevicePass pass(device);
        ASSERT_EQ(device.mode(), text::EDevice::kDeviceFonts);
        device.selectFormat(f->charFormat, 10);
        DeviceFont* font = device.resolveFont();
        ASSERT_NE(font, nullptr) << c.what;
        EXPECT_EQ(font->requestedName(), c.requested) << c.what;
        EXPECT_EQ(font->familyName(), c.family) << c.what;
    }
}

TEST(DeviceFontFields, SpacesEndOnWholePixels)
{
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
    ~DejaVuAdvances()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    double width(const std::u16string& s, int32_t pixels) const
    {
        double run = 0;
        for (char16_t c : s) {
            FT_Fixed advance = 0;
            FT_Get_Advance(m_face, FT_Get_Char_Index(m_face, c), FT_LOAD_NO_SCALE, &advance);
            double a = double(advance) * pixels / m_face->units_per_EM;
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
    MATRIX::setScaleFloat(0.05f, 0.05f, f->layoutMatrix);
    auto& device = dynamic_cast<text::PlatformEDevice&>(f->device());
    for (int32_t twips : { 200, 240, 250, 480, 1440 }) {
        for (const std::u16string run : { u"Hello", u"AVAVAV WAVE", u"a b  c", u"  x", u"Wide.\tTab" }) {
            text::ECharFormat format = f->charFormat;
            format.size = -twips;
            text::DevicePass pass(device);
            device.selectFormat(format, 10);
            ASSERT_EQ(device.pixelSize(), twips / 20) << twips;
            const std::vector<text::EChar> chars = charsOf(run);
            const double width = device.measureText(chars.data(), nullptr, int32_t(chars.size()));
            EXPECT_EQ(width, dejaVu.width(run, twips / 20)) << narrow(run) << " at " << twips;
            device.selectFormat(format, 10);
            int32_t ascent = 0, descent = 0, tab = 0;
            device.getMetrics(ascent, descent, tab);
            EXPECT_EQ(tab, twips / 20);
            EXPECT_GT(ascent, descent);
        }
    }
    // Characters of another script measure in the face that has them.
    text::DevicePass pass(device);
    device.selectFormat(f->charFormat, 10);
    const std::vector<text::EChar> han = charsOf(u"中文");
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
    for (const auto& [font, code] : { std::pair { latin, 0x57u }, std::pair { latin, 0x67u }, std::pair { latin, 0x2083u },
             std::pair { han, 0x4e2du }, std::pair { han, 0x6587u } }) {
        const uint32_t glyph = font->glyphOf(code);
        ASSERT_NE(glyph, 0u) << std::hex << code;
        coreplayer::testing::Target ours(kSize, kSize, kStoreArgb);
        text::DeviceDrawTarget target(ours.store);
        const double pen = 16;
        target.drawGlyphs(font->face(), 1.0, &glyph, &pen, 1, 44, 0xff000000u);

        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, font->file().c_str(), font->faceIndex(), &face), 0);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
        cairo_t* cr = cairo_create(surface);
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
        cairo_surface_flush(surface);
        int worst = 0, inked = 0;
        const uint8_t* theirs = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                const uint32_t a = reinterpret_cast<const uint32_t*>(ours.store.getPixels() + int64_t(y) * ours.store.getRowBytes())[x];
                const uint32_t b = reinterpret_cast<const uint32_t*>(theirs + int64_t(y) * stride)[x];
                worst = std::max(worst, coreplayer::testing::channelDifference(a, b));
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

std::string drawnField(int32_t width, int32_t height, const std::string& flags)
{
    return "DefineFont version=2 id=5 name=\"Arial\" language=4\nDefineEditText id=3 bounds=0," + std::to_string(width)
        + ",0," + std::to_string(height) + " font=5 height=240 color=#c00000ff flags=" + flags + "\nPlaceObject depth=1 id=3\n";
}

// The field's node at one pixel per 20 twips.
void showAtPixelScale(FieldMovie& m)
{
    DisplayList& list = *m.node->getDisplayList();
    const float scale = float(list.antialiasFactor()) / 20.0f;
    MATRIX::setScaleFloat(scale, scale, list.stageMatrix());
}

TEST(DeviceDrawing, AFieldDrawsLatinSubscriptsAndChineseThroughItsTarget)
{
    FieldMovie m(10, drawnField(4000, 1200, "0x820"), false);
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    showAtPixelScale(m);
    ASSERT_TRUE(f->updateDeviceMatrix());
    EXPECT_EQ(f->layoutRect, (SRECT { 2, 198, 2, 58 })) << "the bounds less the gutter, in pixels";
    const std::u16string text = u"H₂O ₀₁₂₃₄₅₆₇₈₉ 中文名";
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    // No character is left to the missing glyph: the face or its fallback has it.
    EXPECT_EQ(text::preferredLanguage(), "zh-CN");
    text::DeviceFontCache cache;
    const std::shared_ptr<DeviceFont> face = cache.font("Arial", 12, 0);
    for (char16_t c : text) {
        if (face->glyphOf(c))
            continue;
        const std::shared_ptr<DeviceFont> other = cache.fallbackFor(c, 12, 0);
        ASSERT_NE(other, nullptr) << std::hex << int(c);
        EXPECT_EQ(other->familyName(), "Noto Sans CJK SC") << std::hex << int(c);
    }
    coreplayer::testing::Target store(220, 80, kStoreArgb);
    text::DeviceDrawTarget target(store.store);
    const text::PlatformClipScope scope { &target, SRECT::empty() };
    f->draw(nullptr, nullptr, nullptr, &scope);
    auto pixel = [&](int32_t x, int32_t y) {
        return reinterpret_cast<const uint32_t*>(store.store.getPixels() + int64_t(y) * store.store.getRowBytes())[x];
    };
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
    EXPECT_GT(red(endX - 36, endX), 40) << "the Chinese run";
    EXPECT_EQ(red(endX + 2, 198), 0) << "nothing after the text";
}

// A 100000-pixel format renders only what falls in the clip: a 200 × 100
// window into the middle of a full block, which comes out wholly covered.
TEST(DeviceDrawing, HugeGlyphsRenderOnlyInsideTheClip)
{
    FieldMovie m(10, drawnField(4000, 2000, "0x20"), false);
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    showAtPixelScale(m);
    f->charFormat.size = -100000 * 20;
    f->charFormat.invalidateMetrics();
    ASSERT_TRUE(f->insertText(u"\u2588", 1, false, true));
    coreplayer::testing::Target store(200, 100, kStoreArgb);
    constexpr int32_t kLeft = 20000, kTop = 70000;
    text::DeviceDrawTarget target(store.store, kLeft, kTop);
    const text::PlatformClipScope scope { &target, SRECT { kLeft, kLeft + 200, kTop, kTop + 100 } };
    f->draw(nullptr, nullptr, nullptr, &scope);
    EXPECT_EQ(target.largestRenderWidth(), 200);
    EXPECT_EQ(target.largestRenderHeight(), 100);
    const uint32_t* first = reinterpret_cast<const uint32_t*>(store.store.getPixels());
    EXPECT_EQ(first[0], 0xffc00000u) << "the block's red covers the window";
}

} // namespace
} // namespace coreplayer::test
