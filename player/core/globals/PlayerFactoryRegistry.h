#pragma once
// The process's default player factory. The process globals never name a
// concrete player: the program installs its platform player's factory
// (installCTPlayerFactory, player/core/platform/CTPlayerFactory.h) before it
// makes players, and CTGlobals::createPlayer uses it where the globals have
// no factory of their own. Without either, createPlayer makes none.

#include "player/core/globals/CTGlobals.h"

namespace coreplayer {

void setDefaultPlayerFactory(CTGlobals::PlayerFactory factory);
CTGlobals::PlayerFactory defaultPlayerFactory();

} // namespace coreplayer
