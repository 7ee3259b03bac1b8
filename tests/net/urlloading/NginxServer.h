#pragma once
// An nginx on a free loopback port for the URL-loading tests: its
// configuration is generated into a folder of its own, with an access log
// whose lines record the request headers the tests check. Runs in the
// foreground as one process, stopped with its fast shutdown (SIGTERM): a
// graceful stop waits for open connections and may never end.

#include "tests/support/LoopbackServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qnet::testing {

class NginxServer {
public:
    // 'locations' is pasted into the server block; the document root is
    // root() ("www" in the folder). port() is 0 when nginx could not start.
    // The server listens on 127.0.0.1 and on the same port of each of
    // 'moreHosts' (other loopback addresses: other origins of one server).
    NginxServer(const std::filesystem::path& folder, const std::string& locations, std::vector<std::string> moreHosts = {});
    // The same over TLS with the given certificate and key (PEM files).
    NginxServer(const std::filesystem::path& folder, const std::string& locations, const std::string& certificate,
        const std::string& key);
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    static bool available();
    uint16_t port() const { return m_server ? m_server->port() : 0; }
    std::string url(const std::string& path) const;
    // The same on one of the other hosts.
    std::string url(const std::string& path, const std::string& host) const;
    std::filesystem::path root() const { return m_folder / "www"; }
    // The access log so far: one line a request,
    //   METHOD URI status ua="…" ver="…" ct="…" auth="…" range="…" length="…"
    std::string accessLog() const;

private:
    void start(const std::string& locations, const std::string& certificate, const std::string& key);

    std::filesystem::path m_folder;
    bool m_tls = false;
    // The addresses it listens on, 127.0.0.1 first.
    std::vector<std::string> m_hosts;
    std::unique_ptr<qx::test::LoopbackServer> m_server;
};

} // namespace qnet::testing
