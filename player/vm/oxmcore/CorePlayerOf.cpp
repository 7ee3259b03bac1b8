#include "player/vm/oxmcore/CorePlayerOf.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"

namespace coreplayer {

CorePlayer* corePlayerOf(const PlayerOxmCore* core) { return core ? core->corePlayer() : nullptr; }

CorePlayer* corePlayerOf(const qorex::OxmCore* core) { return corePlayerOf(static_cast<const PlayerOxmCore*>(core)); }

} // namespace coreplayer
