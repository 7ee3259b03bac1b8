// Break positions per second on a 10,000-character Japanese paragraph
// (kanji, kana, ideographic punctuation and brackets, some Latin and
// digits): the engine's line-break iterator over the pair table and its
// word-boundary machine, against the anchor ICU's line and word break
// iterators (ubrk) on the same text. The engine's iterators take classes
// from the caller; here they are read once from ICU's character
// properties and held in an array, as the layout engine holds them. Items
// per second is break positions per second.

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <benchmark/benchmark.h>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

namespace {

using namespace fontengine;

std::u16string paragraph()
{
    const std::u16string sentence = u"\u300c\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u300d\u306f\u3001"
                                    u"\u6f22\u5b57\u3068\u304b\u306a\u3092\u4f7f\u3063\u3066\u66f8"
                                    u"\u304b\u308c\u307e\u3059\u3002\u30c6\u30ad\u30b9\u30c8 ABC 123"
                                    u"\u3067\u3059\u3002";
    std::u16string text;
    while (text.size() < 10000)
        text += sentence;
    text.resize(10000);
    return text;
}

int lineClassOf(UChar32 c)
{
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
    case U_LB_OPEN_PUNCTUATION: return kLbOP;
    case U_LB_CLOSE_PUNCTUATION: case U_LB_CLOSE_PARENTHESIS: return kLbCL;
    case U_LB_QUOTATION: return kLbQU;
    case U_LB_GLUE: return kLbGL;
    case U_LB_NONSTARTER: case U_LB_CONDITIONAL_JAPANESE_STARTER: return kLbNS;
    case U_LB_EXCLAMATION: return kLbEX;
    case U_LB_BREAK_SYMBOLS: return kLbSY;
    case U_LB_INFIX_NUMERIC: return kLbIS;
    case U_LB_PREFIX_NUMERIC: return kLbPR;
    case U_LB_POSTFIX_NUMERIC: return kLbPO;
    case U_LB_NUMERIC: return kLbNU;
    case U_LB_IDEOGRAPHIC: return kLbID;
    case U_LB_INSEPARABLE: return kLbIN;
    case U_LB_HYPHEN: return kLbHY;
    case U_LB_BREAK_AFTER: return kLbBA;
    case U_LB_BREAK_BEFORE: return kLbBB;
    case U_LB_BREAK_BOTH: return kLbB2;
    case U_LB_ZWSPACE: return kLbZW;
    case U_LB_COMBINING_MARK: return kLbCM;
    case U_LB_WORD_JOINER: return kLbWJ;
    case U_LB_H2: return kLbH2;
    case U_LB_H3: return kLbH3;
    case U_LB_JL: return kLbJL;
    case U_LB_JV: return kLbJV;
    case U_LB_JT: return kLbJT;
    case U_LB_CONTINGENT_BREAK: return kLbCB;
    case U_LB_MANDATORY_BREAK: return kLbBK;
    case U_LB_CARRIAGE_RETURN: return kLbCR;
    case U_LB_LINE_FEED: return kLbLF;
    case U_LB_NEXT_LINE: return kLbNL;
    case U_LB_SPACE: return kLbSP;
    default: return kLbAL;
    }
}

int wordClassOf(UChar32 c)
{
    switch (u_getIntPropertyValue(c, UCHAR_WORD_BREAK)) {
    case U_WB_EXTENDNUMLET: return kWbExtendNumLet;
    case U_WB_FORMAT: return kWbFormat;
    case U_WB_KATAKANA: return kWbKatakana;
    case U_WB_ALETTER: case U_WB_HEBREW_LETTER: return kWbALetter;
    case U_WB_MIDLETTER: return kWbMidLetter;
    case U_WB_MIDNUM: return kWbMidNum;
    case U_WB_NUMERIC: return kWbNumeric;
    case U_WB_CR: return kWbCR;
    case U_WB_LF: return kWbLF;
    case U_WB_EXTEND: case U_WB_ZWJ: return kWbExtend;
    case U_WB_MIDNUMLET: case U_WB_SINGLE_QUOTE: return kWbMidNumLet;
    case U_WB_NEWLINE: return kWbNewline;
    default: return kWbOther;
    }
}

int classAt(const void* context, int32_t index) { return (*static_cast<const std::vector<int>*>(context))[index]; }

struct Text {
    Text() : units(paragraph())
    {
        for (char16_t u : units) {
            lineClasses.push_back(lineClassOf(u));
            wordClasses.push_back(wordClassOf(u));
        }
    }
    std::u16string units;
    std::vector<int> lineClasses, wordClasses;
};

const Text& text()
{
    static Text t;
    return t;
}

void engineLineBreaks(benchmark::State& state)
{
    const Text& t = text();
    ClassSource source {classAt, &t.lineClasses};
    int32_t n = int32_t(t.units.size());
    int64_t breaks = 0;
    for (auto _ : state) {
        for (int32_t pos = 0; pos < n;) {
            int status;
            pos = UnicodeProps::lineBreakIterator(pos, n, source, &status);
            ++breaks;
        }
    }
    state.SetItemsProcessed(breaks);
}
BENCHMARK(engineLineBreaks);

void engineWordBoundaries(benchmark::State& state)
{
    const Text& t = text();
    ClassSource source {classAt, &t.wordClasses};
    int32_t n = int32_t(t.units.size());
    int64_t breaks = 0;
    for (auto _ : state) {
        for (int32_t pos = 0; pos < n;) {
            pos = UnicodeProps::wordBreakIterator(pos, n, source);
            ++breaks;
        }
    }
    state.SetItemsProcessed(breaks);
}
BENCHMARK(engineWordBoundaries);

void anchorIcu(benchmark::State& state, UBreakIteratorType type)
{
    const Text& t = text();
    UErrorCode error = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(type, "ja", reinterpret_cast<const UChar*>(t.units.data()),
        int32_t(t.units.size()), &error);
    if (U_FAILURE(error)) {
        state.SkipWithError("ubrk_open failed");
        return;
    }
    int64_t breaks = 0;
    for (auto _ : state) {
        ubrk_first(it);
        while (ubrk_next(it) != UBRK_DONE)
            ++breaks;
    }
    ubrk_close(it);
    state.SetItemsProcessed(breaks);
}
BENCHMARK_CAPTURE(anchorIcu, lineBreaks, UBRK_LINE);
BENCHMARK_CAPTURE(anchorIcu, wordBoundaries, UBRK_WORD);

} // namespace
