// Class 900's attachAudio: a microphone attached to a clip, played by the
// clip's timeline as the microphone captures (MicrophoneInstanceManager's
// timeline playbacks).

#include "player/display/clipnatives/ClipNatives.h"

#include "legacy/objects/ScriptAtom.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/ScriptThread.h"

#include <memory>

namespace coreplayer {

void ClipNatives::attachAudio(legacy::NativeCall& call, ScriptThread& timeline)
{
    if (call.args.empty())
        return;
    MicrophoneInstanceManager& microphones = microphonesOf(m_clips.player());
    legacy::ScriptObject* object = call.args[0].objectValue();
    if (!object) {
        // false (or any other value that is no object) detaches.
        microphones.detachFromTimeline(&timeline);
        return;
    }
    // A registered microphone; anything else attaches nothing.
    MicrophoneInstance* microphone = microphones.findMicrophone(object);
    if (!microphone)
        return;
    microphones.attachToTimeline(microphone, &timeline, [handle = timeline.handle()] { return handle->timeline != nullptr; });
}

} // namespace coreplayer
