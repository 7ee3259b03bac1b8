#pragma once
// The parts of entity decoding both XML tokenizers share: the named
// entities and the number of a numeric reference. Included only by the
// tokenizers' sources and the HTML export (which writes the entries below
// 0x80).

#include "legacy/formats/XMLScanner.h"

#include <cstdint>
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

} // namespace xmlrefs
} // namespace legacy
