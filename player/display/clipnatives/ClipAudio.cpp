// Class 900's attachAudio: a clip's audio source, a microphone or a
// NetStream. An attached microphone is played by the clip's timeline as it
// captures (MicrophoneInstanceManager's timeline playbacks); an attached
// stream plays its sound under the clip's sound transform (the timeline
// among the stream's sound owners). One source a clip: a new one detaches
// the old.

#include "player/display/clipnatives/ClipNatives.h"

#include "legacy/objects/ScriptAtom.h"
#include "media/stream/core/NetStreamCore.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/ScriptThread.h"

#include <memory>

namespace coreplayer {

namespace {

// From this version on a stream attached to a clip leaves every other clip
// it was attached to; before, it plays under the first one attached.
constexpr int32_t kLastSharedStreamVersion = 7;

}

void ClipNatives::attachAudio(legacy::NativeCall& call, ScriptThread& timeline)
{
    if (call.args.empty())
        return;
    MicrophoneInstanceManager& microphones = microphonesOf(m_clips.player());
    legacy::ScriptObject* object = call.args[0].objectValue();
    if (!object) {
        // false (or any other value that is no object) detaches.
        microphones.detachFromTimeline(&timeline);
        timeline.detachStreamSound();
        return;
    }
    if (media::stream::NetStreamCore* stream = media::stream::NetStreamCore::of(object)) {
        const std::shared_ptr<media::stream::StreamSoundOwners> owners = stream->soundOwners();
        if (timeline.hasStreamSound(owners.get()))
            return;
        microphones.detachFromTimeline(&timeline);
        timeline.attachStreamSound(owners, contentVersionOf(m_clips.player()) > kLastSharedStreamVersion);
        return;
    }
    // A registered microphone; anything else attaches nothing.
    MicrophoneInstance* microphone = microphones.findMicrophone(object);
    if (!microphone)
        return;
    const bool attached = microphones.attachToTimeline(microphone, &timeline, [handle = timeline.handle()] { return handle->timeline != nullptr; });
    if (attached)
        timeline.detachStreamSound();
}

} // namespace coreplayer
