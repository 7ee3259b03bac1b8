// Host and URL texts of any bytes: the host and port reader stays inside
// the text, and a URL rewritten once is already canonical.

#include "net/address/HostText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string host;
    int32_t port = 0;
    std::optional<size_t> end = qnet::parseHostAndPort(text, host, port);
    if (end && (*end > text.size() || host.size() > *end || port < -1))
        std::abort();
    std::string url = "http://" + text;
    if (qnet::normalizeURLHostAddress(url)) {
        std::string again = url;
        if (!qnet::normalizeURLHostAddress(again) || again != url)
            std::abort();
    }
    std::string completed = text;
    qnet::normalizeHostToURL(completed);
    return 0;
}
