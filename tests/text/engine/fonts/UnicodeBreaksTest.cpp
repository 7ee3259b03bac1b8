// Line breaking over the pair table, word boundaries, the cluster machine,
// UTF-16 decoding, Hangul composition and the generic range lookups. Texts
// are given as the classes of their units, named as in the tables.

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace fontengine {
namespace {

// Checks the text segmentation functions on class sequences instead of characters, so an expected
// break depends on the rules and not on the property tables. A string of class names becomes a
// vector of numbers, a ClassSource hands the iterator a callback plus a pointer to that vector,
// and a loop restarts the iterator at each position it returned until the end. The positions are
// joined into one string and compared with the expected one. The pair table, UTF-16 decoding,
// Hangul composition and range lookups are called directly with literal values.
const char* const kLineNames[] = {"OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO", "NU", "AL",
    "ID", "IN", "HY", "BA", "BB", "B2", "ZW", "CM", "WJ", "H2", "H3", "JL", "JV", "JT", "CB", "BK", "CR", "LF",
    "NL", "SP", "AI", "SA", "SG", "XX"};
// A name's index is its class number, so the order here must match the numbering the word iterator
// uses.
const char* const kWordNames[] = {"ENL", "FMT", "KATA", "AL", "ML", "MN", "NUM", "OTH", "CR", "LF", "EXT",
    "MNL", "NL"};

// N is deduced from the array passed in, so one parser serves both name tables and the search
// cannot run past either.
template <size_t N>
std::vector<int> classes(const std::string& text, const char* const (&names)[N])
{
    std::vector<int> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        int value = -1;
        for (size_t i = 0; i < N; ++i)
            if (word == names[i])
                value = int(i);
        // A token such as 99 matches no name and is taken as a number, which lets a case feed a
        // class outside the table. A misspelled name makes stoi throw, so it cannot pass as some
        // other class.
        if (value < 0)
            value = std::stoi(word);  // a raw class number
        out.push_back(value);
    }
    return out;
}

// The context is the vector's address with its type erased. The index is not checked, so callers
// must give the iterator a length no larger than the vector.
int classAt(const void* context, int32_t index) { return (*static_cast<const std::vector<int>*>(context))[index]; }

// Every break position of the text as "position" (allowed) or "position!"
// (mandatory), found by calling the iterator from each previous break.
std::string lineBreaks(const std::string& text)
{
    std::vector<int> units = classes(text, kLineNames);
    // The source holds a pointer to units, so the vector has to outlive every call made through
    // it.
    ClassSource source {classAt, &units};
    std::string out;
    int32_t n = int32_t(units.size());
    // For an empty text the loop never runs and the result is an empty string.
    for (int32_t pos = 0; pos < n;) {
        // Cleared for each call, so a mandatory status from the previous break cannot mark the
        // next one.
        int status = 0;
        int32_t next = UnicodeProperties::lineBreakIterator(pos, n, source, &status);
        // Without progress the loop would never end. The word "stuck" in the result makes the
        // comparison fail and keeps the positions found so far.
        if (next <= pos) {
            out += "stuck";
            break;
        }
        // For "AL AL SP AL" the first call returns 3 and the second, started at 3, returns 4 as
        // the end of the text, giving "3 4!".
        out += (out.empty() ? "" : " ") + std::to_string(next) + (status == kBreakMandatory ? "!" : "");
        pos = next;
    }
    return out;
}

// The same walk as for lines, but word boundaries have no status, so the result holds plain
// positions.
std::string wordBoundaries(const std::string& text)
{
    std::vector<int> units = classes(text, kWordNames);
    ClassSource source {classAt, &units};
    std::string out;
    int32_t n = int32_t(units.size());
    for (int32_t pos = 0; pos < n;) {
        int32_t next = UnicodeProperties::wordBreakIterator(pos, n, source);
        if (next <= pos) {
            out += "stuck";
            break;
        }
        out += (out.empty() ? "" : " ") + std::to_string(next);
        pos = next;
    }
    return out;
}

// The first field only labels a failure; the classes are the input and the breaks are the string
// the walk must produce.
struct BreakCase {
    const char* what;
    const char* classes;
    const char* breaks;
};

// Each expected string ends with the text's length and "!", because the end of the text counts as
// a mandatory break. In the price case, the 13 units break after the spaces at 7 and 11, and
// nothing splits the amount or parts the hyphen from its digit.
TEST(LineBreakIterator, Sentences)
{
    // Positions worked out by hand from the pair table.
    const BreakCase cases[] = {
        {"Hello world", "AL AL AL AL AL SP AL AL AL AL AL", "6 11!"},
        {"state-of-the-art", "AL AL AL AL AL HY AL AL HY AL AL AL HY AL AL AL", "6 9 13 16!"},
        {"$10.50 and -5", "PR NU NU IS NU NU SP AL AL AL SP HY NU", "7 11 13!"},
        {"He said \"yes\" now", "AL AL SP AL AL AL AL SP QU AL AL AL QU SP AL AL AL", "3 8 14 17!"},
        {"(see) it", "OP AL AL AL CL SP AL AL", "6 8!"},
        {"wait... what!", "AL AL AL AL IN IN IN SP AL AL AL AL EX", "8 13!"},
        // Japanese: no break after an opening bracket, before a closing one
        // or the full stop, or before small kana.
        {"\u300c\u65e5\u672c\u8a9e\u300d\u3067\u3059\u3002", "OP ID ID ID CL ID ID CL", "2 3 5 6 8!"},
        {"\u3061\u3087\u3063\u3068", "ID NS NS ID", "3 4!"},
        // Korean syllables: LV is H2, LVT is H3; a break between syllables.
        {"\ud55c\uad6d\uc5b4 \ubb38\uc7a5", "H3 H3 H2 SP H3 H3", "1 2 4 5 6!"},
        {"conjoining jamo", "JL JV JT JL JV", "3 5!"},
        {"mixed: Tokyo\u306f\u6771\u4eac", "AL AL AL AL AL ID ID ID", "5 6 7 8!"},
        // Thai and unknown classes count as letters: breaks at spaces only.
        {"Thai words", "SA SA SA SP SA SA", "4 6!"},
        {"ambiguous and surrogates", "AI SG XX 99 SP AL", "5 6!"},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(lineBreaks(c.classes), c.breaks) << c.what;
}

// A mandatory break lies after the unit that ends the line: in "AL CR LF AL" it is at 3, past both
// CR and LF, while a lone CR in "AL CR AL" breaks at 2.
TEST(LineBreakIterator, MandatoryBreaksSpacesMarksAndZeroWidthSpace)
{
    const BreakCase cases[] = {
        {"CR LF is one break", "AL CR LF AL", "3! 4!"},
        {"lone CR", "AL CR AL", "2! 3!"},
        {"CR at the start", "CR LF AL", "2! 3!"},
        {"BK, LF and NL end the line after them", "BK AL LF AL NL", "1! 3! 5!"},
        {"trailing spaces stay on the line", "AL AL SP SP", "4!"},
        {"a combining mark keeps its base's class", "OP CM ID", "3!"},
        {"a mark after a space breaks", "AL SP CM AL", "2 4!"},
        {"marks glue to letters", "AL CM CM AL", "4!"},
        {"zero width space", "AL ZW AL", "2 3!"},
        {"zero width space, then spaces", "ZW SP SP AL", "3 4!"},
        {"zero width space: 3 breaks without spaces only", "ZW CL", "1 2!"},
        {"zero width space: 3 with a space", "ZW SP CL", "3!"},
        {"B2 B2 never breaks", "B2 B2 SP B2", "4!"},
        {"word joiner", "AL WJ AL SP WJ AL", "6!"},
        {"no-break space", "AL GL AL", "3!"},
        {"break before BB", "AL BB AL", "1 3!"},
        {"one unit", "AL", "1!"},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(lineBreaks(c.classes), c.breaks) << c.what;

    std::vector<int> units = classes("AL AL SP AL", kLineNames);
    ClassSource source {classAt, &units};
    int status = 0;
    // A start past the end gives the end, mandatory; so does an empty range.
    EXPECT_EQ(UnicodeProps::lineBreakIterator(4, 4, source, &status), 4);
    EXPECT_EQ(status, kBreakMandatory);
    // The status pointer may be null when the caller needs just the position. From 1, the break
    // after the space at index 2 is found at 3.
    EXPECT_EQ(UnicodeProps::lineBreakIterator(1, 4, source, nullptr), 3);
    // The range end limits the search.
    EXPECT_EQ(UnicodeProps::lineBreakIterator(0, 2, source, &status), 2);
    // Two letters do not break between them, yet the limit 2 is returned as mandatory, the same as
    // a real end of text.
    EXPECT_EQ(status, kBreakMandatory);
}

// The sentences above show the meanings: 0 never breaks, 1 breaks with no space needed, 2 breaks
// only across spaces, and 3 breaks only without them. So AL before AL, with value 2, holds "AL AL"
// together but parts "AL SP AL".
TEST(LineBreakIterator, PairTableRowsAsGiven)
{
    // One probe per kind of value, from rows whose digits differ.
    EXPECT_EQ(UnicodeProps::linePairValue(kLbOP, kLbAL), 0);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbCL, kLbNS), 0);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbCL, kLbID), 1);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbAL, kLbAL), 2);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbZW, kLbCL), 3);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbZW, kLbWJ), 3);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbPR, kLbCB), 1);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbPR, kLbJT), 2);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbCB, kLbNS), 1);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbH3, kLbJT), 2);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbH3, kLbJV), 1);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbB2, kLbZW), 0);
    EXPECT_EQ(UnicodeProps::linePairValue(kLbBK, kLbAL), 0);  // outside the table
    // Rows and columns run from OP, 0, to CB, 26, hence 27 sums. A sum covers the digits of a row
    // that the single probes do not touch.
    int rowSums[27] = {};
    for (int r = 0; r <= kLbCB; ++r)
        for (int c = 0; c <= kLbCB; ++c)
            rowSums[r] += UnicodeProps::linePairValue(r, c);
    // A zero sum fits a row with no break anywhere after an opening bracket.
    EXPECT_EQ(rowSums[kLbOP], 0);
    EXPECT_EQ(rowSums[kLbQU], rowSums[kLbGL] - 2);  // QU and GL differ only before OP
}

