// A NetStream core's handling of one message from the wire over any bytes:
// a data message (dispatched, held when it is an early Play.Complete, its
// metadata kept and read) or a command the server sent on the stream's id
// (its status to onStatus, other names to the client). The client's
// methods count their calls: a message reaches at most one of them (a held
// Play.Complete once more at the end of the stream's data), the
// size read from metadata is never negative, kept metadata is the message's
// own bytes, and a stream without a transport sends nothing.

#include "fuzz/support/FuzzCheck.h"
#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/StreamConnectionLink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class Calls final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall&) override { ++count; }
    int count = 0;
};

// A server connection without a transport.
class Link final : public media::stream::StreamConnectionLink {
public:
    explicit Link(legacy::ScriptHeap& heap) : m_heap(heap) { }
    legacy::ScriptHeap& heap() override { return m_heap; }
    bool connectedToNull() const override { return false; }
    uint32_t playerTime() const override { return 1000; }
    uint32_t capabilities() const override { return 0x40; }
    std::string uri() const override { return "rtmp://fuzz/app"; }
    qnet::RtmpQueueConnection* queueConnection() override { return nullptr; }
    qnet::RtmpProtocolEngine* writer() override { return nullptr; }
    uint32_t addPendingCall(legacy::ScriptObject*) override { return 2; }
    void sendConnectionCommand(std::span<const uint8_t>) override { ++sent; }
    void sendUserControl(std::span<const uint8_t>) override { ++sent; }
    void linkStream(media::stream::NetStreamCore&) override { }
    void unlinkStream(media::stream::NetStreamCore&) override { }
    int sent = 0;

private:
    legacy::ScriptHeap& m_heap;
};

struct World {
    World() : natives(path, random) { natives.makeGlobalObjects(heap); }
    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    Calls calls;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > media::stream::KmxTag::kMaxDataSize)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    World world;
    Link link(world.heap);
    legacy::ScriptObject* object = world.heap.makeObject();
    legacy::ScriptObjectRoot hold(object);
    for (const char* name : {"onStatus", "onMetaData", "onCuePoint", "onPlayStatus", "onTextData", "play", "close", "send"})
        object->setMemberByName(name, legacy::ScriptAtom::object(world.heap.makeNativeFunction(&world.calls, 0)));
    {
        media::stream::NetStreamCore core(world.heap, link);
        core.setLegacyObject(object);
        if (mode & 1) {
            core.onCommandMessage(bytes, length);
        } else {
            const bool wrapped = mode & 2;
            auto message = std::make_unique<media::stream::KmxTag>(uint32_t(length + 1));
            message->setKind(wrapped ? 15 : 18);
            fuzz::fuzzCheck(message->resize(uint32_t(length + (wrapped ? 1 : 0))));
            if (wrapped)
                message->data()[0] = 0;
            if (length)
                std::memcpy(message->data() + (wrapped ? 1 : 0), bytes, length);
            if (mode & 4) {
                core.applyBufferTime(1000, false);
                core.receiveDataMessage(std::move(message));
                core.pollDataMessages();
            } else {
                core.pollDataMessage(std::move(message));
            }
            core.markEndOfStreamData();
            core.pollDataMessages();
        }
        fuzz::fuzzCheck(world.calls.count <= 2);
        fuzz::fuzzCheck(core.videoWidth() >= 0 && core.videoHeight() >= 0);
        const std::vector<uint8_t>& kept = core.keptMetadata();
        fuzz::fuzzCheck(kept.empty() || (kept.size() == length && std::memcmp(kept.data(), bytes, length) == 0));
        core.detach();
    }
    fuzz::fuzzCheck(link.sent == 0);
    return 0;
}
