// URL texts of any bytes: the comparison form drops the query and fragment
// and never grows the text.

#include "player/core/url/UrlComparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string out;
    if (!coreplayer::canonicalizeURLForComparison(text.c_str(), out))
        std::abort();
    if (out.size() > text.size() || out.find_first_of("?#") != std::string::npos)
        std::abort();
    return 0;
}