// The three middle marks differ in what they join: MNL holds between letters or between digits, ML
// between letters and MN between digits. A mark joins only with a fitting unit on both sides, so
// "AL MNL" splits at 1 and "AL ML AL ML NUM" at 3.
TEST(WordBreakIterator, Boundaries)
{
    const BreakCase cases[] = {
        {"can't stop", "AL AL AL MNL AL OTH AL AL AL AL", "5 6 10"},
        {"3.14 km", "NUM MNL NUM NUM OTH AL AL", "4 5 7"},
        {"1,000", "NUM MN NUM NUM NUM", "5"},
        {"a comma after digits ends the number", "NUM MN AL", "1 2 3"},
        {"a full stop at the end", "AL MNL", "1 2"},
        {"two middle marks", "AL MNL MNL AL", "1 2 3 4"},
        {"e.g.", "AL MNL AL MNL", "3 4"},
        {"colon inside letters only", "AL ML AL ML NUM", "3 4 5"},
        {"letters and digits: A4, 4x", "AL NUM OTH NUM AL", "2 3 5"},
        {"katakana then kanji", "KATA KATA KATA OTH OTH", "3 4 5"},
        {"foo_bar1", "AL AL AL ENL AL AL AL NUM", "8"},
        {"_ joins katakana", "KATA ENL KATA", "3"},
        {"marks and format stay with the letter", "AL EXT FMT AL", "4"},
        {"marks after a middle mark", "AL MNL EXT AL", "4"},
        {"a mark at the start", "EXT EXT AL", "2 3"},
        {"CR LF", "CR LF AL", "2 3"},
        {"no marks join a line end", "LF EXT AL", "1 2 3"},
        {"newline", "AL NL AL", "1 2 3"},
        {"unknown classes are other", "AL 40 AL", "1 2 3"},
    };
    for (const BreakCase& c : cases)
        EXPECT_EQ(wordBoundaries(c.classes), c.breaks) << c.what;
}

