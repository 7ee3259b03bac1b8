/*
 * Converts texts between the two encodings by value, with an empty string as the answer when ICU
 * reports an error.
 */
#pragma once
// UTF-8 and UTF-16 texts of the globalization tests, converted by ICU.

#include <unicode/ustring.h>

#include <string>

namespace services::globalization::test {

inline std::string utf8(const std::u16string& text)
{
    // One unit needs at most three bytes, and a surrogate pair four for its two units; the extra
    // byte leaves room for ICU's terminator.
    std::string out(text.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &length, text.data(), int32_t(text.size()), &error);
    out.resize(U_SUCCESS(error) ? size_t(length) : 0);
    return out;
}

inline std::string utf8(const char16_t* text) { return utf8(std::u16string(text)); }

inline std::u16string utf16(const std::string& text)
{
    // UTF-8 never has fewer bytes than the same text has UTF-16 units.
    std::u16string out(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), int32_t(out.size()), &length, text.data(), int32_t(text.size()), &error);
    out.resize(U_SUCCESS(error) ? size_t(length) : 0);
    return out;
}

} // namespace services::globalization::test
