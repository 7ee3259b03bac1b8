// The generated tables against the data they were written from: every code
// point's lookup equals the source ranges the generator wrote beside its
// output, plus the table shapes and windows.

#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/fonts/unicode/UnicodeTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fontengine {
namespace {

constexpr int32_t kLimit = 0x110000;

TEST(UnicodeTables, ShapesAndWindows)
{
    for (const RangeTable* t : {&kTableA, &kTableB, &kTableC, &kTableD, &kTableE, &kTableF, &kTableG, &kTableH,
             &kTableCase}) {
        ASSERT_GE(t->count, 2);
        EXPECT_EQ(t->entries[0] & 0x1FFFFF, 0u);
        EXPECT_EQ(t->entries[t->count - 1], uint32_t(kLimit));
        for (int32_t i = 1; i < t->count; ++i)
            EXPECT_LT(t->entries[i - 1] & 0x1FFFFF, t->entries[i] & 0x1FFFFF);
        // The windows hold every code point of their span.
        EXPECT_LE(t->entries[t->window1End] & 0x1FFFFF, 127u);
        EXPECT_GT(t->entries[t->window1End + 1] & 0x1FFFFF, 127u);
        EXPECT_LE(t->entries[t->window2End] & 0x1FFFFF, 255u);
        EXPECT_GT(t->entries[t->window2End + 1] & 0x1FFFFF, 255u);
    }
    // F, G, H, Case and the mirror lists have the sizes the engine was
    // designed with; A to E pack differently (see docs/text.md).
    EXPECT_EQ(kTableF.count, 404);
    EXPECT_EQ(kTableG.count, 24);
    EXPECT_EQ(kTableH.count, 34);
    EXPECT_EQ(kTableCase.count, 444);
    EXPECT_EQ(kMirrorM1Count, 158);
    EXPECT_EQ(kMirrorM2Count, 46);
    // The lists are sorted (the lookups search them).
    for (int32_t i = 1; i < kMirrorM1Count; ++i)
        EXPECT_LT(kMirrorM1[i - 1] + 1, kMirrorM1[i]);
    for (int32_t i = 1; i < kMirrorM2Count; ++i)
        EXPECT_LT(kMirrorM2[i - 1] & 0xFFFF, kMirrorM2[i] & 0xFFFF);
    // Every node of the trie lies inside it and lists its children sorted.
    std::vector<uint32_t> pending {0};
    int32_t nodes = 0;
    while (!pending.empty()) {
        const uint32_t node = pending.back();
        pending.pop_back();
        ++nodes;
        ASSERT_LT(int32_t(node), kCompositionTrieSize);
        const uint32_t children = kCompositionTrie[node] >> 16;
        ASSERT_LE(int32_t(node + children), kCompositionTrieSize - 1);
        for (uint32_t k = 1; k <= children; ++k) {
            const uint32_t child = kCompositionTrie[node + k];
            if (k > 1) {
                EXPECT_LT(kCompositionTrie[node + k - 1] >> 16, child >> 16);
            }
            if (child & 0x8000)
                pending.push_back(child & 0x7FFF);
        }
    }
    EXPECT_GT(nodes, 100);
}

TEST(UnicodeTables, EdgeValues)
{
    EXPECT_EQ(UnicodeProps::isWhiteSpace(0x20), 1);
    EXPECT_EQ(UnicodeProps::isWhiteSpace(0x85), 1);
    EXPECT_EQ(UnicodeProps::isWhiteSpace(0x180E), 1);  // white space in 5.1
    EXPECT_EQ(UnicodeProps::isWhiteSpace(0x200B), 0);
    EXPECT_EQ(UnicodeProps::isDefaultIgnorable(0xAD), 1);
    EXPECT_EQ(UnicodeProps::isDefaultIgnorable(0xFE00), 0);  // a variation selector
    EXPECT_EQ(UnicodeProps::isVariationSelector(0xFE00), 1);
    EXPECT_EQ(UnicodeProps::isVariationSelector(0xE01EF), 1);
    EXPECT_EQ(UnicodeProps::isVariationSelector(0xAD), 0);
    for (int32_t c : {-1, kLimit, int32_t(0x7FFFFFFF), int32_t(0x80000000)}) {
        EXPECT_EQ(UnicodeProps::isWhiteSpace(c), 0) << c;
        EXPECT_EQ(UnicodeProps::isDefaultIgnorable(c), 0) << c;
        EXPECT_EQ(UnicodeProps::isVariationSelector(c), 0) << c;
    }
}

TEST(UnicodeTables, EveryCodePointEqualsTheSourceData)
{
    std::ifstream in(UNICODE_SOURCE_RANGES);
    if (!in)
        GTEST_SKIP() << "no source ranges at " << UNICODE_SOURCE_RANGES << " (the Unicode data package is missing)";
    std::map<std::string, std::vector<uint8_t>> has;
    std::string name;
    int32_t begin, end;
    while (in >> name >> begin >> end) {
        if (name.find('=') != std::string::npos)
            continue;  // the class properties: the test below
        auto& bits = has[name];
        bits.resize(kLimit);
        ASSERT_TRUE(begin >= 0 && begin < end && end <= kLimit) << name;
        for (int32_t c = begin; c < end; ++c)
            bits[c] = 1;
    }
    for (const char* needed : {"White_Space", "Default_Ignorable_Code_Point", "Variation_Selector"}) {
        ASSERT_TRUE(has.count(needed)) << needed;
    }
    const auto& white = has["White_Space"];
    const auto& ignorable = has["Default_Ignorable_Code_Point"];
    const auto& selector = has["Variation_Selector"];
    int mismatches = 0;
    for (int32_t c = 0; c < kLimit && mismatches < 20; ++c) {
        int expectWhite = white[c];
        int expectSelector = selector[c];
        int expectIgnorable = ignorable[c] && !selector[c];
        if (UnicodeProps::isWhiteSpace(c) != expectWhite || UnicodeProps::isVariationSelector(c) != expectSelector
            || UnicodeProps::isDefaultIgnorable(c) != expectIgnorable) {
            ADD_FAILURE() << "U+" << std::hex << c;
            ++mismatches;
        }
    }
}

} // namespace
} // namespace fontengine

