// Line breaking and reflow: the break tests by rule set (the prohibition
// tables, hyphens by language, surrogate pairs, the Shift-JIS tables), and
// paragraphs wrapped in fields of fixed width against the widths FreeType
// gives the same font: every line fits, no line could take the next word,
// spaces and breaks hang at line ends, long words fill lines character by
// character from version 9, and every line keeps at least one character.

#include "tests/text/classic/FieldTestSupport.h"

#include "text/classic/engine/BreakRules.h"
#include "text/classic/engine/EChar.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace coreplayer::test {
namespace {

using namespace text::breaks;
using text::RichEdit;

TEST(BreakRules, TablesAndKinsoku)
{
    EXPECT_EQ(tableSize('A'), 44);
    EXPECT_EQ(tableSize('B'), 119);
    EXPECT_EQ(tableSize('C'), 35);
    EXPECT_EQ(tableSize('D'), 18);
    struct Case {
        uint16_t ch, next;
        bool kinsoku;
    } cases[] = {
        { 0x4E00, 0x4E8C, true },    // between two ideographs
        { 0x4E00, 0x3001, false },   // never before 、
        { 0x4E00, 0x3002, false },   // nor 。
        { 0x300C, 0x4E00, false },   // never after 「
        { '1', 0xFF05, false },      // never between a digit and ％
        { 0xFF04, '5', false },      // nor a prefix currency and a digit
        { 0xFF04, 0x4E00, true },
        { 'a', 'b', false },         // neither wide: only around spaces and hyphens
        { 'a', '-', true },
        { ' ', 'b', true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(canBreakKinsoku(c.ch, c.next), c.kinsoku) << std::hex << c.ch << " " << c.next;
}

TEST(BreakRules, RuleSetsDifferOnHyphensAndPairs)
{
    struct Case {
        uint16_t ch, next;
        int32_t language;
        bool canBreak, wrap;
    } cases[] = {
        { 'a', '-', 1, true, false },    // before a hyphen: word rules of 6-9 only
        { '-', 'a', 1, true, true },
        { 'a', ' ', 1, true, true },
        { 'a', '-', 0, false, false },   // language 0: after a hyphen or space only
        { '-', 'a', 0, true, true },
        { ' ', 'a', 0, true, true },
        { 0xD83D, 0xDE00, 1, true, false },   // the halves of a pair stay together in reflow
        { 0x4E00, 0x3002, 2, false, false },
        { 0x4E00, 0x4E8C, 2, true, true },
        { 0x4E00, 0x4E8C, 0, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canBreak(c.ch, c.next, c.language), c.canBreak) << std::hex << c.ch << " " << c.next << " " << c.language;
        EXPECT_EQ(canBreakWrap(c.ch, c.next, c.language), c.wrap) << std::hex << c.ch << " " << c.next << " " << c.language;
    }
}

TEST(BreakRules, ShiftJisTablesAndTheLegacyTest)
{
    struct Member {
        int32_t table;
        uint16_t code;
        bool in;
    } members[] = {
        { 1, 0x0024, true }, { 1, 0x8165, true }, { 1, 0x8166, false }, { 1, 0x8192, true },
        { 2, 0x00A7, true }, { 2, 0x00B1, false }, { 2, 0x8149, true }, { 2, 0x82EC, true }, { 2, 0x8396, true },
        { 2, 0x8397, false }, { 3, 0x81E6, true }, { 3, 0x81E9, false }, { 4, 0x87A0, true }, { 4, 0x87B6, false },
        { 4, 0x87C1, true }, { 5, 0x0024, false },
    };
    for (const Member& m : members)
        EXPECT_EQ(inShiftJisTable(m.table, m.code), m.in) << m.table << " " << std::hex << m.code;
    // A Japanese font on a double-byte code page: the tables decide.
    EXPECT_FALSE(canBreakLegacy(0x8165, 0x82A0, true, true));    // after an opening bracket
    EXPECT_FALSE(canBreakLegacy(0x82A0, 0x8141, true, true));    // before a closing mark
    EXPECT_TRUE(canBreakLegacy(0x82A0, 0x82A2, true, true));
    EXPECT_FALSE(canBreakLegacy('1', 0x8193, true, true));       // a digit before a unit
    // Otherwise only after a space or hyphen.
    EXPECT_FALSE(canBreakLegacy(0x82A0, 0x82A2, true, false));
    EXPECT_TRUE(canBreakLegacy('-', 'a', false, true));
}

// FreeType's advances of DejaVu Sans in the fixture's units, as the device
// scales them (integer twips at 'size').
class Advances {
public:
    explicit Advances(int32_t size) : m_size(size)
    {
        FT_Init_FreeType(&m_library);
        FT_New_Face(m_library, QX_DEJAVU_TTF, 0, &m_face);
    }
    ~Advances()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    int64_t of(char16_t c)
    {
        FT_Load_Char(m_face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
        return int64_t(m_face->glyph->advance.x) * 10 * m_size / 20480;
    }
    int64_t of(const std::u16string& s)
    {
        int64_t w = 0;
        for (char16_t c : s)
            w += of(c);
        return w;
    }

private:
    int32_t m_size;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

std::string wrappedField(int32_t width)
{
    return "DefineEditText id=3 bounds=0," + std::to_string(width) + ",0,4000 font=1 height=240 flags=0x160\n"
        "PlaceObject depth=1 id=3\n";
}

std::u16string trimmed(std::u16string s)
{
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\r' || s.back() == u'\n'))
        s.pop_back();
    return s;
}

using WordBoundaries = FieldTest;

// Below version 10 a word boundary needs both characters; from 10 the
// first one alone decides.
TEST_F(WordBoundaries, ByVersion)
{
    struct Case {
        int32_t version;
        int32_t pos;
        bool breakAfter, separator;
    } cases[] = {
        { 9, 1, true, true },     // b before a space
        { 10, 1, false, false },  // from 10 only 'b' is looked at
        { 10, 2, true, true },    // the space itself
        { 9, 4, false, false },   // the last character has no next one
        { 10, 5, false, false },  // outside the text
    };
    for (const Case& c : cases) {
        FieldMovie m(c.version, wrappedField(4000));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"ab cd", 5, false, true));
        EXPECT_EQ(f->fieldLanguage(), 1);
        EXPECT_EQ(f->isBreakAfter(c.pos), c.breakAfter) << c.version << " " << c.pos;
        EXPECT_EQ(f->isWordSeparator(c.pos), c.separator) << c.version << " " << c.pos;
    }
}

using Reflow = FieldTest;

TEST_F(Reflow, ParagraphsWrapAtWordsThatFit)
{
    const std::u16string text = u"The quick brown fox jumps over the lazy dog, and then the dog naps in the warm sun.";
    for (int32_t version : { 7, 8, 9, 10 }) {
        for (int32_t width : { 1500, 2400, 3700 }) {
            FieldMovie m(version, wrappedField(width));
            RichEdit* f = m.field();
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
            Advances advances(240);
            const auto lines = lineTexts(*f);
            std::u16string joined;
            for (size_t i = 0; i < lines.size(); ++i) {
                joined += lines[i];
                const std::u16string visible = trimmed(lines[i]);
                SCOPED_TRACE("version " + std::to_string(version) + " width " + std::to_string(width) + " line " + std::to_string(i)
                    + " '" + narrow(lines[i]) + "'");
                EXPECT_LE(advances.of(visible), width) << "the words on the line fit";
                if (i > 0 && !lines[i].empty()) {
                    EXPECT_NE(lines[i].front(), u' ') << "spaces hang at the end of the line before";
                }
                // The older reflow also fills by words, one split per pass.
                if (i + 1 < lines.size() && !lines[i + 1].empty()) {
                    const std::u16string& next = lines[i + 1];
                    const std::u16string word = next.substr(0, next.find(u' '));
                    EXPECT_GT(advances.of(lines[i] + word), width) << "the next word would not fit";
                }
            }
            EXPECT_EQ(joined, text);
            EXPECT_GT(lines.size(), 1u);
        }
    }
}

TEST_F(Reflow, LongWordsFillLinesFromVersion9AndEveryLineKeepsACharacter)
{
    const std::u16string word = u"Supercalifragilisticexpialidocious";
    Advances advances(240);
    {
        FieldMovie m(9, wrappedField(1200));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(word.data(), int32_t(word.size()), false, true));
        const auto lines = lineTexts(*f);
        ASSERT_GT(lines.size(), 1u);
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_LE(advances.of(lines[i]), 1200) << narrow(lines[i]);
            EXPECT_GE(advances.of(lines[i] + lines[i + 1].substr(0, 1)), 1200) << "filled to the edge: " << narrow(lines[i]);
        }
    }
    {
        // Narrower than any glyph: one character a line.
        FieldMovie m(10, wrappedField(60));
        RichEdit* f = m.field();
        ASSERT_TRUE(f->insertText(u"abc", 3, false, true));
        EXPECT_EQ(lineTexts(*f), (std::vector<std::u16string> { u"a", u"b", u"c" }));
    }
}

// One paragraph in a field 2000 twips wide (1920 of room from x 40), its
// lines worked out by hand from the font's advances at 12 px (twips: space
// 76, '-' 86, 'e' 147, 'i' 66, 'm' 233, 's' 125, …) and the average width of
// the first characters (about 122, so the first guess is character 14):
// - "between words," is 1904 wide and its space hangs;
// - "after these well" is 1862 and its '-' would make 1948: version 7 breaks
//   before the hyphen, later versions only after it;
// - the long word has no break: the guess overflows and steps back to
//   "Pneumonoultra" (1829; 'm' would make 2062); the next guess fits
//   (1748) and the scan finds no word to add, so version 8 keeps 15
//   characters where 9 fills on while below the edge (+'c' = 1879);
// - "sis ends there." is 1758 and the three spaces would pass the edge:
//   version 7 keeps one more space than fit and moves the 13 to a line of
//   its own, later versions hang the spaces and the 13.
TEST_F(Reflow, AParagraphWrapsWhereTheHandBuiltTableSays)
{
    const std::u16string text = u"Lines break between words, after these well-known hyphens, and keep their spaces:    "
                                u"Pneumonoultramicroscopicsilicovolcanoconiosis ends there.   \rLast line";
    using Lines = std::vector<std::u16string>;
    const Lines common = { u"Lines break ", u"between words, " };
    const Lines tail = { u"hyphens, and ", u"keep their ", u"spaces:    ", u"Pneumonoultra" };
    auto joined = [](std::initializer_list<Lines> parts) {
        Lines out;
        for (const Lines& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const struct {
        int32_t version;
        Lines lines;
    } cases[] = {
        { 7, joined({ common, { u"after these well", u"-known " }, tail,
                 { u"microscopicsili", u"covolcanoconio", u"sis ends there.   ", u"\r", u"Last line" } }) },
        { 8, joined({ common, { u"after these ", u"well-known " }, tail,
                 { u"microscopicsili", u"covolcanoconio", u"sis ends there.   \r", u"Last line" } }) },
        { 9, joined({ common, { u"after these ", u"well-known " }, tail,
                 { u"microscopicsilic", u"ovolcanoconiosi", u"s ends there.   \r", u"Last line" } }) },
    };
    for (const auto& c : cases) {
        FieldMovie m(c.version, wrappedField(2000));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        // As on stage: the layout rectangle 40 twips inside the bounds.
        f->updateDeviceMatrix();
        ASSERT_EQ(f->layoutRect.xmin, 40);
        ASSERT_EQ(f->layoutRect.xmax, 1960);
        ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
        const Lines lines = lineTexts(*f);
        EXPECT_EQ(lines.size(), c.lines.size()) << "version " << c.version;
        for (size_t i = 0; i < std::min(lines.size(), c.lines.size()); ++i)
            EXPECT_EQ(narrow(lines[i]), narrow(c.lines[i])) << "version " << c.version << " line " << i;
        EXPECT_EQ(fieldText(*f), text) << "version " << c.version;
    }
}

TEST_F(Reflow, TheOldPassAfterTypingSplitsOverflowingLinesAndJoinsBrokenOnes)
{
    const std::u16string text = u"The quick brown fox jumps over the lazy dog.";
    Advances advances(240);
    for (int32_t version : { 5, 6 }) {
        SCOPED_TRACE("version " + std::to_string(version));
        FieldMovie m(version, wrappedField(1500));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        // One long line laid out without wrapping, then the old pass alone.
        f->flags &= ~RichEdit::kWordWrap;
        ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
        ASSERT_EQ(f->lineCount(), 1);
        f->flags |= RichEdit::kWordWrap;
        f->reflowOld(0);
        auto lines = lineTexts(*f);
        ASSERT_GT(lines.size(), 2u);
        for (const std::u16string& l : lines)
            EXPECT_LE(advances.of(trimmed(l)), 1500) << narrow(l);
        EXPECT_EQ(fieldText(*f), text);
        // Deleting the first line's words leaves it short: the pass takes the
        // next line back in and splits again where the edge falls.
        const int32_t firstLength = int32_t(lines[0].size());
        f->flags &= ~RichEdit::kWordWrap;
        f->deleteRange(0, firstLength - 1);
        f->flags |= RichEdit::kWordWrap;
        f->reflowOld(0);
        lines = lineTexts(*f);
        EXPECT_EQ(fieldText(*f), text.substr(size_t(firstLength - 1)));
        ASSERT_GT(lines.size(), 1u);
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::u16string& next = lines[i + 1];
            const size_t from = next.find_first_not_of(u' ');
            const std::u16string word = next.substr(0, next.find(u' ', from));
            EXPECT_GT(advances.of(lines[i] + word), 1500) << "the next word would not fit after '" << narrow(lines[i]) << "'";
        }
    }
}

TEST_F(Reflow, TrailingSpacesAndABreakHang)
{
    FieldMovie m(10, wrappedField(1500));
    RichEdit* f = m.field();
    const std::u16string text = u"Hello     \rworld wide web";
    ASSERT_TRUE(f->insertText(text.data(), int32_t(text.size()), false, true));
    const auto lines = lineTexts(*f);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"Hello     \r");
    EXPECT_EQ(fieldText(*f), text);
}

TEST_F(Reflow, LineMetricsAndAlignment)
{
    FieldMovie m(10, "DefineEditText id=3 bounds=0,4000,0,4000 font=1 height=400 flags=0x160 layout=2,0,0,0,-100\n"
        "PlaceObject depth=1 id=3\n");
    RichEdit* f = m.field();
    ASSERT_TRUE(f->insertText(u"Hi", 2, false, true));
    const RichEdit::LineMetrics metrics = f->lineMetrics(0);
    EXPECT_TRUE(metrics.valid);
    EXPECT_EQ(metrics.ascent, 1901 * 10 * 400 / 20480);
    EXPECT_EQ(metrics.descent, 483 * 10 * 400 / 20480);
    EXPECT_EQ(metrics.leading, -100);
    EXPECT_EQ(metrics.height, metrics.ascent + metrics.descent - 100);
    // Centred: shifted by (room - width) >> 1.
    Advances advances(400);
    const int64_t width = advances.of(u"Hi");
    int32_t endX = 0;
    const double end = f->measureLine(0, 0, 2, &endX, false, false, 0);
    EXPECT_EQ(int64_t(end), width + ((4000 - width) >> 1));
    EXPECT_EQ(f->measureLine(0, 0, 2, nullptr, false, true, 0), double(width)) << "no alignment asked";
}

// Pixel-fitted glyphs are as wide as the pen's phase makes them, so a first
// guess that overflows is scaled to the room and the line measured whole
// again, until it fits: u = D x room / (E - left). A word with no break in
// it then ends its first line at the scaled guess (before version 9 no
// character is added after it), not where taking characters back one by
// one would have ended it. Widths are measured whole, where they stand, in
// a field of the same settings that does not wrap.
TEST_F(Reflow, AnOverflowingGuessIsScaledToTheRoomWhenGlyphsArePixelFitted)
{
    const std::u16string word = u"Pneumonoultramicroscopicsilicovolcanoconiosis";
    const int32_t count = int32_t(word.size());
    auto fitted = [](int32_t width, uint32_t flags) {
        return "DefineEditText id=3 bounds=0," + std::to_string(width) + ",0,8000 font=1 height=240 flags="
            + std::to_string(flags) + "\nCSMTextSettings id=3 renderer=1 gridFit=1\nPlaceObject depth=1 id=3\n";
    };
    auto pixelFitted = [](RichEdit* f) {
        f->updateDeviceMatrix();
        f->updateDistanceFieldUse();
        return f->useDistanceField;
    };
    int32_t rescaled = 0;
    // At 1930 and 2850 twips taking characters back would keep one more.
    for (int32_t width : { 1030, 1530, 1930, 2330, 2850, 3330 }) {
        SCOPED_TRACE("width " + std::to_string(width));
        // The guess and its rescaling, from whole measurements.
        int32_t expected = 0;
        {
            FieldMovie single(8, fitted(width, 0x120));
            RichEdit* one = single.field();
            ASSERT_TRUE(one && pixelFitted(one));
            ASSERT_TRUE(one->insertText(word.data(), count, false, true));
            const int32_t left = one->layoutRect.xmin, right = one->layoutRect.xmax, room = right - left;
            const int32_t estimate = std::max(1, int32_t(one->measureLine(0, 0, count, nullptr, true, true, 0)) / count);
            const int32_t q = room / estimate;
            int32_t d = q > 1 ? q - 1 : q == 1 ? 1 : count - 1;
            if (d >= count)
                d = count - 1;
            for (double e = one->measureLine(0, 0, d + 1, nullptr, false, true, 0); d > 0 && e > right;
                 e = one->measureLine(0, 0, d + 1, nullptr, false, true, 0)) {
                d = int32_t(double(d) * room / (e - left));
                ++rescaled;
            }
            expected = d + 1;
        }
        FieldMovie wrapped(8, fitted(width, 0x160));
        RichEdit* f = wrapped.field();
        ASSERT_TRUE(f && pixelFitted(f));
        ASSERT_TRUE(f->insertText(word.data(), count, false, true));
        ASSERT_GT(f->lineCount(), 1);
        EXPECT_EQ(f->line(0).count(), expected);
        EXPECT_EQ(fieldText(*f), word);
    }
    EXPECT_GT(rescaled, 0) << "no first guess overflowed";
}

} // namespace
} // namespace coreplayer::test
