// NativeWindow's constructor on the typed layer: the root player's only,
// then the dispatcher's initialiser and the binding of the window.

#include "player/window/script/NativeWindowObject.h"   // before the class header, which names the native
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/NativeWindow.h"

#include "player/core/player/PlayerFacts.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/window/script/NativeWindowInitOptionsNatives.h"

namespace qorex::scriptblocks::player {

void NativeWindowBodies::instanceInit(script::Env env, NativeWindowObject* self, NativeWindowInitOptionsObject* initOptions)
{
    coreplayer::CorePlayer* player = corePlayerOf(self->playerCore());
    if (player && rootPlayerOf(*player) != player)
        self->playerToplevel()->throwUnsupportedError();
    coreplayer::eventbodies::constructBase(env, self, {kNullObjectAtom});
    self->_init(initOptions, true);
}

} // namespace qorex::scriptblocks::player
