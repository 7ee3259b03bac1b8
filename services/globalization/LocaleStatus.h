#pragma once
// The status codes of the locale layer. Every function of the layer takes a
// LocaleStatus*; a null pointer makes it return at once, doing nothing. On
// entry a function stores kNoError. Codes above 0 are errors, below 0
// warnings; no function of the layer throws.

#include <cstdint>

namespace services::globalization {

using LocaleStatus = int32_t;

namespace status {
constexpr LocaleStatus kNoError = 0;
constexpr LocaleStatus kUsingFallbackWarning = -127;
constexpr LocaleStatus kUsingDefaultWarning = -126;
constexpr LocaleStatus kUnexpectedToken = 2;
constexpr LocaleStatus kPatternSyntaxError = 3;
constexpr LocaleStatus kParseError = 4;
constexpr LocaleStatus kInvalidAttrValue = 5;
constexpr LocaleStatus kIllegalArgument = 6;
constexpr LocaleStatus kNumberOverflow = 7;
constexpr LocaleStatus kInvalidCharFound = 8;
constexpr LocaleStatus kTruncatedCharFound = 9;
constexpr LocaleStatus kIndexOutOfBounds = 10;
constexpr LocaleStatus kPlatformAPIFailed = 11;
constexpr LocaleStatus kUnsupported = 12;
constexpr LocaleStatus kBufferOverflow = 13;
constexpr LocaleStatus kMemoryAllocation = 14;
} // namespace status

// Merges 'code' into '*s': nothing for 0; otherwise '*s' becomes 'code'
// unless it is already non-zero and not smaller, so that an error is never
// replaced by a warning.
inline void mergeLocaleStatus(LocaleStatus* s, LocaleStatus code)
{
    if (!s || code == status::kNoError)
        return;
    if (*s == status::kNoError || *s < code)
        *s = code;
}

// The entry rule of every function of the layer: true (return at once)
// for a null status, else the status is cleared.
inline bool enterLocaleCall(LocaleStatus* s)
{
    if (!s)
        return true;
    *s = status::kNoError;
    return false;
}

// The status's lastOperationStatus text ("noError", "usingFallbackWarning",
// ...); "errorCodeUnknown" for 1 and every code not listed.
const char* localeStatusName(LocaleStatus code);

} // namespace services::globalization
