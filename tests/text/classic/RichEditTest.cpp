// The engine of a text field on builder-made edit texts: what construction
// takes from the definition, the layout units, storage and its queries,
// the filters of insertion (maxChars, overwrite, embedded glyphs, restrict),
// the clipboard commands and the format tables at their 16-bit limit.

#include "tests/text/classic/FieldTestSupport.h"

#include "player/core/player/CorePlayer.h"
#include "text/classic/engine/EChar.h"

namespace coreplayer::test {
namespace {

using text::RichEdit;

// Both records carry id 3, so the field defined here is the one placed at depth 1 and found as the
// movie's node. The construction test expects these bounds back unchanged, so a change here must
// be made there too.
std::string editText(const std::string& fields)
{
    return "DefineEditText id=3 bounds=0,4000,0,1000 " + fields + "\nPlaceObject depth=1 id=3\n";
}

// ASSERT_TRUE returns from this helper alone: a refused insertion is reported, but the calling
// test runs on. With user left false the text goes in as script text, which neither maxChars nor
// the restrict pattern holds back.
void insert(RichEdit& f, const std::u16string& s, bool user = false) { ASSERT_TRUE(f.insertText(s.data(), int32_t(s.size()), user, true)); }

// Sends one UTF-16 unit per call and drops the results, so a character that is refused or filtered
// out shows up just in the field's text. A surrogate pair would arrive as two separate calls.
void type(RichEdit& f, const std::u16string& s)
{
    for (char16_t c : s)
        f.typeCharacter(c);
}

using FieldConstruction = FieldTest;

TEST_F(FieldConstruction, DefinitionFlagsLayoutAndStartingFormat)
{
    // The five numbers of layout land in align, left, right, indent and leading, in that order.
    // The third and fourth rows differ in the 0x200 flag alone: the same layout gives alignment 0
    // with it and 2 without it.
    struct Case {
        const char* fields;
        bool background;
        int32_t align, left, right, indent, leading;
        int32_t maxChars;
        RichEdit::AutoSize autoSize;
    } cases[] = {
        { "font=1 height=240 flags=0x800", true, 0, 0, 0, 0, 0, 0, RichEdit::AutoSize::None },
        { "font=1 height=240", false, 0, 0, 0, 0, 0, 0, RichEdit::AutoSize::None },
        // html keeps the alignment left but takes margins, indent and leading.
        { "font=1 height=240 flags=0x200 layout=2,100,200,30,-40", false, 0, 100, 200, 30, -40, 0, RichEdit::AutoSize::None },
        { "font=1 height=240 layout=2,100,200,30,-40", false, 2, 100, 200, 30, -40, 0, RichEdit::AutoSize::None },
        { "font=1 height=240 maxLength=7 flags=0x4000", false, 0, 0, 0, 0, 0, 7, RichEdit::AutoSize::Left },
    };
    for (const Case& c : cases) {
        // A new movie for each row, so no flag or format carries over from the row before. The
        // assertions print the definition's fields, which is what tells the rows apart in a
        // failure.
        FieldMovie m(10, editText(c.fields));
        ASSERT_NE(m.node, nullptr) << c.fields;
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ((f->flags & RichEdit::kBackground) != 0, c.background) << c.fields;
        EXPECT_EQ(f->paraFormat.align, c.align) << c.fields;
        EXPECT_EQ(f->paraFormat.leftMargin, c.left) << c.fields;
        EXPECT_EQ(f->paraFormat.rightMargin, c.right) << c.fields;
        EXPECT_EQ(f->paraFormat.indent, c.indent) << c.fields;
        EXPECT_EQ(f->paraFormat.leading, c.leading) << c.fields;
        EXPECT_EQ(f->maxChars, c.maxChars) << c.fields;
        EXPECT_EQ(f->autoSize, c.autoSize) << c.fields;
        // A new field: one empty line, nothing selected, empty tables.
        EXPECT_EQ(f->lineCount(), 1);
        EXPECT_EQ(f->length(), 0);
        EXPECT_EQ(f->selectionEnd(), 0);
        EXPECT_EQ(f->charFormatCount(), 0);
        EXPECT_EQ(f->paraFormatCount(), 0);
        EXPECT_EQ(f->bounds, (render::SRECT { 0, 4000, 0, 1000 }));
        EXPECT_EQ(f->getMovieVersion(), 10);
    }
}

TEST_F(FieldConstruction, StartingFormatComesFromTheDefinitionsFontOrTheDefault)
{
    {
        FieldMovie named(10, editText("font=1 height=300 color=#11223344 variable=\"v\" text=\"hi\""));
        RichEdit* f = named.field();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->charFormat.font().name(), "DejaVu Sans");
        // The height is kept negated: 300 in the definition becomes -300 here.
        EXPECT_EQ(f->charFormat.size, -300);
        // The definition writes the alpha byte last and the field keeps it first, so 11 22 33 44
        // is stored as 0x44112233.
        EXPECT_EQ(f->charFormat.color, 0x44112233u);
        EXPECT_EQ(f->variableName, "v");
        EXPECT_EQ(f->initialText, "hi");
    }
    {
        FieldMovie plain(10, editText(""));
        RichEdit* g = plain.field();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->charFormat.font().name(), "Times New Roman");
        EXPECT_EQ(g->charFormat.size, -240);
    }
    {
        // A record cut inside its font id: the missing values read as 0.
        FieldMovie cut(10, editText("raw=0100"));
        RichEdit* h = cut.field();
        ASSERT_NE(h, nullptr);
        // Compared whole and not masked, so no other flag may have been set from the missing
        // bytes. Size 0 on the next line shows that a record claiming a font does not fall back to
        // the default of -240.
        EXPECT_EQ(h->flags, RichEdit::kHasFont);
        EXPECT_EQ(h->charFormat.size, 0);
    }
}

