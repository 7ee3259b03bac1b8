#pragma once
// What the tunnel's tests run against: the test peers' RTMPT endpoint as a
// child, the location that puts Debian's nginx in front of it as a reverse
// proxy, and a tunnel owner that records what the tunnel asks.

#include "net/realtime/rtmp/RtmptTunnel.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"
#include "tests/net/urlloading/NginxServer.h"

#include <atomic>

namespace rtmptest {

// The test peers' RTMPT endpoint (ends 20 s after its start unless a bound
// comes in 'extra', or at "/close").
class RtmptEndpoint final : public TestPeer {
public:
    RtmptEndpoint(const std::string& name, std::vector<std::string> extra = {})
        : TestPeer("rtmpt_endpoint.py", name, withBound(std::move(extra)))
    {
    }

private:
    static std::vector<std::string> withBound(std::vector<std::string> extra)
    {
        extra.insert(extra.begin(), { "--bound", "20" });
        return extra;
    }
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
