// A direct publisher with subscribers over any peer command messages: the
// streams made for three peers (two of them subscribed to the publisher's
// "show") take command messages of any bytes, and the publisher sends
// what the input gives between them. What must hold: only streams made for
// peers are subscribers, none twice and none marked waiting; a waiting
// stream is nobody's subscriber; no command reaches the server; each
// command sends its peer a bounded number of messages; and every message
// a peer stream sends goes to its own peer (the recording connection
// keeps them with their stream).
//
// Input: records of a control byte, a 16-bit little-endian length and that
// many bytes. Control bits 0-1 pick the peer stream (3: the publisher
// sends the bytes on channel bits 2-3 instead); bit 4 sends them as an
// AMF3 command (a leading 0 byte is skipped).

#include "fuzz/support/FuzzCheck.h"
#include "base/fixedmath/FastRandom.h"
#include "legacy/amf0/Amf0Writer.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/core/NetStreamCore.h"
#include "tests/media/stream/core/RecordingLink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;
using media::stream::NetStreamCore;

class Calls final : public legacy::NativeHandler {
public:
    void call(NativeCall&) override { ++count; }
    int count = 0;
};

using Host = media::stream::test::RecordingHost<NetStreamCore>;

struct World {
    World() : natives(path, random)
    {
        natives.makeGlobalObjects(heap);
        connection->setKind(NetStreamCore::kConnectionKind);
    }
    NetStreamCore* stream(const char* peer)
    {
        ScriptObject* object = heap.makeObject();
        roots.push_back(std::make_unique<legacy::ScriptObjectRoot>(object));
        for (const char* name : {"onStatus", "onText", "echo", "play"})
            object->setMemberByName(name, ScriptAtom::object(heap.makeNativeFunction(&calls, 0)));
        const ScriptAtom args[] = {ScriptAtom::object(object), ScriptAtom::object(connection), heap.string(peer)};
        invoke(object, NetStreamCore::kConstructLegacy, args);
        return NetStreamCore::of(object);
    }
    void invoke(ScriptObject* object, int32_t id, std::span<const ScriptAtom> args)
    {
        ScriptAtom result;
        NativeCall call {heap, object, id, args, result};
        NetStreamCore::invoke(call, host);
    }
    // A peer's command message, built here (the set-up, not the input).
    void fromPeer(NetStreamCore& core, const char* name, const char* value)
    {
        legacy::Amf0Writer out(heap);
        std::vector<ScriptAtom> values {heap.string(name), heap.number(0), ScriptAtom::null(), heap.string(value)};
        for (ScriptAtom v : values)
            out.writeTopValue(v, true);
        core.onCommandMessage(out.stream().bytes().data(), out.stream().bytes().size());
    }

    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    Calls calls;
    media::stream::test::Link link {heap};
    Host host {link};
    ScriptObject* connection = heap.makeObject();
    legacy::ScriptObjectRoot holdConnection {connection};
    std::vector<std::unique_ptr<legacy::ScriptObjectRoot>> roots;
};

// The subscriber lists hold as they must.
void checkLists(World& world, const std::vector<NetStreamCore*>& streams)
{
    std::vector<NetStreamCore*> subscribed;
    for (NetStreamCore* stream : streams) {
        if (!stream->directPublisher())
            continue;
        for (NetStreamCore* subscriber : stream->subscribers()) {
            fuzz::fuzzCheck(subscriber->madeForPeer());
            fuzz::fuzzCheck(!subscriber->waitingSubscriber());
            fuzz::fuzzCheck(std::find(subscribed.begin(), subscribed.end(), subscriber) == subscribed.end());
            subscribed.push_back(subscriber);
        }
    }
    for (NetStreamCore* stream : streams)
        if (stream->waitingSubscriber())
            fuzz::fuzzCheck(std::find(subscribed.begin(), subscribed.end(), stream) == subscribed.end());
    fuzz::fuzzCheck(world.link.sent.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    World world;
    NetStreamCore* publisher = world.stream("directConnections");
    std::vector<NetStreamCore*> peers;
    for (uint32_t id = 65536; id < 65539; ++id) {
        NetStreamCore* peer = world.stream("LocalPublisher");
        peer->takePeer(id);
        peers.push_back(peer);
    }
    const ScriptAtom publish[] = {ScriptAtom::object(publisher->legacyObject()), world.heap.string("publish"), ScriptAtom::null(),
        world.heap.string("show")};
    world.invoke(publisher->legacyObject(), NetStreamCore::kCall, publish);
    world.fromPeer(*peers[0], "play", "show");
    world.fromPeer(*peers[1], "play", "show");
    fuzz::fuzzCheck(publisher->subscribers().size() == 2);
    std::vector<NetStreamCore*> streams = peers;
    streams.push_back(publisher);

    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t control = data[at];
        const size_t length = std::min<size_t>(size_t(data[at + 1] | data[at + 2] << 8), size - at - 3);
        const uint8_t* bytes = data + at + 3;
        at += 3 + length;
        const size_t before = world.link.peerSent.size();
        const int target = control & 3;
        if (target == 3) {
            const int channel = (control >> 2) & 3;
            const uint8_t kind = channel == NetStreamCore::kAudioChannel ? 8 : channel == NetStreamCore::kVideoChannel ? 9 : 18;
            publisher->sendPublished(channel, kind, std::span<const uint8_t>(bytes, length), uint32_t(at));
            // One copy a subscriber at most.
            fuzz::fuzzCheck(world.link.peerSent.size() - before <= publisher->subscribers().size());
        } else {
            const size_t skip = (control & 0x10) && length > 0 && bytes[0] == 0 ? 1 : 0;
            peers[size_t(target)]->onCommandMessage(bytes + skip, length - skip);
            // A play: the sample access, StreamBegin, Reset and Start (or
            // a refusal per publisher); a resume: two statuses.
            fuzz::fuzzCheck(world.link.peerSent.size() - before <= 4);
        }
        for (size_t i = before; i < world.link.peerSent.size(); ++i)
            fuzz::fuzzCheck(std::find(streams.begin(), streams.end(), world.link.peerSent[i].first) != streams.end()
                            && world.link.peerSent[i].first->madeForPeer());
        checkLists(world, streams);
    }
    for (NetStreamCore* stream : streams)
        stream->detach();
    fuzz::fuzzCheck(publisher->subscribers().empty());
    return 0;
}
