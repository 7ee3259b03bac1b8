// A base and a reference of any bytes (split at the first newline; the
// first byte picks the root flag): the result is never longer than the two
// plus two, and the ".." resolution of policy URLs never grows a URL.

#include "player/core/url/UrlRelative.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    bool root = data[0] & 1;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t newline = text.find('\n');
    std::string base = newline == std::string::npos ? std::string() : text.substr(0, newline);
    std::string reference = newline == std::string::npos ? text : text.substr(newline + 1);
    std::string out = coreplayer::resolveRelativeURL(newline == std::string::npos ? nullptr : &base, reference, root);
    if (out.size() > base.size() + reference.size() + 2)
        std::abort();
    std::string resolved;
    if (coreplayer::resolveDotDotSegments(text, resolved) && resolved.size() > text.size())
        std::abort();
    return 0;
}