// Takes raw class numbers rather than names and returns just the first cluster's end, searching
// from 0.
int32_t clusterEnd(const std::string& text)
{
    static std::vector<int> units;
    // The vector is static and keeps the last call's units, so it must be emptied before it is
    // filled again.
    units.clear();
    std::istringstream in(text);
    int v;
    while (in >> v)
        units.push_back(v);
    return UnicodeProps::findClusterEnd(0, int32_t(units.size()), ClassSource {classAt, &units});
}

// A virama extends the cluster only if a consonant follows: "3 4 3" ends at 3, but "3 4 0" ends at
// 1, leaving the virama outside.
TEST(ClusterMachine, Ends)
{
    EXPECT_EQ(clusterEnd("3 4 3"), 3);      // consonant, virama, consonant
    EXPECT_EQ(clusterEnd("3 4 0"), 1);      // backs up to the virama
    EXPECT_EQ(clusterEnd("3 4"), 1);        // tentative at the end
    EXPECT_EQ(clusterEnd("3 4 1 10 3"), 5); // marks inside the tentative part
    EXPECT_EQ(clusterEnd("6 5 6 7"), 3);
    EXPECT_EQ(clusterEnd("0 0 4"), 2);
    EXPECT_EQ(clusterEnd("8 9 0"), 2);      // CR LF
    EXPECT_EQ(clusterEnd("9 9"), 1);
    EXPECT_EQ(clusterEnd("2 2 1 0"), 4);
    EXPECT_EQ(clusterEnd("12 10"), 1);
    // Class 10 joins the unknown class 30 but not class 12 in the case above, which tells the
    // fallback apart from a plain break.
    EXPECT_EQ(clusterEnd("30 10"), 2);      // unknown classes count as class 7
    EXPECT_EQ(clusterEnd(""), 0);
}

