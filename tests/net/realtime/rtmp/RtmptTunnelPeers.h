#pragma once
// What the tunnel's tests run against: the test peers' RTMPT endpoint as a
// child, the location that puts Debian's nginx in front of it as a reverse
// proxy, and a tunnel owner that records what the tunnel asks.

#include "net/realtime/rtmp/RtmptTunnel.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"
#include "tests/net/urlloading/NginxServer.h"

#include <atomic>

namespace rtmptest {

class RtmptEndpoint {
public:
    RtmptEndpoint(const std::string& name, std::vector<std::string> extra = {})
        : m_log(qx::test::temporaryPath(name + ".log"))
        , m_portFile(qx::test::temporaryPath(name + ".port"))
    {
        std::vector<std::string> argv { "/usr/bin/python3", kPeers + "rtmpt_endpoint.py", "--port-file", m_portFile,
            "--log", m_log, "--bound", "20" };
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_child = std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions { .argv = argv });
        m_ready = m_child->started()
            && m_child->waitUntil([&] { return access(m_portFile.c_str(), F_OK) == 0; },
                qx::test::Milliseconds(10000), "the RTMPT endpoint's port file");
        if (m_ready)
            m_port = std::stoi(qx::test::readFile(m_portFile));
    }

    bool ready() const { return m_ready; }
    int32_t port() const { return m_port; }
    // Waits (bounded) for the endpoint to end after "/close"; its log.
    std::vector<std::string> finish()
    {
        EXPECT_TRUE(m_child->waitForExit(qx::test::Milliseconds(25000))) << m_child->failure();
        return lines(qx::test::readFile(m_log));
    }

private:
    std::string m_log;
    std::string m_portFile;
    std::unique_ptr<qx::test::ChildProcess> m_child;
    bool m_ready = false;
    int32_t m_port = -1;
};

// nginx's location passing everything to 'upstream' unbuffered, for
// NginxServer (plain or TLS) as the endpoint's reverse proxy.
inline std::string reverseProxyTo(int32_t upstream)
{
    return "    location / {\n      proxy_pass http://127.0.0.1:" + std::to_string(upstream) + ";\n"
        + "      proxy_http_version 1.1;\n      proxy_buffering off;\n      proxy_request_buffering off;\n"
        + "      proxy_set_header Host $http_host;\n    }\n";
}

// The URIs of an NginxServer's access log, in order (a line is written as
// a request ends).
inline std::vector<std::string> requestedUris(const qnet::testing::NginxServer& nginx)
{
    std::vector<std::string> uris;
    for (const std::string& line : lines(nginx.accessLog())) {
        const size_t start = line.find(' ') + 1;
        uris.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return uris;
}

class RecordingTunnelOwner final : public qnet::RtmptTunnelOwner {
public:
    bool tunnelOwnerClosed() const override { return closed.load(); }
    void requestPoll() override { polls.fetch_add(1); }
    void wakeForTunnel() override { }
    bool permitsTunnelHost(const std::string& host, int32_t) override { return host != refusedHost; }

    std::atomic<bool> closed { false };
    std::atomic<int> polls { 0 };
    std::string refusedHost;
};

// C0 and C1 as a client sends them.
inline std::vector<uint8_t> clientHello()
{
    std::vector<uint8_t> hello(1 + 1536, 0);
    hello[0] = 3;
    return hello;
}

} // namespace rtmptest
