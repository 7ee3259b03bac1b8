#pragma once
// What a RegExp's source and flags text ask of the compile: the PCRE
// options (always UTF-8, plus "i", "m", "s", "x"), the global flag ("g")
// and whether the source declares named groups ("(?P<").
//
// With no flags string, a source written with slashes carries its own
// flags: the text after its second unescaped slash. Unknown letters and
// repeats are ignored without error.

#include <cstdint>

namespace qorex {

class String;

struct RegExpFlags {
    static constexpr int32_t kUtf8 = 0x800;        // PCRE_UTF8
    static constexpr int32_t kCaseless = 0x1;      // PCRE_CASELESS
    static constexpr int32_t kMultiline = 0x2;     // PCRE_MULTILINE
    static constexpr int32_t kDotAll = 0x4;        // PCRE_DOTALL
    static constexpr int32_t kExtended = 0x8;      // PCRE_EXTENDED

    int32_t options = kUtf8;
    bool global = false;
    bool hasNamedGroups = false;

    // 'flags' null: none given (the slash form of 'source' is read).
    static RegExpFlags parse(const String* source, const String* flags);
};

} // namespace qorex
