#pragma once
// The nesting rules a timeline's placements obey (DisplayList::kMaxSpriteNesting).

namespace coreplayer {

class SObject;
struct PlaceRecord;

// Whether a timeline may place 'record' under 'parent': no sprite inside
// itself, directly or through others, and none under kMaxSpriteNesting
// sprites. A refusal logs one line saying why.
bool timelineMayPlace(const SObject* parent, const PlaceRecord& record);

} // namespace coreplayer