TEST_F(FieldConstruction, LayoutUnitsInTheFixedAndFloatForms)
{
    // The last row tells rounding from truncation: 65535 * 3276 / 65536 is 3275.95, which rounds
    // to 3276 and would truncate to 3275. The first row goes the other way, with 11.997 cut down
    // to 11.
    struct Case {
        int32_t playerVersion;
        int32_t twips;
        bool embed;
        int32_t expected;
    } cases[] = {
        { 7, 240, false, 11 },   // 240 * 3276 / 65536 = 11.997, truncated
        { 10, 240, false, 12 },  // float 0.05
        { 7, 0, false, 0 },
        { 10, 0, false, 0 },
        { 7, 240, true, 240 },   // embedded fonts: twips
        { 7, -240, false, -12 }, // outside the fixed range: the float form
        { 7, 0xffff, false, 3276 },  // float form of the fixed scale: 65535 * 3276 / 65536, rounded
    };
    for (const Case& c : cases) {
        FieldMovie m(c.playerVersion, "");
        text::ECharFormat format;
        // The field is built straight from the player, with no edit text placed in the movie, so
        // the version it reports further down can only be the player's.
        RichEdit* f = RichEdit::create(m.player()->gc(), m.player(), nullptr, format, &m.services);
        ASSERT_NE(f, nullptr);
        // Set after creation, so the flag has to be read when the conversion is asked for: at
        // version 7 the same 240 twips give 11 without it and 240 with it.
        if (c.embed)
            f->flags |= RichEdit::kEmbedFonts;
        EXPECT_EQ(f->toLayoutUnits(c.twips, false), c.expected) << c.playerVersion << " " << c.twips;
        EXPECT_EQ(f->getMovieVersion(), c.playerVersion);
    }
    // Neither owner nor player: version 32.
    FieldMovie m(10, "");
    RichEdit* lone = RichEdit::create(m.player()->gc(), nullptr, nullptr, text::ECharFormat(), nullptr);
    EXPECT_EQ(lone->getMovieVersion(), 32);
    // The missing player decides the form here, not the version: a player of version 10 gives 12
    // for the same 240 twips, while this field reports version 32 and still gives 11.
    EXPECT_EQ(lone->toLayoutUnits(240, true), 11) << "no player: the fixed form";
}

using FieldStorage = FieldTest;

