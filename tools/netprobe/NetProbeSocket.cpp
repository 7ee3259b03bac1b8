// netprobe socket HOST PORT [--policy-port N]: a socket of remote content
// (http://netprobe.invalid/probe.qvx) to HOST:PORT. It asks the player's
// policy-file manager for the socket policy, prints each policy file it
// read and the decision, then connects (to the address the policy came
// from) and sends each line of standard input, printing what comes back:
//   policy URL STATE        a policy file and where it ended
//   allowed | refused       the decision
//   connected ADDRESS PORT  | connect failed
//   data N TEXT             N bytes received (as text, escapes for others)
//   closed                  the peer closed
// Exit status: 0 connected and ended, 1 refused or failed, 2 usage.
#include "tools/netprobe/NetProbeSocket.h"
#include "player/core/security/PlayerSecurity.h"

#include "net/address/IPAddress.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/sockets/TCPSocketStream.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "player/entry/PlayerEntryGuard.h"
#include "net/policy/PolicyFileManager.h"
#include "net/policy/SocketPolicyUrl.h"
#include "player/session/RunWorld.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace netprobe {

namespace {

using namespace coreplayer;

const char* stateName(PolicyFile::State state)
{
    static const char* const kNames[] = { "made", "fetching", "failed", "invalid", "duplicate", "ready", "valid" };
    const auto index = int32_t(state);
    return index >= 0 && index <= 6 ? kNames[index] : "?";
}

std::string printable(const uint8_t* bytes, uint32_t length)
{
    std::string out;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
    }
    return out;
}

class ProbeStream final : public TCPSocketStream {
public:
    using TCPSocketStream::TCPSocketStream;

    void onConnect(bool failed) override
    {
        if (failed) {
            std::printf("connect failed\n");
            ended = true;
            return;
        }
        int32_t family = 0;
        const std::string peer = getPeerAddress(&family);
        std::printf("connected %s %u\n", peer.c_str(), unsigned(getPeerPort()));
        connected = true;
    }
    void onData(int32_t error, const uint8_t* bytes, uint32_t length) override
    {
        if (error)
            std::printf("read error\n");
        else
            std::printf("data %u %s\n", unsigned(length), printable(bytes, length).c_str());
        std::fflush(stdout);
    }
    void onClose() override
    {
        std::printf("closed\n");
        ended = true;
    }

    bool connected = false;
    bool ended = false;
};

} // namespace

int probeSocket(const std::string& host, int port, int policyPort)
{
    if (policyPort > 0)
        setSocketPolicyMasterPort(policyPort);
    RunWorld world("");
    std::string error;
    CTPlayer* player = world.start(0, error);
    if (!player) {
        std::fprintf(stderr, "netprobe: %s\n", error.c_str());
        return 1;
    }
    int status = 1;
    {
        StreamLoader loader(*player, platform::UrlLoaderSettings {});
        PolicyFileManager manager(*player, loader);
        player->security().setPolicyFileDecider(&manager);
        SecurityContext* requester = player->security().securityContexts().getContextForContent(
            UrlResolution("http://netprobe.invalid/probe.qvx"), 13, true, 1, nullptr, false, nullptr, true);
        // The host as the check judges it: an IP address in its canonical form.
        qnet::IPAddress ip;
        const std::string printed = ip.parse(host, false) || ip.parse(host, true) ? ip.toString() : host;
        auto* stream = new ProbeStream(player);
        const int32_t streamId = player->globals().asyncManager().adopt(std::unique_ptr<ASyncObject>(stream));
        int decided = -1;
        auto request = std::make_unique<CrossDomainRequest>(player->security().host(), requester, requester->getRealURL(),
            "xmlsocket://" + printed + ":" + std::to_string(port), DomainMatch::Exact,
            [&, streamId](CrossDomainRequest& r, bool allowed) {
                decided = allowed ? 1 : 0;
                if (!allowed || !player->globals().asyncManager().findActive(streamId))
                    return;
                if (r.socketAddress.isValid())
                    stream->connectAddress(r.socketAddress, host, port);
                else
                    stream->connect(printed, port);
            });
        request->requesterRealUrl = requester->getRealURL();
        request->targetLabel = host + ":" + std::to_string(port);
        request->socketHost = host;
        request->port = port;
        player->security().checkURLRequestSecurity(std::move(request));

        const auto start = std::chrono::steady_clock::now();
        bool inputOpen = true;
        int drains = 0;
        auto step = [&] {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            world.clock().setNanos(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
            PlayerEntryGuard::enter(*player, [&] {
                manager.tick();
                servicePlayerSockets(*player);
            });
        };
        while (decided < 0)
            step();
        for (const auto& file : manager.files())
            std::printf("policy %s %s\n", file->finalUrl.c_str(), stateName(file->state));
        std::printf("%s\n", decided ? "allowed" : "refused");
        std::fflush(stdout);
        while (decided == 1 && !stream->ended) {
            step();
            if (stream->connected && inputOpen) {
                pollfd input { STDIN_FILENO, POLLIN, 0 };
                if (::poll(&input, 1, 10) > 0) {
                    char buffer[4096];
                    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                    if (n > 0)
                        stream->write(buffer, uint32_t(n));
                    else
                        inputOpen = false;
                }
            } else if (stream->connected && stream->bytesPending() == 0) {
                // Input ended and all of it went: what the peer still sends
                // within a moment is printed, then the probe ends.
                if (++drains > 100)
                    break;
                ::usleep(10000);
            } else {
                ::usleep(1000);
            }
        }
        status = decided == 1 && stream->connected ? 0 : 1;
        if (player->globals().asyncManager().findActive(streamId))
            stream->setState(ASyncStream::kClosed, true);
        player->security().setPolicyFileDecider(nullptr);
    }
    delete player;
    world.terminate();
    return status;
}

} // namespace netprobe
