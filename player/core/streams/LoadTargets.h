#pragma once
// What the URL machinery asks of the timelines and the legacy engine: the
// movie a target path names, removing a clip a load replaces, and running
// the queued actions after a legacy call asked for it. The timeline side
// implements it; a player without one finds no movie for any path.

#include <cstdint>
#include <string_view>

namespace coreplayer {

class SecurityContext;

class LoadTargets {
public:
    struct Movie {
        const void* timeline = nullptr;   // identifies the clip (handed back to removeClip and onLoadError)
        SecurityContext* context = nullptr;
        bool keepsClip = false;           // its state keeps the clip through a load (state bit 0x2)
    };

    virtual ~LoadTargets() = default;
    // The timeline named by 'target' that 'context' may access (null
    // context: no access check).
    virtual bool findMovieForTarget(std::string_view target, SecurityContext* context, Movie& found) = 0;
    // Removes the clip before a load into it; a level's root clip unloads the level.
    virtual void removeClip(const void* timeline) = 0;
    // A load with an empty URL unloaded level 'level' (not 0).
    virtual void levelUnloaded(int32_t level) { }
    virtual void doActions() = 0;
};

} // namespace coreplayer
