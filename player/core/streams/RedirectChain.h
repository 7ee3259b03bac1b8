#pragma once
// The redirects of one load, each judged by the player's own rules before
// the next request is made (curl follows none): a target must be an http
// or https URL, not a script or data URL where the check kind refuses
// those, not a URL the load has already asked for (a loop ends at its first
// repeat), not past the 20th redirect, and not on this machine or its local
// network when the content that asked is not (a page elsewhere cannot reach
// loopback or private addresses through a redirect).
//
// Life cycle: made for the first request's URL and the URL of the content
// that asked (empty: the first URL stands for it); admit() once for each
// redirect, in order; the chain records what it admitted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class UrlResolution;

enum class RedirectVerdict : uint8_t { Follow, NotWeb, RefusedScheme, Loop, TooMany, IntoLocalNetwork };

// "follow", "not-web", "refused-scheme", "loop", "too-many",
// "into-local-network".
const char* redirectVerdictName(RedirectVerdict verdict);

// Whether 'host' (a URL's host, IPv6 in brackets or not) names this machine
// or its local network: "localhost" and names below it, the unspecified,
// loopback (127.0.0.0/8, ::1), link-local, private (10/8, 172.16/12,
// 192.168/16, fc00::/7) and IPv4-mapped forms of those. Host names are not
// resolved.
bool isLocalNetworkHost(std::string_view host);

class RedirectChain {
public:
    static constexpr uint32_t kMaxRedirects = 20;

    RedirectChain(const UrlResolution& first, const UrlResolution& content);

    // The verdict on the next redirect's target; Follow records it.
    RedirectVerdict admit(const UrlResolution& next, bool refusesScriptURLs);
    uint32_t followed() const { return uint32_t(m_visited.size()) - 1; }

private:
    std::vector<std::string> m_visited;  // the first URL, then each admitted target
    bool m_contentIsLocal = false;
};

} // namespace coreplayer