// The decoder returns -1 at the end and -2 for an ill-formed sequence. Two stray low surrogates
// are consumed as one such sequence, but after a lone high surrogate only that unit is consumed,
// so the next unit can still start a character or a pair.
TEST(Utf16Decoding, PairsAndIllFormedSequences)
{
    struct Case {
        std::vector<uint16_t> units;
        std::vector<int32_t> expected;  // code point, position after it, ...
    } const cases[] = {
        {{0xD800, 0xDC00}, {0x10000, 2, -1, 2}},
        {{0xDBFF, 0xDFFF, 0x41}, {0x10FFFF, 2, 0x41, 3, -1, 3}},
        {{0xD800, 0x41}, {-2, 1, 0x41, 2}},
        {{0xDC00, 0xDC00, 0x41}, {-2, 2, 0x41, 3}},
        {{0xD800, 0xD800, 0xDC00}, {-2, 1, 0x10000, 3}},
        {{0xD800}, {-2, 1, -1, 1}},
        {{0xFFFF, 0xE000}, {0xFFFF, 1, 0xE000, 2}},
        {{}, {-1, 0}},
    };
    for (const Case& c : cases) {
        // The decoder advances this position itself, so each call continues where the last one
        // stopped. At the end it stays put.
        int32_t pos = 0;
        for (size_t k = 0; k + 1 < c.expected.size(); k += 2) {
            EXPECT_EQ(UnicodeProps::nextCodePointUtf16(c.units.data(), pos, int32_t(c.units.size())), c.expected[k]);
            EXPECT_EQ(pos, c.expected[k + 1]);
        }
    }
}

