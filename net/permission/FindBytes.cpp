/*
 * Searches raw bytes for a text by trying each possible start in turn.
 */
#include "net/permission/FindBytes.h"

#include <cstring>

namespace coreplayer {

bool findBytes(const uint8_t* data, int64_t length, const char* text)
{
    if (length < 1 || !data)
        return false;
    size_t want = text ? std::strlen(text) : 0;
    if (want == 0)
        return true;
    if (uint64_t(length) < want)
        return false;
    // The last start at which the text fits: length 10 and want 3 give data + 7.
    const uint8_t* last = data + (length - int64_t(want));
    for (const uint8_t* at = data; at <= last; ++at)
        if (*at == uint8_t(text[0]) && std::memcmp(at, text, want) == 0)
            return true;
    return false;
}

} // namespace coreplayer
