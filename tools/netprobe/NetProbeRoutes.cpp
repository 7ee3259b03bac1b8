#include "tools/netprobe/NetProbeRoutes.h"

#include "base/Clock.h"
#include "base/commandline/ToolOptions.h"
#include "net/realtime/rtmp/RtmptTunnel.h"
#include "net/realtime/rtmp/ZpadManager.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/tls/TlsChannel.h"
#include "player/core/url/UrlResolution.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace netprobe {

namespace {

constexpr uint64_t kPollAnswerBoundMs = 12000;

class ToolTunnelOwner final : public qnet::RtmptTunnelOwner {
public:
    bool tunnelOwnerClosed() const override { return false; }
    void requestPoll() override { }
    void wakeForTunnel() override { }
    bool permitsTunnelHost(const std::string&, int32_t) override { return true; }
};

std::string lowerScheme(const std::string& url)
{
    std::string text = url.substr(0, url.find(':'));
    for (char& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

} // namespace

int probeRtmpt(const std::string& url, const std::string& caFile)
{
    const std::string scheme = lowerScheme(url);
    if ((scheme != "rtmpt" && scheme != "rtmps") || url.find("://") == std::string::npos)
        return qorex::tools::usageError("netprobe", "not an rtmpt or rtmps URL: " + url);
    const coreplayer::UrlResolution parsed(url.c_str());
    if (parsed.host().empty())
        return qorex::tools::usageError("netprobe", "no host in " + url);
    const bool https = scheme == "rtmps";
    const int32_t port = parsed.port() > 0 ? int32_t(parsed.port()) : (https ? 443 : 80);
    if (!caFile.empty())
        platform::setTlsTrustFile(caFile);
    ToolTunnelOwner owner;
    qnet::RtmptTunnel tunnel(owner, base::Clock::system());
    if (!tunnel.open(parsed.host(), port, https)) {
        std::printf("open failed\n");
        return 1;
    }
    std::printf("session %s\nhost %s\npipelining %u\n", tunnel.sessionId().c_str(), tunnel.host().c_str(),
        tunnel.maxPipelinedRequests());
    std::atomic<bool> reading { true };
    std::thread reader([&] {
        uint8_t buffer[4096];
        while (reading.load() && tunnel.receive(buffer, sizeof buffer) >= 0) { }
    });
    const bool polled = tunnel.idle() > 0;
    const uint64_t deadline = base::monotonicMillis() + kPollAnswerBoundMs;
    while (polled && tunnel.responsesRead() == 0 && base::monotonicMillis() < deadline)
        platform::sleepMillis(10);
    const bool answered = tunnel.responsesRead() > 0;
    reading.store(false);
    tunnel.stop();
    reader.join();
    if (answered)
        std::printf("interval %u ms\n", tunnel.pollInterval());
    else
        std::printf("poll unanswered\n");
    tunnel.close();
    std::printf("closed\n");
    return answered ? 0 : 1;
}

int probeZpad(uint16_t port, int32_t zone, const std::string& uri, const std::string& targets, int32_t waitMs)
{
    qnet::ZpadTargets where;
    if (!targets.empty()) {
        const size_t comma = targets.find(',');
        if (comma == std::string::npos)
            return qorex::tools::usageError("netprobe", "--targets takes V4,V6: " + targets);
        where.ipv4 = targets.substr(0, comma);
        where.ipv6 = targets.substr(comma + 1);
    }
    qnet::ZpadManager manager(base::Clock::system(), where);
    manager.discover(port, uri, zone, waitMs);
    const std::optional<qnet::ZpadNode> best = manager.bestNode();
    std::printf("request %zu bytes\n", manager.request().size());
    for (const qnet::ZpadNode& node : manager.nodes())
        std::printf("node %s %d affinity %d\n", node.host.c_str(), node.port, node.affinity);
    if (!best) {
        std::printf("chosen none\n");
        return 1;
    }
    std::printf("chosen %s %d\n", best->host.c_str(), best->port);
    return 0;
}

} // namespace netprobe
