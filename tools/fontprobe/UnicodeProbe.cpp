/*
 * Prints the Unicode properties of one code point, or the line and word break offsets of a text,
 * straight from UnicodeProps. For breaks, the text is converted to UTF-16, unitClasses gives each
 * unit a line and a word class, and the two iterators read those classes through classAt. Since
 * there is one class per unit, the printed offsets count UTF-16 units. parseCodePoint also serves
 * the fallback mode of the system font probe.
 */
#include "tools/fontprobe/UnicodeProbe.h"

#include "base/text/unicode/UnicodeConversion.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fontprobe {

using fontengine::UnicodeProps;

namespace {

// The callback behind both ClassSource objects: context is the class vector itself. The index is
// not checked, so it must be below the count passed to the iterator.
int classAt(const void* context, int32_t index) { return (*static_cast<const std::vector<int>*>(context))[index]; }

// The classes of every UTF-16 unit: a code point's class on its first unit;
// a trail unit of a pair is a combining mark for line breaking and Extend
// for word boundaries, so that it stays with its lead.
void unitClasses(const std::vector<uint16_t>& units, std::vector<int>& line, std::vector<int>& word)
{
    const int32_t n = int32_t(units.size());
    for (int32_t pos = 0; pos < n;) {
        const int32_t at = pos;
        // Moves pos past the code point, by two units for a surrogate pair. For "a" followed by
        // U+1F600 the loop runs twice and pushes three classes to each vector, the last being
        // kLbCM and kWbExtend.
        const int32_t c = UnicodeProps::nextCodePointUtf16(units.data(), pos, n);
        // A negative result stands for units that form no code point; they get the neutral
        // classes, so both vectors still have one entry per unit.
        line.push_back(c < 0 ? fontengine::kLbAL : UnicodeProps::lineBreakClass(c));
        word.push_back(c < 0 ? fontengine::kWbOther : UnicodeProps::wordBreakClass(c));
        for (int32_t k = at + 1; k < pos; ++k) {
            line.push_back(c < 0 ? fontengine::kLbAL : fontengine::kLbCM);
            word.push_back(c < 0 ? fontengine::kWbOther : fontengine::kWbExtend);
        }
    }
}

int printBreaks(const std::vector<uint16_t>& units)
{
    std::vector<int> line, word;
    unitClasses(units, line, word);
    const int32_t n = int32_t(units.size());
    // The word list starts with offset 0 because the iterator reports only the boundaries after
    // its starting point. Line breaks get no such entry.
    std::string lines, words = " 0";
    fontengine::ClassSource lineSource {classAt, &line};
    for (int32_t pos = 0; pos < n;) {
        int status = 0;
        pos = UnicodeProps::lineBreakIterator(pos, n, lineSource, &status);
        // A mandatory break is marked, so one at offset 5 prints as 5!.
        lines += " " + std::to_string(pos) + (status == fontengine::kBreakMandatory ? "!" : "");
    }
    fontengine::ClassSource wordSource {classAt, &word};
    for (int32_t pos = 0; pos < n;) {
        pos = UnicodeProps::wordBreakIterator(pos, n, wordSource);
        words += " " + std::to_string(pos);
    }
    // With empty text neither loop runs and the leading 0 is dropped, so both lists print empty.
    std::printf("lines%s\nwords%s\n", lines.c_str(), n ? words.c_str() : "");
    return 0;
}


// Applies one case mapping and lists its result, which can be longer than its input: 0x53 twice
// prints as "U+0053 U+0053". The array has room for three code points, the most a full Unicode
// case mapping gives.
std::string mapped(int (*map)(int32_t, int, int32_t*), int32_t c, int flags)
{
    int32_t out[3];
    const int n = map(c, flags, out);
    std::string text;
    for (int k = 0; k < n; ++k) {
        char unit[16];
        std::snprintf(unit, sizeof unit, "%sU+%04X", k ? " " : "", unsigned(out[k]));
        text += unit;
    }
    return text;
}

int printProperties(int32_t c)
{
    std::printf("codePoint U+%04X\n", unsigned(c));
    std::printf("generalCategory %d\n", UnicodeProps::generalCategory(c));
    std::printf("nonSpacingMark %d\n", UnicodeProps::isNonSpacingMark(c));
    std::printf("graphemeClass %d\n", UnicodeProps::graphemeClass(c));
    std::printf("script %d\n", UnicodeProps::script(c));
    std::printf("scriptUnfolded %d\n", UnicodeProps::scriptUnfolded(c));
    std::printf("lineBreakClass %d\n", UnicodeProps::lineBreakClass(c));
    std::printf("wordBreakClass %d\n", UnicodeProps::wordBreakClass(c));
    std::printf("bidiClass %d\n", UnicodeProps::bidiClass(c));
    std::printf("eastAsianWidth %d\n", UnicodeProps::eastAsianWidth(c));
    std::printf("joiningType %d\n", UnicodeProps::joiningType(c));
    std::printf("mirror U+%04X\n", unsigned(UnicodeProps::mirror(c)));
    std::printf("whiteSpace %d\n", UnicodeProps::isWhiteSpace(c));
    std::printf("defaultIgnorable %d\n", UnicodeProps::isDefaultIgnorable(c));
    std::printf("variationSelector %d\n", UnicodeProps::isVariationSelector(c));
    std::printf("upper %s\n", mapped(UnicodeProps::toUpper, c, 0).c_str());
    std::printf("lower %s\n", mapped(UnicodeProps::toLower, c, 0).c_str());
    std::printf("upperTurkic %s\n", mapped(UnicodeProps::toUpper, c, fontengine::kTurkicCasing).c_str());
    std::printf("lowerTurkic %s\n", mapped(UnicodeProps::toLower, c, fontengine::kTurkicCasing).c_str());
    return 0;
}

} // namespace

