#pragma once
// The timelines URL requests name, found on the display tree through the
// legacy clips: a level ("_level3") or a target path ("/clip/inner") names
// the movie a load reaches. The clip's security context is not known here
// (a movie's context key is not always a SecurityContext), so a found movie
// carries none and the request runs in its requester's context. Removing a
// clip before a movie loads into it is not built: nothing is removed.

#include "player/core/streams/LoadTargets.h"

namespace legacy {
class NativeCallPath;
}

namespace coreplayer {

class LegacyClips;

class ClipLoadTargets final : public LoadTargets {
public:
    ClipLoadTargets(LegacyClips& clips, legacy::NativeCallPath& path)
        : m_clips(clips)
        , m_path(path)
    {
    }

    bool findMovieForTarget(std::string_view target, SecurityContext* context, Movie& found) override;
    void removeClip(const void*) override { }
    void doActions() override;

private:
    LegacyClips& m_clips;
    legacy::NativeCallPath& m_path;
};

} // namespace coreplayer
