// Entity references of the scanner: "&#" decimal, "&#x" hexadecimal (lower-case
// x), and the six named entities. A reference that does not decode stays
// literal, '&' and ';' included.

#include "vm/builtins/e4x/E4XScanner.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

struct NamedEntity {
    const char* name;
    char16_t unit;
};

constexpr NamedEntity kNamedEntities[] = {
    {"amp", 0x26}, {"quot", 0x22}, {"apos", 0x27}, {"lt", 0x3C}, {"gt", 0x3E}, {"nbsp", 0xA0},
};

int digitValue(char16_t u, int base)
{
    // The start value is above both bases, so a unit that is no digit fails the final test. That
    // test also refuses letters in decimal: 'a' gives 10, which is not below 10.
    int value = 99;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'f')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        value = u - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

// Decodes the text between the two positions and appends one unit to m_decoded. On false nothing
// has been appended, so the caller can copy the reference as written.
bool E4XScanner::decodeReference(int32_t amp, int32_t semicolon)
{
    int32_t from = amp + 1;
    int32_t length = semicolon - from;
    if (length >= 2 && at(from) == '#') {
        int base = 10;
        int32_t digits = from + 1;
        if (at(digits) == 'x') {
            base = 16;
            ++digits;
        }
        // "&#x;" has no digits and would otherwise decode to zero.
        if (digits >= semicolon)
            return false;
        uint32_t value = 0;
        for (int32_t i = digits; i < semicolon; ++i) {
            int digit = digitValue(at(i), base);
            if (digit < 0)
                return false;
            value = value * uint32_t(base) + uint32_t(digit);
            // Testing after each digit limits results to one UTF-16 unit and keeps the arithmetic
            // from overflowing: the value entering a step is at most 0xFFFF. "&#x41;" runs 4, then
            // 4 * 16 + 1 = 65.
            if (value >= 0x10000)
                return false;
        }
        m_decoded.push_back(char16_t(value));
        return true;
    }
    // The names in the table have two to four letters. A change to the table must keep these
    // limits in step.
    if (length < 2 || length > 4)
        return false;
    for (const NamedEntity& entity : kNamedEntities) {
        // The lengths must agree as well, since a prefix test alone would take "&ltx;" for "lt".
        if (int32_t(std::char_traits<char>::length(entity.name)) == length && startsWith(from, entity.name, false)) {
            m_decoded.push_back(entity.unit);
            return true;
        }
    }
    return false;
}

String* E4XScanner::decode(int32_t from, int32_t to)
{
    // Without an ampersand the text is a slice of the source.
    if (from >= to)
        return CoreStrings::of(m_core).emptyString();
    int32_t amp = findUnit(from, '&', to);
    if (amp < 0)
        return slice(from, to);
    // Otherwise copied run by run; a reference that decodes is replaced, any other kept as written.
    m_decoded.clear();
    // The first source unit not yet written out. For "x&lt;y" starting at 0, the ampersand is at 1
    // and the semicolon at 4: "x" is copied, "<" appended, copied becomes 5, and the last loop
    // adds "y".
    int32_t copied = from;
    while (amp >= 0) {
        int32_t semicolon = findUnit(amp + 1, ';', to);
        // Without a semicolon after this ampersand no later one can be complete either, so the
        // rest is copied as it stands.
        if (semicolon < 0)
            break;
        for (int32_t i = copied; i < amp; ++i)
            m_decoded.push_back(at(i));
        if (!decodeReference(amp, semicolon)) {
            for (int32_t i = amp; i <= semicolon; ++i)
                m_decoded.push_back(at(i));
        }
        copied = semicolon + 1;
        amp = findUnit(copied, '&', to);
    }
    for (int32_t i = copied; i < to; ++i)
        m_decoded.push_back(at(i));
    return CoreStrings::of(m_core).newStringUTF16(m_decoded.data(), int32_t(m_decoded.size()));
}

// The result is interned on both paths. A name without an ampersand is interned directly from the
// source range, with no decoded string in between.
String* E4XScanner::decodeName(int32_t from, int32_t to)
{
    if (findUnit(from, '&', to) < 0)
        return CoreStrings::of(m_core).internSubstring(m_source, from, to);
    return CoreStrings::of(m_core).internString(decode(from, to));
}

} // namespace qorex
