/*
 * Escapes and unescapes bytes, each in a single pass over the input. Escaped text reads back
 * unchanged: a space is written as "%20" and '+' as "%2B", so no bare '+' appears in it.
 */
#include "base/text/strings/PercentEscapes.h"

#include "base/text/strings/CStringUtils.h"

namespace base {

namespace {

bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

std::string percentEscapeBytes(std::string_view bytes)
{
    std::string out;
    // Three characters per byte is the worst case, so the string does not regrow.
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        if (isAsciiAlnum(c)) {
            out += char(c);
            continue;
        }
        out += '%';
        out += hexDigitUpper(c >> 4);
        out += hexDigitUpper(c & 15);
    }
    return out;
}

std::string percentUnescapeBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // "%41" gives 'A', while in "%4" or "%zz" just the '%' is copied and the next
            // characters are read afresh.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            out += char(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace base
