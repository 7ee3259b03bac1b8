// Clusters of Unicode 5.1 text against ICU's character break iterator (ICU
// 72: the extended grapheme clusters of Unicode 15.0). They differ by
// design; the differences are a checked-in report, one line each with its
// reason:
//   <case> <UTF-16 offset> <engine|icu> # reason
// "engine" marks a boundary only the engine has, "icu" one only ICU has.
// The test fails when a difference appears that the report lacks, when a
// reported one is gone (the report must follow), or a line has no reason.
// With LAYOUT_PRINT_DIFFERENCES set it prints the lines it found.

#include "tests/text/engine/fonts/DifferenceReport.h"
#include "tests/text/engine/layout/LayoutTestSupport.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace textlayout {
namespace {

using testing::bufferOf;
using testing::CountingHost;

struct Sample {
    const char* name;
    std::u32string text;
};

const Sample kSamples[] = {
    {"latin-marks", U"Cafe\u0301 na\u0308ive e\u0301\u0302x"},
    {"crlf", U"a\r\nb\n\rc"},
    {"controls", U"a\tb\u0007c\u200Bd"},
    {"hangul-syllables", U"\uD55C\uAD6D\uC5B4 \uAC00\uAC01"},
    {"hangul-jamo", U"\u1100\u1161\u11A8\u1100\u1161 \u1112\u1173"},
    {"devanagari", U"\u0915\u094D\u0937\u093F \u0928\u092E\u0938\u094D\u0924\u0947"},
    {"bengali", U"\u0995\u09CD\u09B7 \u09AC\u09BE\u0982\u09B2\u09BE"},
    {"deva-then-beng", U"\u0915\u094D\u0995"},
    {"tamil", U"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD"},
    {"thai", U"\u0E40\u0E02\u0E32\u0E44\u0E1B\u0E41\u0E25\u0E49\u0E27 \u0E19\u0E49\u0E33"},
    {"lao", U"\u0EC0\u0E81\u0EBB\u0EC8\u0EB2"},
    {"arabic", U"\u0627\u0644\u0652\u0639\u064E\u0631\u064E\u0628\u0650\u064A\u0651"},
    {"hebrew", U"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"},
    {"balinese", U"\u1B13\u1B44\u1B13\u1B36"},
    {"khmer", U"\u1780\u17D2\u1780\u17B6"},
    {"cjk", U"\u65E5\u672C\u8A9E\u3001\u304B\u306A"},
    {"supplementary", U"\U0001D400\U0001D401\U00010330"},
};

std::set<std::string> engineBoundaries(const Sample& s, CountingHost& h)
{
    GlyphBuffer* b = bufferOf(&h.host, s.text);
    b->itemize(0, b->count());
    std::set<std::string> out;
    for (int32_t p = 0; p <= b->count(); ++p)
        if (b->positionWord0(p) & kAtomBoundary)
            out.insert(std::to_string(GlyphBuffer::textOffset(b->positionWord0(p))));
    GlyphBuffer::destroy(b);
    return out;
}

std::set<std::string> icuBoundaries(const Sample& s)
{
    const std::u16string units = testing::utf16(s.text);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units.data()),
        int32_t(units.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::set<std::string> out;
    if (!it)
        return out;
    for (int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it))
        out.insert(std::to_string(p));
    ubrk_close(it);
    return out;
}

TEST(ClustersAgainstIcu, DifferencesAreTheReportedOnes)
{
    std::set<std::string> found;
    for (const auto& s : kSamples) {
        CountingHost h;
        const std::set<std::string> ours = engineBoundaries(s, h);
        const std::set<std::string> icu = icuBoundaries(s);
        for (const auto& p : ours)
            if (!icu.count(p))
                found.insert(std::string(s.name) + " " + p + " engine");
        for (const auto& p : icu)
            if (!ours.count(p))
                found.insert(std::string(s.name) + " " + p + " icu");
    }
    fontengine::testing::expectReportedDifferences(found, CLUSTER_REPORT, "LAYOUT_PRINT_DIFFERENCES");
}

} // namespace
} // namespace textlayout
