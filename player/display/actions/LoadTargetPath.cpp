/*
 * Turns the target of a load into the level name or slash path that the loader passes on, and
 * clears kLoadIntoClipFlag in the caller's word when a level receives the load. A level name is
 * settled first, then a bare "/". Whatever is left goes through the clip found for it, whose own
 * path is tested once more for a level.
 */
#include "player/display/actions/LoadTargetPath.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/paths/TargetPathText.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"

namespace coreplayer {

namespace {

bool namesLevel(LegacyClips& clips, const std::string& text)
{
    return legacy::levelNumberFromName(text, clips.heap().caseSensitive(), false) >= 0;
}

// A clip-layer clip of version-8 content (its own movie's, else its
// parent's) takes "/" as a clip path like any other.
bool rootIsAPath(const ScriptThread* clip)
{
    const SObject* node = clip ? clip->displayNode() : nullptr;
    if (!node || !(node->flags() & SObject::kClipLayer))
        return false;
    auto version = [](const SObject* n) { return n && n->timeline() ? n->timeline()->movieVersion() : 0; };
    return version(node) >= 8 || version(node->parent()) >= 8;
}

} // namespace

std::optional<std::string> resolveLoadTarget(LegacyClips& clips, std::optional<std::string> target, ScriptThread* clip, uint32_t* flags)
{
    if (!flags)
        return target;
    const bool rootPath = rootIsAPath(clip);
    if (target && !target->empty() && clip) {
        LegacyPaths paths(clips);
        // The clip found replaces the caller's. A null result ends as no target further down,
        // unless the level or root case returns first.
        clip = paths.findMovieForTarget(clip->displayNode(), *target);
    }
    if (target && namesLevel(clips, *target)) {
        *flags &= ~kLoadIntoClipFlag;
        return target;
    }
    if (target && *target == "/" && !rootPath) {
        *flags &= ~kLoadIntoClipFlag;
        const SObject* node = clip ? clip->displayNode() : nullptr;
        if (!node || node->depth() <= 0)
            return std::string("_level0");
        return clips.targetPath(*clip, '/');
    }
    if (!clip)
        return std::nullopt;
    const std::string path = clips.targetPath(*clip, '/');
    if (path == "/") {
        *flags &= ~kLoadIntoClipFlag;
        return std::string("_level0");
    }
    if (namesLevel(clips, path))
        *flags &= ~kLoadIntoClipFlag;
    // An empty path leaves the target as it came in.
    if (!path.empty())
        target = path;
    return target;
}

} // namespace coreplayer
