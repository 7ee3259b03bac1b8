#pragma once
// The class object of zolvo.media::SoundMixer: the player's global sound
// transform and buffer time, stopping the sounds the caller may reach, the
// process mixer's playback mode and loudspeaker choice, and computeSpectrum
// over the mixer's snapshot of its last mix.
//
// Channels carry the owner tag of their content: the process-wide handle of
// the Sound's security context (0 for none). Tag 0 and the caller's own tag
// are always accessible; another tag is accessible when its context lives in
// the caller's player and the caller's context may access it.

#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <vector>

namespace media { class SoundMix; }

namespace coreplayer {
class CorePlayer;
class PlayerToplevel;
}

namespace qorex {

class SoundMixerClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    void stopAll();
    void computeSpectrum(OxmObject* outputArray, bool FFTMode, int32_t stretchFactor);
    int32_t get_bufferTime();
    void set_bufferTime(int32_t bufferTime);
    OxmObject* get_soundTransform();
    void set_soundTransform(OxmObject* sndTransform);
    bool areSoundsInaccessible();
    String* get_audioPlaybackMode();
    void set_audioPlaybackMode(String* value);
    bool get_useSpeakerphoneForVoice();
    void set_useSpeakerphoneForVoice(bool value);

private:
    coreplayer::CorePlayer* player() const;
    coreplayer::PlayerToplevel* playerToplevel() const;
    // The access result (1 allowed) of the running code to sounds tagged 'tag'.
    int32_t soundAccess(int32_t tag);
    // The tags of the mixer's channels the running code may reach, decided
    // before the mixer walks its channels under the sound lock.
    std::vector<int32_t> accessibleSoundTags(media::SoundMix& mix);
    // SecurityError 2070 when the running code may not reach the root content.
    void requireRootContentAccess();
};

} // namespace qorex
