#pragma once
// The event sounds a timeline's stream-sound pump meets as it reads ahead
// of the frame loop. It defines the sounds of the DefineSound tags it
// passes and starts those of the StartSound tags, each heard where its
// frame's block begins in the mix, so the event sounds of a streaming
// timeline keep time with its stream to the sample, however far ahead the
// mixer runs. The frame loop skips a StartSound the pump started or will
// still read (TimelineStreamChannel::takesStartSound); it starts only one
// the pump passed without starting (its sound was not defined then).
// StartSound2 stays with the frame loop: its class binding lives in the
// script VM.
//
// Threads: every call on the mixer's thread under the sound lock, or on
// the main thread under the same lock. Nothing here touches a collected
// object: the owner timeline is only compared, the host and the security
// context were taken on the main thread.

#include "media/sound/mixer/SoundChannelLinks.h"

#include <cstdint>
#include <set>

namespace media {
class SoundMix;
}

namespace coreplayer {

class EventSoundDefinitions;

class StreamEventSounds {
public:
    struct Owner {
        media::SoundChannelHost* host = nullptr;
        int32_t securityContext = 0;
        // The timeline the channels belong to, and its movie.
        const void* thread = nullptr;
        const void* movie = nullptr;
        int32_t contentVersion = 0;
    };
    StreamEventSounds(EventSoundDefinitions& definitions, const Owner& owner) : m_definitions(definitions), m_owner(owner) { }

    // A DefineSound's body.
    void defineSound(const uint8_t* body, int32_t length);
    // The StartSound tag at 'tagStart' with its body, heard 'delay' 44k
    // frames into the chunk being mixed, under 'xform' (the stream's, read
    // under the lock) when given.
    void startSound(media::SoundMix& mix, int32_t tagStart, const uint8_t* body, int32_t length, int32_t delay,
                    const media::SoundXform* xform = nullptr);
    // Whether the pump started the StartSound at 'tagStart' (once: the
    // frame loop asks for each tag once).
    bool startedByPump(int32_t tagStart) { return m_byPump.erase(tagStart) > 0; }

private:
    EventSoundDefinitions& m_definitions;
    Owner m_owner;
    // Tags the pump started that the frame loop has not come to yet.
    std::set<int32_t> m_byPump;
};

} // namespace coreplayer
