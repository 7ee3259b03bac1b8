#pragma once
// The binding step of an import, once the cross-movie check allowed it:
// each (id, name) of the importer's pending import list whose id the
// importer does not define yet and whose name the source exports becomes a
// placeholder in the importer's dictionary standing for the source's
// character, and from version 6 takes the name in the importer's table of
// imported names (a later import of the name takes it over); for an
// importer of version 6 and later the source's
// DoInitAction blocks are queued on the player's init queue for the
// importer, each sprite's once (a sprite whose init actions were queued
// already, by its own movie or an earlier import, is passed over). A list
// that runs past the tag ends the binding and marks the player's content
// aborted.

#include <cstdint>

namespace coreplayer {

class ScriptPlayer;
class TimelineRegistry;

struct ImportBindingCounts {
    int32_t bound = 0;
    int32_t initActionsQueued = 0;
};

ImportBindingCounts bindImportedNames(ScriptPlayer& importer, ScriptPlayer& source, TimelineRegistry* registry);

} // namespace coreplayer
