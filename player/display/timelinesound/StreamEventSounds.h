#pragma once
// The event sounds a timeline's stream-sound pump meets as it reads ahead
// of the frame loop. It defines the sounds of the DefineSound tags it
// passes and starts those of the StartSound tags, each heard where its
// frame's block begins in the mix, so the event sounds of a streaming
// timeline keep time with its stream to the sample. The frame loop, coming
// to the same StartSound later, skips it; one it reaches first (the pump
// has not read that far) it starts itself, and the pump then skips it.
// StartSound2 stays with the frame loop: its class binding lives in the
// script VM.
//
// Threads: the pump's calls run on the mixer's thread under the sound
// lock; the frame loop's under the same lock. Nothing here touches a
// collected object: the owner timeline is only compared, the host and the
// security context were taken on the main thread.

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

    // ---- The pump's (mixer's thread, under the sound lock) ----
    // A DefineSound's body.
    void defineSound(const uint8_t* body, int32_t length);
    // The StartSound tag at 'tagStart' with its body, heard 'delay' 44k
    // frames into the chunk being mixed; nothing when the frame loop
    // started it already.
    void startSound(media::SoundMix& mix, int32_t tagStart, const uint8_t* body, int32_t length, int32_t delay);

    // ---- The frame loop's (main thread, under the sound lock) ----
    // Whether the pump started the StartSound at 'tagStart'; when it has
    // not, the frame loop is starting it and the pump will not.
    bool startedByPump(int32_t tagStart);

    int32_t pumpStarts() const { return m_pumpStarts; }

private:
    EventSoundDefinitions& m_definitions;
    Owner m_owner;
    // Tags one side started that the other has not come to yet.
    std::set<int32_t> m_byPump;
    std::set<int32_t> m_byFrameLoop;
    int32_t m_pumpStarts = 0;
};

} // namespace coreplayer
