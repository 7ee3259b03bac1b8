// The text line definition of the running movie's dictionary.

#include "text/engine/script/LineCharacter.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/runner/CharacterDictionary.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/PlayerCodeContext.h"
#include "text/engine/script/LineNatives.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstdint>

namespace coreplayer {

namespace {

// The id is looked up in each movie's own dictionary, so two movies never share the definition.
constexpr uint16_t kTextLineCharacterId = 0xFFF1;

} // namespace

// Finds the movie by identity: the code object of the running context is compared with the one the
// host reports for each of its movies. Without a code context, a player or a timeline host there
// is nothing to compare, and the result is null.
ScriptPlayer* runningMovie(qorex::OxmObject* object)
{
    auto* core = static_cast<PlayerOxmCore*>(object->core());
    qorex::CodeContext* context = core->findCodeContext();
    ScriptMovie* code = context ? PlayerCodeContext::from(context)->movie() : nullptr;
    CorePlayer* player = core->corePlayer();
    auto* host = player ? dynamic_cast<TimelineHost*>(player->displayTree().timelineFactory) : nullptr;
    if (!code || !host)
        return nullptr;
    for (ScriptPlayer* movie : host->movies())
        if (host->seams().movieCode(*movie) == code)
            return movie;
    return nullptr;
}

SCharacter* textLineCharacter(TextBlockObject* block)
{
    ScriptPlayer* movie = runningMovie(block);
    if (!movie)
        return nullptr;
    CharacterDictionary& dictionary = movie->dictionary();
    // The first call for a movie creates the entry and later calls find it here, so its text lines
    // share one definition.
    if (MovieCharacter* defined = dictionary.entry(kTextLineCharacterId)) {
        if (defined->kind != kCharTextLine)
            block->toplevel()->throwError(kTextLayoutFailed);
        return defined;
    }
    MovieCharacter* made = dictionary.create(movie, kTextLineCharacterId);
    // The kind is set at once because the next call compares it and raises the error for any other
    // kind.
    made->kind = kCharTextLine;
    return made;
}

} // namespace coreplayer
