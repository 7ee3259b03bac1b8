#include "player/entry/text/MultiByteEscapes.h"

#include "base/text/strings/CStringUtils.h"

#include <cstdint>

namespace coreplayer {

namespace {

bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

std::string escapeMultiByteBytes(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (unsigned char c : utf8) {
        if (isAsciiAlnum(c)) {
            out += char(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string unescapeMultiByteBytes(std::string_view text) { return unescapeMultiByteBytes(text, nullptr); }

std::string unescapeMultiByteBytes(std::string_view text, const std::function<std::string(std::string_view)>& decodeRun)
{
    std::string out;
    out.reserve(text.size());
    std::string run;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        // A run of escapes.
        run.clear();
        while (i < text.size() && text[i] == '%') {
            int high = i + 1 < text.size() ? base::hexDigitValue(text[i + 1]) : -1;
            if (high < 0) {
                i += 2;
                break;
            }
            int low = i + 2 < text.size() ? base::hexDigitValue(text[i + 2]) : -1;
            if (low < 0) {
                i += 3;
                break;
            }
            run += char(high << 4 | low);
            i += 3;
        }
        out += decodeRun ? decodeRun(run) : run;
    }
    return out;
}

} // namespace coreplayer
