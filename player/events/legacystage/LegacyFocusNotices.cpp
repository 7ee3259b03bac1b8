/*
 * Turns a focus change into at most one script call, made in the name of the root movie. The
 * guards run first: the notice kind, then a legacy movie with its clips, then the list. One path
 * then sends both nodes' objects to the content's Selection object, while the other calls a
 * handler on the target's own object. Both run inside a CurrentMovieScope, entered before any
 * script object is looked up and left after the call.
 */
#include "player/events/legacystage/LegacyFocusNotices.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/actions/CurrentMovie.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/runner/ScriptPlayer.h"

namespace coreplayer {

void deliverLegacyFocusNotice(CorePlayer& player, FocusNotice notice, DisplayList* list, SObject* target, SObject* other)
{
    if (notice != FocusNotice::KillFocus && notice != FocusNotice::SetFocus && notice != FocusNotice::Selection)
        return;
    DisplayTreeState& tree = displayTreeOf(player);
    LegacyActions* actions = tree.legacyActions;
    ScriptPlayer* movie = actions ? actions->rootMovie() : nullptr;
    LegacyClips* clips = LegacyClips::of(player);
    if (!movie || movie->runsVmCode() || !clips)
        return;
    // The Selection notice comes once per list concerned: the root list's
    // (or none's) is the content's.
    if (notice == FocusNotice::Selection && list && list != tree.rootList)
        return;
    // A node without a clip becomes null just as no node does, so the script still receives the
    // argument.
    auto valueOf = [&](SObject* node) {
        legacy::ScriptObject* object = node ? clips->clipOf(node) : nullptr;
        return object ? legacy::ScriptAtom::object(object) : legacy::ScriptAtom::null();
    };
    CurrentMovieScope scope(*actions);
    scope.enter(movie);
    LegacyActions::Call call;
    call.timeline = movie;
    if (notice == FocusNotice::Selection) {
        legacy::ScriptObject* global = actions->globalObjectsOf(*movie);
        // Without a global object or a Selection object the notice is dropped, but the scope is
        // still left below.
        legacy::ScriptObject* selection = global ? global->getMember("Selection").objectValue() : nullptr;
        if (selection) {
            legacy::ScriptAtom args[3] = { actions->heap().string("onSetFocus"), valueOf(target), valueOf(other) };
            call.thisObject = selection;
            call.name = "broadcastMessage";
            actions->callWithArguments(call, args);
        }
    } else if (legacy::ScriptObject* object = target ? clips->clipOf(target) : nullptr) {
        // A target without a legacy object never gets here, whereas a missing 'other' is passed on
        // as null.
        const legacy::ScriptAtom argument = valueOf(other);
        call.thisObject = object;
        call.name = notice == FocusNotice::KillFocus ? "onKillFocus" : "onSetFocus";
        actions->callWithArguments(call, {&argument, 1});
    }
    scope.leave();
}

} // namespace coreplayer
