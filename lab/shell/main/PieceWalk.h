#pragma once
// The walk over the document's piece registry, main.MassLib, in id order:
// keys "M2" up to "M" + main.MassId (ids start above 1 and only grow, and
// a removed piece leaves its key with a null value). The Dictionary's own
// enumeration order depends on addresses; id order is one of the orders it
// may have, and the one every run repeats.

#include "vm/exec/script/Script.h"

#include <functional>

namespace lab {

// 'visit' for each registered piece that is a true value and whose Life is true.
void forEachLivePiece(qorex::script::Env env, const std::function<void(qorex::Atom piece)>& visit);

} // namespace lab
