// Mirroring, case mapping and composition: the edge values, then every code
// point against the mappings of the 5.1 data package (written beside the
// generated tables as the package gives them), and composition against
// Python's NFC (compose_oracle.py).

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fontengine {
namespace {

// Checks character mappings first on chosen edge values and then exhaustively against data files.
// Small wrappers turn the out-buffer functions into vector results that compare directly. The
// exhaustive tests read a text file into maps, derive the expected result for each code point and
// stop or go quiet after a number of mismatches, so a broken table does not flood the log. Minimum
// sizes are asserted on the loaded data, because an empty map would otherwise leave little to
// check. The constant is one past the last code point.
constexpr int32_t kLimit = 0x110000;

// The slots start at -9, so a mapping that reports more code points than it wrote shows up in the
// result. A count outside 0 to 3 gives an empty vector, which keeps the copy inside the buffer.
std::vector<int32_t> mapped(int (*map)(int32_t, int, int32_t*), int32_t c, int flags)
{
    int32_t out[3] = {-9, -9, -9};
    const int n = map(c, flags, out);
    return std::vector<int32_t>(out, out + (n >= 0 && n <= 3 ? n : 0));
}

std::vector<int32_t> upper(int32_t c, int flags) { return mapped(UnicodeProps::toUpper, c, flags); }
std::vector<int32_t> lower(int32_t c, int flags) { return mapped(UnicodeProps::toLower, c, flags); }

// Taking the vector by value lets cases pass a braced list; an empty one arrives as length 0.
int32_t compose(std::vector<int32_t> s) { return UnicodeProps::compose(s.data(), int32_t(s.size())); }

// All results are computed while the array is built, and the loop then compares them. The two
// routes to 0x1EAC differ in form: the dot below sorts before the circumflex, so a triple gives it
// first, yet a ready-made A-circumflex still accepts it afterwards.
TEST(UnicodeProperties, EdgeValues)
{
    struct Case {
        const char* what;
        int got;
        int expected;
    } const cases[] = {
        {"U+0100 from an alternating range is Lu", UnicodeProps::generalCategory(0x100), 21},
        {"U+0101 from an alternating range is Ll", UnicodeProps::generalCategory(0x101), 17},
        {"U+0524 is unassigned in 5.1", UnicodeProps::generalCategory(0x524), 11},
        {"U+0041 Lu", UnicodeProps::generalCategory(0x41), 21},
        {"U+0300 Mn", UnicodeProps::generalCategory(0x300), 27},
        {"U+0300 is a non-spacing mark", UnicodeProps::isNonSpacingMark(0x300), 1},
        {"U+0903 is a spacing mark", UnicodeProps::isNonSpacingMark(0x903), 0},
        {"U+E000 Co", UnicodeProps::generalCategory(0xE000), 12},
        {"U+D800 Cs", UnicodeProps::generalCategory(0xD800), 13},
        {"U+AC00 grapheme LV", UnicodeProps::graphemeClass(0xAC00), 8},
        {"U+AC01 grapheme LVT", UnicodeProps::graphemeClass(0xAC01), 9},
        {"U+AC00 line H2", UnicodeProps::lineBreakClass(0xAC00), 21},
        {"U+AC01 line H3", UnicodeProps::lineBreakClass(0xAC01), 22},
        {"U+00AD line CM", UnicodeProps::lineBreakClass(0xAD), 19},
        {"U+0660 is Common in 5.1", UnicodeProps::script(0x660), 126},
        {"U+03E2 Coptic", UnicodeProps::script(0x3E2), 66},
        {"U+0628 joins dual", UnicodeProps::joiningType(0x628), 3},
        {"U+0627 joins right", UnicodeProps::joiningType(0x627), 5},
        {"U+064B is transparent (unlisted Mn)", UnicodeProps::joiningType(0x64B), 2},
        {"U+200D joins causing", UnicodeProps::joiningType(0x200D), 1},
        {"U+0041 does not join", UnicodeProps::joiningType(0x41), 0},
        {"mirror U+0029", UnicodeProps::mirror(0x29), 0x28},
        {"mirror U+0028", UnicodeProps::mirror(0x28), 0x29},
        {"mirror U+003E", UnicodeProps::mirror(0x3E), 0x3C},
        {"mirror U+003C", UnicodeProps::mirror(0x3C), 0x3E},
        {"mirror U+0041", UnicodeProps::mirror(0x41), 0x41},
        {"mirror U+00AB", UnicodeProps::mirror(0xAB), 0xBB},
        {"compose A grave", compose({0x41, 0x300}), 0xC0},
        {"compose A alone", compose({0x41}), -1},
        {"compose nothing", compose({}), -1},
        {"compose L V", compose({0x1100, 0x1161}), 0xAC00},
        {"compose L V T", compose({0x1100, 0x1161, 0x11A8}), 0xAC01},
        {"compose A ring acute", compose({0x41, 0x30A, 0x301}), 0x1FA},
        {"compose A-ring acute", compose({0xC5, 0x301}), 0x1FA},
        {"compose A acute ring (no such letter)", compose({0x41, 0x301, 0x30A}), -1},
        {"compose A dot-below circumflex", compose({0x41, 0x323, 0x302}), 0x1EAC},
        {"compose A-circumflex dot-below", compose({0xC2, 0x323}), 0x1EAC},
        {"compose A grave grave", compose({0x41, 0x300, 0x300}), -1},
        {"compose a negative code point", compose({-1, 0x300}), -1},
        {"compose a mark alone", compose({0x300}), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // One below the range, one past it, and both extremes of the type. The class lookups must give
    // 0, while mirroring and case mapping return the input unchanged.
    for (int32_t c : {-1, kLimit, int32_t(0x7FFFFFFF), int32_t(0x80000000)}) {
        for (int (*lookup)(int32_t) : {UnicodeProps::generalCategory, UnicodeProps::graphemeClass,
                 UnicodeProps::script, UnicodeProps::lineBreakClass, UnicodeProps::wordBreakClass,
                 UnicodeProps::bidiClass, UnicodeProps::eastAsianWidth, UnicodeProps::joiningType,
                 UnicodeProps::isNonSpacingMark})
            EXPECT_EQ(lookup(c), 0) << c;
        EXPECT_EQ(UnicodeProps::mirror(c), c);
        EXPECT_EQ(upper(c, 0), std::vector<int32_t> {c});
    }

    using V = std::vector<int32_t>;
    EXPECT_EQ(upper(0xDF, 0), (V {0x53, 0x53}));
    EXPECT_EQ(lower(0x49, 1), V {0x131});
    EXPECT_EQ(lower(0x49, 0), V {0x69});
    EXPECT_EQ(upper(0x69, 1), V {0x130});
    EXPECT_EQ(upper(0x69, 0), V {0x49});
    EXPECT_EQ(lower(0x130, 0), (V {0x69, 0x307}));
    EXPECT_EQ(lower(0x130, 1), V {0x69});
    // Three code points, which fills the output buffer completely.
    EXPECT_EQ(upper(0x390, 0), (V {0x399, 0x308, 0x301}));
    EXPECT_EQ(upper(0x1C5, 0), V {0x1C4});  // a triple: title case in the middle
    EXPECT_EQ(lower(0x1C5, 0), V {0x1C6});
    // The two cases differ by 0x28 and lie above 0xFFFF, so a mapping cut to 16 bits would fail.
    EXPECT_EQ(lower(0x10400, 0), V {0x10428});  // Deseret, a delta range
    EXPECT_EQ(upper(0x10428, 0), V {0x10400});
    EXPECT_EQ(upper(0x41, 0), V {0x41});
    EXPECT_EQ(lower(0x41, 0), V {0x61});
    // 0x61 does have an upper case, so the 0 comes from the null output and not from a missing
    // mapping.
    EXPECT_EQ(UnicodeProps::toUpper(0x61, 0, nullptr), 0);
}

// A file that cannot be opened gives an empty vector, since the first getline fails; callers tell
// a missing file by that.
std::vector<std::string> linesOf(const char* path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(UnicodeProperties, MirrorOfEveryCodePointEqualsTheData)
{
    const std::vector<std::string> lines = linesOf(UNICODE_SOURCE_MAPPINGS);
    if (lines.empty())
        GTEST_SKIP() << "no mappings at " << UNICODE_SOURCE_MAPPINGS << " (the Unicode data package is missing)";
    // Holds just the characters that have a mirror; one that is absent is expected to map to
    // itself.
    std::map<int32_t, int32_t> mirror;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string name;
        int32_t c, m;
        // The numbers are read as decimal. Lines of other kinds, or with a number missing, are
        // passed over.
        if (in >> name >> c >> m && name == "Mirror")
            mirror[c] = m;
    }
    // With an empty map every character would be expected to mirror to itself, so too few entries
    // stop the test here.
    ASSERT_GT(mirror.size(), 300u);
    int mismatches = 0;
    for (int32_t c = 0; c < kLimit && mismatches < 20; ++c) {
        auto found = mirror.find(c);
        const int32_t expected = found == mirror.end() ? c : found->second;
        if (UnicodeProps::mirror(c) != expected) {
            ADD_FAILURE() << "mirror of U+" << std::hex << c << ": " << UnicodeProps::mirror(c) << " not " << expected;
            ++mismatches;
        }
    }
}

// toUpper and toLower with flags 0 and 1: a SpecialCasing entry (the
// unconditional ones; with the Turkic flag the Turkish and Azeri ones, whose
// context conditions a per-character mapping cannot see) wins over the
// simple UnicodeData mapping; no mapping leaves the character. The one
// Turkic entry that deletes a character (U+0307 after I) cannot be written
// by a mapping that returns at least one code point, and keeps the default.
TEST(UnicodeProperties, CaseOfEveryCodePointEqualsTheData)
{
    const std::vector<std::string> lines = linesOf(UNICODE_SOURCE_MAPPINGS);
    if (lines.empty())
        GTEST_SKIP() << "no mappings at " << UNICODE_SOURCE_MAPPINGS << " (the Unicode data package is missing)";
    // Keyed by mapping name, then by code point, with the full result sequence as value.
    std::map<std::string, std::map<int32_t, std::vector<int32_t>>> maps;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string name;
        int32_t c;
        if (!(in >> name >> c) || name == "Mirror")
            continue;
        std::vector<int32_t> units;
        // The list may stay empty, for an entry that deletes its character; the lookup below skips
        // such special entries.
        for (int32_t u; in >> u;)
            units.push_back(u);
        maps[name][c] = units;
    }
    // Indexing with an unknown name creates an empty map, so a renamed section fails here instead
    // of silently dropping out of the expected values.
    ASSERT_GT(maps["Simple_Case_Mapping/Uppercase"].size(), 900u);
    ASSERT_GT(maps["Special_Casing/Uppercase"].size(), 90u);
    // This confirms the spelling of a key that the lookup below builds from parts.
    ASSERT_EQ(maps["Special_Casing/Lowercase--tr--Not_Before_Dot"].size(), 1u);

    // The first match wins: Turkic entries when the flag is set, then unconditional special ones,
    // then the simple mapping, then the character itself. For the lower case of 0x49, flag 1 finds
    // 0x131 under a Not_Before_Dot key, while flag 0 falls through to the simple 0x69.
    auto expected = [&](const std::string& kind, int32_t c, int flags) {
        if (flags & kTurkicCasing)
            for (const char* condition : {"--tr", "--az", "--tr--Not_Before_Dot", "--az--Not_Before_Dot"}) {
                const auto& m = maps["Special_Casing/" + kind + condition];
                if (auto f = m.find(c); f != m.end() && !f->second.empty())
                    return f->second;
            }
        const auto& special = maps["Special_Casing/" + kind];
        if (auto f = special.find(c); f != special.end() && !f->second.empty())
            return f->second;
        const auto& simple = maps["Simple_Case_Mapping/" + kind];
        if (auto f = simple.find(c); f != simple.end())
            return f->second;
        return std::vector<int32_t> {c};
    };
    int mismatches = 0;
    int64_t changed = 0;
    for (int32_t c = 0; c < kLimit && mismatches < 20; ++c)
        for (int flags : {0, 1}) {
            const auto u = expected("Uppercase", c, flags), l = expected("Lowercase", c, flags);
            // Counts upper case changes once per flag value, so a letter with an upper case
            // usually adds 2. The check after the loop proves that the expected values were not
            // all identities.
            changed += u != std::vector<int32_t> {c};
            if (upper(c, flags) != u || lower(c, flags) != l) {
                ADD_FAILURE() << "case of U+" << std::hex << c << " flags " << flags;
                ++mismatches;
            }
        }
    EXPECT_GT(changed, 1500);
}

// Compares both ways: what the oracle composes must compose here, and what it does not list must
// be refused.
TEST(UnicodeProperties, CompositionEqualsNfc)
{
    const std::vector<std::string> lines = linesOf(COMPOSE_ORACLE);
    ASSERT_GT(lines.size(), 1000u) << COMPOSE_ORACLE;
    std::vector<int32_t> marks, bases;
    std::map<std::vector<int32_t>, int32_t> composed;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::vector<int32_t> values;
        std::string word;
        in >> word;
        // A line starting with "marks" or "bases" fills that list. A null pointer means a
        // composition line, whose first word is already the first code point.
        std::vector<int32_t>* list = word == "marks" ? &marks : word == "bases" ? &bases : nullptr;
        if (!list)
            values.push_back(std::stoi(word));
        for (int32_t v; in >> v;)
            (list ? *list : values).push_back(v);
        if (!list) {
            // At least two inputs and the result, which the mismatch message relies on when it
            // prints the second element. The line "65 768 192" becomes the key {65, 768} with
            // value 192.
            ASSERT_GE(values.size(), 3u) << line;
            const int32_t result = values.back();
            values.pop_back();
            composed[values] = result;
        }
    }
    // The loops over pairs and triples run on this list and would check nothing if it were empty.
    ASSERT_GT(marks.size(), 50u);
    // Every sequence Python composes to one character.
    int mismatches = 0;
    // The loop does not stop early: every failure is counted, but only the first 19 are printed.
    for (const auto& [sequence, result] : composed)
        if (compose(sequence) != result && ++mismatches < 20)
            ADD_FAILURE() << "compose U+" << std::hex << sequence[0] << " U+" << sequence[1] << ": "
                          << compose(sequence) << " not " << result;
    EXPECT_EQ(mismatches, 0);
    // Every other pair and triple of the domain composes to nothing.
    auto hangul = [](int32_t c) { return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xAC00 && c <= 0xD7A3); };
    int64_t refused = 0;
    for (int32_t b = 0; b < 0x10000 && mismatches < 20; ++b) {
        // Hangul composes by arithmetic and is left out of this comparison; the edge cases include
        // two such compositions.
        if (hangul(b))
            continue;
        for (int32_t m : marks) {
            const std::vector<int32_t> pair {b, m};
            if (!composed.count(pair) && compose(pair) != -1) {
                ADD_FAILURE() << "U+" << std::hex << b << " U+" << m << " composes to " << compose(pair);
                ++mismatches;
            }
            // Counts the pairs that had to be refused, as evidence that the loops really ran.
            // Without Hangul 54108 bases remain, so even 51 marks make about 2.7 million pairs,
            // well above the limit tested at the end.
            refused += !composed.count(pair);
        }
    }
    // Triples: Python's list holds those in canonical order; one out of
    // order composes to nothing here (a base and marks in canonical order
    // only), whatever NFC makes of it.
    for (int32_t b : bases)
        for (int32_t m1 : marks)
            for (int32_t m2 : marks) {
                const std::vector<int32_t> triple {b, m1, m2};
                // The order of the conditions matters: the counter rises only for a triple that is
                // unlisted and still composes. Failures beyond the printing limit are still
                // counted.
                if (!composed.count(triple) && compose(triple) != -1 && ++mismatches < 40)
                    ADD_FAILURE() << "U+" << std::hex << b << " U+" << m1 << " U+" << m2 << " composes to "
                                  << compose(triple);
                refused += !composed.count(triple);
            }
    EXPECT_GT(refused, 1000000);
    // Includes mismatches that were counted but not printed, so none can go unnoticed.
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace fontengine