TEST_F(FieldStorage, InsertionSplitsParagraphsAndQueriesFollowTheLines)
{
    FieldMovie m(10, editText("font=1 height=240"));
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    insert(*f, u"xy");
    f->setSelection(1, 1, true, false);
    insert(*f, u"a\rb");
    EXPECT_EQ(lineTexts(*f), (std::vector<std::u16string> { u"xa\r", u"by" }));
    EXPECT_EQ(f->length(), 5);
    EXPECT_EQ(f->selectionEnd(), 4);

    // At the end of a text ending with a break: the implicit line is made.
    f->setSelection(5, 5, true, false);
    insert(*f, u"\n");
    int32_t line = 0, offset = 0;
    // Position 6 is now the length of the text. It already has a line to stand on, but that line
    // holds no character, so asking for its paragraph gives -1 until "z" is stored there.
    f->findLineOfChar(6, line, offset);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(f->paragraphBegin(6), -1);
    insert(*f, u"z");
    EXPECT_EQ(lineTexts(*f), (std::vector<std::u16string> { u"xa\r", u"by\n", u"z" }));
    EXPECT_EQ(f->paragraphEnd(6), 7) << "the last paragraph without a break ends at the length";
    EXPECT_EQ(f->paragraphBegin(4), 3);
    // The paragraph from 3 holds b, y and the break at 5. Its end is the index of the break, while
    // its length of 3 counts the break as well, so begin plus length is one past the end.
    EXPECT_EQ(f->paragraphEnd(3), 5);
    EXPECT_EQ(f->paragraphLength(3), 3);
    EXPECT_EQ(f->lineOffset(2), 6);
    EXPECT_EQ(f->lineIndexOfChar(5), 1);
    // 7 is the length, and this query refuses it, although findLineOfChar accepted the length
    // before "z" went in.
    EXPECT_EQ(f->lineIndexOfChar(7), -1);
    EXPECT_EQ(f->charIndex(0, 9), 2) << "capped before the line's break";

    std::u16string text;
    ASSERT_TRUE(f->getLineText(1, text));
    // The line is stored with a code 10, as the line texts above show, but getLineText hands every
    // break out as 13.
    EXPECT_EQ(text, u"by\r");
    EXPECT_FALSE(f->getLineText(3, text));
    EXPECT_EQ(f->getTextRange16(0, 7, u"\r"), u"xaby\rz") << "13 left out, 10 replaced";
    // Without a replacement the stored 10 stays as it is, but the 13 is left out all the same.
    EXPECT_EQ(f->getTextRange16(0, 7, nullptr), u"xaby\nz");

    // Deleting across the break joins the lines.
    f->deleteRange(1, 4);
    EXPECT_EQ(lineTexts(*f), (std::vector<std::u16string> { u"xy\n", u"z" }));
    EXPECT_EQ(f->length(), 4);
}

TEST_F(FieldStorage, LineTextOfALoneBreakAndRunsOfFormats)
{
    FieldMovie m(10, editText("font=1 height=240"));
    RichEdit* f = m.field();
    insert(*f, u"\r");
    std::u16string text;
    ASSERT_TRUE(f->getLineText(0, text));
    EXPECT_EQ(text, u"\r");
    insert(*f, u"ab");
    // Changing the field's current format touches no stored text; it applies to what is inserted
    // from here on. The first run therefore covers the break and "ab", across two lines, and the
    // second starts at 3 with "cd".
    f->charFormat.color = 0xffff0000;
    insert(*f, u"cd");
    const auto runs = f->getTextRuns(0, f->length());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].begin, 0);
    EXPECT_EQ(runs[0].end, 3);
    EXPECT_EQ(runs[1].begin, 3);
    EXPECT_EQ(runs[1].end, 5);
}

using FieldInput = FieldTest;

TEST_F(FieldInput, MaxCharsLimitsTypingButNotScript)
{
    FieldMovie m(10, editText("font=1 height=240 maxLength=5"));
    RichEdit* f = m.field();
    insert(*f, u"abcd");
    // One place is left below the limit of 5, so "e" goes in and "f" and "g" are dropped. The
    // script insertion after it takes the text to 8 characters.
    f->setSelection(4, 4, true, false);
    type(*f, u"efg");
    EXPECT_EQ(fieldText(*f), u"abcde");
    insert(*f, u"xyz");
    EXPECT_EQ(fieldText(*f), u"abcdexyz");
}

TEST_F(FieldInput, OverwriteReplacesASurrogatePairWhole)
{
    FieldMovie m(10, editText("font=1 height=240"));
    // Turns on overwriting for typed characters. The emoji takes two units, so the text is 4 long;
    // typing "z" at 1 removes both halves and leaves 3.
    m.services.insertMode = false;
    RichEdit* f = m.field();
    insert(*f, u"x\U0001F600y");
    ASSERT_EQ(f->length(), 4);
    f->setSelection(1, 1, true, false);
    type(*f, u"z");
    EXPECT_EQ(fieldText(*f), u"xzy");
    EXPECT_EQ(f->length(), 3);
    // A caret is never left between the halves of a pair.
    insert(*f, u"\U0001F600");
    // The pair now occupies indexes 2 and 3, so a caret at 3 would stand between its halves. It is
    // moved back to 2, in front of the pair.
    f->setSelection(3, 3, true, false);
    EXPECT_EQ(f->selectionEnd(), 2);
}

