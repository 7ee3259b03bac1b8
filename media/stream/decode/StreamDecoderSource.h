#pragma once
// The decoders a player adds to the stream core's own: the platform's
// decoder of H.264 video (codec 7, the decoder host's first table entry)
// and the audio stage that also decodes the sound codes the sound engine
// has no decoder of (AAC), and that decoder alone for an unbuffered
// stream's audio player. The stream core lies below the folder those
// decoders are made in, so the player hands them down through its
// connections (StreamConnectionLink::decoders); without a source a
// stream decodes with the system's own decoders alone.
//
// Player thread; the provider's decoders are made on the thread that
// configures a decoder host.

#include "media/sound/decoders/SoundDecoder.h"

#include <cstdint>
#include <memory>

namespace media::stream {

class MediaComponent;
class PlatformDecoderProvider;

class StreamDecoderSource {
public:
    // Makes the platform's H.264 decoders; null when there are none.
    virtual PlatformDecoderProvider* platformDecoders() = 0;
    // A new audio stage for a stream's decoder host (one reference, the
    // caller's).
    virtual MediaComponent* makeAudioComponent() = 0;
    // A sound decoder of a code the sound engine has none of (AAC), for a
    // stream's direct audio player; null when there is none. Any thread.
    virtual std::unique_ptr<SoundDecoder> makeSoundDecoder(uint32_t code) { return nullptr; }

protected:
    ~StreamDecoderSource() = default;
};

}
