/*
 * Turns the raw bytes of a data load into UTF-8 text, choosing the decoding by the byte-order mark
 * at their start.
 */
#include "net/script/legacyloads/LoadedText.h"

#include "legacy/natives/Utf16Text.h"

#include <cstdint>

namespace coreplayer {

namespace {

std::string fromUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The uint8_t casts keep bytes above 7F from being sign-extended. The bytes 00 41 give
        // unit 0041 ("A") in big-endian order and 4100 in little-endian order.
        const uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
        const char16_t unit = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return legacy::utf8Of(units);
}

// Without a NUL, find gives npos and substr takes all the bytes.
std::string upToNul(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

bool startsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

} // namespace

std::optional<std::string> loadedText(std::string_view bytes)
{
    // No bytes is not the same as empty text: a lone FE FF gives an empty string, not nullopt.
    if (bytes.empty())
        return std::nullopt;
    if (startsWith(bytes, "\xFE\xFF"))
        return fromUtf16(bytes.substr(2), true);
    if (startsWith(bytes, "\xFF\xFE"))
        return fromUtf16(bytes.substr(2), false);
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        return upToNul(bytes.substr(3));
    return upToNul(bytes);
}

} // namespace coreplayer
