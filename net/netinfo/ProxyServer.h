#pragma once
// The proxy server the process globals keep: which HTTP proxy, if any, a
// connection to a host should go through. The platform's subclass reads
// the system's settings.

#include <cstdint>
#include <memory>
#include <string>

namespace qnet {

class ProxyServer {
public:
    virtual ~ProxyServer() = default;
    // 1 with the proxy's host and port when one applies to a request for
    // 'host' ('secure' for TLS), else 0.
    virtual int getProxyForHost(const std::string& host, int32_t port, bool secure, std::string& proxyHost,
        int32_t& proxyPort) const = 0;
    // Reads the system's settings again.
    virtual void refreshSettings() = 0;
    // 0 once change notifications are set up, else an error code.
    virtual int createChangeNotifier() const = 0;
};

// The process's one proxy server, made by the globals' set-up.
std::unique_ptr<ProxyServer> createSystemProxyServer();

} // namespace qnet
