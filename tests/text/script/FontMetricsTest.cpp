// The faces behind formats, through script: getFontMetrics of an installed
// font against FreeType's reading of the same file, the choice of a face
// along a font-name list, isDeviceFontCompatible over the installed fonts,
// and the out-of-memory guard's purge of the cached faces.

#include "tests/text/classic/script/TextScriptRun.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/script/host/TextEngineContext.h"
#include "text/script/host/TextEngineLock.h"
#include "tools/tvxprobe/Prober.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace coreplayer::test {
namespace {

using namespace coreplayer::textengine;

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The values FreeType reads from the font file, in font units.
struct FreeTypeMetrics {
    double unitsPerEm = 0, underlinePosition = 0, underlineThickness = 0, strikeoutPosition = 0, strikeoutSize = 0;
    double subscriptYSize = 0, subscriptYOffset = 0, superscriptYSize = 0, superscriptYOffset = 0, lineGap = 0;
};

FreeTypeMetrics readWithFreeType(const char* path)
{
    FreeTypeMetrics m;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, path, 0, &face), 0);
    if (face) {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        // The post table as stored (FreeType's face record moves the
        // underline down by half its thickness).
        auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        m.unitsPerEm = face->units_per_EM;
        EXPECT_NE(os2, nullptr);
        EXPECT_NE(hhea, nullptr);
        EXPECT_NE(post, nullptr);
        if (post) {
            m.underlinePosition = post->underlinePosition;
            m.underlineThickness = post->underlineThickness;
        }
        if (os2) {
            m.strikeoutPosition = os2->yStrikeoutPosition;
            m.strikeoutSize = os2->yStrikeoutSize;
            m.subscriptYSize = os2->ySubscriptYSize;
            m.subscriptYOffset = os2->ySubscriptYOffset;
            m.superscriptYSize = os2->ySuperscriptYSize;
            m.superscriptYOffset = os2->ySuperscriptYOffset;
        }
        // The typographic line gap when the typographic ascender is above
        // its descender, else hhea's.
        if (os2 && os2->sTypoAscender > os2->sTypoDescender)
            m.lineGap = os2->sTypoLineGap;
        else if (hhea)
            m.lineGap = hhea->Line_Gap;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return m;
}

class FontMetricsProbe : public ::testing::Test {
protected:
    double number(const std::string& expression)
    {
        SCOPED_TRACE(expression);
        const auto outcome = m_prober.evaluate(expression);
        EXPECT_EQ(outcome.kind, qorex::tvxrun::Outcome::Kind::Returned) << outcome.text;
        return outcome.kind == qorex::tvxrun::Outcome::Kind::Returned ? std::stod(outcome.text) : -12345;
    }
    std::string metrics(const char* fontName, double size, const char* member)
    {
        return std::string("new zolvo.text.engine.ElementFormat(new zolvo.text.engine.FontDescription(\"") + fontName
            + "\"), " + std::to_string(size) + ").getFontMetrics()." + member;
    }

    qorex::tvxprobe::Prober m_prober {qorex::tvxprobe::PlayerProbe {false}};
};

TEST_F(FontMetricsProbe, AnInstalledFaceGivesItsValuesAtTheFormatsSize)
{
    const FreeTypeMetrics ft = readWithFreeType(kDejaVuSans);
    ASSERT_GT(ft.unitsPerEm, 0);
    const double k = 20 / ft.unitsPerEm;
    struct Row {
        const char* member;
        double expected;
    };
    const Row rows[] = {
        {"underlineOffset", -ft.underlinePosition * k},
        {"underlineThickness", ft.underlineThickness * k},
        {"strikethroughOffset", -ft.strikeoutPosition * k},
        {"strikethroughThickness", ft.strikeoutSize * k},
        // Fractions of the em, whatever the size.
        {"subscriptOffset", ft.subscriptYOffset / ft.unitsPerEm},
        {"subscriptScale", ft.subscriptYSize / ft.unitsPerEm},
        {"superscriptOffset", -ft.superscriptYOffset / ft.unitsPerEm},
        {"superscriptScale", ft.superscriptYSize / ft.unitsPerEm},
        {"lineGap", ft.lineGap * k},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        EXPECT_DOUBLE_EQ(number(metrics("DejaVuSans", 20, row.member)), row.expected);
    }
    // The em box of the face (no BASE table: the descent to ascent lines),
    // scaled with the size.
    const double height20 = number(metrics("DejaVuSans", 20, "emBox.height"));
    EXPECT_GT(height20, 0);
    EXPECT_DOUBLE_EQ(number(metrics("DejaVuSans", 40, "emBox.height")), 2 * height20);
    EXPECT_DOUBLE_EQ(number(metrics("DejaVuSans", 20, "emBox.y")) + height20,
                     number(metrics("DejaVuSans", 20, "emBox.bottom")));
    EXPECT_DOUBLE_EQ(number(metrics("DejaVuSans", 40, "subscriptScale")), ft.subscriptYSize / ft.unitsPerEm);
}

