// The multi-byte escapes over arbitrary bytes: unescaping never grows the
// text, escaping writes only letters, digits and "%XX", and unescaping an
// escape gives the bytes back.

#include "player/entry/text/MultiByteEscapes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string unescaped = coreplayer::unescapeMultiByteBytes(bytes);
    if (unescaped.size() > bytes.size())
        std::abort();
    std::string escaped = coreplayer::escapeMultiByteBytes(bytes);
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum && c != '%')
            std::abort();
    }
    if (coreplayer::unescapeMultiByteBytes(escaped) != bytes)
        std::abort();
    return 0;
}
