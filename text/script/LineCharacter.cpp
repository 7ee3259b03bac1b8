// The text line definition of the running movie's dictionary.

#include "text/script/LineCharacter.h"

#include "player/display/character/SCharacter.h"
#include "player/display/script/objects/RunningMovie.h"
#include "player/display/runner/CharacterDictionary.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "text/script/LineNatives.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstdint>

namespace coreplayer {

namespace {

constexpr uint16_t kTextLineCharacterId = 0xFFF1;

} // namespace

// Looks the definition up on each call and keeps no pointer of its own; the dictionary holds it,
// so later calls for the same movie find the entry made by the first.
SCharacter* textLineCharacter(TextBlockObject* block)
{
    ScriptPlayer* movie = runningMovie(block);
    if (!movie)
        return nullptr;
    CharacterDictionary& dictionary = movie->dictionary();
    if (MovieCharacter* defined = dictionary.entry(kTextLineCharacterId)) {
        // The id alone proves nothing, because the movie may have used it for another kind of
        // character.
        if (defined->kind != kCharTextLine)
            block->toplevel()->throwError(kTextLayoutFailed);
        return defined;
    }
    MovieCharacter* made = dictionary.create(movie, kTextLineCharacterId);
    // Sets the kind that the check above expects on later calls.
    made->kind = kCharTextLine;
    return made;
}

} // namespace coreplayer
