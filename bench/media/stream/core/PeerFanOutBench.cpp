// What a direct publisher's fan-out costs: video messages of 1200 bytes a
// second handed to four subscribers (each handed to the connection, which
// here only counts it: the peer session's copy into its queue is not in
// the figure), beside the anchor, the four plain copies of the same bytes
// into new buffers that queue makes of each message. 200 000 messages,
// processor time.

#include "bench/vm/core/PairedRatio.h"
#include "legacy/amf0/Amf0Writer.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "base/fixedmath/FastRandom.h"
#include "media/stream/core/NetStreamCore.h"
#include "tests/media/stream/core/RecordingLink.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using media::stream::NetStreamCore;
using qorex::bench::processCpuNanos;

// Each iteration builds a fresh World of script objects, has one stream publish a name and four
// others ask to play it, and only then starts the clock. The first timed loop sends one picture
// buffer through the publisher again and again, and the second copies the same buffer by hand. The
// publish command, the takePeer calls and the play commands have to come before the first send,
// and the streams are detached while the World still exists.
constexpr int kMessages = 200000;
constexpr int kSubscribers = 4;

// Members are built in the order they are declared, not in the order of use: the heap comes first
// because the link, the connection object and its root are made from it, and the host needs the
// link. Destruction runs backwards, so the roots go before the heap.
struct World {
    World() : natives(path, random)
    {
        natives.makeGlobalObjects(heap);
        connection->setKind(NetStreamCore::kConnectionKind);
        link.keepPeerMessages = false;
    }
    NetStreamCore* stream(const char* peer)
    {
        ScriptObject* object = heap.makeObject();
        // Kept behind a pointer so that each root stays at its address when the vector grows.
        roots.push_back(std::make_unique<legacy::ScriptObjectRoot>(object));
        // The object being constructed is also its own first argument, followed by the connection
        // and the peer name.
        const ScriptAtom args[] = {ScriptAtom::object(object), ScriptAtom::object(connection), heap.string(peer)};
        invoke(object, NetStreamCore::kConstructLegacy, args);
        return NetStreamCore::of(object);
    }
    void invoke(ScriptObject* object, int32_t id, std::span<const ScriptAtom> args)
    {
        // The call's result is dropped; callers look only at what the call did to the stream.
        ScriptAtom result;
        legacy::NativeCall call {heap, object, id, args, result};
        NetStreamCore::invoke(call, host);
    }
    void play(NetStreamCore& peer)
    {
        legacy::Amf0Writer out(heap);
        // Command name, number 0, null, then the stream name, which has to be the "show" that the
        // publisher publishes.
        for (ScriptAtom value : {heap.string("play"), heap.number(0), ScriptAtom::null(), heap.string("show")})
            out.writeTopValue(value, true);
        peer.onCommandMessage(out.stream().bytes().data(), out.stream().bytes().size());
    }

    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    media::stream::test::Link link {heap};
    media::stream::test::RecordingHost<NetStreamCore> host {link};
    ScriptObject* connection = heap.makeObject();
    legacy::ScriptObjectRoot holdConnection {connection};
    std::vector<std::unique_ptr<legacy::ScriptObjectRoot>> roots;
};

void BM_PeerFanOut(benchmark::State& state)
{
    for (auto _ : state) {
        World world;
        NetStreamCore* publisher = world.stream("directConnections");
        const ScriptAtom publish[] = {ScriptAtom::object(publisher->legacyObject()), world.heap.string("publish"), ScriptAtom::null(),
            world.heap.string("show")};
        world.invoke(publisher->legacyObject(), NetStreamCore::kCall, publish);
        std::vector<NetStreamCore*> peers;
        for (int i = 0; i < kSubscribers; ++i) {
            NetStreamCore* peer = world.stream("LocalPublisher");
            // The four peers get different numbers, 65536 to 65539, each before its play command.
            peer->takePeer(uint32_t(65536 + i));
            world.play(*peer);
            peers.push_back(peer);
        }
        std::vector<uint8_t> picture(1200, 0x22);
        picture[0] = 0x12;
        double start = processCpuNanos();
        for (int i = 0; i < kMessages; ++i)
            publisher->sendPublished(NetStreamCore::kVideoChannel, 9, picture, uint32_t(i));
        const double fanOut = processCpuNanos() - start;
        // Should reach 200000 * 4 * 1200 = 960000000 bytes, printed beside the link's own count so
        // that the two sides can be compared.
        uint64_t copied = 0;
        start = processCpuNanos();
        for (int i = 0; i < kMessages; ++i) {
            for (int s = 0; s < kSubscribers; ++s) {
                // A new vector each time, so the allocation and the release are timed along with
                // the copy.
                std::vector<uint8_t> copy(picture.begin(), picture.end());
                benchmark::DoNotOptimize(copy.data());
                copied += copy.size();
            }
        }
        const double anchor = processCpuNanos() - start;
        // Messages, not copies, are counted on both sides: 0.1 s for the loop gives 2000000 a
        // second, though the anchor made 800000 copies.
        const auto rate = [](double ns) { return kMessages / (ns / 1e9); };
        std::printf("fan-out to %d  %12.0f messages/s   %d plain copies %12.0f messages/s   ratio %.2fx   (%llu and %llu bytes)\n",
            kSubscribers, rate(fanOut), kSubscribers, rate(anchor), fanOut / anchor, (unsigned long long)world.link.peerBytes,
            (unsigned long long)copied);
        state.counters["fanout_messages_per_s"] = rate(fanOut);
        state.counters["copies_messages_per_s"] = rate(anchor);
        for (NetStreamCore* peer : peers)
            peer->detach();
        publisher->detach();
    }
}

}

// The counters are assigned, not summed, so the last of the three iterations is the one they show.
BENCHMARK(BM_PeerFanOut)->Iterations(3)->Unit(benchmark::kMillisecond);
