// Word boundaries of real text: each unit's class comes from the engine's
// own table (wordBreakClass), the boundaries from the word-boundary machine.
// The expected boundaries were worked out by hand from the 5.1 word rules.
// ICU 72's word iterator (Unicode 15.0 rules, with a dictionary for Han and
// kana) runs on the same sentences; the differences are a checked-in report
// (oracle/word-boundaries-against-icu.txt), one line each with its reason:
//   <sentence> <UTF-16 offset> <engine|icu> # reason
// With UNICODE_PRINT_DIFFERENCES set the test prints the lines it found.

#include "tests/text/engine/fonts/DifferenceReport.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fontengine {
namespace {

struct Sentence {
    const char* name;
    std::u16string text;
    const char* boundaries;  // including 0 and the end
};

const Sentence kSentences[] = {
    // An apostrophe (MidNumLet) inside letters, a comma (MidNum) after
    // letters, a full stop inside digits and at the end.
    {"english", u"can't stop, 3.14 km.", "0 5 6 10 11 12 16 17 19 20"},
    // Letters around full stops; a comma and a full stop inside digits.
    {"abbreviation", u"e.g. 1,000.5", "0 3 4 5 12"},
    // Katakana stay together; Han and Hiragana are Other in 5.1, one each.
    {"japanese", u"\u30ab\u30bf\u30ab\u30ca\u6f22\u5b57\u3072\u3089", "0 4 5 6 7 8"},
    // A combining mark (Extend) and a format character stay in the word.
    {"marks", u"e\u0301te\u00adst", "0 7"},
    // Connector punctuation (ExtendNumLet) joins letters and digits.
    {"identifier", u"foo_bar1 _x", "0 8 9 11"},
    // CR LF is one boundary pair; each space is a word of its own.
    {"lines", u"a\r\nb  c", "0 1 3 4 5 6 7"},
    {"hebrew", u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", "0 4 5 9"},
};

int classAt(const void* context, int32_t index)
{
    const std::u16string& text = *static_cast<const std::u16string*>(context);
    return UnicodeProps::wordBreakClass(text[size_t(index)]);
}

std::set<int32_t> engineBoundaries(const std::u16string& text)
{
    std::set<int32_t> out {0};
    ClassSource source {classAt, &text};
    const int32_t n = int32_t(text.size());
    for (int32_t pos = 0; pos < n;) {
        const int32_t next = UnicodeProps::wordBreakIterator(pos, n, source);
        if (next <= pos) {
            ADD_FAILURE() << "the iterator did not advance at " << pos;
            break;
        }
        out.insert(next);
        pos = next;
    }
    return out;
}

TEST(WordBoundariesOfText, BoundariesFromTheWordRules)
{
    for (const Sentence& s : kSentences) {
        std::string written;
        for (int32_t p : engineBoundaries(s.text))
            written += (written.empty() ? "" : " ") + std::to_string(p);
        EXPECT_EQ(written, s.boundaries) << s.name;
    }
}

std::set<int32_t> icuBoundaries(const std::u16string& text)
{
    std::set<int32_t> out;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar*>(text.data()),
        int32_t(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    if (!it)
        return out;
    for (int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it))
        out.insert(p);
    ubrk_close(it);
    return out;
}

TEST(WordBoundariesOfText, DifferencesFromIcuAreTheReportedOnes)
{
    std::set<std::string> found;
    for (const Sentence& s : kSentences) {
        const std::set<int32_t> ours = engineBoundaries(s.text), icu = icuBoundaries(s.text);
        for (int32_t p : ours)
            if (!icu.count(p))
                found.insert(std::string(s.name) + " " + std::to_string(p) + " engine");
        for (int32_t p : icu)
            if (!ours.count(p))
                found.insert(std::string(s.name) + " " + std::to_string(p) + " icu");
    }
    testing::expectReportedDifferences(found, WORD_BOUNDARY_REPORT, "UNICODE_PRINT_DIFFERENCES");
}

} // namespace
} // namespace fontengine
