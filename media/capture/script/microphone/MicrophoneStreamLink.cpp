/*
 * Copies each encoded packet from a microphone instance into an audio message and queues it on a
 * stream. The link registers with the instance when constructed and unregisters when destroyed,
 * unless microphoneGone() has cleared its pointer first.
 */
#include "media/capture/script/microphone/MicrophoneStreamLink.h"

#include "media/sound/microphone/VoicePacket.h"

#include <algorithm>

namespace coreplayer {

void MicrophoneStreamLink::attach(media::stream::NetStreamCore& stream, MicrophoneInstance* microphone)
{
    auto* current = dynamic_cast<MicrophoneStreamLink*>(stream.microphoneLink());
    if (microphone && current && current->microphone() == microphone)
        return;
    // The new link's constructor attaches it to its microphone before the stream receives it in
    // place of the old link.
    stream.setMicrophoneLink(microphone ? std::make_unique<MicrophoneStreamLink>(*microphone, stream) : nullptr);
}

MicrophoneStreamLink::MicrophoneStreamLink(MicrophoneInstance& microphone, media::stream::NetStreamCore& stream)
    : m_microphone(&microphone), m_stream(stream)
{
    microphone.attachStream(this, 0);
}

MicrophoneStreamLink::~MicrophoneStreamLink()
{
    // After the detach no packet is being handed over any more.
    if (MicrophoneInstance* microphone = m_microphone.load())
        microphone->detachStream(this);
}

void MicrophoneStreamLink::audioMessage(media::VoicePacket packet)
{
    auto message = std::make_unique<media::stream::KmxTag>(packet.dataSize);
    message->setKind(media::stream::KmxTag::kAudio);
    message->setDataSize(packet.dataSize);
    // The bytes are copied, so the queued message does not depend on the packet's memory.
    std::copy_n(packet.data(), packet.dataSize, message->data());
    message->setTimestamp(packet.timestamp);
    m_stream.queueDeviceMedia(std::move(message));
}

} // namespace coreplayer
