#pragma once
// The nesting rules the placements of a movie's definitions (a timeline's
// frames, a button's states) obey (DisplayList::kMaxSpriteNesting).

namespace coreplayer {

class CorePlayer;
class SObject;
struct PlaceRecord;

// Whether a definition may place 'record' under 'parent': no sprite or
// button inside itself, directly or through others (a clip script attaches
// or creates may be), and none under kMaxSpriteNesting sprites and buttons. A refusal logs one line saying why
// and counts as a cut of the content in 'player' (when given).
bool timelineMayPlace(CorePlayer* player, const SObject* parent, const PlaceRecord& record);

} // namespace coreplayer
