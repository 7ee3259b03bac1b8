#pragma once
// Expansion of a replacement text for one match:
//   $$  a dollar sign          $&  the matched text
//   $`  the text before it     $'  the text after it, to the end
//   $n, $nn  group n (1 up to the pattern's group count; an unset group
//           gives nothing); two digits are read when their number is a
//           group, else one. $0 and numbers above the group count stay
//           as they are written.
// A "$" followed by anything else, or last, is copied as it is.

#include <cstdint>

namespace qorex {

class RegExpMatch;
class TextBuffer;

// 'text': the replacement's UTF-8 bytes.
void expandReplacement(const char* text, int32_t length, const RegExpMatch& match, TextBuffer& out);
// The bytes expandReplacement appends, without building them.
int64_t expandedReplacementLength(const char* text, int32_t length, const RegExpMatch& match);

} // namespace qorex
