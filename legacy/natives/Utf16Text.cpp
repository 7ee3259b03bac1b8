/*
 * Converts whole texts between UTF-8 and UTF-16 code units.
 */
#include "legacy/natives/Utf16Text.h"

#include "base/text/unicode/UnicodeConversion.h"

namespace legacy {

std::u16string utf16Of(std::string_view text)
{
    std::u16string out;
    // A character never yields more units than it has bytes, so this reserve is enough.
    out.reserve(text.size());
    for (Utf16Units units(text); !units.done();)
        out += units.next();
    return out;
}

std::string utf8Of(std::u16string_view units)
{
    const auto* data = reinterpret_cast<const uint16_t*>(units.data());
    // The first call, without a buffer, only measures; the second fills the string.
    std::string out(base::utf16ToUTF8Buffer(data, units.size(), nullptr, 0), '\0');
    out.resize(base::utf16ToUTF8Buffer(data, units.size(), out.data(), out.size()));
    return out;
}

} // namespace legacy
