// Saver on the typed layer. The shared object that holds the saved state
// is not built yet, so there is nothing to restore: Load leaves the vessel
// as it is.

#include "scriptblocks/lab/classes/Saver.h"

namespace qorex::scriptblocks::lab {

void SaverBodies::static_Load(script::Env, ClassClosure*) { }

} // namespace qorex::scriptblocks::lab
