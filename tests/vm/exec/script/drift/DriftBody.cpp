// The body of Drift.scale; DRIFT_PARAM is its parameter type (int32_t as declared).

#include "scriptblocks/drift/classes/Drift.h"

namespace qorex::scriptblocks::drift {

int32_t DriftBodies::scale(script::Env, OxmObject*, DRIFT_PARAM n) { return int32_t(n) * 2; }

} // namespace qorex::scriptblocks::drift
