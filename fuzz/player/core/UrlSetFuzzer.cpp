// A base and a reference of any bytes (split at the first newline): the
// record stays well formed, and parsing its own text again against the same
// base gives the same fields.

#include "player/core/url/UrlResolution.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using coreplayer::UrlResolution;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t newline = text.find('\n');
    bool hasBase = newline != std::string::npos;
    UrlResolution base(hasBase ? text.substr(0, newline) : std::string());
    std::string reference = hasBase ? text.substr(newline + 1) : text;
    UrlResolution url;
    url.set(reference, hasBase ? &base : nullptr);
    if (int(url.kind()) < 0 || int(url.kind()) > 7)
        std::abort();
    UrlResolution again;
    again.set(url.url(), hasBase ? &base : nullptr, false);
    if (again.url() != url.url() || again.host() != url.host() || again.path() != url.path()
        || again.authorityHost() != url.authorityHost() || again.port() != url.port()
        || again.explicitPort() != url.explicitPort() || again.kind() != url.kind())
        std::abort();
    (void)url.hasRoot();
    (void)url.getPort();
    // The origin is the start of the URL and a '/'.
    UrlResolution origin;
    if (url.getOrigin(origin)) {
        const std::string& text = origin.url();
        if (text.empty() || text.back() != '/' || url.url().compare(0, text.size() - 1, text, 0, text.size() - 1) != 0)
            std::abort();
    }
    return 0;
}
