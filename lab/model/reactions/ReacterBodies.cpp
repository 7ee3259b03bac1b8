// The reaction detector's entries that exist so far: a touching pair of
// pieces is offered to it and nothing is found until the reaction engine
// is built.

#include "scriptblocks/lab/classes/Reacter.h"

namespace qorex::scriptblocks::lab {

void ReacterBodies::static_DetectMassReaction(script::Env, ClassClosure*, Atom, Atom) { }

} // namespace qorex::scriptblocks::lab
