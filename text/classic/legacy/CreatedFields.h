#pragma once
// Edit-text nodes that script code places on a timeline: the fields
// createTextField makes and the temporary field a TextFormat measures
// text in. Both come from one runtime edit-text character of the movie.

#include <cstdint>
#include <string>

namespace coreplayer {

class SCharacter;
class SObject;
class ScriptPlayer;
class ScriptThread;

// The edit-text character script-placed fields are made from.
constexpr uint16_t kCreatedFieldCharacterId = 0xfff9;

// The movie's runtime edit-text character, made on first use; null when
// the id holds another kind of character or none can be made.
SCharacter* createdFieldCharacter(ScriptPlayer& movie);
// A field of 'character' named 'name' placed at 'depth' (the stored depth)
// under the timeline's node with an identity matrix, replacing whatever is
// at that depth; null when nothing was placed.
SObject* placeCreatedField(ScriptThread& timeline, SCharacter& character, int32_t depth, const std::string& name);

} // namespace coreplayer
