#include "player/core/urlvars/VariableUnescape.h"

#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <cstdint>

namespace coreplayer {

namespace {

bool isSpecialEscape(uint8_t c)
{
    return c == '%' || c == '&' || c == '+' || c == '=';
}

// The byte of the escape at 'pos' ('%' and two hexadecimal digits).
bool escapeAt(std::string_view text, size_t pos, uint8_t& byte)
{
    return pos + 2 < text.size() && text[pos] == '%' && base::hexPairToByte(text[pos + 1], text[pos + 2], &byte) == 2;
}

// What an invalid escape at 'pos' consumes.
size_t invalidEscapeEnd(std::string_view text, size_t pos)
{
    if (pos + 1 >= text.size())
        return pos + 1;
    if (!base::isHexDigit(uint8_t(text[pos + 1])))
        return pos + 2;
    return pos + 2 >= text.size() ? pos + 2 : pos + 3;
}

} // namespace

std::string codePageToUTF8(std::string_view text)
{
    std::string zeroTerminated(text.substr(0, text.find('\0')));
    char* converted = base::convertCodePageToUTF8(zeroTerminated.c_str(), base::TextKind::SystemEncoding, true);
    std::string result = converted ? converted : "";
    VMPI_free(converted);
    return result;
}

size_t unescapeVariableChar(std::string_view text, size_t pos, std::string& out, const UnescapeOptions& options)
{
    uint8_t c = uint8_t(text[pos]);
    // From version 6, a UTF-8 sequence is copied whole.
    if (options.version >= 6 && !options.codePage) {
        int length = base::utf8SequenceLength(c);
        if (length > 1) {
            size_t end = pos;
            while (end < text.size() && end < pos + size_t(length) && (end == pos || text[end] != '\0'))
                ++end;
            out.append(text.substr(pos, end - pos));
            return end;
        }
    }
    // '+' is a space unless specials are kept.
    if (c == '+') {
        out.push_back(options.keepSpecials ? '+' : ' ');
        return pos + 1;
    }
    if (c != '%') {
        out.push_back(char(c));
        return pos + 1;
    }
    // A '%' at the end is dropped.
    if (pos + 1 >= text.size())
        return pos + 1;
    // An invalid escape.
    uint8_t byte;
    if (!escapeAt(text, pos, byte))
        return invalidEscapeEnd(text, pos);
    // A zero escape (later versions) or a special one, when kept, stays escaped.
    if ((byte == 0 && (options.version > 8 || options.keepZeroEscape))
        || (options.keepSpecials && isSpecialEscape(byte))) {
        out.append(text.substr(pos, 3));
        return pos + 3;
    }
    if (options.codePageRuns) {
        std::string run(1, char(byte));
        size_t at = pos + 3;
        while (at + 1 < text.size() && text[at] == '%') {
            uint8_t next;
            if (!escapeAt(text, at, next)) {
                // The run is dropped; decoding resumes after the first invalid character.
                return std::min(text.size(), base::isHexDigit(uint8_t(text[at + 1])) ? at + 3 : at + 2);
            }
            if (next == 0)
                break;
            run.push_back(char(next));
            at += 3;
        }
        out.append(byte == 0 ? std::string(1, '\0') : codePageToUTF8(run));
        return at;
    }
    out.push_back(char(byte));
    return pos + 3;
}

std::string unescapeVariableText(std::string_view text, const UnescapeOptions& options)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        pos = unescapeVariableChar(text, pos, out, options);
    return out;
}

std::string repairUTF8(std::string_view text)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = uint8_t(text[i]);
        if (lead < 0x80) {
            out.push_back(char(lead));
            ++i;
            continue;
        }
        // The well-formed ranges of the second byte by lead byte.
        int need = 0;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < text.size()) {
            uint8_t b = uint8_t(text[j]);
            if (got == 0 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                break;
            ++got;
            ++j;
        }
        if (need > 0 && got == need)
            out.append(text.substr(i, j - i));
        else
            out.append(kReplacement);
        i = need > 0 ? j : i + 1;
    }
    return out;
}

} // namespace coreplayer
