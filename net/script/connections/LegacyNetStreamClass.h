#pragma once
// The natives of the legacy NetStream class (class 2101): the constructor
// `new NetStream(connection[, peer])`, which makes the stream core over
// the connection's session and, on a server connection, asks the server
// for a stream ("createStream", whose reply gives the core its id), and
// the prototype's methods: the dispatcher's own ids as they are, and the
// named commands (play, pause, seek, publish, receiveAudio, receiveVideo)
// as its named-command call with the stream first.
//
// Main thread only.

#include "legacy/objects/NativeCalls.h"
#include "media/stream/core/NetStreamCore.h"

#include <memory>

namespace coreplayer {

// How a script-VM NetStream gets its core: the construction of its
// stand-in (method 203) runs with the object's binder as the call's
// bridged object.
class StreamBinder {
public:
    virtual std::unique_ptr<media::stream::NetStreamCore> bindCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection) = 0;

protected:
    ~StreamBinder() = default;
};

class LegacyNetStreamClass final : public legacy::NativeHandler, public media::stream::NetStreamHost {
public:
    // The reply to the stream's "createStream": a responder's onResult.
    static constexpr int32_t kCreateStreamResult = 1000;

    void call(legacy::NativeCall& call) override;

    // NetStreamHost.
    media::stream::StreamConnectionLink* linkOf(legacy::ScriptObject* connection) override;
    legacy::NativeHandler& propertyHandler() override { return *this; }
    media::stream::StreamDevices* devices() override { return m_devices; }
    // The player's capture devices that attachAudio and attachVideo attach
    // (null: none; they then detach only).
    void setDevices(media::stream::StreamDevices* devices) { m_devices = devices; }
    // A call with a bridged StreamBinder gets that binder's core.
    std::unique_ptr<media::stream::NetStreamCore> makeCore(legacy::ScriptHeap& heap, media::stream::StreamConnectionLink& connection,
        legacy::NativeCall& call) override;

private:
    void construct(legacy::NativeCall& call);
    void askForStream(legacy::NativeCall& call, legacy::ScriptObject* stream);
    void dispatch(legacy::NativeCall& call, int32_t id, std::span<const legacy::ScriptAtom> args);

    media::stream::StreamDevices* m_devices = nullptr;
};

} // namespace coreplayer
