#pragma once
// The parts of entity decoding both XML tokenizers share: the named
// entities and the number of a numeric reference. Included only by the
// tokenizers' sources and the HTML export (which writes the entries below
// 0x80).

#include "legacy/formats/XMLScanner.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace legacy {

// One named entity: the character and its name.
struct XMLEntity {
    char16_t character;
    const char* name;
};
// "amp", "quot", "apos", "lt", "gt", "nbsp", in that order.
extern const XMLEntity kXMLEntities[6];

namespace xmlrefs {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

inline int hexValue(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    c = xmlscan::lowerAscii(c);
    return c >= 'a' && c <= 'f' ? int(c - 'a' + 10) : -1;
}

// The number of a numeric reference's body (what follows "&#"): "x" and
// hexadecimal digits (a lower-case x only), or white space, a sign and
// decimal digits; what follows the digits is ignored. False without
// digits, for a negative number, and past the last code point, digits that
// overflow included: such a reference stays text.
template <class Char>
bool referenceNumber(std::basic_string_view<Char> body, uint32_t& out)
{
    uint64_t value = 0;
    size_t i = 0;
    bool digits = false;
    if (!body.empty() && body[0] == Char('x')) {
        for (i = 1; i < body.size() && hexValue(uint32_t(body[i])) >= 0; ++i) {
            value = value * 16 + uint64_t(hexValue(uint32_t(body[i])));
            digits = true;
            if (value > kMaxCodePoint)
                return false;
        }
    } else {
        while (i < body.size() && xmlscan::isWhite(uint32_t(body[i])))
            ++i;
        if (i < body.size() && (body[i] == Char('+') || body[i] == Char('-'))) {
            if (body[i] == Char('-'))
                return false;
            ++i;
        }
        for (; i < body.size() && body[i] >= Char('0') && body[i] <= Char('9'); ++i) {
            value = value * 10 + uint64_t(body[i] - Char('0'));
            digits = true;
            if (value > kMaxCodePoint)
                return false;
        }
    }
    out = uint32_t(value);
    return digits;
}

// A reference's number as the bytes of a double-byte code: high then low
// from 256 on, else one byte; the count.
inline size_t referenceBytes(uint32_t n, uint8_t bytes[2])
{
    size_t count = 0;
    if (n >= 256)
        bytes[count++] = uint8_t(n >> 8);
    bytes[count++] = uint8_t(n & 0xFF);
    return count;
}

// Decodes the references of 'text' in place: at each "&" with a ";"
// after it, a name starting with "#" goes to 'numeric' (number, out) and
// any other name to 'named' (name, out), each appending the replacement
// and answering whether there was one. A reference without one keeps its
// "&" and the scan goes on after it.
template <class Char, class Named, class Numeric>
void decodeReferences(std::basic_string<Char>& text, Named&& named, Numeric&& numeric)
{
    using String = std::basic_string<Char>;
    if (text.find(Char('&')) == String::npos)
        return;
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != Char('&')) {
            out += text[i++];
            continue;
        }
        const size_t semicolon = text.find(Char(';'), i + 1);
        if (semicolon == String::npos) {
            out += text[i++];
            continue;
        }
        const std::basic_string_view<Char> name(text.data() + i + 1, semicolon - i - 1);
        bool decoded = false;
        if (!name.empty() && name[0] == Char('#')) {
            uint32_t n = 0;
            decoded = referenceNumber(name.substr(1), n) && numeric(n, out);
        } else {
            decoded = named(name, out);
        }
        if (decoded)
            i = semicolon + 1;
        else
            out += text[i++];
    }
    text = std::move(out);
}

} // namespace xmlrefs
} // namespace legacy
