/*
 * Makes the fields that scripts create: the first function finds or registers the movie's shared
 * edit-text character, and the second places an instance of it through a place record, as a
 * placement on the timeline.
 */
#include "text/classic/legacy/CreatedFields.h"

#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"

namespace coreplayer {

SCharacter* createdFieldCharacter(ScriptPlayer& movie)
{
    if (MovieCharacter* found = movie.dictionary().entry(kCreatedFieldCharacterId))
        return found->kind == kCharEditText ? found : nullptr;
    MovieCharacter* made = movie.dictionary().create(&movie, kCreatedFieldCharacterId);
    if (!made)
        return nullptr;
    made->kind = kCharEditText;
    made->tagCode = SCharacter::kRuntimeTagCode;
    // A runtime character has no tag data behind it.
    made->data = nullptr;
    made->dataLength = 0;
    return made;
}

SObject* placeCreatedField(ScriptThread& timeline, SCharacter& character, int32_t depth, const std::string& name)
{
    SObject* parent = timeline.displayNode();
    if (!parent)
        return nullptr;
    PlaceObjectRecord record;
    record.set(PlaceRecord::kHasCharacter | PlaceRecord::kHasName);
    record.place.character = &character;
    record.place.depth = depth;
    record.place.name = name;
    record.place.scriptPlaced = true;
    // The matrix must be in the form, float or not, that the parent uses.
    render::MATRIX::setIdentity(record.place.matrix, parent->usesFloatMatrices());
    // The parent's non-zero clip depth is passed on to the field; the presence bit is set along
    // with it.
    if (const uint16_t clipDepth = parent->aux().clipDepth) {
        record.set(PlaceRecord::kHasClipDepth);
        record.place.clipDepth = clipDepth;
    }
    return timeline.placeScriptClip(record);
}

} // namespace coreplayer
