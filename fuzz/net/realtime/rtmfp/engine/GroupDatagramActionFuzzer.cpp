// Outside bytes as the option list of a group datagram that passes the tag
// (sealed here with the keys of a multicast group's specifier), heard
// twice by a member playing "live": what the group does with the options,
// offers, stream ids and fragments, then the clock past every stream's
// window and idle time. What must hold: every datagram opens, at most 16
// offered streams are tracked, each fragment the walk read is either
// taken by a stream or dropped, no more fragments are delivered than
// taken, an attached stream's passed-over count is told only as it grows,
// and the member closes without leaving anything behind.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/engine/GroupDatagram.h"
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/engine/RtmfpMulticastSockets.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/InstanceHost.h"

#include <string>
#include <vector>

namespace {

// Multicast, then the marker and 239.1.2.3:30000.
const std::string kSpecifier = "G:010100070aef0102037530";

RtmfpCryptoAdapter* crypto;
FlowSignatureCodec* codec;
GroupDatagramCipher* cipher;

struct QuietSockets : RtmfpMulticastSockets {
    int32_t open(RtmfpEngine*, void*, const RtmfpSocketAddress&, const RtmfpSocketAddress*, int32_t) override { return 0; }
    void close(RtmfpEngine*, void*, int32_t) override {}
    bool send(RtmfpEngine*, void*, const uint8_t*, size_t, const RtmfpSocketAddress&) override { return true; }
};

// What the handle hears of the streams it plays.
struct Player : RtmfpGroupListener {
    void onStreamAttached(RtmfpGroupHandle*, void*) override { lastLost = 0; }
    void onStreamMessage(RtmfpGroupHandle*, void*, const uint8_t*, size_t, uint64_t, uint32_t count) override
    {
        delivered += count;
    }
    // The counts of the stream attached since the last onStreamAttached.
    void onStreamStatus(RtmfpGroupHandle*, void*, int lost, int told) override
    {
        fuzzCheck(lost > lastLost && told >= 0);
        lastLost = lost;
    }
    uint64_t delivered = 0;
    int lastLost = 0;
};

RtmfpSocketAddress sender()
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x0a000007);
    a.sin_port = htons(30000);
    return RtmfpSocketAddress(reinterpret_cast<sockaddr*>(&a));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startLibraryHeap();
    crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(278));
    codec = new FlowSignatureCodec;
    codec->setGroupsEnabled(1);
    GroupSpecifier spec;
    uint8_t key[16];
    fuzzCheck(GroupSpecifier::parse(kSpecifier, spec) && spec.cipherKey(key));
    cipher = new GroupDatagramCipher;
    fuzzCheck(cipher->setKeys(key, reinterpret_cast<const uint8_t*>(spec.macKey().data()), spec.macKey().size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> sealed;
    if (!cipher->seal(data, size, sealed))
        return 0;
    InstanceHost host;
    RtmfpInstance* instance = RtmfpInstance::create(&host, &host, crypto, codec, 278);
    fuzzCheck(instance != nullptr);
    instance->addInterface(1);
    RtmfpEngine* engine = RtmfpEngine::create(instance);
    fuzzCheck(engine != nullptr);
    QuietSockets sockets;
    engine->setMulticastSockets(&sockets, nullptr);
    Player player;
    RtmfpGroupHandle* handle = engine->joinGroup(kSpecifier, nullptr, &player);
    fuzzCheck(handle != nullptr && handle->play("live"));
    RtmfpGroup* group = handle->group();
    fuzzCheck(!group->multicastAddresses().empty());
    const int32_t index = group->multicastAddresses().begin()->first;

    // What the walk reads of the same bytes, zero filling and all.
    std::vector<uint8_t> plain(data, data + size);
    plain.resize(sealed.size() - 8, 0);
    GroupDatagramOptions options;
    options.read(plain.data(), plain.size());

    // Twice: the second time every offer is known and every fragment a
    // duplicate or late.
    const RtmfpSocketAddress from = sender();
    for (int round = 1; round <= 2; ++round) {
        engine->onMulticastDatagram(sealed.data(), sealed.size(), from, index);
        const RtmfpGroup::MulticastCounters& c = group->multicastCounters();
        fuzzCheck(c.opened == uint64_t(round) && c.badTag == 0 && c.badSize == 0);
        fuzzCheck(group->streams().streamCount() <= RtmfpGroup::kOfferedStreamLimit);
        fuzzCheck(c.fragmentsTaken + c.fragmentsDropped == uint64_t(round) * options.fragments.size());
        host.clock += 10;
        instance->runTimers();
    }
    // Past every window, then every idle time (the streams end).
    for (int step = 0; step < 12; ++step) {
        host.clock += 50000;
        instance->runTimers();
        host.drain(instance);
    }
    fuzzCheck(player.delivered <= group->multicastCounters().fragmentsTaken);
    handle->close();
    handle->release();
    engine->close();
    rtmfpRelease(engine);
    host.drain(instance);
    rtmfpRelease(instance);
    return 0;
}
