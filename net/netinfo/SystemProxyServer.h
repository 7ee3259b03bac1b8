#pragma once
// The system's HTTP proxy for the real-time protocol's tunnelling. The
// settings come from the environment (http_proxy, else HTTP_PROXY: an
// optional "scheme://", an optional "user@", the host or a bracketed IPv6
// host, then ":port"), read at construction and again by refreshSettings.
//
// The variable's presence is the enable value: set and non-empty enables
// HTTP, absent or empty disables it. A host or port that is missing or not
// well formed leaves the previous one, as an ill-typed system setting does.
// HTTPS and the exception list are never filled here, so secure requests
// never use a proxy. Every read and refresh holds one recursive lock.

#include "net/netinfo/ProxyServer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace qnet {

class SystemProxyServer final : public ProxyServer {
public:
    SystemProxyServer() { refreshSettings(); }

    // 1 with the proxy's host and port when one applies to a request for
    // 'host' (its port is not consulted), else 0.
    int getProxyForHost(const std::string& host, int32_t port, bool secure, std::string& proxyHost,
        int32_t& proxyPort) const override;
    void refreshSettings() override;
    // No change notifications exist here: 1001, "not available".
    int createChangeNotifier() const override { return 1001; }

    struct Setting {
        std::optional<std::string> host;
        std::optional<int32_t> port;
    };
    // What one proxy text gives (exposed for the tests of the reading).
    static Setting parse(const std::string& text);

private:
    struct Protocol {
        bool enabled = false;
        std::string host;
        int32_t port = 0;
    };

    mutable std::recursive_mutex m_lock;
    Protocol m_http;
    Protocol m_https;   // never filled
};

} // namespace qnet
