#pragma once
// The instruments on a scripted vessel's stage, made and laid out as the
// document class lays them out (the instrument table), in its display
// order, with the panels they reach: the physics world, the piece layer,
// the reagent shelf, the help icon, the settings page and the
// demonstration panel. Each frame then does the document's share for them:
// while the simulation runs, the world's step and the heat of an open
// burner or condenser on the liquid and on every live piece over it; every
// frame, the shelf's step.
//
// Everything runs as the lab's code inside an entry of the player.

#include "vm/exec/script/Script.h"

namespace qorex {
class OxmObject;
}

namespace lab::scene {

// After SceneDriver::setUp on the same stage (the liquid and the gas exist).
void setUpInstruments(qorex::script::Env env, qorex::OxmObject* stage);
// The document's frame share for the instruments (SceneDriver::beforeFrame
// does the gas's).
void instrumentFrame(qorex::script::Env env);

} // namespace lab::scene
