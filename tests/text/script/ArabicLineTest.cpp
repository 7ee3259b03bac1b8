// Urdu words in Noto Nastaliq Urdu (cursive chains that rise along the
// word) through movie code: a TextLine of each word at 1000 px, one pixel a
// font unit, dumps its glyphs as hb-shape (libharfbuzz-bin, the oracle)
// shapes the word with the features the Arabic shaper applies: the same
// glyph ids in visual order, each at hb-shape's pen position plus offset.

#include "tests/text/script/LineRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr const char* kNastaliq = "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf";
// The Arabic shaper's features with kerning on; hb-shape's others off.
constexpr const char* kArabicFeatures =
    "--features=-abvm,-blwm,-dist,-rclt,-rvrn,-ltra,-ltrm,-rtla,-rtlm,-frac,-numr,-dnom,-rand,-trak,-vert,"
    "+ccmp,+locl,+rlig,+liga,+clig,+calt,+cswh,+curs,+mark,+mkmk,+kern --script=Arab --direction=rtl "
    "--remove-default-ignorables";

struct Place {
    std::string gid;
    long x;
    long y;
};

std::vector<Place> expectedPlaces(const std::string& word)
{
    std::vector<Place> places;
    long pen = 0;
    for (const HbGlyph& g : hbGlyphs(kNastaliq, word, kArabicFeatures)) {
        places.push_back({std::to_string(g.gid), pen + g.dx, -long(g.dy)});
        pen += g.advance;
    }
    return places;
}

std::vector<Place> dumpedPlaces(const std::string& dump)
{
    const std::vector<std::string> gids = attributes(dump, "glyph", "gid");
    const std::vector<std::string> xs = attributes(dump, "glyph", "x");
    const std::vector<std::string> ys = attributes(dump, "glyph", "y");
    std::vector<Place> places;
    for (size_t i = 0; i < gids.size() && i < xs.size() && i < ys.size(); ++i)
        places.push_back({gids[i], std::lround(std::stod(xs[i])), std::lround(std::stod(ys[i]))});
    return places;
}

std::string text(const std::vector<Place>& places)
{
    std::string out;
    for (const Place& p : places)
        out += p.gid + "@" + std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    return out;
}

TEST(ArabicLines, UrduWordsDumpTheGlyphsAndPlacesHbShapeGives)
{
    const char* const words[] = {
        "\u067E\u0627\u06A9\u0633\u062A\u0627\u0646",  // a chain over the whole word
        "\u0646\u0633\u062A\u0639\u0644\u06CC\u0642",
        "\u0628\u0686\u0651\u06D2",                    // the dot moved under yeh barree
        "\u0627\u0631\u062F\u0648",
        // Shadda typed after the vowel on letters of the chain, and marks on
        // its last letter.
        "\u0627\u0644\u0631\u0651\u064E\u062D\u0652\u0645\u0670\u0646\u0650",
        "\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F\u064C",
        "\u0639\u064E\u0644\u0650\u06CC\u064C\u0651",
        "\u0645\u064F\u0624\u064E\u062F\u0651\u0650\u0628",
    };
    LineRun run;
    run.bound.enter([&] {
        Atom f = run.format("NotoNastaliqUrdu-Regular", 1000);
        for (const char* word : words) {
            const std::vector<Place> expected = expectedPlaces(word);
            ASSERT_FALSE(expected.empty()) << "hb-shape gave nothing for " << word;
            Atom b = run.block(run.textElement(word, f));
            Atom l = run.line(b, kNullObjectAtom, 100000);
            ASSERT_NE(l, kNullObjectAtom) << word;
            const std::string dump = run.show(run.result(l, "dump"));
            EXPECT_EQ(text(dumpedPlaces(dump)), text(expected)) << word;
        }
    });
}

} // namespace
} // namespace coreplayer::test
