#pragma once
// The audio of an unbuffered (direct mode) stream: its tags skip the media
// component and the stream's channel in the mix and go, as they come, to a
// stream audio player of their own (media/sound/stream), which decodes
// them through its jitter buffer into its own platform output. The player
// lives while the stream is in direct mode with a place for its sound;
// leaving direct mode ends it (what it still held is not heard).
//
// Made, ended and clocked on the player's thread; fed by whoever runs the
// feeder's pass. The owner holds its delivery lock around all but the
// clock tick, which the player's own locks cover.

#include "media/sound/SoundXform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace media {
class AudioStreamPlayer;
class SoundChannelHost;
class SoundDecoder;
}

namespace media::stream {

class KmxTag;

class DirectStreamAudio {
public:
    DirectStreamAudio();
    ~DirectStreamAudio();
    DirectStreamAudio(const DirectStreamAudio&) = delete;
    DirectStreamAudio& operator=(const DirectStreamAudio&) = delete;

    // A player for 'host' (with 'decoders' for the codes the sound engine
    // has no decoder of) when 'on' and there is none; none when off. True
    // when the player was made or ended by this call.
    bool manage(bool on, SoundChannelHost* host, std::function<std::unique_ptr<SoundDecoder>(uint32_t)> decoders = {});
    bool active() const { return m_player != nullptr; }

    // One audio tag (its first byte the sound format), with the transform
    // it plays under (the stream's, else its clip's) when there is one.
    // False without a player.
    bool deliver(const KmxTag& tag, const std::optional<SoundXform>& transform);
    // Clocked sinks play what is due now (a device plays by itself).
    void clockTick();
    // Tags the player took since it was made.
    int delivered() const { return m_delivered; }

private:
    std::unique_ptr<AudioStreamPlayer> m_player;
    int m_delivered = 0;
};

}
