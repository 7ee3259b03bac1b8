/*
 * Matches by identity of code: the current code context yields a ScriptMovie, and the timeline
 * host's movies are searched for the one holding that same pointer.
 */
#include "player/display/script/objects/RunningMovie.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer {

ScriptPlayer* runningMovie(qorex::OxmObject* object)
{
    auto* core = static_cast<PlayerOxmCore*>(object->core());
    qorex::CodeContext* context = core->findCodeContext();
    ScriptMovie* code = context ? PlayerCodeContext::from(context)->movie() : nullptr;
    CorePlayer* player = core->corePlayer();
    auto* host = player ? dynamic_cast<TimelineHost*>(displayTreeOf(*player).timelineFactory) : nullptr;
    // Null covers no running code, code without a movie, a core without a player, and a timeline
    // factory that is not a TimelineHost.
    if (!code || !host)
        return nullptr;
    for (ScriptPlayer* movie : host->movies())
        if (host->seams().movieCode(*movie) == code)
            return movie;
    return nullptr;
}

} // namespace coreplayer
