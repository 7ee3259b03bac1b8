#include "legacy/natives/GlobalNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/Preconversions.h"

#include "base/text/numbertext/NumberReading.h"
#include "base/text/numbertext/NumberScanning.h"
#include "base/text/strings/PercentEscapes.h"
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
    if (text.empty() || text[0] != '0')
        return false;
    for (char c : text.substr(1))
        if (c < '0' || c > '7')
            return false;
    return true;
}

} // namespace

std::string escapeText(std::string_view text) { return base::percentEscapeBytes(text); }

std::string unescapeText(std::string_view text) { return base::percentUnescapeBytes(text); }

double parseIntText(std::string_view text, bool radixGiven, int32_t radix)
{
    const bool hex = hasHexPrefix(text);
    if (!radixGiven)
        radix = hex ? 16 : isOctalText(text) ? 8 : 10;
    std::string digits(text);
    if (hex) {
        // The prefix goes; a sign before it stays in front of the digits.
        const size_t at = digits[0] == '+' || digits[0] == '-' ? 1 : 0;
        digits.erase(at, 2);
    }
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
        value = value * radix + digit;
        any = true;
    }
    if (!any)
        return NAN;
    return negative ? -value : value;
}

double parseFloatText(std::string_view text)
{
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
        if (const char* reference = xmlReferenceFor(uint8_t(c)))
            out += reference;
        else
            out += c;
    }
    return out;
}

std::string changeCase(std::string_view text, bool upper, bool utf8)
{
    std::string out(text);
    for (char& c : out) {
        const unsigned char u = uint8_t(c);
        if (utf8 && u >= 0x80)
            continue;
        if (upper && u >= 'a' && u <= 'z')
            c = char(u - 32);
        else if (!upper && u >= 'A' && u <= 'Z')
            c = char(u + 32);
    }
    return out;
}

void TextNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    if (m_classId == 102) {
        if (!call.thisObject || call.id > 1)
            return;
        const std::string text = atomToCString(ScriptAtom::object(call.thisObject), rules);
        call.result = heap.string(changeCase(text, call.id == 0, textIsUTF8(rules.contentVersion)));
        return;
    }
    if (call.args.empty())
        return;
    const PreconvertedArgs<2> args(call, { Preconversion::Primitive, Preconversion::Number });
    const std::string text = atomToCString(args[0], rules);
    switch (call.id) {
    case 0: call.result = heap.string(escapeText(text)); return;
    case 1: call.result = heap.string(unescapeText(text)); return;
    case 2: call.result = heap.number(parseIntText(text, args.has(1), args.has(1) ? atomToInt(args[1], rules) : 10)); return;
    case 3: call.result = heap.number(parseFloatText(text)); return;
    case 4: m_path.trace(text); return;
    case 5: call.result = heap.string(xmlEscapeText(text)); return;
    default: return;
    }
}

} // namespace legacy
