// Arbitrary bytes as a URL the demuxer gives back (a playlist's reference
// resolved against the presented form of its URL): what names an original
// URL names one that presents and reads back as itself; and the same bytes
// as an owner's URL: read back from their presented form, they are the
// URL itself (its scheme in lower case), or nothing.

#include "platform/mediaplayer/MediaIoBridge.h"

#include <cctype>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> original = platform::originalMediaURL(text)) {
        const std::optional<std::string> again = platform::originalMediaURL(platform::presentedMediaURL(*original));
        if (!again || *again != *original)
            abort();
    }
    const std::optional<std::string> back = platform::originalMediaURL(platform::presentedMediaURL(text));
    if (back) {
        std::string expected = text;
        const size_t colon = expected.find(':');
        const size_t slash = expected.find('/');
        std::string head = expected.substr(0, 8);
        for (char& c : head)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const bool network = head.compare(0, 7, "http://") == 0 || head == "https://";
        if (!network && colon != std::string::npos && colon > 0 && (slash == std::string::npos || slash > colon))
            for (size_t i = 0; i < colon; ++i)
                expected[i] = char(std::tolower(static_cast<unsigned char>(expected[i])));
        if (*back != expected)
            abort();
    }
    return 0;
}