TEST_F(FontMetricsProbe, TheFirstNameOfTheListThatOpensChoosesTheFace)
{
    const double dejaVu = number(metrics("DejaVuSans", 20, "underlineThickness"));
    const double fallback = number(metrics("NoSuchFontAnywhere", 20, "underlineThickness"));
    ASSERT_NE(dejaVu, fallback);
    struct Row {
        const char* list;
        double expected;
    };
    const Row rows[] = {
        {"NoSuchFont, DejaVuSans", dejaVu},     // the space after the comma is skipped
        {"DejaVuSans , NoSuchFont", dejaVu},    // a name before a comma loses its trailing spaces
        {"NoSuchFont,,DejaVuSans", fallback},   // an empty part ends the search
        {"NoSuchFont", fallback},
        {"", fallback},
        {"LiberationSans", number(metrics("_sans", 20, "underlineThickness"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        EXPECT_DOUBLE_EQ(number(metrics(row.list, 20, "underlineThickness")), row.expected);
    }
    // The generic names choose their platform fonts, not the fallback face.
    const Row generic[] = {
        {"_serif", number(metrics("LiberationSerif", 20, "emBox.height"))},
        {"_Serif, DejaVuSans", number(metrics("LiberationSerif", 20, "emBox.height"))},
        {"_typewriter", number(metrics("LiberationMono", 20, "emBox.height"))},
        {"_SANS", number(metrics("LiberationSans", 20, "emBox.height"))},
    };
    const double fallbackBox = number(metrics("NoSuchFont", 20, "emBox.height"));
    for (const Row& row : generic) {
        SCOPED_TRACE(row.list);
        EXPECT_NE(row.expected, fallbackBox);
        EXPECT_DOUBLE_EQ(number(metrics(row.list, 20, "emBox.height")), row.expected);
    }
}

TEST_F(FontMetricsProbe, DeviceFontCompatibilityAsksTheInstalledFonts)
{
    expectProbeCases(m_prober, {
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"Arial\", \"normal\", \"normal\")", "true"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"Arial\", \"bold\", \"italic\")", "true"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"_sans\", \"normal\", \"normal\")", "true"},
        // Every generic name stands for its platform font (ASCII case ignored).
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"_serif\", \"normal\", \"normal\")", "true"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"_typewriter\", \"bold\", \"normal\")", "true"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"_SERIF\", \"normal\", \"normal\")", "true"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"_\u30B4\u30B7\u30C3\u30AF\", \"normal\", \"normal\")", "true"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"_unknown\", \"normal\", \"normal\")", "false"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"DejaVuSans\", \"normal\", \"normal\")", "true"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"NoSuchFontAnywhere\", \"normal\", \"normal\")", "false"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"\", \"normal\", \"normal\")", "false"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(null, \"normal\", \"normal\")", "TypeError #2007"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"Arial\", null, \"normal\")", "TypeError #2007"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"Arial\", \"normal\", null)", "TypeError #2007"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"Arial\", \"heavy\", \"normal\")", "ArgumentError #2008"},
        {"zolvo.text.engine.FontDescription.isDeviceFontCompatible(\"Arial\", \"normal\", \"oblique\")", "ArgumentError #2008"},
    });
}

TEST(TextEngineContext, TheGuardPurgesCachedFacesOnlyWhileTheEngineIsIdle)
{
    PlayerFixture fixture;   // the globals that hold the context
    TextEngineContext& context = TextEngineContext::get();
    EXPECT_EQ(&context, &TextEngineContext::get());
    for (int32_t option : {0, 1, 2, 3})
        EXPECT_EQ(fontengine::queryOption(context.host(), option, 0), 1) << option;
    for (int32_t option : {4, -1})
        EXPECT_EQ(fontengine::queryOption(context.host(), option, 0), 0) << option;

    uint32_t error = 0;
    fontengine::FontFace* fallback = context.fallbackFace(&error);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(context.fallbackFace(&error), fallback);   // made once

    const std::u16string name = u"DejaVuSans";
    fontengine::FontFace* face = context.deviceFace(&error, name.data(), uint32_t(name.size()), false, false);
    ASSERT_NE(face, nullptr) << error;
    const uint16_t glyph = face->glyphForChar(&error, 'A');
    const int32_t advance = face->advanceWidth(&error, glyph);
    ASSERT_NE(glyph, 0);

    // While a line is being made, the guard leaves the faces alone.
    uint8_t holder = 0;
    textEngineLock().acquire(holder, false);
    EXPECT_FALSE(context.purgeCachedFaces());
    textEngineLock().release(holder);
    EXPECT_TRUE(context.purgeCachedFaces());
    // The faces stay usable and read the same values again.
    EXPECT_EQ(face->glyphForChar(&error, 'A'), glyph);
    EXPECT_EQ(face->advanceWidth(&error, glyph), advance);
    EXPECT_EQ(context.deviceFace(&error, name.data(), uint32_t(name.size()), false, false), face);
}

// Tables of the face whose bytes are fetched from its file now.
int fetchedTables(fontengine::FontFace* face)
{
    int count = 0;
    for (int which = 0; which < int(fontengine::FaceTable::Count); ++which) {
        fontengine::FontTableReader* reader = face->table(fontengine::FaceTable(which));
        count += reader && !reader->isMemoryReader() && reader->isFetched();
    }
    return count;
}

// An out-of-memory abort of the heap that ran when the context was made
// reaches the guard once the aborted frame is left: with the engine idle
// the cached faces drop their table bytes and read the same values again;
// with the engine lock held across the abort they keep them, and the
// aborted heap stays while the context holds it. Each case runs in a child
// process: the abort ends the heap for everything else.
TEST(TextEngineContextDeathTest, AnOutOfMemoryAbortRunsTheGuard)
{
    // A fresh process for each case: no other thread holds the heap's locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool lockHeld : {false, true}) {
        SCOPED_TRACE(lockHeld);
        auto child = [lockHeld] {
            // A heap and the globals that hold the context; the heap stays
            // after the abort while the context holds it.
            PlayerFixture fixture;
            TextEngineContext& context = TextEngineContext::get();
            uint32_t error = 0;
            const std::u16string name = u"DejaVuSans";
            fontengine::FontFace* face = context.deviceFace(&error, name.data(), uint32_t(name.size()), false, false);
            if (!face)
                _exit(10);
            const uint16_t glyph = face->glyphForChar(&error, 'A');
            const int32_t advance = face->advanceWidth(&error, glyph);
            if (fetchedTables(face) == 0)
                _exit(11);
            uint8_t holder = 0;
            if (lockHeld)
                textEngineLock().acquire(holder, false);
            {
                KKgc::HeapEnterFrame frame;
                if (frame.run([] { KKgc::GCHeap::instance()->abort(); }))
                    _exit(12);
            }
            // The aborted heap is still there: the context holds it.
            if (!KKgc::GCHeap::instance() || KKgc::GCHeap::instance()->status() != KKgc::MemoryStatus::Aborting)
                _exit(15);
            const bool purged = fetchedTables(face) == 0;
            textEngineLock().release(holder);
            if (purged == lockHeld)
                _exit(13);
            if (face->glyphForChar(&error, 'A') != glyph || face->advanceWidth(&error, glyph) != advance || error)
                _exit(14);
            _exit(0);
        };
        // The heap's "out of memory" line goes to the globals' diagnostic log.
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace coreplayer::test
