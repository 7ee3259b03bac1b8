/*
 * Implements the global text functions (escaping, number parsing, tracing, XML escaping) and the
 * case conversion of strings. TextNatives::call turns its input into bytes, picks a helper by
 * class and call id, and stores the helper's answer as a heap value. The helpers work on plain
 * text, and those that depend on the encoding take a TextRules, which carries the content version,
 * the code page setting and the page.
 */
#include "legacy/natives/GlobalNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/Preconversions.h"

#include "base/text/numbertext/NumberReading.h"
#include "base/text/numbertext/NumberScanning.h"
#include "base/text/charsets/CodePageConversion.h"
#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/charsets/SystemCodePage.h"
#include "base/text/strings/PercentEscapes.h"
#include "base/vmpi/VMPIAlloc.h"
#include "legacy/objects/ConversionRules.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <cmath>

namespace legacy {

namespace {

// After an optional sign: "0x" or "0X".
bool hasHexPrefix(std::string_view text)
{
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// After an optional sign: "0" followed only by octal digits to the end.
bool isOctalText(std::string_view text)
{
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    // "0" alone passes, while "08" does not and is read as decimal 8.
    if (text.empty() || text[0] != '0')
        return false;
    for (char c : text.substr(1))
        if (c < '0' || c > '7')
            return false;
    return true;
}

// Text of content from version 6 is in the system code page with the
// use-code-page setting (earlier content's always is, byte for byte).
bool usesCodePageText(const TextRules& rules) { return rules.version > 5 && rules.useCodePage; }

} // namespace

TextRules textRulesOf(const ScriptHeap& heap)
{
    return TextRules { heap.contentVersion(), heap.useCodePage(), base::systemCodePage() };
}

std::string escapeText(std::string_view text, const TextRules& rules)
{
    if (!usesCodePageText(rules))
        return base::percentEscapeBytes(text);
    // The converter takes a C string, so the text is cut at its first NUL and copied to get a
    // terminator.
    const std::string terminated(text.substr(0, text.find('\0')));
    char* latin1 = base::convertUTF8ToSystemEncoding(terminated.c_str(), true);
    const std::string escaped = base::percentEscapeBytes(latin1 ? latin1 : "");
    // The converted buffer belongs to this function and is freed only after the escaped copy has
    // been made.
    VMPI_free(latin1);
    return escaped;
}

std::string unescapeText(std::string_view text, const TextRules& rules)
{
    // Unescaping must come first: one double-byte character may be spread over two escapes, and
    // only the joined bytes can be converted.
    const std::string bytes = base::percentUnescapeBytes(text);
    return usesCodePageText(rules) ? base::legacyTextToUTF8(bytes, rules.page) : bytes;
}

// Reads the longest run of valid digits and ignores what follows, so "12px" gives 12. For "-0x1F"
// without a radix, 16 is chosen, the digits become "-1F" and the result is -31.
double parseIntText(std::string_view text, bool radixGiven, int32_t radix)
{
    // Looks at the very start of the text, before white space is skipped: " 0x1F" is not seen as
    // hexadecimal, so it is read in base 10 and stops at "x" with 0.
    const bool hex = hasHexPrefix(text);
    if (!radixGiven)
        radix = hex ? 16 : isOctalText(text) ? 8 : 10;
    std::string digits(text);
    if (hex) {
        // The prefix goes; a sign before it stays in front of the digits.
        const size_t at = digits[0] == '+' || digits[0] == '-' ? 1 : 0;
        digits.erase(at, 2);
    }
    // Checked after the radix has been chosen, so only a radix given by the caller can fail here.
    if (radix < 2 || radix > 36)
        return NAN;
    bool negative = false;
    const char* p = base::readSign(base::skipWhiteSpace(digits.c_str()), negative);
    double value = 0;
    bool any = false;
    for (; *p; ++p) {
        const int digit = base::digitValue36(uint8_t(*p));
        if (digit < 0 || digit >= radix)
            break;
        // Summing in a double means that long input loses precision and does not wrap around.
        value = value * radix + digit;
        any = true;
    }
    // Separates text without a single digit, which is NaN, from a real 0.
    if (!any)
        return NAN;
    return negative ? -value : value;
}

double parseFloatText(std::string_view text)
{
    // A string view need not end in a NUL, which the parser's C string needs.
    const std::string copy(text);
    double value = NAN;
    if (!base::parseDecimalNumber(copy.c_str(), value, false))
        return NAN;
    return value;
}

const char* xmlReferenceFor(char32_t c)
{
    switch (c) {
    case U'"': return "&quot;";
    case U'&': return "&amp;";
    case U'\'': return "&apos;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    default: return nullptr;
    }
}

std::string xmlEscapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The cast keeps bytes from 0x80 up from turning negative. They match no case, so
        // multi-byte characters are copied unchanged.
        if (const char* reference = xmlReferenceFor(uint8_t(c)))
            out += reference;
        else
            out += c;
    }
    return out;
}

// Changes ASCII letters only and in place, so the length in bytes stays the same.
std::string changeCase(std::string_view text, bool upper, const TextRules& rules)
{
    const bool utf8 = textIsUTF8(rules.version);
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char u = uint8_t(out[i]);
        if (utf8 && u >= 0x80)
            continue;
        // The trail byte of a double-byte character may be an ASCII letter.
        if (!utf8 && base::isLeadByteInCodePage(rules.page, u)) {
            // Together with the loop's own step this passes both bytes. On page 932 the pair 0x83
            // 0x41 keeps its second byte, although 0x41 alone is "A". A lead byte at the very end
            // simply ends the loop.
            ++i;
            continue;
        }
        if (upper && u >= 'a' && u <= 'z')
            out[i] = char(u - 32);
        else if (!upper && u >= 'A' && u <= 'Z')
            out[i] = char(u + 32);
    }
    return out;
}

void TextNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    // This class converts the receiver and not an argument: id 0 gives upper case, 1 lower case.
    if (m_classId == 102) {
        if (!call.thisObject || call.id > 1)
            return;
        const std::string text = atomToCString(ScriptAtom::object(call.thisObject), rules);
        call.result = heap.string(changeCase(text, call.id == 0, textRulesOf(heap)));
        return;
    }
    // With no argument the result is left untouched, and nothing is traced.
    if (call.args.empty())
        return;
    const PreconvertedArgs<2> args(call, { Preconversion::Primitive, Preconversion::Number });
    const std::string text = atomToCString(args[0], rules);
    switch (call.id) {
    case 0: call.result = heap.string(escapeText(text, textRulesOf(heap))); return;
    case 1: call.result = heap.string(unescapeText(text, textRulesOf(heap))); return;
    // The 10 is only a filler: when no radix was passed, parseIntText chooses one from the text.
    case 2: call.result = heap.number(parseIntText(text, args.has(1), args.has(1) ? atomToInt(args[1], rules) : 10)); return;
    case 3: call.result = heap.number(parseFloatText(text)); return;
    case 4: m_path.trace(text); return;
    case 5: call.result = heap.string(xmlEscapeText(text)); return;
    default: return;
    }
}

} // namespace legacy