TEST_F(FieldInput, EmbeddedGlyphsDecideWhatIsInserted)
{
    // The version 5 row loses the "a" as well as the "d": the font has a glyph for A, but script
    // text is not changed to the case the font has, so a lower-case letter counts as missing.
    struct Case {
        int32_t version;
        bool user;
        std::u16string in, out;
    } cases[] = {
        { 10, true, u"ab", u"AB" },   // typed letters take the case the font has
        { 10, true, u"Ad", u"A" },    // no glyph in either case: dropped
        { 10, false, u"ad", u"ad" },  // script text keeps missing glyphs from version 6
        { 5, false, u"ad", u"" },     // and drops them below
        { 10, true, u"a\rb", u"A\rB" }, // a break passes whatever the font has
    };
    for (const Case& c : cases) {
        FieldMovie m(c.version, editText("font=2 height=240 flags=0x120"));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        // Guards the table: the expected texts hold just for this font, so a field that started
        // with another one stops the test here.
        ASSERT_EQ(f->charFormat.font().nameFor(c.version), "Capitals");
        insert(*f, c.in, c.user);
        EXPECT_EQ(fieldText(*f), c.out) << c.version << " " << c.user;
        EXPECT_FALSE(m.player()->contentAborted());
    }
}

TEST_F(FieldInput, RestrictPatternFiltersTyping)
{
    struct Case {
        const char16_t* pattern;
        int32_t version;
        const char16_t* typed;
        const char16_t* kept;
    } cases[] = {
        { u"A-Z", 10, u"aB1\r", u"AB\r" },
        { u"^0-9", 10, u"a1b2", u"ab" },
        { u"0-9\\-", 10, u"-5x", u"-5" },
        { u"", 10, u"ab\r", u"\r" },      // version 9 on: a set empty pattern lets only line ends through
        { u"", 8, u"ab", u"ab" },         // below: no set, no filter
    };
    for (const Case& c : cases) {
        FieldMovie m(c.version, editText("font=1 height=240 flags=0x20"));
        RichEdit* f = m.field();
        f->restrictPattern = c.pattern;
        // Kept apart from the pattern so that an empty pattern can be told from none at all. In
        // the table the empty pattern filters at version 10 and has no effect at version 8.
        f->hasRestrict = true;
        type(*f, c.typed);
        EXPECT_EQ(fieldText(*f), std::u16string(c.kept)) << std::string(c.typed, c.typed + 1);
        // Script text is not filtered.
        insert(*f, u"q");
        EXPECT_EQ(fieldText(*f).back(), u'q');
    }
}

TEST_F(FieldInput, TypingDispatchesTextInputThatListenersCancel)
{
    FieldMovie m(10, editText("font=1 height=240"));
    RecordingScriptSide script;
    m.services.scriptSide = &script;
    RichEdit* f = m.field();
    EXPECT_TRUE(f->typeCharacter(u'\u00e9'));
    script.cancel = true;
    // False tells the caller that a listener cancelled the character. The event was still
    // recorded, so "x" is among the events but not in the text. A read-only field, further down,
    // answers true without any event.
    EXPECT_FALSE(f->typeCharacter(u'x'));
    EXPECT_EQ(script.events, (std::vector<std::string> { "\xc3\xa9", "x" }));
    EXPECT_EQ(fieldText(*f), u"\u00e9");
    f->flags |= RichEdit::kReadOnly;
    EXPECT_TRUE(f->typeCharacter(u'y'));
    EXPECT_EQ(script.events.size(), 2u) << "a read-only field dispatches nothing";
}

using FieldClipboard = FieldTest;

