#include "tools/netprobe/NetProbeRtmp.h"

#include "base/Clock.h"
#include "base/commandline/ToolOptions.h"
#include "media/stream/tags/KmxTag.h"
#include "net/netinfo/SystemProxyServer.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "platform/threads/PlatformSleep.h"
#include "player/core/url/UrlResolution.h"

#include <cstdio>
#include <mutex>

namespace netprobe {

namespace {

constexpr uint64_t kBoundMs = 20000;

const char* schemeName(qnet::RtmpScheme scheme)
{
    switch (scheme) {
    case qnet::RtmpScheme::Rtmpt:
        return "rtmpt";
    case qnet::RtmpScheme::Rtmps:
        return "rtmps";
    case qnet::RtmpScheme::Rtmfp:
        return "rtmfp";
    default:
        return "rtmp";
    }
}

// Prints what the transport tells it, one line each, as it comes.
class PrintingOwner final : public qnet::RtmpConnectionOwner {
public:
    void postStatus(const char* code, const char* level) override { print("status " + std::string(code) + " " + level); }
    void queueStatusCode(const char* code) override { print("status " + std::string(code)); }
    void onRouteAttempt(const qnet::RtmpRouteAttempt& attempt) override
    {
        print("attempt " + std::string(schemeName(attempt.kind)) + " " + attempt.host + ":" + std::to_string(attempt.port)
            + (attempt.nativeTls ? " tls" : "") + (attempt.throughProxy ? " proxy" : " direct")
            + (attempt.succeeded ? " ok" : " failed"));
    }

    void onEngineEvent(qnet::RtmpEvent event, const qnet::RtmpEventArgument& argument) override
    {
        switch (event) {
        case qnet::RtmpEvent::Version:
            print("event version " + std::to_string(argument.value));
            break;
        case qnet::RtmpEvent::OldVersion:
            print("event old-version");
            break;
        case qnet::RtmpEvent::S1Complete:
            print("event s1 " + std::to_string(argument.value) + " ms");
            break;
        case qnet::RtmpEvent::S2Complete:
            print("event s2");
            break;
        case qnet::RtmpEvent::WindowAckSize:
            print("event window " + std::to_string(argument.value));
            break;
        case qnet::RtmpEvent::PeerBandwidth:
            print("event peer-bandwidth");
            break;
        case qnet::RtmpEvent::Acknowledgement:
            print("event acknowledgement");
            break;
        case qnet::RtmpEvent::AcknowledgementDue:
            print("event acknowledgement-due");
            break;
        case qnet::RtmpEvent::UserControl: {
            const media::stream::KmxTag& message = *argument.message;
            const uint8_t* bytes = message.data();
            print("event user-control "
                + (message.dataSize() >= 2 ? std::to_string(bytes[0] << 8 | bytes[1]) : std::string("short")));
            break;
        }
        }
    }

private:
    void print(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    std::mutex m_lock;
};

bool schemeOf(const std::string& url, qnet::RtmpScheme& scheme)
{
    const std::string lower = [&] {
        std::string text = url.substr(0, url.find(':'));
        for (char& c : text)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    }();
    const std::pair<const char*, qnet::RtmpScheme> known[] = { { "rtmp", qnet::RtmpScheme::Rtmp },
        { "rtmpt", qnet::RtmpScheme::Rtmpt }, { "rtmps", qnet::RtmpScheme::Rtmps } };
    for (const auto& [name, value] : known) {
        if (lower == name) {
            scheme = value;
            return true;
        }
    }
    return false;
}

} // namespace

int probeRtmp(const std::string& url, const std::string& proxyType)
{
    qnet::RtmpScheme scheme;
    if (!schemeOf(url, scheme) || url.find("://") == std::string::npos)
        return qorex::tools::usageError("netprobe", "not an rtmp, rtmpt or rtmps URL: " + url);
    const coreplayer::UrlResolution parsed(url.c_str());
    if (parsed.host().empty())
        return qorex::tools::usageError("netprobe", "no host in " + url);
    const qnet::SystemProxyServer proxy;
    qnet::RtmpConnection::Settings settings;
    settings.proxy = &proxy;
    PrintingOwner owner;
    qnet::RtmpConnection connection(&owner, base::Clock::system(), settings);
    qnet::RtmpConnectOptions options;
    options.proxyType = qnet::rtmpProxyTypeFromText(proxyType);
    if (!connection.connect(parsed.host(), int32_t(parsed.port()), scheme, options)) {
        std::printf("failed to start\n");
        return 1;
    }
    const uint64_t deadline = base::monotonicMillis() + kBoundMs;
    while (connection.isOpen() && !connection.established() && base::monotonicMillis() < deadline)
        platform::sleepMillis(10);
    if (!connection.established()) {
        std::printf(connection.isOpen() ? "handshake unfinished\n" : "failed\n");
        connection.detachOwner();
        return 1;
    }
    const qnet::rtmp::LinkFigures link = connection.engine().linkFigures();
    std::printf("established %s%s\n", connection.protocolName(), connection.tlsOnSocket() ? " tls" : "");
    std::printf("handshake round-trip-ms %u bandwidth %u\n", link.roundTripTime, link.bandwidthEstimate);
    std::printf("engine peer-bandwidth %u peer-window %u chunk-size %u\n", connection.engine().peerBandwidth(),
        connection.engine().peerWindowSize(), connection.engine().outgoingChunkSize());
    connection.detachOwner();
    connection.close(1);
    return 0;
}

} // namespace netprobe
