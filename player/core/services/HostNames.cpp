/*
 * Tests whether a host lies strictly inside a domain, on whole labels and with case counting.
 */
#include "player/core/services/HostNames.h"

namespace coreplayer {

bool hostIsInDomain(std::string_view host, std::string_view suffix)
{
    if (suffix.empty() || host.size() <= suffix.size() || !host.ends_with(suffix))
        return false;
    // For the suffix "example.com", "a.example.com" passes and "notexample.com" fails on its "t".
    return suffix.front() == '.' || host[host.size() - suffix.size() - 1] == '.';
}

std::string_view vendorHostSuffix()
{
    return QX_VENDOR_HOST_SUFFIX;
}

} // namespace coreplayer
