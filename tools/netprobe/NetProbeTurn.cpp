/*
 * Makes one allocation on a relay server over a single UDP socket and then gives it back.
 * probeTurn resolves the host and sets up the heap, and allocateOnce builds the instance and
 * client on top of it. Probe answers for the platform, the forwarding delegate and the client's
 * listener at once: the client's callbacks set its flags, and its run() loop, on the calling
 * thread, drives the timers and reads the socket until a flag ends the wait. The heap must outlive
 * everything allocateOnce creates.
 */
#include "tools/netprobe/NetProbeTurn.h"

#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpForwardingDelegate.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpPlatform.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"
#include "net/realtime/rtmfp/turn/TurnClient.h"
#include "net/sockets/HostResolution.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace netprobe {

namespace {

// The relay client's endpoint: an instance that only keeps time; the
// client's messages go out through one UDP socket.
class Probe final : public RtmfpPlatform, public RtmfpForwardingDelegate, public TurnClientListener {
public:
    int32_t now() override
    {
        using namespace std::chrono;
        // Narrowed through uint32_t, so the millisecond count wraps about every 49.7 days;
        // deadlines are therefore compared with rtmfpTimeBefore, not with a plain less-than.
        return int32_t(uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
    }
    // Nothing to wake: run() is the only loop and asks for the sleep time anew on each pass.
    void wake() override {}
    void postEvent(int, RtmfpJob*) override {}
    void requestWritable(int32_t) override {}
    bool sendDatagram(int32_t, const RtmfpSocketAddress&, const uint8_t*, size_t) override { return false; }
    void stopped() override {}
    void onForeignIHello(const uint8_t*, size_t, const uint8_t*, size_t, const RtmfpSocketAddress&, int32_t) override {}
    void onUnmatchedRHello(const uint8_t*, size_t, const uint8_t*, size_t, const uint8_t*, size_t, const RtmfpSocketAddress&) override {}
    void onUnmatchedRedirect(const uint8_t*, size_t, const RtmfpList&, const RtmfpSocketAddress&) override {}

    void onAllocated(TurnClient* client, void*) override
    {
        RtmfpSocketAddress relayed;
        std::string text;
        // Without a relayed address the text stays empty and a placeholder is printed, but the
        // allocation still counts.
        if (client->relayedAddress(relayed))
            relayed.toText(text, false);
        std::printf("relayed %s\n", text.empty() ? "(no address)" : text.c_str());
        std::fflush(stdout);
        allocated = true;
    }
    void onFailed(TurnClient*, void*) override { failed = true; }
    void onData(TurnClient*, void*, const uint8_t*, size_t, const RtmfpSocketAddress&, int32_t) override {}
    void sendToServer(TurnClient*, void*, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& to) override
    {
        sockaddr_storage s {};
        socklen_t n = sizeof s;
        // An address that does not convert to a socket address sends nothing.
        if (to.getSocketAddress(reinterpret_cast<sockaddr*>(&s), &n))
            ::sendto(socket, bytes, length, 0, reinterpret_cast<sockaddr*>(&s), n);
    }
    // Runs the timers and hands what arrives to the client until 'done'
    // or the time is up.
    template <typename Done>
    void run(RtmfpInstance* instance, TurnClient* client, int32_t ms, Done done)
    {
        const int32_t end = now() + ms;
        // The condition is tested before each pass, so a flag set by a timer or a datagram ends
        // the loop without another wait.
        while (!done() && rtmfpTimeBefore(now(), end)) {
            instance->runTimers();
            pollfd p { socket, POLLIN, 0 };
            // Sleeps no longer than the next timer or the deadline, whichever is nearer. The clock
            // may pass the deadline after the loop's test, and a negative timeout would make poll
            // wait forever, hence the floor of 0 below.
            const int32_t wait = std::min<int32_t>(instance->sleepTime(true), end - now());
            if (poll(&p, 1, std::max<int32_t>(wait, 0)) != 1)
                continue;
            uint8_t buffer[2048];
            sockaddr_storage from {};
            socklen_t n = sizeof from;
            const ssize_t got = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
            // A stopped client reads no answers: the release's grant (a
            // Refresh success) is looked at here.
            if (got >= 20 && buffer[0] == 0x01 && buffer[1] == 0x04 && !client->allocated())
                released = true;
            if (got >= 0)
                client->onDatagram(buffer, size_t(got), RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&from)), 3);
        }
    }

    // Opened and closed by allocateOnce; Probe itself does not close it.
    int socket = -1;
    bool allocated = false;
    bool failed = false;
    // Set by run() from the raw answer, unlike the two flags above, which the client's callbacks
    // set.
    bool released = false;
};

} // namespace

int allocateOnce(const std::string& host, int port, const addrinfo* first);

int probeTurn(const std::string& host, int port)
{
    qnet::AddressList list;
    const int code = qnet::resolveHost(host, port, 0, &list, false);
    if (code != 0 || !list.get()) {
        // A zero code with an empty list has no resolver error to name, so it gets its own text.
        std::fprintf(stderr, "netprobe: turn %s: %s\n", host.c_str(), code ? gai_strerror(code) : "no address");
        return 1;
    }
    // The library's memory comes from the process heap.
    KKgc::GCHeap::init();
    // The address points into the list, which stays alive across this call. A function of its own
    // lets every object be released before the heap goes.
    const int status = allocateOnce(host, port, list.get());
    KKgc::GCHeap::destroy();
    return status;
}

int allocateOnce(const std::string& host, int port, const addrinfo* first)
{
    // Only the first resolved address is tried.
    const RtmfpSocketAddress server(first->ai_addr);
    Probe probe;
    probe.socket = ::socket(first->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe.socket < 0) {
        std::perror("netprobe: turn: socket");
        return 1;
    }
    auto* crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, nullptr);
    auto* codec = new FlowSignatureCodec;
    RtmfpInstance* instance = RtmfpInstance::create(&probe, &probe, crypto, codec);
    int status = 1;
    if (instance) {
        auto* client = new TurnClient(instance, &probe, nullptr);
        if (client->start(&server, server.family())) {
            // One second more than the client's own limit, so that its failure callback can arrive
            // before this loop gives up.
            probe.run(instance, client, TurnClient::kGiveUpAfter + 1000, [&] { return probe.allocated || probe.failed; });
            if (probe.allocated) {
                // Success is settled here: a release that goes unanswered for two seconds is
                // reported but leaves the exit status at 0.
                status = 0;
                client->stop();
                probe.run(instance, client, 2000, [&] { return probe.released; });
                std::printf(probe.released ? "released\n" : "release not answered\n");
            } else {
                std::fprintf(stderr, "netprobe: turn %s %d: no allocation\n", host.c_str(), port);
            }
        }
        // Taken down in reverse order of creation: the client before the instance it was made
        // with, then the codec and crypto adapter that the instance was given.
        client->close();
        client->release();
        instance->release();
    }
    codec->release();
    crypto->release();
    ::close(probe.socket);
    return status;
}

} // namespace netprobe
