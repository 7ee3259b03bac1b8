// Line breaks of real text: each unit's class comes from the engine's own
// table (lineBreakClass), the positions from the iterator over the pair
// table. The expected positions were worked out by hand from the pair table.
// The same sentences go through ICU 72's line iterator (Unicode 15.0 rules);
// the differences are a checked-in report, one line each with its reason:
//   <sentence> <UTF-16 offset> <engine|icu|kind> # reason
// "engine" marks a break only the engine has, "icu" one only ICU has, and
// "kind" a break both have where one says mandatory and the other allowed.
// The test fails when a difference appears that the report lacks, when a
// reported one is gone, or a line has no reason. With
// UNICODE_PRINT_DIFFERENCES set it prints the lines it found.

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fontengine {
namespace {

struct Sentence {
    const char* name;
    std::u16string text;
    const char* breaks;  // "position" allowed, "position!" mandatory
};

const Sentence kSentences[] = {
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

int classAt(const void* context, int32_t index)
{
    const std::u16string& text = *static_cast<const std::u16string*>(context);
    return UnicodeProps::lineBreakClass(text[size_t(index)]);
}

// Break positions with their kinds, by calling the iterator from each break.
std::map<int32_t, bool> engineBreaks(const std::u16string& text)
{
    std::map<int32_t, bool> out;  // position -> mandatory
    ClassSource source {classAt, &text};
    const int32_t n = int32_t(text.size());
    for (int32_t pos = 0; pos < n;) {
        int status = 0;
        const int32_t next = UnicodeProps::lineBreakIterator(pos, n, source, &status);
        if (next <= pos) {
            ADD_FAILURE() << "the iterator did not advance at " << pos;
            break;
        }
        out[next] = status == kBreakMandatory;
        pos = next;
    }
    return out;
}

std::string written(const std::map<int32_t, bool>& breaks)
{
    std::string out;
    for (auto [pos, mandatory] : breaks)
        out += (out.empty() ? "" : " ") + std::to_string(pos) + (mandatory ? "!" : "");
    return out;
}

TEST(LineBreaksOfText, PositionsFromThePairTable)
{
    for (const Sentence& s : kSentences) {
        for (char16_t u : s.text)
            ASSERT_FALSE(u >= 0xD800 && u <= 0xDFFF) << s.name << ": the sentences are BMP text";
        EXPECT_EQ(written(engineBreaks(s.text)), s.breaks) << s.name;
    }
}

std::map<int32_t, bool> icuBreaks(const std::u16string& text)
{
    std::map<int32_t, bool> out;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(text.data()),
        int32_t(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    if (!it)
        return out;
    for (int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it)) {
        const int32_t rule = ubrk_getRuleStatus(it);
        // ICU gives the end of the text a soft status; the engine always
        // ends a text with a mandatory break, so the end counts as mandatory.
        out[p] = (rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT) || p == int32_t(text.size());
    }
    ubrk_close(it);
    return out;
}

TEST(LineBreaksOfText, DifferencesFromIcuAreTheReportedOnes)
{
    std::set<std::string> found;
    for (const Sentence& s : kSentences) {
        const std::map<int32_t, bool> ours = engineBreaks(s.text);
        const std::map<int32_t, bool> icu = icuBreaks(s.text);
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
    if (std::getenv("UNICODE_PRINT_DIFFERENCES"))
        for (const auto& line : found)
            std::printf("%s\n", line.c_str());

    std::ifstream in(LINE_BREAK_REPORT);
    ASSERT_TRUE(in) << LINE_BREAK_REPORT;
    std::set<std::string> reported;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t hash = line.find(" # ");
        ASSERT_NE(hash, std::string::npos) << "no reason: " << line;
        ASSERT_LT(hash + 3, line.size()) << "empty reason: " << line;
        reported.insert(line.substr(0, hash));
    }
    for (const auto& d : found)
        EXPECT_TRUE(reported.count(d)) << "difference not in the report: " << d;
    for (const auto& r : reported)
        EXPECT_TRUE(found.count(r)) << "reported difference no longer found: " << r;
}

} // namespace
} // namespace fontengine
