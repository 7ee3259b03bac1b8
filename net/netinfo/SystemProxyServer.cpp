/*
 * Answers which HTTP proxy to use from settings held in memory. refreshSettings() reads the
 * environment, has parse() split the text and merges what was well formed into m_http;
 * getProxyForHost() reads the result under the same lock.
 */
#include "net/netinfo/SystemProxyServer.h"

#include <cstdlib>

namespace qnet {

std::unique_ptr<ProxyServer> createSystemProxyServer()
{
    // Construction reads the settings; createChangeNotifier answers 1001
    // here, so nothing is added to a run loop.
    return std::make_unique<SystemProxyServer>();
}

SystemProxyServer::Setting SystemProxyServer::parse(const std::string& text)
{
    Setting out;
    std::string rest = text;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    // The path goes before the user part is looked for, so an '@' in the path is not mistaken for
    // its end.
    rest = rest.substr(0, rest.find('/'));
    // The last '@' counts: "u@v@proxy:8080" gives host "proxy" and port 8080.
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    std::string host;
    std::string portText;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return out;
        // The brackets are dropped, so the stored host is the bare IPv6 text.
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':')
                return out;
            portText = rest.substr(close + 2);
        }
    } else {
        const size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos)
            portText = rest.substr(colon + 1);
    }
    if (!host.empty())
        out.host = host;
    // Five digits at most keep strtol far from overflow; 65536 to 99999 still pass here and are
    // refused below.
    if (!portText.empty() && portText.size() <= 5 && portText.find_first_not_of("0123456789") == std::string::npos) {
        const long port = std::strtol(portText.c_str(), nullptr, 10);
        if (port <= 65535)
            out.port = int32_t(port);
    }
    return out;
}

void SystemProxyServer::refreshSettings()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const char* value = std::getenv("http_proxy");
    if (!value || !*value)
        value = std::getenv("HTTP_PROXY");
    m_http.enabled = value && *value;
    if (!m_http.enabled)
        return;
    const Setting setting = parse(value);
    // Host and port are merged separately: a text with only a host keeps the earlier port.
    if (setting.host)
        m_http.host = *setting.host;
    if (setting.port)
        m_http.port = *setting.port;
}

int SystemProxyServer::getProxyForHost(const std::string&, int32_t, bool secure, std::string& proxyHost, int32_t& proxyPort) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const Protocol& protocol = secure ? m_https : m_http;
    // No exception list is kept here, so no host is exempt.
    if (!protocol.enabled || protocol.host.empty() || protocol.port == 0)
        return 0;
    proxyHost = protocol.host;
    proxyPort = protocol.port;
    return 1;
}

} // namespace qnet
