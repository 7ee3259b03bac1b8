#pragma once
// One stored character of a text field: a UTF-16 code unit (below content
// version 6, a double-byte code as lead * 256 + trail) and the indices of
// its character and paragraph formats in the field's tables.

#include <cstdint>

namespace coreplayer::text {

struct EChar {
    uint16_t code = 0;
    uint16_t charFormatIndex = 0;
    uint16_t paraFormatIndex = 0;
};

inline bool isParagraphBreak(uint16_t code) { return code == 13 || code == 10; }
inline bool isHighSurrogate(uint16_t code) { return code >= 0xD800 && code <= 0xDBFF; }
inline bool isLowSurrogate(uint16_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

} // namespace coreplayer::text
