/*
 * Tells a Sound that one of its channels has ended, through the call path if there is one, else by
 * a direct call.
 */
#include "player/display/soundnatives/LegacySoundOwner.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObject.h"

namespace coreplayer {

void LegacySoundOwner::soundCompleted()
{
    if (!m_sound)
        return;
    // This direct route runs no pending actions.
    if (!m_path) {
        legacy::callListener(m_sound, "onSoundComplete");
        return;
    }
    legacy::ScriptAtom result;
    m_path->callMethod(m_sound, "onSoundComplete", {}, result);
    m_path->runPendingActions();
}

} // namespace coreplayer
