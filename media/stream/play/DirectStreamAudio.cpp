/*
 * Owns at most one unbuffered audio player: manage() makes or ends it, and deliver() and
 * clockTick() do nothing without one. Each delivered tag is repacked as a StreamAudioTag and
 * counted.
 */
#include "media/stream/play/DirectStreamAudio.h"

#include "media/sound/stream/AudioStreamPlayer.h"
#include "media/stream/tags/KmxTag.h"

namespace media::stream {

DirectStreamAudio::DirectStreamAudio() = default;
DirectStreamAudio::~DirectStreamAudio() = default;

bool DirectStreamAudio::manage(bool on, SoundChannelHost* host, std::function<std::unique_ptr<SoundDecoder>(uint32_t)> decoders)
{
    // Repeating the current state changes nothing: a running player keeps its host and decoders,
    // and those passed now are dropped.
    if (on == active())
        return false;
    if (!on) {
        m_player.reset();
        return true;
    }
    AudioStreamPlayer::Options options;
    options.player = host;
    // A stream played unbuffered is live: its audio goes through the
    // player's jitter buffer.
    options.lowLatency = false;
    options.besideMix = true;
    m_player = std::make_unique<AudioStreamPlayer>(options);
    m_player->setDecoders(std::move(decoders));
    // Restarts with each new player; ending one leaves the last count readable.
    m_delivered = 0;
    return true;
}

bool DirectStreamAudio::deliver(const KmxTag& tag, const std::optional<SoundXform>& transform)
{
    if (!m_player)
        return false;
    StreamAudioTag audio;
    // An empty tag still goes to the player, as a null payload of length 0.
    audio.payload = tag.dataSize() ? tag.data() : nullptr;
    audio.length = tag.dataSize();
    audio.timestamp = tag.timestamp();
    audio.extent = tag.dataSize();
    m_player->receiveTag(audio, nullptr, transform ? &*transform : nullptr);
    ++m_delivered;
    return true;
}

void DirectStreamAudio::clockTick()
{
    if (m_player)
        m_player->clockTick();
}

}
