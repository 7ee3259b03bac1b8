#pragma once
// The UTF-16 helpers the layer's formatting records share: lengths cut at
// a 0 unit, code points of one unit or a surrogate pair, copies by the
// layer's capacity rule, and texts read from ICU's preflighting calls.

#include "services/globalization/LocaleStatus.h"

#include <unicode/utypes.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace services::globalization {

// The length up to the first 0 unit within 'length' (-1: the whole text).
inline int32_t cutAtNul16(const char16_t* text, int32_t length)
{
    int32_t n = 0;
    while ((length < 0 || n < length) && text[n])
        ++n;
    return n;
}

// The code point at 'text': one unit, or a high and low surrogate pair.
inline uint32_t codePointAt16(const char16_t* text, int32_t remaining, int32_t* used)
{
    const uint32_t unit = text[0];
    if (unit >= 0xD800 && unit <= 0xDBFF && remaining > 1 && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        *used = 2;
        return 0x10000 + ((unit - 0xD800) << 10) + (uint32_t(text[1]) - 0xDC00);
    }
    *used = 1;
    return unit;
}

// Appends a code point, as a surrogate pair above U+FFFF.
inline void appendCodePoint16(std::u16string& out, uint32_t cp)
{
    if (cp > 0xFFFF) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

// The layer's copying rule for UTF-16 texts: capacity 0 answers length + 1;
// a buffer too small is emptied and gives kBufferOverflow.
int32_t copyLocaleText16(const char16_t* text, size_t length, char16_t* buffer, int32_t capacity, LocaleStatus* status);

// The text of an ICU call that answers its length when given no buffer
// (fill(buffer, capacity, &error)); false when ICU fails.
template <typename Fill>
bool readPlatformText(std::u16string* out, Fill fill)
{
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = fill(nullptr, 0, &error);
    if (U_FAILURE(error) && error != U_BUFFER_OVERFLOW_ERROR)
        return false;
    out->assign(size_t(length > 0 ? length : 0), u'\0');
    error = U_ZERO_ERROR;
    fill(out->data(), length, &error);
    return U_SUCCESS(error);
}

} // namespace services::globalization
