/*
 * Encodes any sequence given as a count and an accessor; the string overload passes an accessor
 * over its own units.
 */
#pragma once
// UTF-16 code units to UTF-8: pairs become one code point, a lone
// surrogate becomes U+FFFD.

#include <cstdint>
#include <string>

namespace coreplayer::text {

template <class UnitAt>
std::string utf8Of(int32_t count, UnitAt&& unitAt)
{
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t c = unitAt(i);
        // The length test comes before the look ahead, so unitAt is not asked past the end and a
        // high surrogate in last place becomes U+FFFD. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(unitAt(++i)) - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline std::string utf8Of(const std::u16string& text)
{
    return utf8Of(int32_t(text.size()), [&](int32_t i) { return uint16_t(text[size_t(i)]); });
}

} // namespace coreplayer::text
