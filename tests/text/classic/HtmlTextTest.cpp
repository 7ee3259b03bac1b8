// htmlText in and out of a text field: the dialect's cases with their exact
// export strings, round trips of generated nestings, IMG records, and the
// binding of legacy fields to variables with the scroll notification.

#include "tests/text/classic/FieldTestSupport.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "text/classic/engine/BoundVariables.h"
#include "text/classic/view/FieldRegistry.h"

#include <cstdio>

namespace coreplayer::test {
namespace {

using text::RichEdit;

// DejaVu Sans 12 pt black: the first FONT of every paragraph.
const std::string kFont = "<FONT FACE=\"DejaVu Sans\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";

// Builds the one-field movie the tests share: height 240 is in twips, 20 to a point, hence the 12
// point size in kFont. 'flags' goes in as written. 'extra' lands on the DefineEditText line
// itself, so it has to hold further attributes such as variable or text, not a definition of its
// own.
std::string editText(const std::string& flags, const std::string& extra = "")
{
    return "DefineEditText id=3 bounds=0,4000,0,1000 font=1 height=240 flags=" + flags + " " + extra
        + "\nPlaceObject depth=1 id=3\n";
}

// Not a real conversion: units below 0x80 pass through and any other unit turns into one '?'. The
// three-byte subscript two of the equation case is one stored unit, so "H₂O" compares as "H?O". A
// character stored as a surrogate pair would give two.
std::string utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? std::string(1, char(c)) : "?";
    return out;
}

using HtmlText = FieldTest;

// Imports each input into a fresh field and checks both the stored text and the export, because
// the two can differ in what they show: "a" and "a\n" both export as a single P. Where a FONT
// opens inside another, it names just the attributes that differ. After size 14, the "b" at 12
// gets <FONT SIZE="12"> and no FACE or COLOR. Fractions of a size are cut, so 17.664 comes back as
// 17.
TEST_F(HtmlText, DialectCasesExportExactly)
{
    // The version and the flags belong to the expectation as much as the markup does. The centred
    // paragraph stores "a\n" with 0x220 in version 10 but plain "a" with 0x200 in version 8, and
    // size 200 stays 200 in version 12 but becomes 127 in version 11.
    struct Case {
        int32_t version;
        const char* flags;
        const char* input;
        std::string text;     // stored units, '?' for those above 0x7f
        std::string exported;
    } cases[] = {
        { 10, "0x220", "<p align=\"center\">a</p>", "a\n", "<P ALIGN=\"CENTER\">" + kFont + "a</FONT></P>" },
        { 8, "0x200", "<p align=\"center\">a</p>", "a", "<P ALIGN=\"CENTER\">" + kFont + "a</FONT></P>" },
        { 10, "0x220", "<P ALIGN='Justify'>a</P>", "a\n", "<P ALIGN=\"JUSTIFY\">" + kFont + "a</FONT></P>" },
        { 10, "0x220", "<p align='middle'>a</p>", "a\n", "<P ALIGN=\"LEFT\">" + kFont + "a</FONT></P>" },
        { 10, "0x220", "<font size=\"+2\">a</font>b", "ab",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"14\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
            "KERNING=\"0\">a<FONT SIZE=\"12\">b</FONT></FONT></P>" },
        { 10, "0x200", "<font size='-2'>a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"10\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>" },
        { 10, "0x200", "<font size='20px'>a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"20\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>" },
        // Sizes above 127 points: content of version 12 on, without a VM core.
        { 11, "0x200", "<font size=\"200\">a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"127\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>" },
        { 12, "0x200", "<font size=\"200\">a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"200\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>" },
        { 12, "0x200", "<font size=\"0\">a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"1\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>" },
        // 20 x n past the int range saturates (107374182 points).
        { 12, "0x200", "<font size=\"2000000000\">a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"107374182\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>" },
        // Colours: "#" and hexadecimal digits, no shorthand; names ignored.
        { 10, "0x200", "<font color=\"#F00\">a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"12\" COLOR=\"#000F00\" LETTERSPACING=\"0\" KERNING=\"0\">a</FONT></P>" },
        { 10, "0x200", "<font color=\"red\">a</font>", "a", "<P ALIGN=\"LEFT\">" + kFont + "a</FONT></P>" },
        { 10, "0x200", "<font color=\"FF0000\">a</font>", "a", "<P ALIGN=\"LEFT\">" + kFont + "a</FONT></P>" },
        { 10, "0x200", "<font color='#ff8000' face='Serif' letterspacing='1.5' kerning='true'>a</font>", "a",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"Serif\" SIZE=\"12\" COLOR=\"#FF8000\" LETTERSPACING=\"1.5\" KERNING=\"1\">a</FONT></P>" },
        // The lab's equation lines: quoted in single quotes, a size with
        // decimals, subscript digits, a line feed for a space. Runs nest:
        // a format not on the FONT stack opens one more FONT.
        { 10, "0x220", "<FONT COLOR='#33CCFF' SIZE='17.664'>H\xe2\x82\x82O</FONT><FONT COLOR='#FFFFFF' SIZE='17.664'> + </FONT>"
                       "<FONT COLOR='#666666' SIZE='17.664'>Cl\xe2\x82\x82\ngas</FONT>",
            "H?O + Cl?\ngas",
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"17\" COLOR=\"#33CCFF\" LETTERSPACING=\"0\" KERNING=\"0\">"
            "H\xe2\x82\x82O<FONT COLOR=\"#FFFFFF\"> + <FONT COLOR=\"#666666\">Cl\xe2\x82\x82</FONT></FONT></FONT></P>"
            "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"17\" COLOR=\"#666666\" LETTERSPACING=\"0\" KERNING=\"0\">"
            "gas</FONT></P>" },
        // A closing I inside B is ignored.
        { 10, "0x200", "<b>x</i>y</b>z", "xyz", "<P ALIGN=\"LEFT\">" + kFont + "<B>xy</B>z</FONT></P>" },
        { 10, "0x200", "<i><u>a</u></i>", "a", "<P ALIGN=\"LEFT\">" + kFont + "<I><U>a</U></I></FONT></P>" },
        // Entities.
        { 10, "0x200", "&lt;&#65;&#x42;&foo;&amp", "<AB&foo;&amp",
            "<P ALIGN=\"LEFT\">" + kFont + "&lt;AB&amp;foo;&amp;amp</FONT></P>" },
        { 10, "0x200", "a&nbsp;b &quot;&apos;&gt;", "a?b \"'>",
            "<P ALIGN=\"LEFT\">" + kFont + "a\xc2\xa0" "b &quot;&apos;&gt;</FONT></P>" },
        // A CDATA section naming a tag acts as the tag.
        { 10, "0x220", "a<![CDATA[br]]>b", "a\nb",
            "<P ALIGN=\"LEFT\">" + kFont + "a</FONT></P><P ALIGN=\"LEFT\">" + kFont + "b</FONT></P>" },
        { 10, "0x200", "a<br>b<sbr>c", "ab\rc",
            "<P ALIGN=\"LEFT\">" + kFont + "ab</FONT></P><P ALIGN=\"LEFT\">" + kFont + "c</FONT></P>" },
        // Version 6: br breaks a single-line field too.
        { 6, "0x200", "a<br>b", "a\nb",
            "<P ALIGN=\"LEFT\">" + kFont + "a</FONT></P><P ALIGN=\"LEFT\">" + kFont + "b</FONT></P>" },
        // A cut tag or comment ends the text; what came before stays.
        { 10, "0x200", "ab<font size=", "ab", "<P ALIGN=\"LEFT\">" + kFont + "ab</FONT></P>" },
        { 10, "0x200", "ab<!-- x", "ab", "<P ALIGN=\"LEFT\">" + kFont + "ab</FONT></P>" },
        { 10, "0x200", "<b>ab<font color='#1'", "ab", "<P ALIGN=\"LEFT\">" + kFont + "<B>ab</B></FONT></P>" },
        // Links, tabs, bullets, paragraph formats.
        { 10, "0x220", "<a href=\"http://x/?a=1&amp;b\" target=\"_blank\">l</a>m", "lm",
            "<P ALIGN=\"LEFT\">" + kFont + "<A HREF=\"http://x/?a=1&b\" TARGET=\"_blank\">l</A>m</FONT></P>" },
        { 10, "0x220", "<a href='x\"y'>l</a>", "l", "<P ALIGN=\"LEFT\">" + kFont + "<A HREF=\"x&quot;y\" TARGET=\"\">l</A></FONT></P>" },
        { 10, "0x220", "a<tab>b", "a\tb", "<P ALIGN=\"LEFT\">" + kFont + "a\tb</FONT></P>" },
        { 10, "0x220", "x<li>a</li><li>b</li>", "x\na\nb\n",
            "<P ALIGN=\"LEFT\">" + kFont + "x</FONT></P><LI>" + kFont + "a</FONT></LI><LI>" + kFont + "b</FONT></LI>" },
        { 10, "0x220", "<textformat leftmargin='5' indent='-3' leading='2' blockindent='4' tabstops='10,2x0'>a</textformat>",
            "a", "<TEXTFORMAT LEFTMARGIN=\"5\" INDENT=\"-3\" LEADING=\"2\" BLOCKINDENT=\"4\" TABSTOPS=\"10,20\"><P ALIGN=\"LEFT\">"
                + kFont + "a</FONT></P></TEXTFORMAT>" },
        // Unknown elements have no effect.
        { 10, "0x200", "<foo>a</foo><?xml v?><!DOCTYPE x>b", "ab", "<P ALIGN=\"LEFT\">" + kFont + "ab</FONT></P>" },
    };
    for (const Case& c : cases) {
        // A movie for each case, since the version is fixed when the movie is made and no format
        // or text of the previous case may carry over.
        FieldMovie m(c.version, editText(c.flags));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr) << c.input;
        // The result 1 means the text was replaced. A new field is empty here and no input of the
        // table amounts to an empty text, so 0 would mean the import was wrongly skipped.
        EXPECT_EQ(f->importHtml(c.input, true), 1) << c.input;
        EXPECT_EQ(utf8(fieldText(*f)), c.text) << c.input << " v" << c.version;
        EXPECT_EQ(f->getHtmlText(), c.exported) << c.input << " v" << c.version;
    }
}

// Checks the result of importHtml, 1 for a replaced text and 0 for an unchanged one, first in a
// field that takes markup literally and then in one that parses it.
TEST_F(HtmlText, PlainFieldsAndTheUnchangedTest)
{
    {
        // No HTML flag: the markup is the text.
        FieldMovie m(10, editText("0x20"));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->importHtml("<b>x</b>\ry", true), 1);
        // The carriage return is stored as a line feed, and the export below turns it back into a
        // carriage return. A plain field therefore gives back what it was given, while its stored
        // units differ.
        EXPECT_EQ(utf8(fieldText(*f)), "<b>x</b>\ny");
        EXPECT_EQ(f->getHtmlText(), "<b>x</b>\ry");
        // The same text with the other line end counts as unchanged.
        EXPECT_EQ(f->importHtml("<b>x</b>\ny", true), 0);
        EXPECT_EQ(f->importHtml("<b>x</b>\ry", false), 0);
        // A space in place of the line end is a real difference, unlike the two kinds of line end
        // above, so this import goes through.
        EXPECT_EQ(f->importHtml("<b>x</b> y", false), 1);
        EXPECT_EQ(f->getTextRange(0, f->length(), "\n"), "<b>x</b> y");
    }
    {
        FieldMovie m(10, editText("0x200"));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        const std::string html = "<P ALIGN=\"LEFT\">" + kFont + "<B>x</B></FONT></P>";
        EXPECT_EQ(f->importHtml("<b>x</b>", true), 1);
        // The field was filled from the short "<b>x</b>", yet its full export counts as the same
        // text. The comparison therefore can't rest on the source string last passed in. Tests
        // that want a true re-import have to put another text in between.
        EXPECT_EQ(f->importHtml(html, true), 0);
        // A pending format change rebuilds the same text.
        f->formatsChanged = true;
        EXPECT_EQ(f->importHtml(html, true), 1);
        EXPECT_EQ(f->getHtmlText(), html);
        // The selection is kept inside the new text.
        f->setSelection(0, 1, true, false);
        // The selection covered the one character "x", from 0 to 1. With the text gone both ends
        // must drop to 0, or they would point past the end. An empty field also exports as an
        // empty string, without a P around nothing.
        EXPECT_EQ(f->importHtml("", true), 1);
        EXPECT_EQ(f->length(), 0);
        EXPECT_EQ(f->selectionBegin(), 0);
        EXPECT_EQ(f->selectionEnd(), 0);
        EXPECT_EQ(f->getHtmlText(), "");
    }
}

TEST_F(HtmlText, OlderContentClosesFontTagsByHalves)
{
    // Runs of formats A B C D then A: version 8 closes back to A (three
    // tags), version 7 closes ceil(4 / 2) = 2 and stays inside B.
    const std::string input = "<font color='#1'>a<font color='#2'>b<font color='#3'>c<font color='#4'>d"
                              "</font></font></font>a</font>";
    // The colours "#1" to "#4" are read as hexadecimal numbers, giving #000001 to #000004. Each
    // run differs from the one around it in colour alone, so four FONT tags are open when "d" is
    // written.
    const std::string head = "<P ALIGN=\"LEFT\"><FONT FACE=\"DejaVu Sans\" SIZE=\"12\" COLOR=\"#000001\" LETTERSPACING=\"0\" "
                             "KERNING=\"0\">a<FONT COLOR=\"#000002\">b<FONT COLOR=\"#000003\">c<FONT COLOR=\"#000004\">d";
    for (int32_t version : { 7, 8 }) {
        FieldMovie m(version, editText("0x200"));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        f->importHtml(input, true);
        // Both tails close the four open tags. Version 8 writes three before the last "a" and one
        // after it, version 7 two before and two after. What differs is just where the "a" sits in
        // the nesting.
        const std::string tail = version == 8 ? "</FONT></FONT></FONT>a</FONT></P>" : "</FONT></FONT>a</FONT></FONT></P>";
        EXPECT_EQ(f->getHtmlText(), head + tail) << version;
    }
}

// Nested elements from a seed: FONT, B, I, U, A, LI, TEXTFORMAT, IMG and
// text, to a depth.
std::string nested(uint32_t& seed, int depth)
{
    // A linear congruential generator. The comma makes the lambda store the new state in the
    // caller's seed and return 15 of its upper bits, and the unsigned product may wrap. Seed 1
    // becomes 1103527590, whose upper bits give 16838.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::string out;
    // One to three siblings per level. With seed 1, 16838 % 3 is 2, so the outermost level gets
    // three elements.
    for (int n = int(next() % 3) + 1; n-- > 0;) {
        // At depth 0 the choice is cut to the two text cases, which is what ends the recursion.
        // Above that all ten cases are open. Seed 1 draws 5758 next, and 5758 % 10 picks case 8, a
        // TEXTFORMAT.
        const uint32_t pick = next() % (depth > 0 ? 10 : 2);
        // The longest text is "t99", four bytes with its terminator. The number is drawn whichever
        // case follows, so cases that don't use the text still move the generator on.
        char text[8];
        std::snprintf(text, sizeof text, "t%u", next() % 100);
        switch (pick) {
        case 0: out += text; break;
        case 1: out += std::string(text) + "&amp;<br>"; break;
        // Sizes run from 8 to 27. The colour is written with decimal digits but read as
        // hexadecimal, so '#998' means 0x000998.
        case 2: out += "<font size='" + std::to_string(8 + next() % 20) + "' color='#" + std::to_string(next() % 999)
                       + "'>" + nested(seed, depth - 1) + "</font>"; break;
        case 3: out += "<b>" + nested(seed, depth - 1) + "</b>"; break;
        case 4: out += "<i>" + nested(seed, depth - 1) + "</i>"; break;
        case 5: out += "<u>" + nested(seed, depth - 1) + "</u>"; break;
        case 6: out += "<a href='h" + std::to_string(next() % 9) + "' target='t'>" + nested(seed, depth - 1) + "</a>"; break;
        case 7: out += "<li>" + nested(seed, depth - 1) + "</li>"; break;
        case 8: out += "<textformat leftmargin='" + std::to_string(next() % 30) + "' tabstops='5,9'>" + nested(seed, depth - 1)
                       + "</textformat>"; break;
        // Case 9. The image has no nested content and is followed by text, which puts ordinary
        // characters right after its placeholder.
        default: out += "<img src='p" + std::to_string(next() % 9) + ".png' width='4' hspace='2'>" + text; break;
        }
    }
    return out;
}

// Checks that the export is a fixed point: importing it and exporting again must give the same
// string. The input itself isn't compared with the export, because the export normalises it, for
// instance by writing out a FONT for each paragraph.
TEST_F(HtmlText, ExportsSurviveReimport)
{
    std::vector<std::string> inputs = {
        "<p align='right'><font face='Serif' size='14'>x<b>y<i>z</i></b></font></p><p>w</p>",
        "<textformat indent='3'><li>one</li><li><a href='u'>two</a></li></textformat>end",
        "<p><img src='a.JPG?x' width='10' height='5' alt='A' id='pic' align='Right' vspace='1' hspace='2' "
        "checkPolicyFile='TRUE'>after</p>",
        "<a href='l' target='_self'><img src='b.qvx'>x</a>",
        "a\r\rb",
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // nested() advances the seed it is given by reference, so it works on a copy and leaves
        // the loop counter alone.
        uint32_t s = seed;
        inputs.push_back(nested(s, 4));
    }
    // 300 nested FONT runs, then a paragraph in the field's own format.
    std::string deep;
    // The 300 colours are all different, as "#1" to "#300" read as hexadecimal stay distinct. No
    // run can merge with its neighbour, and each must open a FONT of its own. The letters start at
    // 'b', since i begins at 1.
    for (int i = 1; i <= 300; ++i)
        deep += "<font color='#" + std::to_string(i) + "'>" + char('a' + i % 26);
    for (int i = 1; i <= 300; ++i)
        deep += "</font>";
    // This entry has to stay the last one: the checks after the loop fetch it with inputs.back().
    inputs.push_back("<p>" + deep + "</p><p>z</p>");
    for (int32_t version : { 8, 10 }) {
        for (const std::string& input : inputs) {
            FieldMovie m(version, editText("0x220"));
            RichEdit* f = m.field();
            ASSERT_NE(f, nullptr);
            f->importHtml(input, true);
            const std::string first = f->getHtmlText();
            // Without this step the next import would find its text unchanged and return at once,
            // and 'second' would equal 'first' without anything having been parsed.
            f->importHtml(first + " ", true);   // a different text, so it is imported again
            f->importHtml(first, true);
            const std::string second = f->getHtmlText();
            size_t at = 0;
            // Finds the first differing character for the failure message, which then shows up to
            // 80 characters before it and 200 in all. 'at' can't pass the end of either string, so
            // the substr calls below stay in range.
            while (at < first.size() && at < second.size() && first[at] == second[at])
                ++at;
            EXPECT_EQ(second, first) << input << "\n first differs at " << at << ": "
                                     << first.substr(at > 80 ? at - 80 : 0, 200) << "\n second: "
                                     << second.substr(at > 80 ? at - 80 : 0, 200);
        }
    }
    FieldMovie m(10, editText("0x220"));
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    f->importHtml(inputs.back(), true);
    const std::string exported = f->getHtmlText();
    size_t closes = 0;
    for (size_t at = exported.find("</FONT>"); at != std::string::npos; at = exported.find("</FONT>", at + 1))
        ++closes;
    // 300 closing tags for the nested runs of the first paragraph and one for the FONT around "z"
    // in the second.
    EXPECT_EQ(closes, 301u);
    // After a re-import the last paragraph is still in the field's format.
    f->importHtml(exported, true);
    // The 300 letters take the indexes 0 to 299, the line end of the first paragraph is at 300 and
    // "z" at 301. That is the index looked up below.
    EXPECT_EQ(fieldText(*f).substr(300), u"\nz\n");
    int32_t z = 0, offset = 0;
    f->findLineOfChar(301, z, offset);
    // Opaque black is the colour of the field's own format. Any of the 300 run colours here would
    // mean that the formats of the first paragraph had leaked into the second.
    EXPECT_EQ(f->charFormatAt(f->line(z).at(offset).charFormatIndex)->color, 0xff000000u);
}

// Here the markup arrives as the initial text of the definition instead of through importHtml. It
// must be parsed in the same way and lead to an export that survives a re-import.
TEST_F(HtmlText, WriterMoviesInitialHtmlSurvivesReimport)
{
    const std::pair<const char*, const char*> texts[] = {
        { "<p align='center'><font color='#FF0000' size='20'>Red</font> and <b>bold</b></p>",
            "<P ALIGN=\"CENTER\"><FONT FACE=\"DejaVu Sans\" SIZE=\"20\" COLOR=\"#FF0000\"" },
        { "<textformat leftmargin='4' tabstops='30,60'><li>a<tab>b</li></textformat><a href='x' target='_top'>l</a>",
            "<TEXTFORMAT LEFTMARGIN=\"4\" TABSTOPS=\"30,60\"><LI>" },
        { "<img src='pic.png' width='20' height='10' vspace='3'>under",
            "<IMG SRC=\"pic.png\" WIDTH=\"20\" HEIGHT=\"10\" VSPACE=\"3\">" },
    };
    for (const auto& [html, part] : texts) {
        // The markup is placed between double quotes in the definition, so the samples quote their
        // attributes with single quotes. A double quote inside one would end the text early.
        FieldMovie m(10, editText("0x2a0", std::string("text=\"") + html + "\""));
        ASSERT_NE(m.node, nullptr) << html;
        text::FieldRegistry registry(m.node->collector());
        RichEdit* f = registry.fieldOf(*m.node);
        ASSERT_NE(f, nullptr) << html;
        const std::string first = f->getHtmlText();
        // Just a telling piece of the export is compared, enough to show that the markup was
        // parsed and not stored as text.
        EXPECT_NE(first.find(part), std::string::npos) << first;
        // Emptied first, so that importing the field's own export isn't skipped as unchanged.
        f->importHtml("", true);
        f->importHtml(first, true);
        EXPECT_EQ(f->getHtmlText(), first) << html;
    }
}

TEST_F(HtmlText, ImageRecordsAndTheirMarkup)
{
    FieldMovie m(10, editText("0x220"));
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    f->importHtml("ab<img src='a.JPG?x' width='10' align='Right' id='pic' alt='A'>"
                  "<a href='u' target='t'><img src='b.jpeg' align='right' checkpolicyfile='true'></a>"
                  "<img>",
        true);
    const auto& tags = f->imageTags();
    // Three IMG tags but two records: the one without a src leaves neither a record nor a
    // placeholder. The stored text is thus four units long, "ab" and two spaces.
    ASSERT_EQ(tags.size(), 2u);
    // The position is the index of the placeholder in the stored text. "ab" takes 0 and 1, so the
    // two images stand at 2 and 3.
    EXPECT_EQ(tags[0].position, 2);
    EXPECT_TRUE(tags[0].isMedia);
    EXPECT_FALSE(tags[0].startsText);
    // The value 'Right' isn't recognised because of its capital and falls back to left, whereas
    // the lower-case 'right' of the second image is taken.
    EXPECT_EQ(tags[0].align, text::ImageTag::Align::Left);
    EXPECT_EQ(tags[0].width, 10);
    // The tag gave neither hspace nor vspace, so both hold the default of 8. The stored markup
    // below leaves the defaults out.
    EXPECT_EQ(tags[0].hspace, 8);
    EXPECT_EQ(tags[0].vspace, 8);
    EXPECT_EQ(tags[0].id.value_or(""), "pic");
    EXPECT_FALSE(tags[0].url.has_value());
    EXPECT_EQ(tags[1].position, 3);
    EXPECT_FALSE(tags[1].isMedia);
    EXPECT_EQ(tags[1].align, text::ImageTag::Align::Right);
    EXPECT_TRUE(tags[1].checkPolicyFile);
    // The link around the image is copied into its record. The first image stands outside any
    // link, so its url has no value at all, which is not the same as an empty one.
    EXPECT_EQ(tags[1].url.value_or(""), "u");
    EXPECT_EQ(tags[1].target.value_or(""), "t");
    // The placeholder holds the normalised markup in attribute order.
    int32_t lineIndex = 0, offset = 0;
    f->findLineOfChar(2, lineIndex, offset);
    const text::ECharFormat* placeholder = f->charFormatAt(f->line(lineIndex).at(offset).charFormatIndex);
    // The input had the order src, width, align, id, alt. The stored form puts ALT and ID before
    // ALIGN and writes the alignment that was used, "left", not the rejected 'Right'.
    EXPECT_EQ(placeholder->imageMarkup, "<IMG SRC=\"a.JPG?x\" WIDTH=\"10\" ALT=\"A\" ID=\"pic\" ALIGN=\"left\">");
    EXPECT_EQ(placeholder->size, -40);
    EXPECT_EQ(utf8(fieldText(*f)), "ab  ");
    // Version 8 writes the markup after the link, older content before it.
    const std::string html = f->getHtmlText();
    EXPECT_NE(html.find("<A HREF=\"u\" TARGET=\"t\"><IMG SRC=\"b.jpeg\" ALIGN=\"right\" CHECKPOLICYFILE=\"true\"></A>"),
        std::string::npos)
        << html;
    f->importHtml(html, true);
    ASSERT_EQ(f->imageTags().size(), 2u);
    EXPECT_EQ(f->imageTags()[1].url.value_or(""), "u");

    // The extension test looks anywhere in src, and only at the eight forms.
    const std::pair<const char*, bool> sources[] = { { "a.JPG?x", true }, { "x.jpeg", false }, { "m.qvx", true },
        { "p.PNG", true }, { "g.gif#1", true }, { "a.Jpg", false }, { "dir.png/x", true } };
    // The letters must be all lower or all upper case, so "a.Jpg" fails, and ".jpeg" fails because
    // it doesn't contain ".jpg". A match in the middle is enough, as "dir.png/x" shows.
    for (const auto& [src, media] : sources)
        EXPECT_EQ(text::isMediaSource(src), media) << src;
}

TEST_F(HtmlText, ImagesAreIgnoredInOldAndApplicationContent)
{
    // Two separate reasons to drop images: in the first pair the old version with an ordinary
    // address, in the second the app: address with a version that otherwise keeps them.
    for (const auto& [version, url] : { std::pair<int32_t, const char*> { 6, "http://h/m.qvx" }, { 10, "app:/main.qvx" } }) {
        FieldMovie m(version, editText("0x220"));
        ASSERT_NE(m.node, nullptr);
        // Set before the import, because that is where an IMG is either kept or dropped. The text
        // must come out as "ab", without even a placeholder between the letters.
        dynamic_cast<ScriptThread*>(m.node->character()->owner)->movie()->setUrl(url);
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        f->importHtml("a<img src='x.png'>b", true);
        EXPECT_TRUE(f->imageTags().empty()) << url;
        EXPECT_EQ(fieldText(*f), u"ab") << url;
    }
}

TEST_F(HtmlText, DefinitionDefaultsWithoutAFont)
{
    FieldMovie m(10, "DefineEditText id=3 bounds=0,4000,0,1000 flags=0x200\nPlaceObject depth=1 id=3\n");
    RichEdit* f = m.field();
    ASSERT_NE(f, nullptr);
    // A colour that must not show up in the export. The import starts from the defaults of the
    // definition, here black Times New Roman at 12 points, and not from the format the field holds
    // at the moment.
    f->charFormat.color = 0xff123456;
    f->importHtml("x", true);
    EXPECT_EQ(f->getHtmlText(),
        "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">x</FONT></P>");
}

// Deleting in the middle of wrapped text must leave the same lines as a field that was given the
// shortened text from the start. Stale line breaks after the cut would show as a difference.
TEST_F(HtmlText, DeletingARangeWrapsTheLinesAgain)
{
    const std::string words = "the quick brown fox jumps over the lazy dog and runs far away into the woods";
    for (int32_t version : { 6, 10 }) {
        std::vector<std::u16string> expected;
        {
            FieldMovie fresh(version, editText("0x60"));
            RichEdit* f = fresh.field();
            ASSERT_NE(f, nullptr);
            // Index 30 is the space after "over", so this text has two spaces after the first
            // "the". The deletion below takes 4 up to but not including 30, which is "quick brown
            // fox jumps over", and leaves the same two spaces.
            f->importHtml("the " + words.substr(30), true);
            // Copied out as strings, because the movie and its field end with this block.
            expected = lineTexts(*f);
        }
        FieldMovie m(version, editText("0x60"));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        f->importHtml(words, true);
        // With two lines or fewer the deletion would hardly disturb any wrapping, and the
        // comparison would prove little.
        ASSERT_GT(f->lineCount(), 2) << version;
        f->deleteRange(4, 30);
        EXPECT_EQ(lineTexts(*f), expected) << version;
    }
}

// ---- Binding ----

// Two fields bound to "v" at depths 1 and 2, of the initial texts "one" and "two".
const std::string kTwoFieldsBoundToV = "DefineEditText id=3 bounds=0,4000,0,1000 font=1 height=240 variable=\"v\" text=\"one\"\n"
                                       "DefineEditText id=4 bounds=0,4000,0,1000 font=1 height=240 variable=\"v\" text=\"two\"\n"
                                       "PlaceObject depth=1 id=3\nPlaceObject depth=2 id=4\n";

// Follows two fields through binding, writing back, unbinding and rebinding. The order of the
// fieldOf calls matters: the field made first creates the variable, the second finds it there.
TEST_F(HtmlText, LegacyFieldsBoundToOneNameChain)
{
    FieldMovie m(6, kTwoFieldsBoundToV);
    ASSERT_NE(m.node, nullptr);
    SObject* second = childAtDepth(m.node->parent(), 2);
    ASSERT_NE(second, nullptr);
    // Both fields have to come from one registry, since they meet in the bound variables that its
    // services hold.
    text::FieldRegistry registry(m.node->collector());
    RichEdit* a = registry.fieldOf(*m.node);
    RichEdit* b = registry.fieldOf(*second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->variablePath(), "_level0:v");
    EXPECT_EQ(b->variablePath(), "_level0:v");
    const auto variables = registry.services().variables;
    ASSERT_NE(variables, nullptr);
    // The field bound last stands at the head of the chain.
    EXPECT_EQ(variables->chain("_level0:v"), (std::vector<RichEdit*> { b, a }));
    // The first field made the variable from its initial text; the second
    // shows the variable, not its own text.
    EXPECT_EQ(variables->read("_level0:v").value_or("none"), "one");
    EXPECT_EQ(fieldText(*a), u"one");
    EXPECT_EQ(fieldText(*b), u"one");
    // Writing back, then unbinding the first leaves the second registered.
    a->importHtml("edited", true);
    // Importing the text changes the field alone. The variable gets the new value through this
    // explicit write.
    a->writeVariable();
    EXPECT_EQ(variables->read("_level0:v").value_or("none"), "edited");
    a->setVariableName("");
    EXPECT_EQ(a->variablePath(), "");
    EXPECT_EQ(variables->chain("_level0:v"), (std::vector<RichEdit*> { b }));
    // Rebinding takes the variable's value at once.
    a->setVariableName("w");
    EXPECT_EQ(variables->registered("_level0:w"), a);
    // The slash form names the root timeline, so it resolves to the same path as the plain "w" of
    // the first field and both end up in one chain.
    b->setVariableName("/:w");
    EXPECT_EQ(b->variablePath(), "_level0:w");
    EXPECT_EQ(variables->chain("_level0:w"), (std::vector<RichEdit*> { b, a }));
    // The new variable did not exist: b shows its initial text and makes it.
    EXPECT_EQ(fieldText(*b), u"two");
    // The earlier binding of a to "w" did not make the variable. Had it done so, b would show that
    // value instead of its own initial text.
    EXPECT_EQ(variables->read("_level0:w").value_or("none"), "two");
}

TEST_F(HtmlText, LegacyFieldsFollowTheMemberOfTheirClip)
{
    FieldMovie m(6, kTwoFieldsBoundToV);
    ASSERT_NE(m.node, nullptr);
    LegacyPaths paths(m.clips);
    text::FieldRegistry registry(m.node->collector());
    RichEdit* a = registry.fieldOf(*m.node);
    RichEdit* b = registry.fieldOf(*childAtDepth(m.node->parent(), 2));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->variablePath(), "_level0:v");
    // The variable is the root clip's member, made from the first field's text.
    legacy::ScriptHeap& heap = m.player()->legacyHeap();
    ScriptThread* root = LegacyClips::timelineOf(m.node->parent());
    ASSERT_NE(root, nullptr);
    // The part of the path after the colon is an ordinary member of this object. Scripts and
    // fields therefore read and write the same value, and the test can look at it from both sides.
    legacy::ScriptObject* rootClip = root->ensureClipObject(heap);
    EXPECT_EQ(rootClip->getMember("v").stringValue(), "one");
    EXPECT_EQ(fieldText(*b), u"one");

    // A store by path shows in both fields; a field's own write in the other.
    paths.setVariableByPath(root, "v", heap.string("three"));
    EXPECT_EQ(fieldText(*a), u"three");
    EXPECT_EQ(fieldText(*b), u"three");
    a->importHtml("typed", true);
    // The write reaches the member and, through it, the other field, without any call on b.
    a->writeVariable();
    EXPECT_EQ(rootClip->getMember("v").stringValue(), "typed");
    EXPECT_EQ(fieldText(*b), u"typed");
    // A deletion empties them.
    EXPECT_TRUE(rootClip->deleteVariable("v"));
    EXPECT_EQ(fieldText(*a), u"");
    EXPECT_EQ(fieldText(*b), u"");
    // A member of another name leaves them alone.
    paths.setVariableByPath(root, "w", heap.string("other"));
    EXPECT_EQ(fieldText(*a), u"");
}

// The field sits inside a named sprite here, so its variable path contains the clip's name.
// Renaming the clip has to move the registration to the new path.
TEST_F(HtmlText, RenamingAClipRebindsTheFieldsBelowIt)
{
    text::installEditTextKind();
    RunnerFixture f(6);
    LegacyClips clips(*f.tree.player);
    qvx::QvxWriter w(6, { 0, 8000, 0, 6000 }, 12 << 8);
    qvx::EditText edit;
    edit.bounds = { 0, 4000, 0, 1000 };
    edit.variableName = "v";
    w.defineEditText(3, edit);
    qvx::TagList inside;
    inside.placeObject(placeAt(1, 3)).showFrame();
    w.defineSprite(4, inside);
    w.placeObject(placeAt(1, 4, 0, "clip")).showFrame().end();
    ScriptPlayer* movie = f.load(w);
    ASSERT_NE(movie, nullptr);
    // The order counts: the root's first frame places the clip, and the clip's own first frame
    // then places the field. Each node is looked up after the step that creates it.
    movie->advanceFrame();
    SObject* clipNode = childAtDepth(movie->displayNode(), 1);
    ASSERT_NE(clipNode, nullptr);
    ScriptThread* clip = LegacyClips::timelineOf(clipNode);
    ASSERT_NE(clip, nullptr);
    clip->advanceFrame();
    SObject* fieldNode = childAtDepth(clipNode, 1);
    ASSERT_NE(fieldNode, nullptr);

    text::FieldRegistry registry(fieldNode->collector());
    // Links the display tree to the registry, so that the rename below can find the fields under
    // the clip. The tree holds a plain pointer to a local object.
    f.tree.player->displayTree().textFields = &registry;
    RichEdit* field = registry.fieldOf(*fieldNode);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->variablePath(), "_level0/clip:v");
    legacy::ScriptAtom name;
    name.setString(f.tree.player->legacyHeap(), "renamed");
    clips.setClipProperty(*clip, LegacyClips::kName, name);
    EXPECT_EQ(field->variablePath(), "_level0/renamed:v");
    EXPECT_EQ(registry.services().variables->registered("_level0/renamed:v"), field);
    // The old path must be empty as well, or a later store to it would still reach the field.
    EXPECT_EQ(registry.services().variables->registered("_level0/clip:v"), nullptr);
    // The registry is declared after the fixture and is destroyed before it. Without this reset
    // the tree would be left with a dangling pointer while the fixture is torn down.
    f.tree.player->displayTree().textFields = nullptr;
}

TEST_F(HtmlText, ScriptContentHasNoPathAndShowsItsHtmlInitialText)
{
    FieldMovie m(10, "FileAttributes flags=0x08\n" + editText("0x220", "variable=\"v\" text=\"<b>bold</b>\""));
    ASSERT_NE(m.node, nullptr);
    // Must be set before fieldOf makes the field, as the binding is decided then. The definition
    // still names the variable "v", but the field ends up with an empty path and no path is
    // registered.
    dynamic_cast<ScriptThread*>(m.node->character()->owner)->movie()->setRunsVmCode(true);
    text::FieldRegistry registry(m.node->collector());
    RichEdit* f = registry.fieldOf(*m.node);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->variablePath(), "");
    EXPECT_EQ(fieldText(*f), u"bold");
    EXPECT_EQ(f->getHtmlText(), "<P ALIGN=\"LEFT\">" + kFont + "<B>bold</B></FONT></P>");
    EXPECT_EQ(registry.services().variables->pathCount(), 0u);
}

// Stands in for the script side of a field and counts the scroll events sent to it. 'listening' is
// the answer to whether anybody would hear one, so a test can switch the listener off.
class ScrollRecorder final : public text::FieldScriptSide {
public:
    bool hasDisplayObject(const RichEdit&) const override { return true; }
    bool dispatchTextInput(RichEdit&, const std::string&) override { return false; }
    bool willTriggerScroll(const RichEdit&) const override { return listening; }
    void dispatchScroll(RichEdit&) override { ++events; }
    bool listening = true;
    int events = 0;
};

TEST_F(HtmlText, ScrollNotificationOnlyWhenTheValuesMove)
{
    const std::string lines = editText("0x20", "variable=\"v\" text=\"1\\r2\\r3\\r4\\r5\\r6\\r7\\r8\\r9\"");
    {
        // A script field: one "scroll" per move, none without a listener.
        FieldMovie m(10, lines);
        ScrollRecorder script;
        // Put in place before field() is called, so that the field has its script side from the
        // start.
        m.services.scriptSide = &script;
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        f->importHtml("1\r2\r3\r4\r5\r6\r7\r8\r9", true);
        // Nine lines of 240 twips need at least 2160, far more than the 1000 the field is high.
        // Without an overflow no scroll value could move and the counts below would mean nothing.
        ASSERT_GT(f->maxScrollV(), 1);
        bool reported = false;
        // The import alone changed the scroll values, the maximum among them, so the first call
        // reports a move although setScrollV hasn't been called yet.
        f->notifyScroll(0x100000, &reported);
        EXPECT_TRUE(reported);
        EXPECT_EQ(script.events, 1);
        f->setScrollV(2);
        f->notifyScroll(0x100000, nullptr);
        f->setScrollV(2);
        f->notifyScroll(0x100000, nullptr);
        EXPECT_EQ(script.events, 2);
        script.listening = false;
        f->setScrollV(1);
        f->notifyScroll(0x100000, nullptr);
        EXPECT_EQ(script.events, 2);
    }
    for (int32_t version : { 5, 6 }) {
        // Legacy fields queue their scroll action once; version 5 never.
        FieldMovie m(version, lines);
        // Supplied by hand, because the queued actions are read from this object below.
        m.services.variables = std::make_shared<text::BoundVariables>(m.player());
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        f->importHtml("1\r2\r3\r4\r5\r6\r7\r8\r9", true);
        f->setScrollV(2);
        f->notifyScroll(0x100000, nullptr);
        f->setScrollV(3);
        f->notifyScroll(0x100000, nullptr);
        // Two moves give a single action in version 6: the flag checked below is still set from
        // the first one, and the second adds nothing to the queue.
        EXPECT_EQ(m.services.variables->actions().size(), version == 5 ? 0u : 1u) << version;
        EXPECT_EQ(f->scrollEventQueued, version == 6);
    }
}

} // namespace
} // namespace coreplayer::test
