/*
 * Judges each redirect of a load against two things the chain keeps: the list of URLs already
 * asked for, and whether the asking content is local, fixed at construction. admit() runs its
 * tests in order and the first that fails gives the verdict. A target joins the list only when
 * every test passes, so a refused one is neither counted nor remembered. The local test reads the
 * host's text alone and serves both the content and the targets.
 */
#include "player/core/streams/RedirectChain.h"

#include "net/address/IPAddress.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/core/url/UrlResolution.h"

#include <algorithm>

namespace coreplayer {

namespace {

bool endsWithNoCase(std::string_view text, std::string_view tail)
{
    // Without this test the start of the compared tail would lie before the text.
    if (text.size() < tail.size())
        return false;
    // 'tail' is lower case; the text's letters are compared as lower case.
    return std::equal(tail.begin(), tail.end(), text.end() - tail.size(), [](char lower, char c) {
        return lower == (c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    });
}

// An http or https URL by its own scheme (an unknown scheme resolved against
// a web URL takes the web kind, so the kind alone does not tell).
bool isHttpURL(const UrlResolution& url)
{
    const std::string& text = url.url();
    auto startsNoCase = [&](std::string_view prefix) {
        return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? char(b + 32) : b);
        });
    };
    return url.kind() == UrlKind::Web && (startsNoCase("http:") || startsNoCase("https:"));
}

bool isLocalIPv4(const uint8_t* b)
{
    // The bytes run from the first octet on. The mask covers 172.16 to 172.31: 31 & 0xF0 is 16,
    // while 32 & 0xF0 is 32 and fails.
    return b[0] == 0 || b[0] == 127 || b[0] == 10 || (b[0] == 169 && b[1] == 254) || (b[0] == 192 && b[1] == 168)
        || (b[0] == 172 && (b[1] & 0xF0) == 16);
}

} // namespace

const char* redirectVerdictName(RedirectVerdict verdict)
{
    switch (verdict) {
    case RedirectVerdict::Follow: return "follow";
    case RedirectVerdict::NotWeb: return "not-web";
    case RedirectVerdict::RefusedScheme: return "refused-scheme";
    case RedirectVerdict::Loop: return "loop";
    case RedirectVerdict::TooMany: return "too-many";
    case RedirectVerdict::IntoLocalNetwork: return "into-local-network";
    }
    return "follow";
}

bool isLocalNetworkHost(std::string_view host)
{
    if (host.empty())
        return false;
    // One closing dot is dropped, so "localhost." is judged like "localhost".
    if (host.back() == '.')
        host.remove_suffix(1);
    // The word has 9 letters, so a longer host needs a dot just before it: "a.localhost" has one
    // at index 1 and matches, "mylocalhost" has 'y' there and does not.
    if (endsWithNoCase(host, "localhost") && (host.size() == 9 || host[host.size() - 10] == '.'))
        return true;
    qnet::IPAddress address;
    // A host that neither parse accepts is a plain name and counts as not local.
    if (!address.parse(host, false) && !address.parse(host, true))
        return false;
    const uint8_t* b = address.bytes();
    if (address.family() == qnet::IPAddress::Family::IPv4)
        return isLocalIPv4(b);
    if (address.isIPv4Mapped() || address.isIPv4Compatible())
        return isLocalIPv4(b + 12);
    return address.isUnspecified() || address.isLoopback() || address.isLinkLocal() || (b[0] & 0xFE) == 0xFC;
}

RedirectChain::RedirectChain(const UrlResolution& first, const UrlResolution& content)
{
    // The first URL is in the list from the start, so a redirect back to it is a loop and
    // followed() starts at 0 without underflow.
    m_visited.push_back(first.url());
    const UrlResolution& judged = content.empty() ? first : content;
    // Local files and application content are this machine's own.
    m_contentIsLocal = judged.kind() != UrlKind::Web || isLocalNetworkHost(judged.getHost());
}

RedirectVerdict RedirectChain::admit(const UrlResolution& next, bool refusesScriptURLs)
{
    // Tested ahead of the web check, which would otherwise report such a target as NotWeb.
    if (refusesScriptURLs && isRefusedRedirectScheme(next.url()))
        return RedirectVerdict::RefusedScheme;
    if (!isHttpURL(next))
        return RedirectVerdict::NotWeb;
    if (std::find(m_visited.begin(), m_visited.end(), next.url()) != m_visited.end())
        return RedirectVerdict::Loop;
    // After 20 admitted redirects the list holds 21 URLs and followed() is 20, so the next new
    // target is refused; a repeated one has already returned Loop.
    if (followed() >= kMaxRedirects)
        return RedirectVerdict::TooMany;
    if (!m_contentIsLocal && isLocalNetworkHost(next.getHost()))
        return RedirectVerdict::IntoLocalNetwork;
    m_visited.push_back(next.url());
    return RedirectVerdict::Follow;
}

} // namespace coreplayer
