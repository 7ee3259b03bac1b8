// Line breaks and word boundaries of real text: each unit's class comes from
// the engine's own tables (lineBreakClass, wordBreakClass), the positions
// from the iterators. The expected positions were worked out by hand, from
// the pair table for line breaks and from the 5.1 word rules for words.
// ICU 72's line and word iterators (Unicode 15.0 rules; a dictionary for
// Han and kana words) run on the same sentences; the differences are
// checked-in reports (oracle/line-breaks-against-icu.txt and
// oracle/word-boundaries-against-icu.txt), one line each with its reason:
//   <sentence> <UTF-16 offset> <engine|icu|kind> # reason
// "engine" marks a position only the engine has, "icu" one only ICU has,
// and "kind" a line break both have where one says mandatory and the other
// allowed. With UNICODE_PRINT_DIFFERENCES set the tests print the lines they
// found.

#include "tests/text/engine/fonts/DifferenceReport.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace fontengine {
namespace {

struct Sentence {
    const char* name;
    std::u16string text;
    const char* breaks;  // "position" allowed, "position!" mandatory (words: positions after 0)
};

const Sentence kLineSentences[] = {
    // Space, quotes (QU), the hyphen (HY: a break after it), a full stop (IS).
    {"english-quotes", u"He said \"yes-no\" twice.", "3 8 13 17 23!"},
    // PR before NU, IS inside the number, PO after it, no break inside
    // brackets or before "!" (EX).
    {"english-numbers", u"Pay $1,234.50 (or 15%) now!", "4 14 18 23 27!"},
    // Kinsoku: none after 「, none before 」、。 or ！, none before the small
    // kana ょ and っ (NS).
    {"japanese", u"\u300c\u65e5\u672c\u8a9e\u300d\u3067\u3059\u3002\u3061\u3087\u3063\u3068\u3001"
                 u"\u30c6\u30b9\u30c8\uff01",
     "2 3 5 6 8 11 13 14 15 17!"},
    // Hangul syllables are H2 (LV) or H3 (LVT); the pair table breaks
    // between any two syllables.
    {"korean", u"\ud55c\uad6d\uc5b4\ub97c \ubc30\uc6c1\ub2c8\ub2e4.", "1 2 3 5 6 7 8 10!"},
    // Latin before a fullwidth bracket breaks; ideographs break between
    // them, before and after digits.
    {"mixed", u"Tokyo\uff08\u6771\u4eac\uff09\u306f2009\u5e74\u3067\u3059\u3002", "5 7 9 10 14 15 16 18!"},
    // Thai (SA) counts as AL: breaks at spaces only.
    {"thai", u"\u0e44\u0e17\u0e22 \u0e20\u0e32\u0e29\u0e32", "4 8!"},
    // The soft hyphen is stored as CM and stays with its letter.
    {"soft-hyphen", u"co\u00adop", "5!"},
    // CR LF is one mandatory break; a tab (BA) allows one after it.
    {"lines", u"line1\r\nx\ty", "7! 9 10!"},
    // Brackets (OP, CL) and the solidus (SY) next to letters and digits.
    {"code", u"f(x)y [1]2 x/y", "1 4 6 9 11 13 14!"},
    // The em dash (B2) breaks on both sides; two of them stay together.
    {"dashes", u"one\u2014two\u2014\u2014three", "3 4 7 9 14!"},
};

const Sentence kWordSentences[] = {
    // An apostrophe (MidNumLet) inside letters, a comma (MidNum) after
    // letters, a full stop inside digits and at the end.
    {"english", u"can't stop, 3.14 km.", "5 6 10 11 12 16 17 19 20"},
    // Letters around full stops; a comma and a full stop inside digits.
    {"abbreviation", u"e.g. 1,000.5", "3 4 5 12"},
    // Katakana stay together; Han and Hiragana are Other in 5.1, one each.
    {"japanese", u"\u30ab\u30bf\u30ab\u30ca\u6f22\u5b57\u3072\u3089", "4 5 6 7 8"},
    // A combining mark (Extend) and a format character stay in the word.
    {"marks", u"e\u0301te\u00adst", "7"},
    // Connector punctuation (ExtendNumLet) joins letters and digits.
    {"identifier", u"foo_bar1 _x", "8 9 11"},
    // CR LF is one boundary pair; each space is a word of its own.
    {"lines", u"a\r\nb  c", "1 3 4 5 6 7"},
    {"hebrew", u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", "4 5 9"},
};

// Positions after 0 with their kinds (true: mandatory; word boundaries have
// no kind and are false).
using Breaks = std::map<int32_t, bool>;

template <int (*Lookup)(int32_t)>
int classAt(const void* context, int32_t index)
{
    return Lookup((*static_cast<const std::u16string*>(context))[size_t(index)]);
}

// Every position, by calling the iterator from each previous one.
Breaks engineBreaks(const std::u16string& text, bool words)
{
    Breaks out;
    ClassSource source {words ? classAt<UnicodeProps::wordBreakClass> : classAt<UnicodeProps::lineBreakClass>, &text};
    const int32_t n = int32_t(text.size());
    for (int32_t pos = 0; pos < n;) {
        int status = 0;
        const int32_t next = words ? UnicodeProps::wordBreakIterator(pos, n, source)
                                   : UnicodeProps::lineBreakIterator(pos, n, source, &status);
        if (next <= pos) {
            ADD_FAILURE() << "the iterator did not advance at " << pos;
            break;
        }
        out[next] = status == kBreakMandatory;
        pos = next;
    }
    return out;
}

Breaks icuBreaks(const std::u16string& text, bool words)
{
    Breaks out;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(words ? UBRK_WORD : UBRK_LINE, "", reinterpret_cast<const UChar*>(text.data()),
        int32_t(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    if (!it)
        return out;
    for (int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it)) {
        const int32_t rule = ubrk_getRuleStatus(it);
        // ICU gives the end of the text a soft status; the engine always
        // ends a text with a mandatory break, so the end counts as mandatory.
        out[p] = !words && ((rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT) || p == int32_t(text.size()));
    }
    ubrk_close(it);
    return out;
}

std::string written(const Breaks& breaks)
{
    std::string out;
    for (auto [pos, mandatory] : breaks)
        out += (out.empty() ? "" : " ") + std::to_string(pos) + (mandatory ? "!" : "");
    return out;
}

template <size_t N>
void expectHandWorkedPositions(const Sentence (&sentences)[N], bool words)
{
    for (const Sentence& s : sentences) {
        for (char16_t u : s.text)
            ASSERT_FALSE(u >= 0xD800 && u <= 0xDFFF) << s.name << ": the sentences are BMP text";
        EXPECT_EQ(written(engineBreaks(s.text, words)), s.breaks) << s.name;
    }
}

template <size_t N>
std::set<std::string> differencesFromIcu(const Sentence (&sentences)[N], bool words)
{
    std::set<std::string> found;
    for (const Sentence& s : sentences) {
        const Breaks ours = engineBreaks(s.text, words), icu = icuBreaks(s.text, words);
        const std::string name = s.name;
        for (auto [pos, mandatory] : ours) {
            auto other = icu.find(pos);
            if (other == icu.end())
                found.insert(name + " " + std::to_string(pos) + " engine");
            else if (other->second != mandatory)
                found.insert(name + " " + std::to_string(pos) + " kind");
        }
        for (auto [pos, mandatory] : icu)
            if (!ours.count(pos))
                found.insert(name + " " + std::to_string(pos) + " icu");
    }
    return found;
}

TEST(LineBreaksOfText, PositionsFromThePairTable) { expectHandWorkedPositions(kLineSentences, false); }

TEST(LineBreaksOfText, DifferencesFromIcuAreTheReportedOnes)
{
    testing::expectReportedDifferences(differencesFromIcu(kLineSentences, false), LINE_BREAK_REPORT,
        "UNICODE_PRINT_DIFFERENCES");
}

TEST(WordBoundariesOfText, BoundariesFromTheWordRules) { expectHandWorkedPositions(kWordSentences, true); }

TEST(WordBoundariesOfText, DifferencesFromIcuAreTheReportedOnes)
{
    testing::expectReportedDifferences(differencesFromIcu(kWordSentences, true), WORD_BOUNDARY_REPORT,
        "UNICODE_PRINT_DIFFERENCES");
}

} // namespace
} // namespace fontengine
