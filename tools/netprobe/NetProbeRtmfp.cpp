#include "tools/netprobe/NetProbeRtmfp.h"

#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"

#include <cstdio>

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
};

int connectAndClose(const std::string& url)
{
    PrintingOwner owner;
    RtmfpConnection connection(&owner);
    std::printf("nearID %s\n", connection.nearID().c_str());
    if (!connection.connect(url)) {
        std::fprintf(stderr, "netprobe: rtmfp %s: %s\n", url.c_str(),
                     RtmfpConnection::isServerless(url) ? "no connection" : "connections to a server are not built yet");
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