// Reads hexadecimal with or without the U+ prefix, so U+1F600 and 1F600 both give 128512. On
// failure out is left as it was. Surrogate values such as D800 are accepted.
bool parseCodePoint(const std::string& text, int32_t& out)
{
    std::string digits = text;
    // The prefix is removed only when something follows it; a bare U+ stays and fails below, as U
    // is not a hexadecimal digit.
    if (digits.size() > 2 && (digits[0] == 'U' || digits[0] == 'u') && digits[1] == '+')
        digits = digits.substr(2);
    // Six digits are enough for 10FFFF and cannot overflow the conversion; 110000 passes here and
    // is caught by the range test.
    if (digits.empty() || digits.size() > 6)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    if (*end || value > 0x10FFFF)
        return false;
    out = int32_t(value);
    return true;
}

bool hasUnicodeOptions(const qorex::tools::ToolOptions& options)
{
    return options.has("breaks") || options.has("uprops");
}

int runUnicodeProbe(const qorex::tools::ToolOptions& options)
{
    const std::string name = options.has("breaks") ? "breaks" : "uprops";
    // other is compared with a std::string, so this tests the characters and not the pointers. The
    // list holds both of this probe's modes, and name skips its own entry.
    for (const char* other : {"breaks", "uprops", "bidi", "clusters"})
        if (other != name && options.has(other))
            return qorex::tools::fail(options.spec().name, "--" + name + " and --" + other + " are two modes; give one",
                qorex::tools::kExitUsage);
    if (!options.arguments().empty())
        return qorex::tools::usageError(options.spec().name, "--" + name + " takes no font");
    const std::string text = *options.value(name);
    if (name == "uprops") {
        int32_t c = 0;
        if (!parseCodePoint(text, c))
            return options.badValue(name, text, "a code point U+0000 to U+10FFFF");
        return printProperties(c);
    }
    const size_t needed = base::utf8ToUTF16Buffer(text.data(), text.size(), nullptr, 0);
    // The measuring call gives zero for text it cannot convert, so only empty text may pass with
    // zero units.
    if (needed == 0 && !text.empty())
        return options.badValue(name, text, "UTF-8 text");
    std::vector<uint16_t> units(needed + 1);
    units.resize(base::utf8ToUTF16Buffer(text.data(), text.size(), units.data(), units.size()));
    return printBreaks(units);
}

} // namespace fontprobe
