// Texts of any bytes: decoding the escaped dots and slashes does not change
// the traversal answer, and as a path a text climbs only through a ".."
// segment that URL mode also sees (when no '?' ends URL mode's walk).

#include "player/core/url/UrlComparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using coreplayer::hasParentTraversal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    bool asURL = hasParentTraversal(text, true);
    bool asPath = hasParentTraversal(text, false);
    if (hasParentTraversal(coreplayer::unescapeDotsAndSlashes(text), true) != asURL)
        std::abort();
    if (asPath && !asURL && text.find('?') == std::string::npos)
        std::abort();
    return 0;
}