namespace fontengine {
namespace {

// Bidi, word-break, line-break classes and general categories of every code
// point the data package lists, against the lookups (U+00AD is stored as a
// combining mark).
TEST(UnicodeTables, ClassesOfEveryListedCodePointEqualTheSourceData)
{
    std::ifstream in(UNICODE_SOURCE_RANGES);
    if (!in)
        GTEST_SKIP() << "no source ranges at " << UNICODE_SOURCE_RANGES << " (the Unicode data package is missing)";
    struct Property {
        const char* prefix;
        int (*lookup)(int32_t);
        int64_t codePoints = 0;
    };
    Property properties[] = {
        {"Bidi_Class=", UnicodeProps::bidiClass},
        {"Word_Break=", UnicodeProps::wordBreakClass},
        {"Line_Break=", UnicodeProps::lineBreakClass},
        {"General_Category=", UnicodeProps::generalCategory},
    };
    // Joining types: listed ones as given, unlisted marks (Mn, Me) and
    // format characters (Cf) transparent, the rest non-joining.
    std::vector<uint8_t> joining(kLimit, 255), category(kLimit, 0);
    std::string name;
    int32_t begin, end;
    int mismatches = 0;
    while (in >> name >> begin >> end && mismatches < 20) {
        ASSERT_TRUE(begin >= 0 && begin < end && end <= kLimit) << name;
        if (name.rfind("Joining_Type=", 0) == 0)
            std::fill(joining.begin() + begin, joining.begin() + end, uint8_t(std::stoi(name.substr(13))));
        if (name.rfind("General_Category=", 0) == 0)
            std::fill(category.begin() + begin, category.begin() + end, uint8_t(std::stoi(name.substr(17))));
        for (auto& p : properties) {
            const std::string prefix = p.prefix;
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const int value = std::stoi(name.substr(prefix.size()));
            for (int32_t c = begin; c < end; ++c) {
                ++p.codePoints;
                const int expected = (c == 0xAD && prefix == "Line_Break=") ? kLbCM : value;
                if (p.lookup(c) != expected) {
                    ADD_FAILURE() << prefix << " U+" << std::hex << c << ": " << std::dec << p.lookup(c) << " not "
                                  << expected;
                    ++mismatches;
                }
            }
        }
    }
    // Every code point of the planes is listed for the break classes; the
    // bidi data lists the assigned ones.
    EXPECT_GT(properties[0].codePoints, 100000);
    EXPECT_EQ(properties[1].codePoints, kLimit);
    EXPECT_EQ(properties[2].codePoints, kLimit);
    EXPECT_EQ(properties[3].codePoints, kLimit);
    int64_t listedJoining = 0;
    for (int32_t c = 0; c < kLimit && mismatches < 40; ++c) {
        const int g = category[c];
        const int expected = joining[c] != 255 ? joining[c] : (g == 26 || g == 27 || g == 10) ? 2 : 0;
        listedJoining += joining[c] != 255;
        if (UnicodeProps::joiningType(c) != expected) {
            ADD_FAILURE() << "joining type of U+" << std::hex << c << ": " << std::dec << UnicodeProps::joiningType(c)
                          << " not " << expected;
            ++mismatches;
        }
        if (UnicodeProps::isNonSpacingMark(c) != (g == 27 ? 1 : 0)) {
            ADD_FAILURE() << "non-spacing mark U+" << std::hex << c;
            ++mismatches;
        }
    }
    EXPECT_GT(listedJoining, 200);
}

} // namespace
} // namespace fontengine

