#pragma once
// Runs a test's body as code of a movie on a new VM core of a player (a
// worker's core with 'worker'), then takes the core away again.

#include "player/core/platform/TestPlayer.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/frames/MethodFrame.h"

#include <functional>

namespace coreplayer::test {

inline void asMovieCodeOf(TestPlayer* player, const std::function<void(PlayerOxmCore*, PlayerToplevel*)>& body, bool worker = false)
{
    PlayerOxmCore* core = nullptr;
    PlayerEntryGuard::enter(*player, [&] {
        core = new PlayerOxmCore(player->gc(), player, false, worker);
        player->setOxmCore(core);
    });
    PlayerEntryGuard::enter(*player, [&] {
        SecurityRealm realm(player->gc());
        ScriptMovie movie(player->gc(), &realm, "app:/lab.qvx", 32);
        PlayerToplevel* top = core->toplevelFor(movie);
        qorex::MethodFrame code;
        code.enter(core, top->domainEnvironment()->asCodeContext());
        body(core, top);
        code.exit(core);
        realm.clear();
    });
    PlayerEntryGuard::enter(*player, [&] {
        player->setOxmCore(nullptr);
        delete core;
    });
}

} // namespace coreplayer::test