// A syllable is 0xAC00 + (L x 21 + V) x 28 + T. The last lead and vowel, 18 and 20, give 398 x 28
// = 11144, thus 0xD788; the last final adds 27 for 0xD7A3. Units one past a range's last value
// must give -1.
TEST(HangulComposition, Syllables)
{
    struct Case {
        std::vector<int32_t> in;
        int32_t out;
    } const cases[] = {
        {{0x1100, 0x1161}, 0xAC00},
        {{0x1112, 0x1175}, 0xD788},
        {{0xAC00, 0x11A8}, 0xAC01},
        {{0xD788, 0x11C2}, 0xD7A3},
        {{0xAC01, 0x11A8}, -1},        // already has a final
        {{0xAC00, 0x11C3}, -1},
        {{0x1100, 0x1161, 0x11A8}, 0xAC01},
        {{0x1112, 0x1175, 0x11C2}, 0xD7A3},
        {{0x1100, 0x1161, 0x11C3}, -1},
        {{0x1113, 0x1161}, -1},
        {{0x1100, 0x1176}, -1},
        {{0x1100}, -1},
        {{0x1100, 0x1161, 0x11A8, 0x11A8}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeProps::composeHangul(c.in.data(), int32_t(c.in.size())), c.out) << std::hex << c.in[0];
    // Every L V T agrees with the two-step form.
    for (int32_t l = 0x1100; l <= 0x1112; ++l)
        for (int32_t v = 0x1161; v <= 0x1175; ++v) {
            int32_t lv[2] = {l, v};
            int32_t syllable = UnicodeProps::composeHangul(lv, 2);
            // A syllable without a final sits at a multiple of 28 from 0xAC00, which is what lets
            // a final be added to it.
            ASSERT_EQ((syllable - 0xAC00) % 28, 0);
            for (int32_t t = 0x11A8; t <= 0x11C2; ++t) {
                int32_t lvt[3] = {l, v, t};
                int32_t two[2] = {syllable, t};
                // This compares two paths with each other; the literal cases above fix the
                // absolute values.
                ASSERT_EQ(UnicodeProps::composeHangul(lvt, 3), UnicodeProps::composeHangul(two, 2));
            }
        }
}

TEST(RangeLookup, WindowsAndExactSearch)
{
    // The start takes the low 21 bits, enough for 0x10FFFF, and the value the bits above. The
    // lookup returns the whole packed entry, not the value alone.
    auto e = [](uint32_t start, uint32_t value) { return start | value << 21; };
    // Windows: [0, 2] below 128, [2, 3] for 128-255, [3, 4] above.
    const uint32_t table[] = {e(0, 1), e(0x41, 2), e(0x7B, 3), e(0x100, 4), e(0x3000, 5), 0x110000};
    // The entry wanted is the last one whose start is not above the code point: 0xFF still gets
    // the one at 0x7B, 0x100 the next. The final 0x110000 closes the last range, and code points
    // outside Unicode give 0.
    struct Case {
        int32_t c;
        uint32_t entry;
    } const cases[] = {
        {-1, 0}, {0x110000, 0}, {0, e(0, 1)}, {0x40, e(0, 1)}, {0x41, e(0x41, 2)}, {0x7A, e(0x41, 2)},
        {0x7F, e(0x7B, 3)}, {0x80, e(0x7B, 3)}, {0xFF, e(0x7B, 3)}, {0x100, e(0x100, 4)},
        {0x2FFF, e(0x100, 4)}, {0x3000, e(0x3000, 5)}, {0x10FFFF, e(0x3000, 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnicodeProps::lookupRange(table, 2, 3, 6, c.c), c.entry) << std::hex << c.c;

    // The key is in the low 16 bits and its partner in the high 16, sorted by key for the search.
    // The mask 0xFFFF limits the comparison to the key.
    const uint32_t pairs[] = {0x3C | 0x3Eu << 16, 0x3E | 0x3Cu << 16, 0xAB | 0xBBu << 16, 0xBB | 0xABu << 16};
    EXPECT_EQ(UnicodeProps::findExact(pairs, 4, 0xFFFF, 0x3E, 7), 0x3E | 0x3Cu << 16);
    EXPECT_EQ(UnicodeProps::findExact(pairs, 4, 0xFFFF, 0xBB, 7), 0xBB | 0xABu << 16);
    // A missing key gives the caller's default, 7 here, and so does an empty table even for a key
    // stored in the array.
    EXPECT_EQ(UnicodeProps::findExact(pairs, 4, 0xFFFF, 0x41, 7), 7u);
    EXPECT_EQ(UnicodeProps::findExact(pairs, 0, 0xFFFF, 0x3C, 7), 7u);
}

} // namespace
} // namespace fontengine