namespace fontengine {
namespace {

// The ranges of a semicolon-separated file of the Unicode data
// ("0E40..0E44 ; Lo # ..."), with the trimmed field after the first ';'.
template <typename F>
bool forEachUcdRange(const std::string& path, F f)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        const size_t semicolon = line.find(';');
        if (semicolon == std::string::npos)
            continue;
        const std::string points = line.substr(0, semicolon);
        std::string field = line.substr(semicolon + 1);
        field = field.substr(0, field.find(';'));
        field.erase(0, field.find_first_not_of(' '));
        field.erase(field.find_last_not_of(' ') + 1);
        const size_t dots = points.find("..");
        const int32_t begin = int32_t(std::stoul(points, nullptr, 16));
        const int32_t end = int32_t(std::stoul(dots == std::string::npos ? points : points.substr(dots + 2), nullptr, 16)) + 1;
        f(begin, end, field);
    }
    return true;
}

// Script, grapheme class and East Asian width of every code point: scripts
// and grapheme classes as the package lists them (unlisted: 127 and Other),
// the viramas (combining class 9), U+1B44 and the Indic consonants from
// Debian's data files as the overrides of the grapheme classes, and the
// widths from Debian's EastAsianWidth for the code points 5.1 assigns (N for
// the rest).
TEST(UnicodeTables, ScriptGraphemeAndWidthOfEveryCodePoint)
{
    std::ifstream in(UNICODE_SOURCE_RANGES);
    if (!in)
        GTEST_SKIP() << "no source ranges at " << UNICODE_SOURCE_RANGES << " (the Unicode data package is missing)";
    std::vector<uint8_t> script(kLimit, 127), grapheme(kLimit, 0), assigned(kLimit, 0), width(kLimit, 4),
        virama(kLimit, 0), consonant(kLimit, 0);
    std::string name;
    int32_t begin, end;
    while (in >> name >> begin >> end) {
        ASSERT_TRUE(begin >= 0 && begin < end && end <= kLimit) << name;
        if (name.rfind("Script=", 0) == 0)
            std::fill(script.begin() + begin, script.begin() + end, uint8_t(std::stoi(name.substr(7))));
        if (name.rfind("Grapheme_Cluster_Break=", 0) == 0)
            std::fill(grapheme.begin() + begin, grapheme.begin() + end, uint8_t(std::stoi(name.substr(23))));
    }
    const std::string ucd = "/usr/share/unicode/";
    ASSERT_TRUE(forEachUcdRange(ucd + "DerivedAge.txt", [&](int32_t b, int32_t e, const std::string& age) {
        if (std::stod(age) <= 5.1 + 1e-9)
            std::fill(assigned.begin() + b, assigned.begin() + e, 1);
    }));
    const std::map<std::string, uint8_t> widths {{"A", 0}, {"F", 1}, {"H", 2}, {"Na", 3}, {"N", 4}, {"W", 5}};
    ASSERT_TRUE(forEachUcdRange(ucd + "EastAsianWidth.txt", [&](int32_t b, int32_t e, const std::string& w) {
        for (int32_t c = b; c < e; ++c)
            if (assigned[c])
                width[c] = widths.at(w);
    }));
    ASSERT_TRUE(forEachUcdRange(ucd + "IndicSyllabicCategory.txt", [&](int32_t b, int32_t e, const std::string& k) {
        if (k == "Consonant")
            std::fill(consonant.begin() + b, consonant.begin() + e, 1);
    }));
    std::ifstream data(ucd + "UnicodeData.txt");
    ASSERT_TRUE(data);
    for (std::string line; std::getline(data, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ';');)
            fields.push_back(field);
        if (fields.size() > 3 && fields[3] == "9")
            virama[std::stoul(fields[0], nullptr, 16)] = 1;
    }
    int mismatches = 0;
    int64_t counted[15] = {};
    for (int32_t c = 0; c < kLimit && mismatches < 20; ++c) {
        const int unfolded = script[c];
        int expected = grapheme[c];
        if (c == 0x1B44)
            expected = kGcAdegAdeg;
        else if (virama[c] && assigned[c])
            expected = kGcVirama;
        else if (consonant[c] && assigned[c] && expected == kGcOther)
            expected = kGcIndicConsonant;
        ++counted[expected];
        if (UnicodeProps::scriptUnfolded(c) != unfolded || UnicodeProps::script(c) != (unfolded >= 125 ? 126 : unfolded)
            || UnicodeProps::graphemeClass(c) != expected || UnicodeProps::eastAsianWidth(c) != width[c]) {
            ADD_FAILURE() << "U+" << std::hex << c << std::dec << ": script " << UnicodeProps::scriptUnfolded(c) << " not "
                          << unfolded << ", grapheme " << UnicodeProps::graphemeClass(c) << " not " << expected
                          << ", width " << UnicodeProps::eastAsianWidth(c) << " not " << int(width[c]);
            ++mismatches;
        }
    }
    // Each override class is reached, and so are both Hangul syllable kinds.
    for (int g : {kGcHangulLV, kGcHangulLVT, kGcPrepend, kGcAdegAdeg, kGcVirama, kGcIndicConsonant})
        EXPECT_GT(counted[g], 0) << "grapheme class " << g;
}

} // namespace
} // namespace fontengine
