// TextBlock.dump and TextLine.dump through movie code: a block of text, a
// quarter-turned run and a graphic against a checked-in dump (which
// python3's XML parser must accept), the value formats, font-name
// escaping, and what invalid lines dump.

#include "scriptblocks/player/ids/ElementFormatIds.h"
#include "scriptblocks/player/ids/FontDescriptionIds.h"
#include "scriptblocks/player/ids/GraphicElementIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "tests/text/script/LineRun.h"
#include "text/script/LineDump.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace coreplayer::test {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether python3's XML parser takes the text.
bool parsesAsXml(const std::string& xml)
{
    // One file a process: the suite runs the tests of this file side by side.
    const std::string path = testing::TempDir() + "line-dump-" + std::to_string(::getpid()) + ".xml";
    std::ofstream(path, std::ios::binary) << xml;
    const std::string command = "python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " + path;
    const bool parsed = qx::test::shell(command.c_str()) == 0;
    std::remove(path.c_str());
    return parsed;
}

TEST(LineDumps, FixedValuesAreExactElevenDigitDecimals)
{
    const struct {
        int64_t v;
        const char* text;
    } cases[] = {
        {0, "0.00000000000"}, {1, "0.00048828125"}, {-3072, "-1.50000000000"}, {-2048, "-1.00000000000"},
        {2047, "0.99951171875"}, {24576, "12.00000000000"}, {-1, "-0.00048828125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textengine::fixedText(c.v), c.text) << c.v;
}

TEST(LineDumps, FontNamesAreEscapedAndCutAtACharacterBoundary)
{
    const std::string ascii(120, 'a');
    const std::string accentAtTheCut = std::string(98, 'b') + "\xC3\xA9" + "c";   // é spans bytes 98 and 99
    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {"DejaVu Sans", "DejaVu Sans"},
        {"Tom's & Jerry's <Bold>", "Tom&apos;s &amp; Jerry&apos;s &lt;Bold>"},
        {ascii, std::string(99, 'a')},
        {accentAtTheCut, std::string(98, 'b')},
        {std::string(97, 'b') + "\xC3\xA9", std::string(97, 'b') + "\xC3\xA9"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textengine::fontNameText(c.name), c.text) << c.name;
    // A name with every escaped character still makes a well-formed attribute.
    EXPECT_TRUE(parsesAsXml("<glyph fontName='" + textengine::fontNameText("a'b&c<d") + "'/>"));
}

// A format whose embedded font no movie has gets the built-in face, whose
// font character carries no name: a character no installed font has
// either stays with it and dumps as an embedded glyph of "Builtin-Notdef",
// regular. A device font's glyph next to it does not.
TEST(LineDumps, TheBuiltInFaceDumpsAsTheNamelessEmbeddedFont)
{
    LineRun run;
    run.bound.enter([&] {
        Atom description = run.make(classes::FontDescription::id, run.text("NoSuchEmbeddedFont"));
        EXPECT_EQ(run.put(description, "fontLookup", run.text("embeddedCFF")), "");
        Atom missing = run.make(classes::ElementFormat::id, description);
        Atom b = run.block(run.group({run.textElement("\xF4\x8F\xBF\xBD", missing),
                                          run.textElement("A", run.format("DejaVuSans", 12))}));
        Atom l = run.line(b, kNullObjectAtom, 1000);
        ASSERT_NE(l, kNullObjectAtom);
        const std::string dump = run.show(run.result(l, "dump"));
        EXPECT_EQ(attributes(dump, "glyph", "isEmbedded"), (std::vector<std::string> {"y", "n"})) << dump;
        EXPECT_EQ(attributes(dump, "glyph", "fontName"),
                  (std::vector<std::string> {"Builtin-Notdef", "DejaVu Sans"}));
        EXPECT_EQ(attributes(dump, "glyph", "isBold"), (std::vector<std::string> {"n", "n"}));
        EXPECT_EQ(attributes(dump, "glyph", "gid"), (std::vector<std::string> {"0", "36"}));
        EXPECT_TRUE(parsesAsXml(dump));
    });
}

TEST(LineDumps, TextARotatedRunAndAGraphicDumpAsTheCheckedInFile)
{
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("DejaVuSans", 12);
        Atom shape = run.make(classes::Shape::id);
        Atom picture = run.make(classes::GraphicElement::id, shape);
        EXPECT_EQ(run.put(picture, "elementWidth", run.number(10)), "");
        EXPECT_EQ(run.put(picture, "elementHeight", run.number(8)), "");
        EXPECT_EQ(run.put(picture, "elementFormat", f), "");
        Atom turned = run.textElement("up", f);
        EXPECT_EQ(run.put(turned, "textRotation", run.text("rotate90")), "");
        Atom b = run.block(run.group({run.textElement("Hello, world", f), picture, turned}));
        Atom l = run.line(b, kNullObjectAtom, 1000);
        ASSERT_NE(l, kNullObjectAtom);
        const std::string dump = run.show(run.result(b, "dump"));
        const std::string expected = readFile(std::string(TEXT_ENGINE_SCRIPT_FIXTURES) + "/hello-dump.xml");
        if (dump != expected)
            std::ofstream(testing::TempDir() + "hello-dump.xml", std::ios::binary) << dump;
        EXPECT_EQ(dump, expected) << "written to " << testing::TempDir() << "hello-dump.xml";
        EXPECT_TRUE(parsesAsXml(dump));
        // The line's own dump is the block's line at level 0.
        const std::string lineDump = run.show(run.result(l, "dump"));
        EXPECT_TRUE(parsesAsXml(lineDump));
        EXPECT_EQ(attributes(lineDump, "glyph", "gid"), attributes(dump, "glyph", "gid"));
        EXPECT_EQ(attributes(lineDump, "graphic", "child"), std::vector<std::string> {"0"});
    });
}

