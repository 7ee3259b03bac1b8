#pragma once
// The title of a fetched document, as a page's title reads: the text of its
// first <title> element (tag names in any case), character references
// decoded, runs of ASCII white space folded to one space and trimmed. Bytes
// are read as UTF-8; a NUL byte, and a byte that does not start a
// well-formed sequence, become U+FFFD, so the answer is always well-formed UTF-8. "" when the
// document has no title element.

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

std::string documentTitle(std::string_view document);

// Appends the UTF-8 form of 'code' (U+FFFD for a surrogate, zero or a value
// above U+10FFFF).
void appendUtf8(std::string& out, uint32_t code);

} // namespace coreplayer
