#pragma once
// Text of the movie buffer that the runner keeps or compares as C strings.

#include "player/loading/parser/StreamParser.h"

namespace coreplayer {

// The NUL-terminated text at the parser's position (read in place, the
// position after its NUL); null when the data ends before a NUL.
inline const char* readTerminatedText(StreamParser& parser)
{
    const int32_t start = parser.position();
    const char* text = parser.readString();
    const int32_t end = parser.position();
    if (!text || end <= start || parser.data()[end - 1] != 0)
        return nullptr;
    return text;
}

} // namespace coreplayer