TEST_F(FieldClipboard, PasteFollowsTheFieldsLineRules)
{
    struct Case {
        int32_t version;
        const char* flags;
        std::u16string expected;
    } cases[] = {
        { 10, "0", u"ab" },
        { 10, "0x20", u"a\rb" },
        { 13, "0x20", u"a\nb" },
    };
    for (const Case& c : cases) {
        FieldMovie m(c.version, editText(std::string("font=1 height=240 flags=") + c.flags));
        RichEdit* f = m.field();
        m.clipboard.setText(u"a\rb");
        EXPECT_TRUE(f->canPaste());
        EXPECT_TRUE(f->paste());
        // Collects the code of each stored character directly, because getLineText would show a
        // break as 13 whatever is stored. That is how the last row can tell that version 13 keeps
        // it as 10.
        std::u16string stored;
        for (int32_t i = 0; i < f->lineCount(); ++i)
            for (int32_t k = 0; k < f->line(i).count(); ++k)
                stored += char16_t(f->line(i).at(k).code);
        EXPECT_EQ(stored, c.expected) << c.version << " " << c.flags;
    }
}

TEST_F(FieldClipboard, CopyCutAndTheCanTests)
{
    FieldMovie m(10, editText("font=1 height=240 flags=0x20"));
    RichEdit* f = m.field();
    insert(*f, u"one\ntwo");
    EXPECT_FALSE(f->canCopy());
    f->selectAll(false);
    EXPECT_EQ(f->selectionEnd(), 7);
    EXPECT_TRUE(f->canCopy());
    EXPECT_TRUE(f->canCut());
    // The stored break is a 10 and reaches the clipboard as 13. The cut of 0 to 4 takes "one" with
    // its break and converts it in the same way.
    f->copy();
    EXPECT_EQ(m.clipboard.text(), std::u16string(u"one\rtwo"));
    f->setSelection(0, 4, true, false);
    f->cut();
    EXPECT_EQ(fieldText(*f), u"two");
    EXPECT_EQ(m.clipboard.text(), std::u16string(u"one\r"));

    f->flags |= RichEdit::kPassword;
    f->selectAll(true);
    EXPECT_FALSE(f->canCopy()) << "a password field never copies";
    EXPECT_FALSE(f->canCut());
    // Clearing puts nothing on the clipboard, so the password flag does not forbid it as it
    // forbids copying and cutting.
    EXPECT_TRUE(f->canClear());
    m.clipboard.clear();
    EXPECT_FALSE(f->canPaste());
}

TEST_F(FieldClipboard, TheStubClipboardHasNothingToPaste)
{
    FieldMovie bare(10, editText("font=1 height=240"));
    // Created without the movie's services, so it does not see the fixture's clipboard. Pasting
    // still answers true while the length stays 0: the result does not say that text came in.
    RichEdit* g = text::RichEdit::create(bare.node->collector(), bare.node, nullptr);
    EXPECT_FALSE(g->canPaste());
    EXPECT_TRUE(g->paste());
    EXPECT_EQ(g->length(), 0);
}

using FieldFormatTables = FieldTest;

// 65536 colours fill the character format table; with most of their text
// gone a new format still fits (unused entries are dropped and the rest
// renumbered); with every entry in use the insertion fails and the text
// stays as it was.
TEST_F(FieldFormatTables, AFullTableIsCompactedAndThenRefused)
{
    FieldMovie m(10, editText("font=1 height=240"));
    RichEdit* f = m.field();
    for (uint32_t i = 0; i < 0x10000; ++i) {
        f->charFormat.color = 0xff000000u | i;
        insert(*f, u"x");
    }
    ASSERT_EQ(f->charFormatCount(), 0x10000);
    // Red is 0xfe here and 0 in each colour of the loop, so this format matches no entry and needs
    // one of its own.
    f->charFormat.color = 0xfffeffffu;
    const std::u16string before = fieldText(*f);
    EXPECT_FALSE(f->insertText(u"y", 1, false, true));
    EXPECT_EQ(fieldText(*f), before);

    f->deleteRange(10, f->length());
    f->setSelection(10, 10, true, false);
    ASSERT_TRUE(f->insertText(u"y", 1, false, true));
    // Ten characters were kept, each with its own colour, and the new format makes eleven. Their
    // indexes may have changed, so the loop below looks up each colour through the character's own
    // index.
    EXPECT_EQ(f->charFormatCount(), 11);
    EXPECT_EQ(fieldText(*f), u"xxxxxxxxxxy");
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(f->charFormatAt(f->line(0).at(i).charFormatIndex)->color, 0xff000000u | uint32_t(i));
    EXPECT_EQ(f->charFormatAt(f->line(0).at(10).charFormatIndex)->color, 0xfffeffffu);
}

} // namespace
} // namespace coreplayer::test
