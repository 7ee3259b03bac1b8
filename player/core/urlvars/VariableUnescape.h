#pragma once
// Decoding one character of URL-encoded text ('+' for space, %XX escapes)
// under the rules of a content version and the code-page switches.

#include <cstddef>
#include <string>
#include <string_view>

namespace coreplayer {

struct UnescapeOptions {
    int version = 10;             // the content version whose rules apply
    bool codePage = false;        // the text is in the system code page, not UTF-8
    bool keepZeroEscape = false;  // "%00" stays as its three characters
    bool keepSpecials = false;    // '+' stays; escapes of '%', '&', '+', '=' stay
    bool codePageRuns = false;    // runs of escapes are code-page bytes, converted as a whole
};

// Decodes the character at 'pos' of 'text' into 'out' and returns the
// position after what it consumed (always beyond 'pos' while pos < size).
// Malformed escapes are consumed without output, never reported.
size_t unescapeVariableChar(std::string_view text, size_t pos, std::string& out, const UnescapeOptions& options);

// Every character of 'text' through unescapeVariableChar.
std::string unescapeVariableText(std::string_view text, const UnescapeOptions& options);

// Text in the system code page (Windows Latin-1, the counterpart of the
// code-page form of URL encoding) as UTF-8; the text ends at a zero byte.
std::string codePageToUTF8(std::string_view text);

// 'text' with every ill-formed UTF-8 sequence (each maximal ill-formed
// subpart) replaced by U+FFFD.
std::string repairUTF8(std::string_view text);

} // namespace coreplayer
