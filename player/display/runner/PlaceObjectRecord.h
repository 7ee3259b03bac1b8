#pragma once
// One placement as the tag readers (and the legacy engine's duplicate and
// replace) describe it: the display list's record plus what only the
// timeline reads (the move flag, the class-name and image flags, the clip
// actions with their version, the init object, the filter list it owns).

#include "player/display/list/PlaceRecord.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/timeline/ActionList.h"

#include <cstdint>
#include <memory>

namespace render { class FilterEffectList; }

namespace coreplayer {

class ScriptThread;

struct PlaceObjectRecord {
    // The low 16 bits are the tag's flag bytes (first byte low).
    static constexpr uint32_t kMove = 0x0001;
    static constexpr uint32_t kHasClipActions = 0x0080;
    static constexpr uint32_t kHasClassName = 0x0800;
    static constexpr uint32_t kHasImage = 0x1000;
    static constexpr uint32_t kLoadedMovieData = 0x10000;
    static constexpr uint32_t kDuplicate = 0x20000;

    PlaceObjectRecord();
    ~PlaceObjectRecord();
    PlaceObjectRecord(const PlaceObjectRecord&) = delete;
    PlaceObjectRecord& operator=(const PlaceObjectRecord&) = delete;

    bool has(uint32_t bit) const { return (flags & bit) != 0; }
    // Sets record flags; the low 16 go to the display record too.
    void set(uint32_t bits)
    {
        flags |= bits;
        place.flags = uint16_t(flags);
    }

    PlaceRecord place;
    uint32_t flags = 0;
    ScriptThread* timeline = nullptr;
    // The clip-action records in the movie buffer, with their place in the file.
    ClipActionBlock clipActions;
    uint32_t clipActionFileOffset = 0;
    const void* clipActionExtra = nullptr;
    // The version of the movie the actions come from.
    uint32_t version = 0;
    // The legacy init object handed to a placed sprite's timeline.
    const void* initObject = nullptr;
    // Owned; freed after the placement.
    std::unique_ptr<render::FilterEffectList> filters;
    // RGBA, used when its alpha byte is nonzero.
    uint32_t backgroundColour = 0;
    // A character the runtime made for this placement; it goes to the node
    // that shows it, else it is freed with the record.
    std::unique_ptr<SCharacter> madeCharacter;
};

} // namespace coreplayer
