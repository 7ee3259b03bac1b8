#include "net/script/legacyloads/ClipLoadTargets.h"

#include "legacy/natives/NativeCallPath.h"
#include "player/display/legacyclip/TargetPaths.h"

namespace coreplayer {

bool ClipLoadTargets::findMovieForTarget(std::string_view target, SecurityContext*, Movie& found)
{
    LegacyPaths paths(m_clips);
    ScriptThread* timeline = paths.findMovieForTarget(nullptr, target);
    if (!timeline)
        return false;
    found = Movie {};
    found.timeline = timeline;
    return true;
}

void ClipLoadTargets::doActions() { m_path.runPendingActions(); }

} // namespace coreplayer
