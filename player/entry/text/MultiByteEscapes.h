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

#include <functional>
#include <string>
#include <string_view>

namespace coreplayer {

std::string escapeMultiByteBytes(std::string_view utf8);
std::string unescapeMultiByteBytes(std::string_view text);
// As above, each run's bytes passed through 'decodeRun' before they are
// appended (the system code page's text of old content).
std::string unescapeMultiByteBytes(std::string_view text, const std::function<std::string(std::string_view)>& decodeRun);

} // namespace coreplayer
