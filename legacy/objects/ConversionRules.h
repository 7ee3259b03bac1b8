#pragma once
// Which conversion rules apply: the version-7 rules flag of the movie whose
// rules apply, the running context's content version (0: no context), and
// whether the running code has the version-4 flag. Every version gate of
// the conversions is one of the named predicates below.

#include <cstdint>
#include <string_view>

namespace legacy {

// Code of versions 1 to 4 (0 is no running context).
constexpr bool isVersion4Code(int32_t version) { return version > 0 && version < 5; }

struct ConversionRules {
    bool version7Rules = true;
    int32_t contentVersion = 7;
    bool version4Code = false;
    // Where refusal messages go (the process's error output when null).
    void (*report)(std::string_view message) = nullptr;

    // The rules of content of one version (0: no running context, which is
    // no version-4 code).
    static constexpr ConversionRules forVersion(int32_t version)
    {
        return ConversionRules { version >= 7, version, isVersion4Code(version), nullptr };
    }
};

// Strings convert to Booleans by emptiness (else through their number).
constexpr bool stringsTrueWhenNonEmpty(const ConversionRules& rules) { return rules.version7Rules; }
// Undefined and null give 0 in mode 0 (else the failure value).
constexpr bool undefinedNumberIsZero(const ConversionRules& rules, int mode) { return !rules.version7Rules && mode == 0; }
// Undefined converts to the text "undefined" (else to the empty text).
constexpr bool undefinedTextIsWord(const ConversionRules& rules) { return rules.version7Rules; }
// Text with a "0x" or octal prefix is read in that radix.
constexpr bool readsRadixPrefixes(const ConversionRules& rules) { return rules.contentVersion >= 6 || rules.contentVersion == 0; }
// A failed conversion gives 0 rather than NaN.
constexpr bool failedNumberIsZero(const ConversionRules& rules, int mode) { return rules.version4Code && mode != 1; }
// Decimal text may be followed by other characters.
constexpr bool decimalTextIsLenient(const ConversionRules& rules, int mode) { return rules.version4Code && mode != 1; }
// Booleans become the C strings "1" and "0".
constexpr bool booleanCStringIsDigit(const ConversionRules& rules) { return rules.version4Code; }
// C strings are decoded as UTF-8 (else in the system encoding).
constexpr bool textIsUTF8(int32_t version) { return version >= 6; }

} // namespace legacy
