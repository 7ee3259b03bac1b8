#include "tools/netprobe/NetProbeRtmfp.h"

#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "tools/netprobe/RtmfpCommandBytes.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace netprobe {

namespace {

struct PrintingOwner : RtmfpConnectionOwner {
    void onStatus(const char* code, const char* level) override
    {
        std::printf("status %s %s\n", code, level);
        std::fflush(stdout);
    }
    void onConnectionEvent(int type) override
    {
        std::printf("event %d\n", type);
        std::fflush(stdout);
    }
    void onSessionUpdate() override {}
    // A server connection: the connect command goes first; the reply to it
    // is waited for.
    bool takeOutgoing(RtmfpStreamRecord* record, RtmfpStreamMessage& out) override
    {
        std::lock_guard<std::mutex> hold(lock);
        if (record || sent || connect.payload.empty())
            return false;
        out = connect;
        sent = true;
        return true;
    }
    void dispatchIncoming(const RtmfpStreamMessage& message) override
    {
        const rtmfpcommand::Reply r = rtmfpcommand::readReply(message);
        std::lock_guard<std::mutex> hold(lock);
        if (r.read && r.id == 1 && !answered) {
            reply = r;
            answered = true;
            changed.notify_all();
        }
    }
    void onTransportFailed() override
    {
        std::lock_guard<std::mutex> hold(lock);
        failed = true;
        changed.notify_all();
    }
    // The reply, or false when the transport failed or none came in time.
    bool awaitReply(rtmfpcommand::Reply& out)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return answered || failed; });
        out = reply;
        return answered;
    }

    std::mutex lock;
    std::condition_variable changed;
    RtmfpStreamMessage connect;
    bool sent = false;
    bool answered = false;
    bool failed = false;
    rtmfpcommand::Reply reply;
};

// Host and port of "rtmfp://HOST[:PORT]/..." (a bracketed IPv6 host; 1935
// without a port); false for anything else.
bool serverOf(const std::string& url, std::string& host, uint16_t& port)
{
    const std::string scheme = "rtmfp://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t start = scheme.size();
    const size_t end = url.find('/', start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    port = RtmfpConnection::kDefaultServerPort;
    size_t colon = authority.rfind(':');
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        colon = authority.find(':', close);
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, colon);
    }
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos || std::stoul(digits) > 65535)
            return false;
        port = uint16_t(std::stoul(digits));
    }
    return !host.empty();
}

int connectToServer(const std::string& url)
{
    std::string host;
    uint16_t port = 0;
    if (!serverOf(url, host, port)) {
        std::fprintf(stderr, "netprobe: rtmfp %s: not an rtmfp URL naming a server\n", url.c_str());
        return 1;
    }
    PrintingOwner owner;
    const size_t slash = url.find('/', 8);
    const std::string app = slash == std::string::npos ? std::string() : url.substr(slash + 1);
    owner.connect = rtmfpcommand::command("connect", 1, { { "app", app }, { "tcUrl", url } });
    RtmfpConnection connection(&owner);
    std::printf("nearID %s\n", connection.nearID().c_str());
    if (!connection.connect(url, host, port)) {
        std::fprintf(stderr, "netprobe: rtmfp %s: %s does not resolve\n", url.c_str(), host.c_str());
        return 1;
    }
    rtmfpcommand::Reply reply;
    const bool answered = owner.awaitReply(reply);
    std::printf("farID %s\n", connection.farID().c_str());
    std::printf("nearNonce %s\nfarNonce %s\n", connection.nearNonce().c_str(), connection.farNonce().c_str());
    if (answered)
        std::printf("status %s %s\n", reply.code.c_str(), reply.name == "_result" ? "status" : "error");
    else
        std::printf("status NetConnection.Connect.Failed error\n");
    std::printf(connection.close() ? "closed\n" : "close timed out\n");
    return answered && reply.code == "NetConnection.Connect.Success" ? 0 : 1;
}

int connectAndClose(const std::string& url)
{
    if (!RtmfpConnection::isServerless(url))
        return connectToServer(url);
    PrintingOwner owner;
    RtmfpConnection connection(&owner);
    std::printf("nearID %s\n", connection.nearID().c_str());
    if (!connection.connect(url)) {
        std::fprintf(stderr, "netprobe: rtmfp %s: no connection\n", url.c_str());
        return 1;
    }
    std::printf("ports %u %u\n", unsigned(connection.localPort(1)), unsigned(connection.localPort(2)));
    for (const std::string& address : connection.peerInfoAddresses())
        std::printf("announce %s\n", address.c_str());
    std::printf(connection.close() ? "closed\n" : "close timed out\n");
    return 0;
}

} // namespace

int probeRtmfp(const std::string& url)
{
    // The library's memory comes from the process heap.
    KKgc::GCHeap::init();
    const int status = connectAndClose(url);
    KKgc::GCHeap::destroy();
    return status;
}

} // namespace netprobe