TEST(LineDumps, GlyphIdsAndPlacesFollowTheShapedAdvances)
{
    // hb-shape's glyph ids and advances for the same text: x of each glyph
    // is the sum of the advances before it, scaled to 12 px.
    const std::string command = std::string("hb-shape --no-glyph-names --no-clusters '") + kDejaVuSans + "' 'Hello, world'";
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        out.append(chunk, n);
    qx::test::closeToolOutput(pipe);
    std::vector<std::string> ids;
    std::vector<int> advances;
    for (size_t at = out.find_first_of("[|"); at != std::string::npos; at = out.find('|', at + 1)) {
        ids.push_back(out.substr(at + 1, out.find('+', at) - at - 1));
        advances.push_back(std::stoi(out.substr(out.find('+', at) + 1)));
    }
    ASSERT_EQ(ids.size(), 12u);

    LineRun run;
    run.bound.enter([&] {
        Atom l = run.line(run.block(run.textElement("Hello, world", run.format("DejaVuSans", 12))), kNullObjectAtom, 1000);
        ASSERT_NE(l, kNullObjectAtom);
        const std::string dump = run.show(run.result(l, "dump"));
        EXPECT_EQ(attributes(dump, "glyph", "gid"), ids);
        std::vector<std::string> xs;
        int64_t pen = 0;
        for (int advance : advances) {
            xs.push_back(textengine::fixedText(pen * 12));   // 2048 units per em at 12 px
            pen += advance;
        }
        EXPECT_EQ(attributes(dump, "glyph", "x"), xs);
        EXPECT_EQ(attributes(dump, "cluster", "xLeft").size(), 12u);
    });
}

TEST(LineDumps, QuarterTurnedLinesColoursAndInvalidLines)
{
    LineRun run;
    run.bound.enter([&] {
        // On a rotate90 line a glyph one advance to the right prints x 0
        // and y that advance.
        Atom f = run.format("DejaVuSans", 12);
        Atom upright = run.line(run.block(run.textElement("ab", f)), kNullObjectAtom, 1000);
        Atom b = run.block(run.textElement("ab", f));
        EXPECT_EQ(run.put(b, "lineRotation", run.text("rotate90")), "");
        Atom sideways = run.line(b, kNullObjectAtom, 1000);
        ASSERT_NE(upright, kNullObjectAtom);
        ASSERT_NE(sideways, kNullObjectAtom);
        const std::string flat = run.show(run.result(upright, "dump"));
        const std::string turned = run.show(run.result(sideways, "dump"));
        const std::vector<std::string> flatX = attributes(flat, "glyph", "x");
        ASSERT_EQ(flatX.size(), 2u);
        EXPECT_NE(flatX[1], "0.00000000000");
        EXPECT_EQ(attributes(turned, "glyph", "x"), (std::vector<std::string> {"0.00000000000", "0.00000000000"}));
        EXPECT_EQ(attributes(turned, "glyph", "y"), flatX);
        EXPECT_EQ(attributes(turned, "glyph", "rotation"), (std::vector<std::string> {"90", "90"}));
        EXPECT_EQ(attributes(turned, "line", "rotation"), std::vector<std::string> {"90"});

        // Half-transparent green.
        Atom green = run.format("DejaVuSans", 12);
        EXPECT_EQ(run.put(green, "color", run.integer(0x00FF00)), "");
        EXPECT_EQ(run.put(green, "alpha", run.number(0.5)), "");
        Atom g = run.line(run.block(run.textElement("g", green)), kNullObjectAtom, 1000);
        EXPECT_EQ(attributes(run.show(run.result(g, "dump")), "glyph", "color"), std::vector<std::string> {"#7F00FF00"});

        // An invalid line dumps null; a block whose first line is invalid
        // dumps the declaration and an empty block.
        Atom twoLines = run.block(run.textElement("one two", f));
        Atom first = run.line(twoLines, kNullObjectAtom, 30);
        ASSERT_NE(first, kNullObjectAtom);
        ASSERT_NE(run.line(twoLines, first, 30), kNullObjectAtom);
        EXPECT_EQ(attributes(run.show(run.result(twoLines, "dump")), "line", "rotation").size(), 2u);
        EXPECT_EQ(run.put(first, "validity", run.text("invalid")), "");
        EXPECT_EQ(run.show(run.result(first, "dump")), "null");
        EXPECT_EQ(run.show(run.result(twoLines, "dump")), "<?xml version='1.0' encoding='UTF-8'?>\n<block>\n</block>\n");
    });
}

} // namespace
} // namespace coreplayer::test
