#pragma once
// The class object of zolvo.media::SoundMixer: the player's global sound
// transform and buffer time, stopping the sounds the caller may reach, the
// process mixer's playback mode and loudspeaker choice, and computeSpectrum
// over the mixer's snapshot of its last mix.
//
// Channels carry the owner tag of their content; every channel is tagged 0
// (no security context of its own) until contexts have handles the mixer
// can keep. Tag 0 and the caller's own tag are always accessible; any other
// tag is refused.

#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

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

    // Whether code tagged 'callerTag' may reach sounds tagged 'tag'.
    static bool mayAccessSound(int32_t callerTag, int32_t tag) { return tag == 0 || tag == callerTag; }

private:
    coreplayer::CorePlayer* player() const;
    coreplayer::PlayerToplevel* playerToplevel() const;
    // SecurityError 2070 when the running code may not reach the root content.
    void requireRootContentAccess();
};

} // namespace qorex
