#pragma once
// The steps a placed node's kind takes once its placement fields are set,
// shared by the engine's own kinds and the records of kinds a layer above
// the engine installs (NodeKinds.h).

#include "player/display/timeline/NodeTimeline.h"

#include <cstdint>

namespace coreplayer {

class CorePlayer;
class SObject;
struct PlaceRecord;

// The version of the movie that defined the node's character (the node's
// own without one).
int32_t characterMovieVersion(const SObject* node);

// Gives the node its own timeline of 'role' from the player's factory and,
// unless a seek rebuild is placing it, constructs its clip; false when no
// timeline was made.
bool placeWithOwnTimeline(CorePlayer* player, SObject* node, NodeTimelineFactory::Role role, const PlaceRecord& record);

// Marks each seek rebuild of the node's list that the node is placed
// inside, so the text variables bind again when the rebuild ends.
void rebindTextInsideRebuilds(SObject* node);

} // namespace coreplayer
