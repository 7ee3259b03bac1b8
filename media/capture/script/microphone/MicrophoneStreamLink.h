#pragma once
// A publishing stream's hold on the microphone it takes its sound from
// (NetStream.attachAudio): the instance hands each encoded packet to the
// link on its capture thread, and the link passes it on as an audio
// message for the stream's next service (NetStreamCore::queueDeviceMedia),
// which publishes it while the stream publishes. The stream owns the link
// as its microphone link; destroying the link detaches it from the
// instance, and an instance that goes first leaves the link inert.

#include "media/stream/core/NetStreamCore.h"
#include "player/core/microphone/MicrophoneInstance.h"

#include <atomic>

namespace coreplayer {

class MicrophoneStreamLink final : public MicrophoneStreamSink, public media::stream::StreamDeviceLink {
public:
    // 'stream' takes a new link to 'microphone' in place of its microphone
    // link (the same microphone again keeps the one it has); null detaches.
    static void attach(media::stream::NetStreamCore& stream, MicrophoneInstance* microphone);

    MicrophoneStreamLink(MicrophoneInstance& microphone, media::stream::NetStreamCore& stream);
    ~MicrophoneStreamLink() override;
    MicrophoneStreamLink(const MicrophoneStreamLink&) = delete;
    MicrophoneStreamLink& operator=(const MicrophoneStreamLink&) = delete;

    MicrophoneInstance* microphone() const { return m_microphone.load(); }

    // MicrophoneStreamSink (the capture thread). The stream drops what it
    // gets while it does not publish, and gives the messages its id.
    int32_t streamState() const override { return kPublishing; }
    uint32_t streamId() const override { return 0; }
    void audioMessage(media::VoicePacket packet) override;
    void microphoneGone() override { m_microphone.store(nullptr); }

private:
    std::atomic<MicrophoneInstance*> m_microphone;
    media::stream::NetStreamCore& m_stream;
};

} // namespace coreplayer
