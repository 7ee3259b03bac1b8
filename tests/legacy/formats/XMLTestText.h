/*
 * Sizes a string for the longest possible result, converts into it, then cuts it to the count the
 * converter returns.
 */
#pragma once
// UTF-8 and UTF-16 conversions for the XML tokenizer tests.

#include "base/text/unicode/UnicodeConversion.h"

#include <string>
#include <string_view>

namespace coreplayer::test {

inline std::u16string utf16(const std::string& s)
{
    std::u16string out(s.size() + 1, u'\0');
    out.resize(base::utf8ToUTF16Buffer(s.data(), s.size(), reinterpret_cast<uint16_t*>(out.data()), out.size()));
    return out;
}

inline std::string utf8(std::u16string_view s)
{
    // A UTF-16 unit takes at most three UTF-8 bytes; a surrogate pair takes four for two.
    std::string out(s.size() * 3, '\0');
    out.resize(base::utf16ToUTF8Buffer(reinterpret_cast<const uint16_t*>(s.data()), s.size(), out.data(), out.size()));
    return out;
}

} // namespace coreplayer::test
