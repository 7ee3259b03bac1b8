/*
 * Answers a URL request's questions about its target by turning a target path into a timeline, and
 * passes clip removals and level unloads on to the legacy loads. A lookup leaves its target text
 * and timeline behind for the removal that follows it.
 */
#include "net/script/legacyloads/ClipLoadTargets.h"

#include "legacy/natives/NativeCallPath.h"
#include "net/script/legacyloads/LegacyLoads.h"
#include "net/script/legacyloads/LoadedMovie.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/runner/ScriptPlayer.h"

namespace coreplayer {

bool ClipLoadTargets::findMovieForTarget(std::string_view target, SecurityContext*, Movie& found)
{
    // The clip on the tree, else the movie of a slot whose place is taken
    // before its root is shown.
    ScriptThread* timeline = LegacyPaths(m_clips).findMovieForTarget(nullptr, target);
    if (LoadedMovie* slot = !timeline && m_loads ? m_loads->loadedMovie(target) : nullptr)
        timeline = &slot->movie();
    if (!timeline)
        return false;
    found = Movie {};
    found.timeline = timeline;
    m_foundTarget = std::string(target);
    m_foundTimeline = timeline;
    return true;
}

void ClipLoadTargets::removeClip(const void* timeline)
{
    if (!m_loads || !timeline)
        return;
    // The pointer must have started as a ScriptThread*, as the one findMovieForTarget stores does,
    // because a cast from void adjusts nothing.
    auto* clip = const_cast<ScriptThread*>(static_cast<const ScriptThread*>(timeline));
    // The remembered text belongs to one timeline only, so another clip is named by its path on
    // the tree.
    std::string target = timeline == m_foundTimeline ? m_foundTarget : m_clips.targetPath(*clip, '/');
    m_loads->vacateClip(*clip, std::move(target));
}

void ClipLoadTargets::levelUnloaded(int32_t level)
{
    if (m_loads)
        m_loads->levelUnloaded(level);
}

void ClipLoadTargets::doActions() { m_path.runPendingActions(); }

} // namespace coreplayer
