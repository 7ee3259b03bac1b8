/*
 * Splits a socket policy URL into host and port and holds the process-wide master port. Both
 * public parsers share one routine and differ only in the scheme they pass.
 */
#include "net/policy/SocketPolicyUrl.h"

#include "net/address/IPAddress.h"
#include "net/policy/PolicyFile.h"
#include "player/core/url/UrlText.h"

#include <algorithm>
#include <atomic>

namespace coreplayer {

namespace {

// Relaxed access is enough because no other data is published through this value.
std::atomic<int32_t> g_masterPort { kDefaultSocketPolicyMasterPort };

bool parseWithScheme(std::string_view url, std::string_view scheme, SocketPolicyUrl& out)
{
    if (!startsWithNoCase(url, scheme))
        return false;
    std::string_view rest = url.substr(scheme.size());
    size_t hostEnd;
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return false;
        hostEnd = close + 1;
    } else {
        // npos is the largest size_t, so min picks whichever separator was found; npos remains
        // only if both are missing.
        hostEnd = std::min(rest.find(':'), rest.find('/'));
        if (hostEnd == std::string_view::npos)
            return false;
    }
    std::string_view host = rest.substr(0, hostEnd);
    rest = rest.substr(hostEnd);
    // Needs ":" and at least one more character, so a host followed by "/" fails here.
    if (rest.size() < 2 || rest.front() != ':')
        return false;
    std::string_view digits = rest.substr(1);
    // Five digits reach at most 99999, which cannot overflow the sum below. "00843" passes and
    // gives 843, while "843/" fails on the slash.
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int32_t port = 0;
    for (char c : digits)
        port = port * 10 + (c - '0');
    if (port < 1 || port > 65535)
        return false;
    qnet::IPAddress address;
    if (address.parse(host, true))
        out.host = address.toString();
    else if (isValidPolicyHostName(host))
        out.host = std::string(host);
    else
        return false;
    out.port = port;
    return true;
}

} // namespace

bool parseSocketPolicyUrl(std::string_view url, SocketPolicyUrl& out) { return parseWithScheme(url, "xmlsocket://", out); }

bool parseSecureSocketPolicyUrl(std::string_view url, SocketPolicyUrl& out)
{
    return parseWithScheme(url, "tlssocket://", out);
}

int32_t socketPolicyMasterPort() { return g_masterPort.load(std::memory_order_relaxed); }

void setSocketPolicyMasterPort(int32_t port) { g_masterPort.store(port, std::memory_order_relaxed); }

} // namespace coreplayer
