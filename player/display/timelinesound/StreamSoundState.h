#pragma once
// What TimelineSounds keeps of one timeline's stream sound: the record of
// its SoundStreamHead and the channel while one plays.

#include "media/sound/SoundXform.h"
#include "player/display/timelinesound/TimelineStreamChannel.h"
#include "player/display/timelinesound/TimelineSounds.h"

#include <memory>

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

} // namespace coreplayer
