#pragma once
// The escapes of escapeMultiByte and unescapeMultiByte over UTF-8 bytes.
//
// Escaping keeps ASCII letters and digits and writes every other byte as
// "%" and two upper-case hexadecimal digits. Unescaping copies everything
// but "%"; a "%" starts a run of escapes ("%" and two hexadecimal digits of
// either case) decoded into bytes. A "%" whose next character is no
// hexadecimal digit is dropped with that character; one whose second is
// none is dropped with both; either ends the run (at the end of the text
// the missing characters count as such).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace coreplayer {

// What the escapes of script text follow: the player's use-code-page
// setting and its content version.
struct CodePageRule {
    bool useCodePage = false;
    int32_t version = 0;
};

// escapeMultiByte: with the setting on and content after version 5, the
// bytes escaped are the text's in the system code page (Windows Latin-1),
// else its UTF-8 bytes.
std::string escapeMultiByteText(std::string_view utf8, CodePageRule rule);
// unescapeMultiByte: with the setting on, the unescaped bytes are read in
// the system code page, run by run before version 10 and as a whole text
// from 10 on; else they are taken as UTF-8.
std::string unescapeMultiByteText(std::string_view text, CodePageRule rule);

std::string escapeMultiByteBytes(std::string_view utf8);
std::string unescapeMultiByteBytes(std::string_view text);
// As above, each run's bytes passed through 'decodeRun' before they are
// appended (the system code page's text of old content).
std::string unescapeMultiByteBytes(std::string_view text, const std::function<std::string(std::string_view)>& decodeRun);

} // namespace coreplayer
