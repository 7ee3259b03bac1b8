#pragma once
// What TimelineSounds keeps of one timeline's stream sound: the record of
// its SoundStreamHead and the channel while one plays; and the sound lock
// its parts take.

#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "media/sound/SoundXform.h"
#include "media/sound/mixer/SoundMix.h"
#include "player/display/timelinesound/TimelineStreamChannel.h"
#include "player/display/timelinesound/TimelineSounds.h"

#include <memory>
#include <optional>

namespace coreplayer {

struct TimelineHandle;

struct TimelineSounds::StreamState {
    // Tells a timeline from a later one at the same address.
    std::shared_ptr<TimelineHandle> handle;
    StreamSoundHead head;
    bool hasHead = false;
    // Retained while it plays; null otherwise.
    TimelineStreamChannel* channel = nullptr;
    int32_t heldFrames = 0;
    // The timeline's stream-sound transform the channel plays under.
    media::SoundXform applied;
};

// The sound lock, held when the process has a mixer: with none, no pump
// runs (only the main thread makes the mixer).
struct SoundLockIfMixing {
    explicit SoundLockIfMixing(media::SoundMix* mix)
    {
        if (mix)
            hold.emplace(mix->owner()->soundLock());
    }
    std::optional<KKgc::PlatformCriticalSectionLock> hold;
};

} // namespace coreplayer
