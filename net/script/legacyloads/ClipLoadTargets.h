#pragma once
// The timelines URL requests name, found on the display tree through the
// legacy clips: a level ("_level3") or a target path ("/clip/inner") names
// the movie a load reaches; when the tree has none, a level or clip that
// a legacy load fills names the movie of its slot (LegacyLoads). The
// clip's security context is not known here (a movie's context key is not
// always a SecurityContext), so a found movie carries none and the request
// runs in its requester's context. A load into a clip replaces the clip
// with an empty one (its slot); an unload of a level lets its movie go.

#include "player/core/streams/LoadTargets.h"

#include <string>

namespace legacy {
class NativeCallPath;
}

namespace coreplayer {

class LegacyClips;
class LegacyLoads;

class ClipLoadTargets final : public LoadTargets {
public:
    // 'loads' (may be null: no clip is removed) holds the loaded movies.
    ClipLoadTargets(LegacyClips& clips, legacy::NativeCallPath& path, LegacyLoads* loads = nullptr)
        : m_clips(clips)
        , m_path(path)
        , m_loads(loads)
    {
    }

    bool findMovieForTarget(std::string_view target, SecurityContext* context, Movie& found) override;
    void removeClip(const void* timeline) override;
    void levelUnloaded(int32_t level) override;
    void doActions() override;

private:
    LegacyClips& m_clips;
    legacy::NativeCallPath& m_path;
    LegacyLoads* m_loads;
    // The last target found, and its timeline: a removal names the clip a
    // load's target found just before.
    std::string m_foundTarget;
    const void* m_foundTimeline = nullptr;
};

} // namespace coreplayer
