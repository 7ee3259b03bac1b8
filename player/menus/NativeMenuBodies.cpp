// NativeMenu's constructor on the typed layer: menus exist only in the root
// player (a worker's player, or any player below the root, refuses them).

#include "player/menus/NativeMenuObjects.h"   // before the class header, which names the native
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/NativeMenu.h"

#include "player/core/player/PlayerFacts.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace qorex::scriptblocks::player {

void NativeMenuBodies::instanceInit(script::Env env, MenuObject* self)
{
    auto* core = static_cast<coreplayer::PlayerOxmCore*>(env.core());
    coreplayer::CorePlayer* player = core->corePlayer();
    if (core->isWorkerCore() || (player && !isRootPlayer(*player)))
        static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->throwUnsupportedError();
    coreplayer::eventbodies::constructBase(env, self, {kNullObjectAtom});
}

} // namespace qorex::scriptblocks::player
