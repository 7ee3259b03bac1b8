#pragma once
// The player a VM core belongs to, for script classes that need the player
// and nothing else of its core: they include this, not PlayerOxmCore.h.
// Every core a player's script objects live in is a PlayerOxmCore; the
// answer is null for a null core and for a headless core (no player).

namespace qorex { class OxmCore; }

namespace coreplayer {

class CorePlayer;
class PlayerOxmCore;

CorePlayer* corePlayerOf(const PlayerOxmCore* core);
// 'core' is a PlayerOxmCore or null.
CorePlayer* corePlayerOf(const qorex::OxmCore* core);

} // namespace coreplayer
